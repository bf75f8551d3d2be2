// Creating the data file whole from the blank database, and recognising a data file of ours.
#include "store/DataFile.h"

#include "store/BlankDatabase.h"
#include "store/Query.h"
#include "store/Refusal.h"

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

// ID, WebID, the nine texts, AddTime and ModifyTime.
constexpr int kAccountColumnCount = 13;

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
int CreateDataFile(const QString& path)
{
    const QFileInfo info(path);
    QByteArray tempPath = QFile::encodeName(info.absolutePath() + QStringLiteral("/.") +
                                            info.fileName() + QStringLiteral(".new-XXXXXX"));
    const int fd = ::mkostemp(tempPath.data(), O_CLOEXEC);
    if (fd < 0) {
        return errno;
    }
    FileDescriptor file(fd);
    int error = 0;
    if (::fchmod(fd, S_IRUSR | S_IWUSR) != 0 || !WriteAll(fd, BlankDatabase()) ||
        ::fsync(fd) != 0) {
        error = errno;
    }
    if (!file.close() && error == 0) {
        error = errno;
    }
    if (error != 0) {
        ::unlink(tempPath.constData());
        return error;
    }
    const QByteArray target = QFile::encodeName(path);
    error = MoveWithoutReplacing(tempPath.constData(), target.constData());
    if (error != 0) {
        ::unlink(tempPath.constData());
        return error == EEXIST ? 0 : error;
    }
    const QByteArray directory = QFile::encodeName(info.absolutePath());
    FileDescriptor dir(::open(directory.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0) {
        // As the engine does for its journal, a directory that cannot be synced (some file
        // systems refuse) is taken as it is: the engine syncs it again at the first save.
        ::fsync(dir.get());
    }
    return 0;
}

OpenOutcome ReadDataFileHeader(const QByteArray& path, DataFileHeader& header)
{
    // Non-blocking, so that a named pipe put there cannot hang the program.
    FileDescriptor file(::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (file.get() < 0) {
        // A link that leads nowhere is no data file; one that may not be read is unreadable.
        return errno == EACCES || errno == EPERM || errno == EIO ? OpenOutcome::Unreadable
                                                                 : OpenOutcome::Foreign;
    }
    struct stat status = {};
    if (::fstat(file.get(), &status) != 0) {
        return OpenOutcome::Unreadable;
    }
    if (!S_ISREG(status.st_mode)) {
        return OpenOutcome::Foreign;
    }
    unsigned char bytes[kHeaderSize];
    qsizetype have = 0;
    while (have < kHeaderSize) {
        const ssize_t got =
            ::read(file.get(), bytes + have, static_cast<size_t>(kHeaderSize - have));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return OpenOutcome::Unreadable;
        }
        if (got == 0) {
            break;
        }
        have += got;
    }
    if (have < qsizetype(sizeof kSqliteMagic) ||
        std::memcmp(bytes, kSqliteMagic, sizeof kSqliteMagic) != 0) {
        return OpenOutcome::Foreign;
    }
    if (have < kHeaderSize) {
        return OpenOutcome::Unreadable; // an SQLite file cut short within its header
    }
    const quint32 applicationId = BigEndian32(bytes + 68);
    if (applicationId != 0 && applicationId != kApplicationId) {
        return OpenOutcome::Foreign;
    }
    header.legacyJournal = bytes[18] == 1 && bytes[19] == 1;
    return OpenOutcome::Opened;
}

// The first query is the connection's first read, so a rollback journal left by a crash has
// been played back by then and the page count is that of the file as it now stands.
OpenOutcome CheckAccountTable(sqlite3* db, const QByteArray& path, const DataFileHeader& header)
{
    QByteArray kind;
    sqlite3_int64 expectedSize = 0;
    int rc =
        QueryOneRow(db,
                    "SELECT (SELECT type FROM sqlite_master WHERE name = 'UserAccount' COLLATE "
                    "NOCASE AND type IN ('table', 'view')), "
                    "(SELECT page_count FROM pragma_page_count()) * "
                    "(SELECT page_size FROM pragma_page_size())",
                    [&](sqlite3_stmt* row) {
                        if (const auto* text = sqlite3_column_text(row, 0)) {
                            kind = reinterpret_cast<const char*>(text);
                        }
                        expectedSize = sqlite3_column_int64(row, 1);
                    });
    if (rc != SQLITE_ROW) {
        return OpenRefusal(rc);
    }
    if (kind.isEmpty()) {
        return OpenOutcome::Foreign; // some other program's database
    }
    if (kind != "table") {
        return OpenOutcome::NotOurs;
    }
    // Every column that the statements name; a table made elsewhere may lack one, and may have
    // more. Names are matched as the engine matches them, without regard to case.
    int columns = 0;
    rc = QueryOneRow(db,
                     "SELECT count(*) FROM pragma_table_info('UserAccount') WHERE name COLLATE "
                     "NOCASE IN ('ID', 'WebID', 'WebSite', 'LoginURL', 'UserName', 'UserPasswd', "
                     "'UserMail', 'UserMobile', 'Protection', 'Remark', 'Icon', 'AddTime', "
                     "'ModifyTime')",
                     [&](sqlite3_stmt* row) { columns = sqlite3_column_int(row, 0); });
    if (rc != SQLITE_ROW) {
        return OpenRefusal(rc);
    }
    if (columns != kAccountColumnCount) {
        return OpenOutcome::NotOurs;
    }
    if (!header.legacyJournal) {
        return OpenOutcome::Opened; // a write-ahead-log file keeps recent pages outside itself
    }
    // A truncated file still opens, and fails only at the first page it lacks.
    struct stat status = {};
    if (::stat(path.constData(), &status) != 0) {
        return OpenOutcome::Unreadable;
    }
    return status.st_size >= expectedSize ? OpenOutcome::Opened : OpenOutcome::Unreadable;
}
