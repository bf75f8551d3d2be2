// The store operations: opening the data file for one handler, and the statements run on it.
#include "store/Store.h"

#include "shell/ProgramState.h"
#include "store/DataFile.h"
#include "store/NotingVfs.h"
#include "store/Refusal.h"
#include "store/Transaction.h"

#include <QByteArray>
#include <QFile>

#include <sqlite3.h>

#include <cerrno>
#include <memory>
#include <optional>
#include <sys/stat.h>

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

// --- The store's program-wide state ----------------------------------------------------------

// The connection to the data file, open only between OpenStore and CloseStore.
Connection DbConnection;

int BusyTimeoutMs = kDefaultStoreBusyTimeoutMs;
bool OpenReadOnly = false;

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
constexpr char kListRowsStatement[] =
    "SELECT ID, WebSite, UserName, Remark FROM UserAccount ORDER BY ID ASC";
constexpr char kFetchStatement[] = "SELECT " MEMO_ACCOUNT_COLUMNS " FROM UserAccount WHERE ID = ?1";
// ID, WebID and AddTime are never written: the table fills them in.
constexpr char kInsertStatement[] =
    "INSERT INTO UserAccount (WebSite, LoginURL, UserName, UserPasswd, UserMail, UserMobile, "
    "Protection, Remark, Icon, ModifyTime) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10) "
    "RETURNING ID";
constexpr char kUpdateStatement[] =
    "UPDATE UserAccount SET WebSite = ?1, LoginURL = ?2, UserName = ?3, UserPasswd = ?4, "
    "UserMail = ?5, UserMobile = ?6, Protection = ?7, Remark = ?8, Icon = ?9, ModifyTime = ?10 "
    "WHERE ID = ?11 RETURNING ID";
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
    record.ID = IdAt(statement, ColID);
    record.WebID = sqlite3_column_int64(statement, ColWebID);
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

// The column's bytes in the current row, valid until the statement steps on; NULL is empty.
std::string_view BytesAt(sqlite3_stmt* statement, int column)
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    if (text == nullptr) {
        return {};
    }
    return {text, static_cast<std::size_t>(sqlite3_column_bytes(statement, column))};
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

// Runs an insert or an update of the record's texts and ModifyTime; an update names its row.
StoreResult WriteRecord(const char* sql, const AccountRecord& record, std::optional<qint64> rowId)
{
    Statement statement = Prepare(sql);
    if (!statement) {
        return {};
    }
    if (const int rc = BindWrittenFields(statement.get(), record); rc != SQLITE_OK) {
        return Refusal(DbConnection.get(), rc);
    }
    if (rowId && sqlite3_bind_int64(statement.get(), 11, *rowId) != SQLITE_OK) {
        return {};
    }
    return RunWrite(DbConnection.get(), statement.get(),
                    rowId ? WriteKind::Update : WriteKind::Insert);
}

// Visits every row of a list statement; the outcome says whether it reached the end.
ReadOutcome VisitRows(const char* sql, const std::function<void(sqlite3_stmt*)>& visit)
{
    if (!DbConnection) {
        return ReadOutcome::NotOpen;
    }
    Statement statement = Prepare(sql);
    if (!statement) {
        return ReadRefusal(sqlite3_extended_errcode(DbConnection.get()));
    }
    sqlite3_stmt* raw = statement.get();
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
        visit(raw);
    }
    return rc == SQLITE_DONE ? ReadOutcome::Complete : ReadRefusal(rc);
}

} // namespace

// --- The store operations --------------------------------------------------------------------

OpenOutcome OpenStoreFor(bool createIfMissing)
{
    if (DbConnection) {
        return OpenOutcome::Opened;
    }
    if (DataFilePath.isEmpty()) {
        return OpenOutcome::Missing;
    }
    const QByteArray path = QFile::encodeName(DataFilePath);
    struct stat status = {};
    if (::lstat(path.constData(), &status) != 0) {
        if (errno != ENOENT) {
            return errno == EACCES ? OpenOutcome::Unreadable : OpenOutcome::Other;
        }
        if (!createIfMissing) {
            return OpenOutcome::Missing;
        }
        if (const int error = CreateDataFile(DataFilePath); error != 0) {
            return CreationRefusal(error);
        }
    }
    DataFileHeader header;
    if (const OpenOutcome read = ReadDataFileHeader(path, header); read != OpenOutcome::Opened) {
        return read;
    }
    // Without SQLITE_OPEN_CREATE: an entry that vanished since the check stays absent.
    const int flags = (OpenReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) |
                      SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE;
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(path.constData(), &raw, flags, NotingVfsName());
    Connection db(raw);
    if (rc != SQLITE_OK) {
        return OpenRefusal(rc);
    }
    sqlite3_extended_result_codes(raw, 1);
    sqlite3_busy_timeout(raw, BusyTimeoutMs);
    if (const OpenOutcome table = CheckAccountTable(raw, path, header);
        table != OpenOutcome::Opened) {
        return table;
    }
    // A save is on the disk when the statement returns. The journal stays the default rollback
    // journal, so that the data file is always one self-contained file; its deletion is the
    // commit, and EXTRA syncs the directory after it: with FULL the journal could come back
    // after a power cut and roll a save that was reported stored back.
    if (sqlite3_exec(raw, "PRAGMA synchronous = EXTRA", nullptr, nullptr, nullptr) != SQLITE_OK) {
        return OpenOutcome::Other;
    }
    DbConnection = std::move(db);
    return OpenOutcome::Opened;
}

bool OpenStore(bool createIfMissing)
{
    return OpenStoreFor(createIfMissing) == OpenOutcome::Opened;
}

void CloseStore()
{
    DbConnection.reset();
}

ReadOutcome ForEachAccount(const std::function<void(AccountRecord&&)>& visitor)
{
    return VisitRows(kListStatement, [&](sqlite3_stmt* row) { visitor(ReadRow(row)); });
}

ReadOutcome ForEachListRow(const ListRowVisitor& visitor)
{
    return VisitRows(kListRowsStatement, [&](sqlite3_stmt* row) {
        visitor(IdAt(row, 0), BytesAt(row, 1), BytesAt(row, 2), BytesAt(row, 3));
    });
}

FetchResult FetchAccountById(qint64 id)
{
    FetchResult result;
    Statement statement = Prepare(kFetchStatement);
    if (!statement || sqlite3_bind_int64(statement.get(), 1, id) != SQLITE_OK) {
        return result;
    }
    sqlite3_stmt* raw = statement.get();
    int rc = sqlite3_step(raw);
    if (rc == SQLITE_ROW) {
        result.record = ReadRow(raw);
        // A second row of that ID: neither is the account.
        rc = sqlite3_step(raw);
        if (rc == SQLITE_ROW) {
            result.record = AccountRecord();
            result.ambiguous = true;
            rc = SQLITE_DONE;
        }
    }
    if (rc != SQLITE_DONE) {
        result.record = AccountRecord();
        return result;
    }
    result.ran = true;
    return result;
}

StoreResult InsertAccount(const AccountRecord& record)
{
    return WriteRecord(kInsertStatement, record, std::nullopt);
}

StoreResult UpdateAccount(const AccountRecord& record)
{
    return WriteRecord(kUpdateStatement, record, record.ID);
}

StoreResult DeleteAccount(qint64 id)
{
    Statement statement = Prepare(kDeleteStatement);
    if (!statement || sqlite3_bind_int64(statement.get(), 1, id) != SQLITE_OK) {
        return {};
    }
    return RunWrite(DbConnection.get(), statement.get(), WriteKind::Delete);
}

void SetStoreBusyTimeout(int milliseconds)
{
    BusyTimeoutMs = milliseconds;
}

void SetStoreReadOnly(bool readOnly)
{
    OpenReadOnly = readOnly;
}
