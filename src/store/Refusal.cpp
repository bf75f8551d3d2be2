// Why the engine or the file system refused a read or a write, in the words the program reports.
#include "store/Refusal.h"

#include "store/NotingVfs.h"

#include <sqlite3.h>

#include <cerrno>

namespace {

// What an errno of the file system means to the user: no room, or no right to write.
StoreFailure FailureOf(int systemError)
{
    switch (systemError) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG: // the file may grow no further: to the user the same as a full disk
        return StoreFailure::DiskFull;
    case EROFS:
    case EACCES:
    case EPERM:
        return StoreFailure::ReadOnly;
    default:
        return StoreFailure::Other;
    }
}

} // namespace

// The reason for a refusal, taken from the connection while its error is still the latest,
// and for a failed file operation from the file layer, which kept the system's reason.
StoreResult Refusal(sqlite3* db, int code)
{
    StoreResult result;
    result.ran = true;
    switch (code & 0xff) {
    case SQLITE_CONSTRAINT:
        result.failure = StoreFailure::Other;
        if (code == SQLITE_CONSTRAINT_CHECK) {
            // Each CHECK of the table is named after its column: "CHECK constraint failed: X".
            static const QString kPrefix = QStringLiteral("CHECK constraint failed: ");
            const QString message = QString::fromUtf8(sqlite3_errmsg(db));
            if (message.startsWith(kPrefix)) {
                const QString column = message.mid(kPrefix.size()).trimmed();
                if (ColumnSizeLimit(column) > 0) {
                    result.failure = StoreFailure::TooLong;
                    result.column = column;
                    result.limit = ColumnSizeLimit(column);
                }
            }
        }
        break;
    case SQLITE_READONLY: // also a folder in which the journal cannot be created
    case SQLITE_PERM:
    case SQLITE_AUTH:
        result.failure = StoreFailure::ReadOnly;
        break;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        result.failure = StoreFailure::Busy;
        break;
    case SQLITE_FULL:
        result.failure = StoreFailure::DiskFull;
        break;
    case SQLITE_CANTOPEN: // the rollback journal cannot be created beside the file
    case SQLITE_IOERR:
        result.failure =
            FailureOf(FileSystemError() != 0 ? FileSystemError() : sqlite3_system_errno(db));
        break;
    default:
        result.failure = StoreFailure::Other;
        break;
    }
    return result;
}

OpenOutcome OpenRefusal(int code)
{
    switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return OpenOutcome::Busy;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: // it began like an SQLite file, so it is a damaged one
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
        return OpenOutcome::Unreadable;
    case SQLITE_READONLY: // a journal left by a crash that cannot be played back here
    case SQLITE_PERM:
        return OpenOutcome::ReadOnly;
    case SQLITE_ERROR: // a schema the engine cannot use (a table of an unknown module, say)
        return OpenOutcome::NotOurs;
    default:
        return OpenOutcome::Other;
    }
}

ReadOutcome ReadRefusal(int code)
{
    switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return ReadOutcome::Busy;
    case SQLITE_ERROR: // another program changed the table since the open
    case SQLITE_SCHEMA:
        return ReadOutcome::NotOurs;
    default:
        return ReadOutcome::Unreadable;
    }
}

OpenOutcome CreationRefusal(int systemError)
{
    switch (FailureOf(systemError)) {
    case StoreFailure::DiskFull:
        return OpenOutcome::DiskFull;
    case StoreFailure::ReadOnly:
        return OpenOutcome::ReadOnly;
    default:
        return OpenOutcome::Other;
    }
}
