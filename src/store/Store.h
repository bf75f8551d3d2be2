// The account store: opening the data file for one handler, and the operations run on it.
#pragma once

#include "store/AccountRecord.h"

#include <QString>

#include <functional>
#include <string_view>

// The data file at DataFilePath is opened for the length of one handler. Every handler that needs
// it calls OpenStore, runs one operation and calls CloseStore before it returns, on its failure
// paths too. No operation here shows a message or throws: a failure is a false result, a default
// value or nothing stored.

// Why a write or a delete did not store what it was given.
enum class StoreFailure {
    None,          // stored
    NotOpen,       // the store was not open, or the statement could not be run at all
    NoSuchAccount, // an update whose ID no longer exists in the table
    TooLong,       // a text longer than its column allows; see StoreResult::column and limit
    ReadOnly,      // the data file or its directory cannot be written
    Busy,          // another program held the file locked for longer than the busy timeout
    DiskFull,      // the disk or the file system is full
    Other,         // any other refusal of the engine
    Ambiguous,     // an update or delete whose ID more than one row holds: it would change them all
    NoNewId,       // an insert whose new row got no ID of its own (NULL, 0, or another row's too)
    IdsExhausted, // an insert when the table has handed out its largest ID: no account can be added
};

struct StoreResult
{
    bool ran = false; // the statement ran (the table could be read)
    qint64 id = 0;    // InsertAccount, UpdateAccount: the ID of the row as stored; 0 otherwise
    StoreFailure failure = StoreFailure::NotOpen;
    QString column; // with TooLong: the column whose text is too long (e.g. "UserName")
    int limit = 0;  // with TooLong: that column's size in characters
    // With stored(): the change is in the file, but the disk reported an error while making it
    // last (syncing the folder after the commit), so a power cut may still take it away.
    bool syncFailed = false;

    bool stored() const { return ran && failure == StoreFailure::None; }
};

struct FetchResult
{
    bool ran = false;       // the query ran; false when the store is not open or the file is bad
    bool ambiguous = false; // with ran: more than one row holds the ID, so none is the account
    AccountRecord record;   // the empty record when the query failed, no row or several rows
                            // have that ID
};

// What OpenStoreFor found at DataFilePath. Only Opened leaves the store open; every other
// outcome has touched nothing that was there.
enum class OpenOutcome {
    Opened,     // the store is open
    Missing,    // no data file, and createIfMissing was not set (or no DataFilePath yet)
    Foreign,    // not one of our data files: not a regular file, not an SQLite database, another
                // program's database (its own application id), or one without UserAccount
    NotOurs,    // UserAccount is there but is not the table the program reads: a view, or a
                // table that lacks one of the thirteen columns
    Unreadable, // an SQLite file that cannot be read whole: truncated, corrupt, an I/O error,
                // or a file that this user may not read
    Busy,       // another program held the file locked past the busy timeout
    ReadOnly,   // the data file or its folder cannot be written where it had to be: creating
                // the file, or playing back the journal that a crash left beside it
    DiskFull,   // the data file could not be created: no room on the disk
    Other,      // anything else (the folder does not exist, say)
};

// Whether a list read every row of the table.
enum class ReadOutcome {
    Complete,   // every row was visited
    NotOpen,    // the store was not open: nothing was visited
    NotOurs,    // the table no longer has the columns the program reads: nothing was visited
    Busy,       // another program held the file locked past the busy timeout
    Unreadable, // the file ended or failed part of the way (truncated, corrupt, an I/O error)
};

// Opens the store if it is not open yet (then Opened at once). Without a data file it gives
// Missing, unless `createIfMissing` is set: then the file is created from the built-in blank
// database, whole or not at all, readable and writable by its owner only; a file that another
// running copy created meanwhile is used as it is. A data file is ours when it is an SQLite
// file (without another program's application id) whose UserAccount is a table with the
// columns ID, WebID, WebSite, LoginURL, UserName, UserPasswd, UserMail, UserMobile,
// Protection, Remark, Icon, AddTime and ModifyTime; any other entry is refused, as the outcome
// says, and never written.
OpenOutcome OpenStoreFor(bool createIfMissing);

// OpenStoreFor(createIfMissing) == OpenOutcome::Opened.
bool OpenStore(bool createIfMissing);

// Closes whatever is open; harmless when nothing is.
void CloseStore();

// Hands every account to `visitor`, in ascending ID. Complete when it has visited them all;
// otherwise the rows visited so far were real, but the list is not whole.
ReadOutcome ForEachAccount(const std::function<void(AccountRecord&&)>& visitor);

// What the account list shows of every account, in ascending ID: the ID and the UTF-8 bytes of
// WebSite, UserName and Remark as the file holds them (a NULL is the empty view), with no other
// column read and no text decoded. The views point into the engine's current row: they are
// valid only during the call that receives them, so a caller copies what it keeps. The result
// is that of ForEachAccount.
//
// An ID that no statement by ID can reach (NULL, or a text or a fraction that another program
// put there) reads as 0, here and in every record: like 0 itself, it stands for no account
// that can be shown, modified or deleted. Two rows may show the same ID when another program
// wrote the file; FetchAccountById, UpdateAccount and DeleteAccount then refuse that ID.
using ListRowVisitor = std::function<void(qint64 id, std::string_view webSite,
                                          std::string_view userName, std::string_view remark)>;
ReadOutcome ForEachListRow(const ListRowVisitor& visitor);

// The account with that ID. When more than one row holds it, ran and ambiguous with the empty
// record: no one of them is the account.
FetchResult FetchAccountById(qint64 id);

// Each write is one transaction that changes exactly the one row it means: when the result is
// not stored(), nothing of it is in the file, so trying again never stores a second copy. A
// result that is stored() is in the file, also when the disk failed after the commit
// (syncFailed).

// Adds a row from the record's texts and ModifyTime; the store sets ID, WebID and AddTime.
// Refused with NoNewId when the table gives the new row no ID of its own (a table that another
// program made without its key), and with IdsExhausted when the ID counter is at its end.
StoreResult InsertAccount(const AccountRecord& record);

// Rewrites the texts and ModifyTime of the row with the record's ID. A row that no longer
// exists gives ran, NoSuchAccount and ID 0; an ID that several rows hold, Ambiguous.
StoreResult UpdateAccount(const AccountRecord& record);

// Deletes the row with that ID. A statement that matches no row has run and stored() (another
// running copy deleted it first); an ID that several rows hold is refused with Ambiguous.
StoreResult DeleteAccount(qint64 id);

// A column's size in characters, 0 for the unbounded ones (Protection, Remark). A character is
// a Unicode code point: one outside the BMP (an emoji, a rare CJK ideograph) counts as one.
// Defined here, with the table's other facts, so that the file that reads the engine's
// refusals needs nothing of the store's operations.
inline int ColumnSizeLimit(const QString& column)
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

// How long a statement waits for another program that holds the data file locked before it
// gives up with StoreFailure::Busy. Takes effect at the next OpenStore. Tests shorten it.
constexpr int kDefaultStoreBusyTimeoutMs = 5000;
void SetStoreBusyTimeout(int milliseconds);

// Test seam: opens the data file read-only from the next OpenStore on, as if it could not be
// written. The program never sets it.
void SetStoreReadOnly(bool readOnly);
