// A second, plain connection to a data file, as another program (or another running copy)
// would hold it, for looking at what the store wrote and for getting in its way.
#pragma once

#include <QList>
#include <QString>
#include <QVariant>

#include <sqlite3.h>

class RawDatabase
{
public:
    enum class Access { ReadWrite, Create, ReadOnly };

    explicit RawDatabase(const QString& path, bool create = false)
        : RawDatabase(path, create ? Access::Create : Access::ReadWrite)
    {}
    RawDatabase(const QString& path, Access access);
    RawDatabase(const RawDatabase&) = delete;
    RawDatabase& operator=(const RawDatabase&) = delete;
    ~RawDatabase();

    bool isOpen() const { return db_ != nullptr; }
    sqlite3* handle() const { return db_; }
    // What the engine said about the last thing that failed; empty when nothing did.
    QString error() const { return error_; }

    // How long a statement waits for a lock that the store holds; by default it does not wait.
    void setBusyTimeout(int milliseconds);

    bool exec(const char* sql);

    // The first column of the first row; an invalid QVariant for NULL or no row.
    QVariant value(const char* sql);

    // Every row, each column as an integer, a double, a text or, for NULL, an invalid QVariant.
    // Empty when the query failed; error() then says why.
    QList<QVariantList> rows(const char* sql);

private:
    void noteError();

    sqlite3* db_ = nullptr;
    QString error_;
};
