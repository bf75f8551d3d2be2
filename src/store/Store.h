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
};

struct StoreResult
{
    bool ran = false; // the statement ran (the table could be read)
    qint32 id = 0;    // InsertAccount, UpdateAccount: the ID of the row as stored; 0 otherwise
    StoreFailure failure = StoreFailure::NotOpen;
    QString column; // with TooLong: the column whose text is too long (e.g. "UserName")
    int limit = 0;  // with TooLong: that column's size in characters

    bool stored() const { return ran && failure == StoreFailure::None; }
};

struct FetchResult
{
    bool ran = false;     // the query ran; false when the store is not open or the file is bad
    AccountRecord record; // the empty record when the query failed or no row has that ID
};

// Opens the store if it is not open yet. Without a data file it returns false, unless
// `createIfMissing` is set: then the file is created from the built-in blank database, whole
// or not at all, readable and writable by its owner only; a file that another running copy
// created meanwhile is used as it is. Returns false, and touches nothing, for any existing
// entry that is not one of our databases (an SQLite file holding UserAccount). Also false
// while another program holds the file locked for writing past the busy timeout.
bool OpenStore(bool createIfMissing);

// Closes whatever is open; harmless when nothing is.
void CloseStore();

// Hands every account to `visitor`, in ascending ID.
void ForEachAccount(const std::function<void(AccountRecord&&)>& visitor);

// What the account list shows of every account, in ascending ID: the ID and the UTF-8 bytes of
// WebSite, UserName and Remark as the file holds them (a NULL is the empty view), with no other
// column read and no text decoded. The views point into the engine's current row: they are
// valid only during the call that receives them, so a caller copies what it keeps.
using ListRowVisitor = std::function<void(qint32 id, std::string_view webSite,
                                          std::string_view userName, std::string_view remark)>;
void ForEachListRow(const ListRowVisitor& visitor);

FetchResult FetchAccountById(qint32 id);

// Each write is one transaction: when the result is not stored(), nothing of it is stored.

// Adds a row from the record's texts and ModifyTime; the store sets ID, WebID and AddTime.
StoreResult InsertAccount(const AccountRecord& record);

// Rewrites the texts and ModifyTime of the row with the record's ID. A row that no longer
// exists gives ran, NoSuchAccount and ID 0.
StoreResult UpdateAccount(const AccountRecord& record);

// Deletes the row with that ID. A statement that matches no row has run and stored().
StoreResult DeleteAccount(qint32 id);

// A column's size in characters, 0 for the unbounded ones (Protection, Remark). A character is
// a Unicode code point: one outside the BMP (an emoji, a rare CJK ideograph) counts as one.
int ColumnSizeLimit(const QString& column);

// How long a statement waits for another program that holds the data file locked before it
// gives up with StoreFailure::Busy. Takes effect at the next OpenStore. Tests shorten it.
constexpr int kDefaultStoreBusyTimeoutMs = 5000;
void SetStoreBusyTimeout(int milliseconds);

// Test seam: opens the data file read-only from the next OpenStore on, as if it could not be
// written. The program never sets it.
void SetStoreReadOnly(bool readOnly);
