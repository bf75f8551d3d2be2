// A second, plain connection to a data file: opening it, running statements, reading rows.
#include "RawDatabase.h"

#include <QFile>

RawDatabase::RawDatabase(const QString& path, Access access)
{
    const int flags = access == Access::ReadOnly ? SQLITE_OPEN_READONLY
                      : access == Access::Create ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE
                                                 : SQLITE_OPEN_READWRITE;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db_, flags, nullptr) != SQLITE_OK) {
        noteError();
        sqlite3_close(db_);
        db_ = nullptr;
    }
}

RawDatabase::~RawDatabase()
{
    sqlite3_close(db_);
}

void RawDatabase::noteError()
{
    error_ = db_ != nullptr ? QString::fromUtf8(sqlite3_errmsg(db_))
                            : QStringLiteral("no connection to the data file");
}

void RawDatabase::setBusyTimeout(int milliseconds)
{
    if (db_ != nullptr) {
        sqlite3_busy_timeout(db_, milliseconds);
    }
}

bool RawDatabase::exec(const char* sql)
{
    if (db_ == nullptr || sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
        noteError();
        return false;
    }
    return true;
}

QVariant RawDatabase::value(const char* sql)
{
    const QList<QVariantList> rows = this->rows(sql);
    return rows.isEmpty() || rows.first().isEmpty() ? QVariant() : rows.first().first();
}

QList<QVariantList> RawDatabase::rows(const char* sql)
{
    QList<QVariantList> result;
    sqlite3_stmt* statement = nullptr;
    if (db_ == nullptr || sqlite3_prepare_v2(db_, sql, -1, &statement, nullptr) != SQLITE_OK) {
        noteError();
        sqlite3_finalize(statement);
        return result;
    }
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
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
    if (rc != SQLITE_DONE) {
        noteError();
        result.clear();
    }
    sqlite3_finalize(statement);
    return result;
}
