// Small queries of one row on a connection, for the store's own checks.
#include "store/Query.h"

#include <sqlite3.h>

int QueryOneRow(sqlite3* db, const char* sql, const std::function<void(sqlite3_stmt*)>& read,
                std::optional<qint64> id)
{
    sqlite3_stmt* statement = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    if (rc == SQLITE_OK && id) {
        rc = sqlite3_bind_int64(statement, 1, *id);
    }
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(statement);
        if (rc == SQLITE_ROW) {
            read(statement);
        }
    }
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        rc = sqlite3_extended_errcode(db);
    }
    sqlite3_finalize(statement);
    return rc;
}
