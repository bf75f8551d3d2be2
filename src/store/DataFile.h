// The data file outside the engine: creating it whole, and telling ours from any other entry.
#pragma once

#include "store/Store.h"

#include <QByteArray>
#include <QString>

struct sqlite3;

// Internal to the store: OpenStore is the only caller.

// What the first bytes of a data file say about it.
struct DataFileHeader
{
    bool legacyJournal = false; // a rollback-journal file (not write-ahead log)
};

// Makes the data file from the blank database without ever leaving part of it at `path`, and
// without replacing an entry that is there. Returns 0 when a file is now at `path`, ours or
// one that another running copy made first; otherwise the errno of the call that failed.
int CreateDataFile(const QString& path);

// Reads the header of the entry at `path` without changing it. Only a regular file that begins
// with the SQLite header, and that names no other program as its owner, is taken: then Opened
// (the open may go on) and `header` is filled; otherwise why the entry is not ours.
OpenOutcome ReadDataFileHeader(const QByteArray& path, DataFileHeader& header);

// Opened when the connection `db`, just opened on `path`, holds the table UserAccount with
// every column the program reads, and the file is whole; otherwise why not. Must be the
// connection's first read (see DataFile.cpp).
OpenOutcome CheckAccountTable(sqlite3* db, const QByteArray& path, const DataFileHeader& header);
