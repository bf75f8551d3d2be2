// A VFS over the system's that keeps the errno of the first refused file operation.
#include "store/NotingVfs.h"

#include <QByteArray>

#include <sqlite3.h>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

sqlite3_vfs* InnerVfs = nullptr;
sqlite3_vfs NotingVfs;
int FirstError = 0;

void Note(int error)
{
    if (FirstError == 0) {
        FirstError = error != 0 ? error : EIO;
    }
}

// Notes the errno of a refused call. A busy lock, reading past the end and deleting a file
// that is not there are no refusals: the engine goes on after them.
int Noted(int rc)
{
    if (rc != SQLITE_OK && rc != SQLITE_BUSY && rc != SQLITE_IOERR_SHORT_READ &&
        rc != SQLITE_IOERR_DELETE_NOENT) {
        // SQLITE_FULL is the engine's own word for ENOSPC, also after a short write.
        Note((rc & 0xff) == SQLITE_FULL ? ENOSPC : errno);
    }
    return rc;
}

// The system calls that the system's VFS itself makes, through its table (so that whatever
// stands in that table for them is used here too), or the C library's.
using OpenCall = int (*)(const char*, int, int);
using UnlinkCall = int (*)(const char*);
using CloseCall = int (*)(int);

sqlite3_syscall_ptr SystemCall(const char* name)
{
    return InnerVfs->iVersion >= 3 && InnerVfs->xGetSystemCall
               ? InnerVfs->xGetSystemCall(InnerVfs, name)
               : nullptr;
}

int OpenFile(const char* path, int flags, int mode)
{
    const auto call = reinterpret_cast<OpenCall>(SystemCall("open"));
    return call ? call(path, flags, mode) : ::open(path, flags, mode);
}

void CloseFile(int fd)
{
    const auto call = reinterpret_cast<CloseCall>(SystemCall("close"));
    call ? call(fd) : ::close(fd);
}

void RemoveFile(const char* path)
{
    const auto call = reinterpret_cast<UnlinkCall>(SystemCall("unlink"));
    call ? call(path) : ::unlink(path);
}

// Makes an empty file at `path`, mode 0600, unless an entry is there. 0 when it made one,
// EEXIST when one was there, otherwise the errno of the open that failed.
int MakeEmptyFile(const char* path)
{
    const int fd = OpenFile(path, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        return errno;
    }
    CloseFile(fd);
    return 0;
}

// Why no file can be created beside `path`: creates and removes a probe file there and gives
// its errno (0 when the probe could be made).
int CreationError(const char* path)
{
    const QByteArray probe = QByteArray(path) + ".probe-" + QByteArray::number(::getpid());
    const int error = MakeEmptyFile(probe.constData());
    if (error == 0) {
        RemoveFile(probe.constData());
    }
    return error == EEXIST ? 0 : error;
}

// --- The files: each holds the system's file right behind it --------------------------------

struct NotingFile
{
    sqlite3_file base;
    sqlite3_file* inner;
};

sqlite3_file* Inner(sqlite3_file* file)
{
    return reinterpret_cast<NotingFile*>(file)->inner;
}

const sqlite3_io_methods* Methods(sqlite3_file* file)
{
    return Inner(file)->pMethods;
}

int Close(sqlite3_file* file)
{
    return Noted(Methods(file)->xClose(Inner(file)));
}
int Read(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset)
{
    return Noted(Methods(file)->xRead(Inner(file), buffer, amount, offset));
}
int Write(sqlite3_file* file, const void* buffer, int amount, sqlite3_int64 offset)
{
    return Noted(Methods(file)->xWrite(Inner(file), buffer, amount, offset));
}
int Truncate(sqlite3_file* file, sqlite3_int64 size)
{
    return Noted(Methods(file)->xTruncate(Inner(file), size));
}
int Sync(sqlite3_file* file, int flags)
{
    return Noted(Methods(file)->xSync(Inner(file), flags));
}
int FileSize(sqlite3_file* file, sqlite3_int64* size)
{
    return Noted(Methods(file)->xFileSize(Inner(file), size));
}
int Lock(sqlite3_file* file, int level)
{
    return Noted(Methods(file)->xLock(Inner(file), level));
}
int Unlock(sqlite3_file* file, int level)
{
    return Noted(Methods(file)->xUnlock(Inner(file), level));
}
int CheckReservedLock(sqlite3_file* file, int* reserved)
{
    return Noted(Methods(file)->xCheckReservedLock(Inner(file), reserved));
}
int FileControl(sqlite3_file* file, int op, void* argument)
{
    return Methods(file)->xFileControl(Inner(file), op, argument);
}
int SectorSize(sqlite3_file* file)
{
    return Methods(file)->xSectorSize(Inner(file));
}
int DeviceCharacteristics(sqlite3_file* file)
{
    return Methods(file)->xDeviceCharacteristics(Inner(file));
}
// The data file keeps the rollback journal: shared memory and memory mapping are passed on
// for completeness only.
int ShmMap(sqlite3_file* file, int region, int size, int extend, void volatile** memory)
{
    return Methods(file)->iVersion >= 2
               ? Methods(file)->xShmMap(Inner(file), region, size, extend, memory)
               : SQLITE_IOERR_SHMMAP;
}
int ShmLock(sqlite3_file* file, int offset, int count, int flags)
{
    return Methods(file)->iVersion >= 2 ? Methods(file)->xShmLock(Inner(file), offset, count, flags)
                                        : SQLITE_IOERR_SHMLOCK;
}
void ShmBarrier(sqlite3_file* file)
{
    if (Methods(file)->iVersion >= 2) {
        Methods(file)->xShmBarrier(Inner(file));
    }
}
int ShmUnmap(sqlite3_file* file, int deleteFlag)
{
    return Methods(file)->iVersion >= 2 ? Methods(file)->xShmUnmap(Inner(file), deleteFlag)
                                        : SQLITE_OK;
}
int Fetch(sqlite3_file* file, sqlite3_int64 offset, int amount, void** page)
{
    if (Methods(file)->iVersion >= 3) {
        return Methods(file)->xFetch(Inner(file), offset, amount, page);
    }
    *page = nullptr;
    return SQLITE_OK;
}
int Unfetch(sqlite3_file* file, sqlite3_int64 offset, void* page)
{
    return Methods(file)->iVersion >= 3 ? Methods(file)->xUnfetch(Inner(file), offset, page)
                                        : SQLITE_OK;
}

const sqlite3_io_methods kNotingMethods = {
    3,
    Close,
    Read,
    Write,
    Truncate,
    Sync,
    FileSize,
    Lock,
    Unlock,
    CheckReservedLock,
    FileControl,
    SectorSize,
    DeviceCharacteristics,
    ShmMap,
    ShmLock,
    ShmBarrier,
    ShmUnmap,
    Fetch,
    Unfetch,
};

// --- The VFS ---------------------------------------------------------------------------------

int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags)
{
    auto* noting = reinterpret_cast<NotingFile*>(file);
    noting->inner = reinterpret_cast<sqlite3_file*>(noting + 1);
    noting->base.pMethods = nullptr;
    // A journal that cannot be created is retried read-only by the system's VFS, whose errno
    // then says only that the file is not there, and a probe made afterwards may succeed where
    // the creation failed once (a disk full for a moment). So the journal is made here first,
    // and a failure keeps its own errno. The system's VFS then opens the empty file and gives
    // it the data file's mode, as it gives a journal it makes itself.
    bool madeHere = false;
    if (name != nullptr && (flags & SQLITE_OPEN_MAIN_JOURNAL) != 0 &&
        (flags & SQLITE_OPEN_CREATE) != 0) {
        const int error = MakeEmptyFile(name);
        if (error != 0 && error != EEXIST) {
            Note(error);
            return SQLITE_CANTOPEN;
        }
        madeHere = error == 0;
    }
    const int rc = InnerVfs->xOpen(InnerVfs, name, noting->inner, flags, outFlags);
    if (rc != SQLITE_OK) {
        const int error = errno;
        if (madeHere) {
            RemoveFile(name);
        }
        // For any other file, a probe beside it tells why it could not be created.
        const int creation = name != nullptr && !madeHere && (flags & SQLITE_OPEN_CREATE) != 0
                                 ? CreationError(name)
                                 : 0;
        Note(creation != 0 ? creation : error);
        return rc;
    }
    noting->base.pMethods = &kNotingMethods;
    return rc;
}

int Delete(sqlite3_vfs*, const char* name, int syncDirectory)
{
    return Noted(InnerVfs->xDelete(InnerVfs, name, syncDirectory));
}

int Access(sqlite3_vfs*, const char* name, int flags, int* result)
{
    return InnerVfs->xAccess(InnerVfs, name, flags, result);
}

int FullPathname(sqlite3_vfs*, const char* name, int size, char* out)
{
    return InnerVfs->xFullPathname(InnerVfs, name, size, out);
}

} // namespace

const char* NotingVfsName()
{
    static const char* const kName = []() -> const char* {
        InnerVfs = sqlite3_vfs_find(nullptr);
        if (InnerVfs == nullptr) {
            return nullptr;
        }
        // Everything but the calls on files is the system's VFS's own.
        NotingVfs = *InnerVfs;
        NotingVfs.pNext = nullptr;
        NotingVfs.zName = "memo-noting";
        NotingVfs.szOsFile = int(sizeof(NotingFile)) + InnerVfs->szOsFile;
        NotingVfs.pAppData = nullptr;
        NotingVfs.xOpen = Open;
        NotingVfs.xDelete = Delete;
        NotingVfs.xAccess = Access;
        NotingVfs.xFullPathname = FullPathname;
        return sqlite3_vfs_register(&NotingVfs, 0) == SQLITE_OK ? NotingVfs.zName : nullptr;
    }();
    return kName;
}

void ForgetFileSystemError()
{
    FirstError = 0;
}

int FileSystemError()
{
    return FirstError;
}
