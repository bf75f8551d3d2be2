// Why the engine refused a write, in the words the program reports it with.
#pragma once

#include "store/Store.h"

struct sqlite3;

// Internal to the store. The result of a write that the engine refused with `code` (an extended
// result code) on the connection `db`: ran, with the reason as StoreFailure. Reads the
// connection's latest error and the file layer's noted errno, so it is called at once.
StoreResult Refusal(sqlite3* db, int code);
