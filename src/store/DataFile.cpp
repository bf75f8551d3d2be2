// Creating the data file whole from the blank database, and recognising a data file of ours.
#include "store/DataFile.h"

#include "store/BlankDatabase.h"

#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// "AcMm": the application id that UserAccount.sql gives every data file.
constexpr quint32 kApplicationId = 0x41634D6D;

constexpr char kSqliteMagic[] = "SQLite format 3"; // with its NUL: the first 16 bytes
constexpr int kHeaderSize = 100;

// Closes a POSIX file descriptor on every path.
class FileDescriptor
{
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor()
    {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    int get() const { return fd_; }
    // Closes now and reports whether the close succeeded (a failed close can mean lost data).
    bool close()
    {
        const int fd = fd_;
        fd_ = -1;
        return fd < 0 || ::close(fd) == 0;
    }

private:
    int fd_;
};

bool WriteAll(int fd, QByteArrayView bytes)
{
    const char* data = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(left));
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += written;
        left -= written;
    }
    return true;
}

// Moves `from` to `to` unless an entry named `to` exists: never replaces one, even when another
// program creates it at the same moment. Returns 0 or the errno (EEXIST: `to` exists).
int MoveWithoutReplacing(const char* from, const char* to)
{
#ifdef RENAME_NOREPLACE
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) {
        return 0;
    }
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) {
        return errno;
    }
#endif
    // File systems without a no-replace rename: a hard link is refused just as well when `to`
    // exists.
    if (::link(from, to) == 0) {
        ::unlink(from);
        return 0;
    }
    return errno;
}

quint32 BigEndian32(const unsigned char* bytes)
{
    return (quint32(bytes[0]) << 24) | (quint32(bytes[1]) << 16) | (quint32(bytes[2]) << 8) |
           quint32(bytes[3]);
}

} // namespace

// The bytes go to a new file in the same directory (mode 0600: it will hold passwords), reach
// the disk, and only then take the name; the directory is synced after the rename, so that the
// name too survives a power cut.
bool CreateDataFile(const QString& path)
{
    const QFileInfo info(path);
    QByteArray tempPath = QFile::encodeName(info.absolutePath() + QStringLiteral("/.") +
                                            info.fileName() + QStringLiteral(".new-XXXXXX"));
    const int fd = ::mkostemp(tempPath.data(), O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    FileDescriptor file(fd);
    const bool written =
        ::fchmod(fd, S_IRUSR | S_IWUSR) == 0 && WriteAll(fd, BlankDatabase()) && ::fsync(fd) == 0;
    const bool closed = file.close();
    if (!written || !closed) {
        ::unlink(tempPath.constData());
        return false;
    }
    const QByteArray target = QFile::encodeName(path);
    const int error = MoveWithoutReplacing(tempPath.constData(), target.constData());
    if (error != 0) {
        ::unlink(tempPath.constData());
        return error == EEXIST;
    }
    const QByteArray directory = QFile::encodeName(info.absolutePath());
    FileDescriptor dir(::open(directory.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0) {
        // As the engine does for its journal, a directory that cannot be synced (some file
        // systems refuse) is taken as it is: the engine syncs it again at the first save.
        ::fsync(dir.get());
    }
    return true;
}

std::optional<DataFileHeader> ReadDataFileHeader(const QByteArray& path)
{
    // Non-blocking, so that a named pipe put there cannot hang the program.
    FileDescriptor file(::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    struct stat status = {};
    if (file.get() < 0 || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return std::nullopt;
    }
    unsigned char header[kHeaderSize];
    qsizetype have = 0;
    while (have < kHeaderSize) {
        const ssize_t got =
            ::read(file.get(), header + have, static_cast<size_t>(kHeaderSize - have));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return std::nullopt;
        }
        have += got;
    }
    if (std::memcmp(header, kSqliteMagic, sizeof kSqliteMagic) != 0) {
        return std::nullopt;
    }
    const quint32 applicationId = BigEndian32(header + 68);
    if (applicationId != 0 && applicationId != kApplicationId) {
        return std::nullopt;
    }
    DataFileHeader result;
    result.legacyJournal = header[18] == 1 && header[19] == 1;
    return result;
}

// The query is the connection's first read, so a rollback journal left by a crash has been
// played back by then and the page count is that of the file as it now stands.
bool HoldsAccountTable(sqlite3* db, const QByteArray& path, const DataFileHeader& header)
{
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db,
                           "SELECT EXISTS (SELECT 1 FROM sqlite_master WHERE type = 'table' AND "
                           "name = 'UserAccount' COLLATE NOCASE), "
                           "(SELECT page_count FROM pragma_page_count()) * "
                           "(SELECT page_size FROM pragma_page_size())",
                           -1, &raw, nullptr) != SQLITE_OK) {
        sqlite3_finalize(raw);
        return false;
    }
    const bool holdsTable = sqlite3_step(raw) == SQLITE_ROW && sqlite3_column_int(raw, 0) == 1;
    const sqlite3_int64 expectedSize = holdsTable ? sqlite3_column_int64(raw, 1) : 0;
    sqlite3_finalize(raw);
    if (!holdsTable) {
        return false;
    }
    if (!header.legacyJournal) {
        return true; // a write-ahead-log file keeps recent pages outside itself
    }
    // A truncated file still opens, and fails only at the first page it lacks.
    struct stat status = {};
    return ::stat(path.constData(), &status) == 0 && status.st_size >= expectedSize;
}
