// Why the engine or the file system refused a read or a write, in the words the program reports.
#pragma once

#include "store/Store.h"

struct sqlite3;

// Internal to the store.

// The result of a write that the engine refused with `code` (an extended result code) on the
// connection `db`: ran, with the reason as StoreFailure. Reads the connection's latest error
// and the file layer's noted errno, so it is called at once.
StoreResult Refusal(sqlite3* db, int code);

// Why opening the data file failed, from the engine's result `code` of the open or of its first
// read.
OpenOutcome OpenRefusal(int code);

// Why a list stopped before its last row, from the engine's result `code`.
ReadOutcome ReadRefusal(int code);

// Why the data file could not be created, from the errno of the call that failed.
OpenOutcome CreationRefusal(int systemError);
