// One write of the store as a transaction that changes exactly the row it means.
#include "store/Transaction.h"

#include "store/NotingVfs.h"
#include "store/Query.h"
#include "store/Refusal.h"

#include <sqlite3.h>

#include <cmath>
#include <optional>

namespace {

int Execute(sqlite3* db, const char* sql)
{
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

void RollBackIfOpen(sqlite3* db)
{
    if (!sqlite3_get_autocommit(db)) {
        Execute(db, "ROLLBACK");
    }
}

StoreResult Stored(qint64 id)
{
    StoreResult result;
    result.ran = true;
    result.failure = StoreFailure::None;
    result.id = id;
    return result;
}

StoreResult RefusedWith(StoreFailure failure)
{
    StoreResult result;
    result.ran = true;
    result.failure = failure;
    return result;
}

// The data file's change counter as the file holds it now, which every commit with the
// rollback journal raises and every rollback puts back; nothing for a write-ahead-log file,
// which does not keep it.
std::optional<quint32> ChangeCounter(sqlite3* db)
{
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK ||
        file == nullptr || file->pMethods == nullptr) {
        return std::nullopt;
    }
    unsigned char header[100];
    if (file->pMethods->xRead(file, header, int(sizeof header), 0) != SQLITE_OK ||
        header[18] != 1 || header[19] != 1) {
        return std::nullopt;
    }
    return (quint32(header[24]) << 24) | (quint32(header[25]) << 16) | (quint32(header[26]) << 8) |
           quint32(header[27]);
}

// Whether a COMMIT that failed had reached the file all the same: the journal was deleted (the
// commit) and only something after it failed, such as syncing the folder. Read under a
// transaction of its own, which first plays back whatever journal the failure left, so the
// counter is that of the file as every later reader will find it.
bool CommitReachedFile(sqlite3* db, quint32 counterBefore)
{
    if (!sqlite3_get_autocommit(db) || Execute(db, "BEGIN") != SQLITE_OK) {
        return false;
    }
    std::optional<quint32> counterAfter;
    if (QueryOneRow(db, "SELECT count(*) FROM sqlite_master", [](sqlite3_stmt*) {}) == SQLITE_ROW) {
        counterAfter = ChangeCounter(db);
    }
    RollBackIfOpen(db);
    return counterAfter && *counterAfter != counterBefore;
}

// The engine answers an insert with SQLITE_FULL also when the table has handed out the largest
// ID there is, whatever room the disk has.
bool IdsExhausted(sqlite3* db)
{
    bool atEnd = false;
    const auto read = [&](sqlite3_stmt* row) { atEnd = atEnd || sqlite3_column_int(row, 0) != 0; };
    QueryOneRow(db, "SELECT EXISTS (SELECT 1 FROM UserAccount WHERE ID = 9223372036854775807)",
                read);
    // A table without AUTOINCREMENT has no counter here; the query then simply fails.
    QueryOneRow(db,
                "SELECT EXISTS (SELECT 1 FROM sqlite_sequence WHERE name = 'UserAccount' COLLATE "
                "NOCASE AND seq >= 9223372036854775807)",
                read);
    return atEnd;
}

// Whether the write, run but not committed, changed exactly the row it means.
StoreFailure WrongRows(sqlite3* db, WriteKind kind, qint64 id, int returnedRows)
{
    switch (kind) {
    case WriteKind::Insert: {
        // A table that another program made without its key may give the row no ID (NULL),
        // a default, or one that another row holds already: no statement by ID could then
        // tell the new account from another.
        if (id == 0) {
            return StoreFailure::NoNewId;
        }
        sqlite3_int64 holders = 0;
        const int rc = QueryOneRow(
            db, "SELECT count(*) FROM UserAccount WHERE ID = ?1",
            [&](sqlite3_stmt* row) { holders = sqlite3_column_int64(row, 0); }, id);
        if (rc != SQLITE_ROW) {
            return StoreFailure::Other;
        }
        return holders == 1 ? StoreFailure::None : StoreFailure::NoNewId;
    }
    case WriteKind::Update:
        // No row: it is gone (deleted by another running copy, say), and nothing was changed.
        return returnedRows == 0  ? StoreFailure::NoSuchAccount
               : returnedRows > 1 ? StoreFailure::Ambiguous
                                  : StoreFailure::None;
    case WriteKind::Delete:
        return sqlite3_changes64(db) > 1 ? StoreFailure::Ambiguous : StoreFailure::None;
    }
    return StoreFailure::None;
}

// A write that the engine refused, rolled back whole.
StoreResult Refused(sqlite3* db, sqlite3_stmt* statement, WriteKind kind)
{
    StoreResult refusal = Refusal(db, sqlite3_extended_errcode(db));
    const bool diskSaidNothing = FileSystemError() == 0;
    sqlite3_reset(statement);
    RollBackIfOpen(db);
    if (kind == WriteKind::Insert && refusal.failure == StoreFailure::DiskFull && diskSaidNothing &&
        IdsExhausted(db)) {
        refusal.failure = StoreFailure::IdsExhausted;
    }
    return refusal;
}

} // namespace

qint64 IdAt(sqlite3_stmt* statement, int column)
{
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER:
        return sqlite3_column_int64(statement, column);
    case SQLITE_FLOAT: {
        // The engine compares an integer with a real by value: 5.0 is found as 5.
        const double value = sqlite3_column_double(statement, column);
        constexpr double kLimit = 9223372036854775808.0; // 2^63
        return std::trunc(value) == value && value >= -kLimit && value < kLimit
                   ? static_cast<qint64>(value)
                   : 0;
    }
    default:
        return 0;
    }
}

StoreResult RunWrite(sqlite3* db, sqlite3_stmt* statement, WriteKind kind)
{
    ForgetFileSystemError();
    if (Execute(db, "BEGIN IMMEDIATE") != SQLITE_OK) {
        return Refused(db, statement, kind);
    }
    // Taken under the write lock, so no other program moves it meanwhile.
    const std::optional<quint32> counterBefore = ChangeCounter(db);
    qint64 id = 0;
    int returnedRows = 0;
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        if (returnedRows++ == 0) {
            id = IdAt(statement, 0);
        }
    }
    if (rc == SQLITE_DONE) {
        rc = sqlite3_reset(statement);
    }
    if (rc != SQLITE_OK) {
        return Refused(db, statement, kind);
    }
    if (const StoreFailure wrong = WrongRows(db, kind, id, returnedRows);
        wrong != StoreFailure::None) {
        RollBackIfOpen(db);
        return RefusedWith(wrong);
    }
    if (Execute(db, "COMMIT") != SQLITE_OK) {
        StoreResult refusal = Refusal(db, sqlite3_extended_errcode(db));
        if (counterBefore && CommitReachedFile(db, *counterBefore)) {
            StoreResult stored = Stored(id);
            stored.syncFailed = true;
            return stored;
        }
        RollBackIfOpen(db);
        return refusal;
    }
    return Stored(id);
}
