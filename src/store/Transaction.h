// One write of the store as a transaction that changes exactly the row it means.
#pragma once

#include "store/Store.h"

struct sqlite3;
struct sqlite3_stmt;

// Internal to the store.

// What a write statement is meant to change, and so what it is checked for before its commit.
enum class WriteKind {
    Insert, // INSERT ... RETURNING ID: one new row, with an ID that no other row holds
    Update, // UPDATE ... WHERE ID = ? RETURNING ID: at most one row
    Delete, // DELETE ... WHERE ID = ?: at most one row
};

// An ID as a statement by ID finds it: an integer (or a real equal to one) as it is; NULL, a
// text, a fraction or a blob as 0, since "WHERE ID = " with a number never matches them.
qint64 IdAt(sqlite3_stmt* statement, int column);

// Runs the prepared write `statement` on `db` as one transaction. The write lock is taken up
// front, so that two programs writing at once queue up on the busy timeout instead of failing
// on a lock upgrade. A write that would change other rows than the one it means is rolled back
// and refused (Ambiguous, NoNewId), and an update that found no row gives NoSuchAccount; any
// write that the engine refuses is rolled back too, and refused with the reason.
// A commit that reached the file is stored() even when the disk failed after it (syncFailed).
// The result's ID is the first one the statement returns, 0 for none.
StoreResult RunWrite(sqlite3* db, sqlite3_stmt* statement, WriteKind kind);
