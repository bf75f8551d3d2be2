// Small queries of one row on a connection, for the store's own checks.
#pragma once

#include <QtGlobal>

#include <functional>
#include <optional>

struct sqlite3;
struct sqlite3_stmt;

// Internal to the store. Runs `sql`, with `id` bound to ?1 when given, and hands its first row
// to `read`. Gives the engine's result: SQLITE_ROW when there was a row, SQLITE_DONE when there
// was none, otherwise the extended code of the error.
int QueryOneRow(sqlite3* db, const char* sql, const std::function<void(sqlite3_stmt*)>& read,
                std::optional<qint64> id = std::nullopt);
