#include "store/Store.h"

#include "shell/ProgramState.h"
#include "store/BlankDatabase.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// --- A thin RAII layer over the SQLite handles ------------------------------------------------

struct ConnectionCloser
{
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct StatementFinalizer
{
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Connection = std::unique_ptr<sqlite3, ConnectionCloser>;
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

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

// --- The store's program-wide state ----------------------------------------------------------

// The connection to the data file, open only between OpenStore and CloseStore.
Connection DbConnection;

// The record set: the last query's statement and its current row. Each query reads the row it
// stands on and resets its statement at once, so that no lock on the file outlives the
// operation; the current row is the copy kept here (none: past the last row, or no result).
struct Recordset
{
    Statement statement;
    std::optional<AccountRecord> currentRow;
};
Recordset DbRecordset;

int BusyTimeoutMs = kDefaultStoreBusyTimeoutMs;
bool OpenReadOnly = false;

// "AcMm": the application id that UserAccount.sql gives every data file.
constexpr quint32 kApplicationId = 0x41634D6D;

constexpr char kSqliteMagic[] = "SQLite format 3"; // with its NUL: the first 16 bytes
constexpr int kHeaderSize = 100;

// The columns in the order in which every statement here selects them; reading by these
// positions is reading by name, whatever the order of the table's columns in the file.
#define MEMO_ACCOUNT_COLUMNS                                                                       \
    "ID, WebID, WebSite, LoginURL, UserName, UserPasswd, UserMail, UserMobile, Protection, "       \
    "Remark, Icon, AddTime, ModifyTime"
enum Column {
    ColID,
    ColWebID,
    ColWebSite,
    ColLoginURL,
    ColUserName,
    ColUserPasswd,
    ColUserMail,
    ColUserMobile,
    ColProtection,
    ColRemark,
    ColIcon,
    ColAddTime,
    ColModifyTime,
};

constexpr char kListStatement[] =
    "SELECT " MEMO_ACCOUNT_COLUMNS " FROM UserAccount ORDER BY ID ASC";
constexpr char kFetchStatement[] = "SELECT " MEMO_ACCOUNT_COLUMNS " FROM UserAccount WHERE ID = ?1";
// ID, WebID and AddTime are never written: the table fills them in.
constexpr char kInsertStatement[] =
    "INSERT INTO UserAccount (WebSite, LoginURL, UserName, UserPasswd, UserMail, UserMobile, "
    "Protection, Remark, Icon, ModifyTime) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10) "
    "RETURNING " MEMO_ACCOUNT_COLUMNS;
constexpr char kUpdateStatement[] =
    "UPDATE UserAccount SET WebSite = ?1, LoginURL = ?2, UserName = ?3, UserPasswd = ?4, "
    "UserMail = ?5, UserMobile = ?6, Protection = ?7, Remark = ?8, Icon = ?9, ModifyTime = ?10 "
    "WHERE ID = ?11 RETURNING " MEMO_ACCOUNT_COLUMNS;
constexpr char kDeleteStatement[] = "DELETE FROM UserAccount WHERE ID = ?1";

// --- Reading and binding values --------------------------------------------------------------

// A NULL reads as the empty text.
QString TextAt(sqlite3_stmt* statement, int column)
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    if (text == nullptr) {
        return {};
    }
    QString decoded = QString::fromUtf8(text, sqlite3_column_bytes(statement, column));
    // The decoder reserves one UTF-16 unit per byte; a Chinese text needs a third of that.
    // A list of many accounts keeps its records, so give the rest back (in place: cheap).
    if (decoded.capacity() - decoded.size() > 8) {
        decoded.squeeze();
    }
    return decoded;
}

// The current row of a statement that selects MEMO_ACCOUNT_COLUMNS. NULL numbers read as 0.
AccountRecord ReadRow(sqlite3_stmt* statement)
{
    AccountRecord record;
    record.ID = sqlite3_column_int(statement, ColID);
    record.WebID = sqlite3_column_int(statement, ColWebID);
    record.WebSite = TextAt(statement, ColWebSite);
    record.LoginURL = TextAt(statement, ColLoginURL);
    record.UserName = TextAt(statement, ColUserName);
    record.UserPasswd = TextAt(statement, ColUserPasswd);
    record.UserMail = TextAt(statement, ColUserMail);
    record.UserMobile = TextAt(statement, ColUserMobile);
    record.Protection = TextAt(statement, ColProtection);
    record.Remark = TextAt(statement, ColRemark);
    record.Icon = TextAt(statement, ColIcon);
    record.AddTime = sqlite3_column_double(statement, ColAddTime);
    record.ModifyTime = sqlite3_column_double(statement, ColModifyTime);
    return record;
}

// An empty text is stored as NULL, never as a zero-length text.
int BindText(sqlite3_stmt* statement, int index, const QString& text)
{
    if (text.isEmpty()) {
        return sqlite3_bind_null(statement, index);
    }
    const QByteArray utf8 = text.toUtf8();
    return sqlite3_bind_text64(statement, index, utf8.constData(),
                               static_cast<sqlite3_uint64>(utf8.size()), SQLITE_TRANSIENT,
                               SQLITE_UTF8);
}

// Binds the nine texts and ModifyTime as ?1 to ?10, in the order of the write statements.
int BindWrittenFields(sqlite3_stmt* statement, const AccountRecord& record)
{
    const QString* const texts[] = {
        &record.WebSite,    &record.LoginURL, &record.UserName,
        &record.UserPasswd, &record.UserMail, &record.UserMobile,
        &record.Protection, &record.Remark,   &record.Icon,
    };
    int index = 1;
    for (const QString* text : texts) {
        const int rc = BindText(statement, index++, *text);
        if (rc != SQLITE_OK) {
            return rc;
        }
    }
    return sqlite3_bind_double(statement, index, record.ModifyTime);
}

Statement Prepare(const char* sql)
{
    sqlite3_stmt* statement = nullptr;
    if (!DbConnection ||
        sqlite3_prepare_v2(DbConnection.get(), sql, -1, &statement, nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement);
        return nullptr;
    }
    return Statement(statement);
}

// Runs a statement that returns no rows on the open connection.
int Execute(const char* sql)
{
    return sqlite3_exec(DbConnection.get(), sql, nullptr, nullptr, nullptr);
}

// Closes the record set: its statement goes, and with it the current row.
void CloseRecordset()
{
    DbRecordset.statement.reset();
    DbRecordset.currentRow.reset();
}

// --- Reporting refused writes ----------------------------------------------------------------

// The reason for a refusal, taken from the connection while its error is still the latest.
StoreResult Refusal(int code)
{
    StoreResult result;
    result.ran = true;
    sqlite3* db = DbConnection.get();
    const int systemError = sqlite3_system_errno(db);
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
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
    case SQLITE_CANTOPEN: // the rollback journal cannot be created beside the file
        result.failure = StoreFailure::ReadOnly;
        break;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        result.failure = StoreFailure::Busy;
        break;
    case SQLITE_FULL:
        result.failure = StoreFailure::DiskFull;
        break;
    case SQLITE_IOERR:
        // EFBIG: the file may grow no further (a file-size limit of the file system or the
        // process), which for the user is the same as a full disk.
        result.failure = systemError == ENOSPC || systemError == EDQUOT || systemError == EFBIG
                             ? StoreFailure::DiskFull
                         : systemError == EROFS ? StoreFailure::ReadOnly
                                                : StoreFailure::Other;
        break;
    default:
        result.failure = StoreFailure::Other;
        break;
    }
    return result;
}

// Runs a prepared write (INSERT or UPDATE ... RETURNING, or DELETE) as one transaction. The
// write lock is taken up front, so that two programs writing at once queue up on the busy
// timeout instead of failing on a lock upgrade. The row the statement returns, if any, becomes
// the record set's current row. On any refusal the transaction is rolled back whole: nothing of
// the write is stored.
StoreResult RunWrite(Statement statement, bool keepAsRecordset)
{
    sqlite3_stmt* raw = statement.get();
    std::optional<AccountRecord> row;
    int rc = Execute("BEGIN IMMEDIATE");
    if (rc == SQLITE_OK) {
        while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
            if (!row) {
                row = ReadRow(raw);
            }
        }
        if (rc == SQLITE_DONE) {
            rc = sqlite3_reset(raw);
        }
        if (rc == SQLITE_OK) {
            rc = Execute("COMMIT");
        }
    }
    StoreResult result;
    if (rc != SQLITE_OK) {
        result = Refusal(sqlite3_extended_errcode(DbConnection.get()));
        sqlite3_reset(raw);
        if (!sqlite3_get_autocommit(DbConnection.get())) {
            Execute("ROLLBACK");
        }
        row.reset();
    } else {
        result.ran = true;
        result.failure = StoreFailure::None;
        result.id = row ? row->ID : 0;
    }
    if (keepAsRecordset) {
        DbRecordset.statement = std::move(statement);
        DbRecordset.currentRow = std::move(row);
    }
    return result;
}

// --- Creating and recognising the data file --------------------------------------------------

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

// Makes the data file from the blank database without ever leaving part of it at `path`: the
// bytes go to a new file in the same directory (mode 0600: it will hold passwords), reach the
// disk, and only then take the name. Returns whether a file is now at `path`, ours or one that
// another running copy made first.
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
    // The new name must reach the disk too, or a crash could lose the file after a save.
    const QByteArray directory = QFile::encodeName(info.absolutePath());
    FileDescriptor dir(::open(directory.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0) {
        ::fsync(dir.get());
    }
    return true;
}

quint32 BigEndian32(const unsigned char* bytes)
{
    return (quint32(bytes[0]) << 24) | (quint32(bytes[1]) << 16) | (quint32(bytes[2]) << 8) |
           quint32(bytes[3]);
}

struct FileHeader
{
    bool legacyJournal = false; // a rollback-journal file (not write-ahead log)
};

// Reads the first bytes of the entry at `path` without changing it. Only a regular file that
// begins with the SQLite header, and that names no other program as its owner, is taken.
std::optional<FileHeader> ReadDatabaseHeader(const QByteArray& path)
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
    FileHeader result;
    result.legacyJournal = header[18] == 1 && header[19] == 1;
    return result;
}

// True when the open connection holds the table UserAccount and the file is whole. The query
// is the connection's first read, so a rollback journal left by a crash has been played back
// by then and the page count is that of the file as it now stands.
bool HoldsAccountTable(sqlite3* db, const QByteArray& path, const FileHeader& header)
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
    Statement statement(raw);
    if (sqlite3_step(raw) != SQLITE_ROW || sqlite3_column_int(raw, 0) != 1) {
        return false;
    }
    const sqlite3_int64 expectedSize = sqlite3_column_int64(raw, 1);
    statement.reset();
    if (!header.legacyJournal) {
        return true; // a write-ahead-log file keeps recent pages outside itself
    }
    // A truncated file still opens, and fails only at the first page it lacks.
    struct stat status = {};
    return ::stat(path.constData(), &status) == 0 && status.st_size >= expectedSize;
}

} // namespace

// --- The store operations --------------------------------------------------------------------

bool OpenStore(bool createIfMissing)
{
    if (DbConnection) {
        return true;
    }
    if (DataFilePath.isEmpty()) {
        return false;
    }
    const QByteArray path = QFile::encodeName(DataFilePath);
    struct stat status = {};
    if (::lstat(path.constData(), &status) != 0) {
        if (errno != ENOENT || !createIfMissing || !CreateDataFile(DataFilePath)) {
            return false;
        }
    }
    const std::optional<FileHeader> header = ReadDatabaseHeader(path);
    if (!header) {
        return false;
    }
    // Without SQLITE_OPEN_CREATE: an entry that vanished since the check stays absent.
    const int flags = (OpenReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) |
                      SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE;
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(path.constData(), &raw, flags, nullptr);
    Connection db(raw);
    if (rc != SQLITE_OK) {
        return false;
    }
    sqlite3_extended_result_codes(raw, 1);
    sqlite3_busy_timeout(raw, BusyTimeoutMs);
    if (!HoldsAccountTable(raw, path, *header)) {
        return false;
    }
    // A save is on the disk when the statement returns; the journal stays the default rollback
    // journal, so the data file is always one self-contained file.
    if (sqlite3_exec(raw, "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr) != SQLITE_OK) {
        return false;
    }
    DbConnection = std::move(db);
    return true;
}

void CloseStore()
{
    CloseRecordset();
    DbConnection.reset();
}

AccountRecord ReadCurrentAccount()
{
    return DbRecordset.currentRow.value_or(AccountRecord{});
}

void ForEachAccount(const std::function<void(AccountRecord&&)>& visitor)
{
    CloseRecordset();
    Statement statement = Prepare(kListStatement);
    if (!statement) {
        return;
    }
    sqlite3_stmt* raw = statement.get();
    while (sqlite3_step(raw) == SQLITE_ROW) {
        visitor(ReadRow(raw));
    }
    sqlite3_reset(raw);
    DbRecordset.statement = std::move(statement);
}

FetchResult FetchAccountById(qint32 id)
{
    CloseRecordset();
    FetchResult result;
    Statement statement = Prepare(kFetchStatement);
    if (!statement || sqlite3_bind_int(statement.get(), 1, id) != SQLITE_OK) {
        return result;
    }
    sqlite3_stmt* raw = statement.get();
    const int rc = sqlite3_step(raw);
    if (rc == SQLITE_ROW) {
        DbRecordset.currentRow = ReadRow(raw);
        result.record = *DbRecordset.currentRow;
    }
    sqlite3_reset(raw);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        DbRecordset.currentRow.reset();
        return result;
    }
    result.ran = true;
    DbRecordset.statement = std::move(statement);
    return result;
}

StoreResult InsertAccount(const AccountRecord& record)
{
    CloseRecordset();
    Statement statement = Prepare(kInsertStatement);
    if (!statement) {
        return {};
    }
    if (const int rc = BindWrittenFields(statement.get(), record); rc != SQLITE_OK) {
        return Refusal(rc);
    }
    return RunWrite(std::move(statement), true);
}

StoreResult UpdateAccount(const AccountRecord& record)
{
    CloseRecordset();
    Statement statement = Prepare(kUpdateStatement);
    if (!statement) {
        return {};
    }
    if (const int rc = BindWrittenFields(statement.get(), record); rc != SQLITE_OK) {
        return Refusal(rc);
    }
    if (sqlite3_bind_int(statement.get(), 11, record.ID) != SQLITE_OK) {
        return {};
    }
    StoreResult result = RunWrite(std::move(statement), true);
    if (result.stored() && !DbRecordset.currentRow) {
        // The row is gone (deleted by another running copy, say): nothing was stored.
        result.failure = StoreFailure::NoSuchAccount;
    }
    return result;
}

StoreResult DeleteAccount(qint32 id)
{
    // Runs on the connection: the record set stays as it is.
    Statement statement = Prepare(kDeleteStatement);
    if (!statement || sqlite3_bind_int(statement.get(), 1, id) != SQLITE_OK) {
        return {};
    }
    return RunWrite(std::move(statement), false);
}

int ColumnSizeLimit(const QString& column)
{
    static const struct
    {
        const char16_t* name;
        int limit;
    } kSizes[] = {
        {u"WebSite", 255},  {u"LoginURL", 255},  {u"UserName", 50}, {u"UserPasswd", 50},
        {u"UserMail", 255}, {u"UserMobile", 50}, {u"Icon", 255},
    };
    for (const auto& size : kSizes) {
        if (column == QStringView(size.name)) {
            return size.limit;
        }
    }
    return 0;
}

void SetStoreBusyTimeout(int milliseconds)
{
    BusyTimeoutMs = milliseconds;
}

void SetStoreReadOnly(bool readOnly)
{
    OpenReadOnly = readOnly;
}
