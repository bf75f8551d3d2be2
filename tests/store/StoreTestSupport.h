// Test helpers of the store: a plain second connection to a data file, and a sample account.
#pragma once

#include "shell/ProgramState.h"
#include "store/Store.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>

#include <sqlite3.h>

#include <memory>

// A second, plain connection to a data file, as another program (or another running copy)
// would hold it, for looking at what the store wrote and for getting in its way.
class RawDatabase
{
public:
    explicit RawDatabase(const QString& path, bool create = false)
    {
        const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0);
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db_, flags, nullptr) !=
            SQLITE_OK) {
            sqlite3_close(db_);
            db_ = nullptr;
        }
    }
    RawDatabase(const RawDatabase&) = delete;
    RawDatabase& operator=(const RawDatabase&) = delete;
    ~RawDatabase() { sqlite3_close(db_); }

    bool isOpen() const { return db_ != nullptr; }
    sqlite3* handle() const { return db_; }

    bool exec(const char* sql) const
    {
        return db_ && sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    }

    // The first column of the first row; an invalid QVariant for NULL or no row.
    QVariant value(const char* sql) const
    {
        const QList<QVariantList> rows = this->rows(sql);
        return rows.isEmpty() || rows.first().isEmpty() ? QVariant() : rows.first().first();
    }

    QList<QVariantList> rows(const char* sql) const
    {
        QList<QVariantList> result;
        sqlite3_stmt* statement = nullptr;
        if (!db_ || sqlite3_prepare_v2(db_, sql, -1, &statement, nullptr) != SQLITE_OK) {
            sqlite3_finalize(statement);
            return result;
        }
        while (sqlite3_step(statement) == SQLITE_ROW) {
            QVariantList row;
            for (int i = 0; i < sqlite3_column_count(statement); ++i) {
                switch (sqlite3_column_type(statement, i)) {
                case SQLITE_INTEGER:
                    row << QVariant(sqlite3_column_int64(statement, i));
                    break;
                case SQLITE_FLOAT:
                    row << QVariant(sqlite3_column_double(statement, i));
                    break;
                case SQLITE_NULL:
                    row << QVariant();
                    break;
                default:
                    row << QVariant(QString::fromUtf8(
                        reinterpret_cast<const char*>(sqlite3_column_text(statement, i)),
                        sqlite3_column_bytes(statement, i)));
                    break;
                }
            }
            result << row;
        }
        sqlite3_finalize(statement);
        return result;
    }

private:
    sqlite3* db_ = nullptr;
};

// A complete account as the edit window would save it.
inline AccountRecord MakeAccount(const QString& site, const QString& user = QStringLiteral("li"))
{
    AccountRecord record;
    record.WebSite = site;
    record.LoginURL = QStringLiteral("https://") + site + QStringLiteral("/login");
    record.UserName = user;
    record.UserPasswd = QStringLiteral("s3cret!");
    record.UserMail = QStringLiteral("li@example.org");
    record.UserMobile = QStringLiteral("13800138000");
    record.Protection = QStringLiteral("母亲的姓名：王");
    record.Remark = QStringLiteral("工作用");
    record.ModifyTime = CurrentDateTime();
    return record;
}
