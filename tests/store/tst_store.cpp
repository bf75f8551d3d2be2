// Tests of the store operations: the statements, opening and creating the data file, refusals.
#include "RawDatabase.h"
#include "SampleAccount.h"
#include "shell/ProgramState.h"
#include "store/Store.h"

#include "store/BlankDatabase.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Run with this argument, the test executable becomes a second program that saves accounts:
//   store_operations --save-accounts <data file> <count, 0 for ever> <site prefix>
// It prints "<ID> <site>" for every account stored, as soon as InsertAccount has returned.
constexpr char kSaveAccountsArgument[] = "--save-accounts";

// Run with this argument and a data file, the executable starts a large write that spills into
// the data file before it commits, prints "ready" and waits to be killed: a crash that leaves a
// half-written file and its rollback journal behind, every time.
constexpr char kHalfWriteArgument[] = "--half-write";

// A character outside the BMP: one character, two UTF-16 units.
const QString kEmoji = QString::fromUcs4(U"\U0001F511");
const QString kCjk = QStringLiteral("帐");

QString Repeat(const QString& unit, int times)
{
    return unit.repeated(times);
}

// What an entry of the file system looks like, to the byte and the nanosecond.
struct EntrySnapshot
{
    bool exists = false;
    mode_t mode = 0;
    qint64 size = 0;
    qint64 mtimeSec = 0;
    qint64 mtimeNsec = 0;
    QByteArray bytes;
    QStringList children;

    friend bool operator==(const EntrySnapshot&, const EntrySnapshot&) = default;
};

EntrySnapshot Snapshot(const QString& path)
{
    EntrySnapshot snapshot;
    struct stat status = {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0) {
        return snapshot;
    }
    snapshot.exists = true;
    snapshot.mode = status.st_mode;
    snapshot.size = status.st_size;
    snapshot.mtimeSec = status.st_mtim.tv_sec;
    snapshot.mtimeNsec = status.st_mtim.tv_nsec;
    if (S_ISREG(status.st_mode)) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            snapshot.bytes = file.readAll();
        }
    } else if (S_ISDIR(status.st_mode)) {
        snapshot.children = QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                                 QDir::NoDotAndDotDot);
    }
    return snapshot;
}

// Every name in a directory, hidden ones included (a left-over temporary file would be hidden).
QStringList EntriesIn(const QString& directory)
{
    return QDir(directory).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                     QDir::NoDotAndDotDot);
}

bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

QString AccountRecord::*FieldOf(const QString& column)
{
    static const QHash<QString, QString AccountRecord::*> kFields = {
        {QStringLiteral("WebSite"), &AccountRecord::WebSite},
        {QStringLiteral("LoginURL"), &AccountRecord::LoginURL},
        {QStringLiteral("UserName"), &AccountRecord::UserName},
        {QStringLiteral("UserPasswd"), &AccountRecord::UserPasswd},
        {QStringLiteral("UserMail"), &AccountRecord::UserMail},
        {QStringLiteral("UserMobile"), &AccountRecord::UserMobile},
        {QStringLiteral("Protection"), &AccountRecord::Protection},
        {QStringLiteral("Remark"), &AccountRecord::Remark},
        {QStringLiteral("Icon"), &AccountRecord::Icon},
    };
    return kFields.value(column);
}

QList<qint64> ListedIds()
{
    QList<qint64> ids;
    if (OpenStore(false)) {
        ForEachAccount([&](AccountRecord&& record) { ids << record.ID; });
    }
    CloseStore();
    return ids;
}

// What the account list would show: every row's ID and its three texts, decoded here.
struct ListedRow
{
    qint64 id = 0;
    QString webSite;
    QString userName;
    QString remark;

    friend bool operator==(const ListedRow&, const ListedRow&) = default;
};

QString FromView(std::string_view bytes)
{
    return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
}

QList<ListedRow> ListRows()
{
    QList<ListedRow> rows;
    ForEachListRow([&](qint64 id, std::string_view webSite, std::string_view userName,
                       std::string_view remark) {
        rows.append({id, FromView(webSite), FromView(userName), FromView(remark)});
    });
    return rows;
}

ListedRow ListRowOf(const AccountRecord& record)
{
    return {record.ID, record.WebSite, record.UserName, record.Remark};
}

StoreResult SaveNew(const AccountRecord& record)
{
    StoreResult result;
    if (OpenStore(true)) {
        result = InsertAccount(record);
    }
    CloseStore();
    return result;
}

AccountRecord Fetched(qint64 id)
{
    OpenStore(false);
    const FetchResult result = FetchAccountById(id);
    CloseStore();
    return result.record;
}

} // namespace

class StoreTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    // The statements.
    void blankDatabaseListsNothing();
    void firstInsertGetsIdOneAndIsStoredWhole();
    void listsInAscendingId();
    void deletedIdsAreNeverHandedOutAgain();
    void vanishedId();
    void emptyTextsAreStoredAsNull();
    void textsRoundTrip_data();
    void textsRoundTrip();
    void sizeLimits_data();
    void sizeLimits();
    void updateLeavesAddTimeAndWebIdAlone();
    void addTimeIsTheInsertMomentToTheSecond();
    void operationsWithoutAnOpenStore();

    // Opening and creating the data file.
    void openWithoutFileCreatesNothing();
    void openCreatesTheBlankDatabase();
    void openNeverReplacesAnExistingFile();
    void foreignEntriesAreLeftUntouched_data();
    void foreignEntriesAreLeftUntouched();
    void creationFailureLeavesNoFile_data();
    void creationFailureLeavesNoFile();
    void failedWriteOfTheImageLeavesNoFile();
    void readOnlyDirectoryLeavesNoFile();
    void closeTwiceIsHarmless();

    // Refused writes.
    void readOnlyFileRefusesWrites();
    void lockedFileReportsBusy_data();
    void lockedFileReportsBusy();
    void fullDiskIsReported();

    // Two running copies, and a crash.
    void twoConnectionsInsertingAlternately();
    void twoProgramsSavingAtOnce();
    void killedWhileSavingLosesNothingReported();
    void fileLeftHalfWrittenIsRolledBack();

private:
    std::unique_ptr<QTemporaryDir> dir_;
    QString path_;
};

void StoreTest::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    path_ = dir_->filePath(QStringLiteral("AccountData.dat"));
    DataFilePath = path_;
    SetStoreBusyTimeout(kDefaultStoreBusyTimeoutMs);
    SetStoreReadOnly(false);
}

void StoreTest::cleanup()
{
    CloseStore();
    SetStoreReadOnly(false);
    // A test may have taken the rights away; the directory must still go.
    ::chmod(QFile::encodeName(dir_->path()).constData(), 0700);
    dir_.reset();
}

// --- The statements ----------------------------------------------------------------------------

void StoreTest::blankDatabaseListsNothing()
{
    QVERIFY(OpenStore(true));
    int visited = 0;
    ForEachAccount([&](AccountRecord&&) { ++visited; });
    QCOMPARE(visited, 0);
    QCOMPARE(ListRows(), QList<ListedRow>{});
}

void StoreTest::firstInsertGetsIdOneAndIsStoredWhole()
{
    const AccountRecord account = MakeAccount(QStringLiteral("example.org"));
    QVERIFY(OpenStore(true));
    const StoreResult result = InsertAccount(account);
    QVERIFY(result.stored());
    QCOMPARE(result.id, 1);
    // The row as stored, read on the same connection right after the insert.
    const FetchResult stored = FetchAccountById(result.id);
    CloseStore();
    QVERIFY(stored.ran);
    QCOMPARE(stored.record.ID, 1);
    QCOMPARE(stored.record.UserName, account.UserName);
    QVERIFY(stored.record.AddTime > 0);

    AccountRecord expected = account;
    expected.ID = 1;
    expected.AddTime = stored.record.AddTime;
    QCOMPARE(Fetched(1), expected);
}

void StoreTest::listsInAscendingId()
{
    QVERIFY(SaveNew(MakeAccount(QStringLiteral("a"))).stored());
    {
        // Rows whose IDs came in out of order, as another program may have written them.
        RawDatabase raw(path_);
        QVERIFY(raw.exec("DELETE FROM UserAccount;"
                         "INSERT INTO UserAccount (ID, WebSite) VALUES (7, 'seven');"
                         "INSERT INTO UserAccount (ID, WebSite) VALUES (2, 'two');"
                         "INSERT INTO UserAccount (ID, WebSite) VALUES (5, 'five');"));
    }
    QList<qint64> ids;
    QStringList sites;
    QVERIFY(OpenStore(false));
    ForEachAccount([&](AccountRecord&& record) {
        ids << record.ID;
        sites << record.WebSite;
    });
    const QList<ListedRow> rows = ListRows();
    CloseStore();
    QCOMPARE(ids, (QList<qint64>{2, 5, 7}));
    QCOMPARE(sites, (QStringList{"two", "five", "seven"}));
    QCOMPARE(rows,
             (QList<ListedRow>{{2, "two", {}, {}}, {5, "five", {}, {}}, {7, "seven", {}, {}}}));
}

void StoreTest::deletedIdsAreNeverHandedOutAgain()
{
    for (int i = 1; i <= 3; ++i) {
        QCOMPARE(SaveNew(MakeAccount(QString::number(i))).id, i);
    }
    QVERIFY(OpenStore(false));
    const StoreResult deleted = DeleteAccount(3);
    CloseStore();
    QVERIFY(deleted.stored());
    QCOMPARE(ListedIds(), (QList<qint64>{1, 2}));
    QCOMPARE(SaveNew(MakeAccount(QStringLiteral("four"))).id, 4);
    QCOMPARE(ListedIds(), (QList<qint64>{1, 2, 4}));
}

void StoreTest::vanishedId()
{
    QVERIFY(SaveNew(MakeAccount(QStringLiteral("kept"))).stored());
    QVERIFY(SaveNew(MakeAccount(QStringLiteral("gone"))).stored());
    QVERIFY(OpenStore(false));
    QVERIFY(DeleteAccount(2).stored());

    // Fetch: the query ran and found nothing.
    const FetchResult fetched = FetchAccountById(2);
    QVERIFY(fetched.ran);
    QCOMPARE(fetched.record, AccountRecord{});

    // Update: nothing is stored, and the caller learns why.
    AccountRecord changed = MakeAccount(QStringLiteral("changed"));
    changed.ID = 2;
    const StoreResult updated = UpdateAccount(changed);
    QVERIFY(updated.ran);
    QVERIFY(!updated.stored());
    QCOMPARE(updated.failure, StoreFailure::NoSuchAccount);
    QCOMPARE(updated.id, 0);

    // Delete: the statement runs and changes nothing.
    const StoreResult deleted = DeleteAccount(2);
    QVERIFY(deleted.ran);
    QVERIFY(deleted.stored());
    CloseStore();

    QCOMPARE(ListedIds(), (QList<qint64>{1}));
    QCOMPARE(Fetched(1).WebSite, QStringLiteral("kept"));
}

void StoreTest::emptyTextsAreStoredAsNull()
{
    AccountRecord account;
    account.WebSite = QStringLiteral("example.org");
    account.UserName = QStringLiteral("li");
    account.UserPasswd = QStringLiteral("pw");
    account.LoginURL = QString(""); // empty but not null: still stored as NULL
    account.ModifyTime = CurrentDateTime();
    QCOMPARE(SaveNew(account).id, 1);

    {
        RawDatabase raw(path_);
        const QList<QVariantList> rows =
            raw.rows("SELECT typeof(LoginURL), typeof(UserMail), typeof(UserMobile), "
                     "typeof(Protection), typeof(Remark), typeof(Icon), typeof(WebID), WebID "
                     "FROM UserAccount");
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0], (QVariantList{"null", "null", "null", "null", "null", "null", "integer",
                                        qint64(0)}));
    }
    const AccountRecord back = Fetched(1);
    QVERIFY(back.LoginURL.isEmpty());
    QVERIFY(back.UserMail.isEmpty());
    QVERIFY(back.Remark.isEmpty());
    QCOMPARE(back.UserName, account.UserName);
    QVERIFY(OpenStore(false));
    QCOMPARE(ListRows(), QList<ListedRow>{ListRowOf(back)});
    CloseStore();

    // NULL numbers read as 0.
    RawDatabase(path_).exec("UPDATE UserAccount SET WebID = NULL, AddTime = NULL");
    const AccountRecord nulls = Fetched(1);
    QCOMPARE(nulls.WebID, 0);
    QCOMPARE(nulls.AddTime, 0.0);
}

void StoreTest::textsRoundTrip_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("single and double quotes") << QStringLiteral("O'Brien \"Bob\"");
    QTest::newRow("statement-like text") << QStringLiteral("x'); DROP TABLE UserAccount; --");
    QTest::newRow("percent, underscore and asterisk") << QStringLiteral("100% _a_ *b*");
    QTest::newRow("backslashes") << QStringLiteral("C:\\Users\\li\\");
    QTest::newRow("CJK") << QStringLiteral("栗墨帐号备忘录");
    QTest::newRow("emoji outside the BMP") << kEmoji + QStringLiteral("钥匙") + kEmoji;
    QTest::newRow("blanks at both ends are kept") << QStringLiteral("\u3000 a \u3000");
    QTest::newRow("line breaks and tabs") << QStringLiteral("a\r\nb\tc\n");
    QTest::newRow("embedded NUL") << QString(QStringLiteral("a")) + QChar(0) + QStringLiteral("b");
    QTest::newRow("question mark and colon, like parameters") << QStringLiteral("?1 :a @b $c");
}

void StoreTest::textsRoundTrip()
{
    QFETCH(QString, text);
    AccountRecord account;
    account.WebSite = text;
    account.LoginURL = text;
    account.UserName = text;
    account.UserPasswd = text;
    account.UserMail = text;
    account.UserMobile = text;
    account.Protection = text;
    account.Remark = text;
    account.Icon = text;
    account.ModifyTime = CurrentDateTime();
    const StoreResult inserted = SaveNew(account);
    QVERIFY(inserted.stored());
    account.ID = inserted.id;
    account.AddTime = Fetched(inserted.id).AddTime;
    QCOMPARE(Fetched(inserted.id), account);

    // And through an update of the same row.
    account.Remark = text + text;
    QVERIFY(OpenStore(false));
    QVERIFY(UpdateAccount(account).stored());
    CloseStore();
    QCOMPARE(Fetched(account.ID), account);
    QList<AccountRecord> listed;
    QVERIFY(OpenStore(false));
    ForEachAccount([&](AccountRecord&& record) { listed << record; });
    const QList<ListedRow> rows = ListRows();
    CloseStore();
    QCOMPARE(listed, QList<AccountRecord>{account});
    QCOMPARE(rows, QList<ListedRow>{ListRowOf(account)});
}

void StoreTest::sizeLimits_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("stored");

    const struct
    {
        const char* kind;
        QString unit;
    } kinds[] = {
        {"ASCII", QStringLiteral("a")},
        {"CJK", kCjk},
        {"emoji (one character each)", kEmoji},
    };
    const char* const columns[] = {"WebSite",  "LoginURL",   "UserName", "UserPasswd",
                                   "UserMail", "UserMobile", "Icon"};
    for (const char* column : columns) {
        const int limit = ColumnSizeLimit(QString::fromLatin1(column));
        QVERIFY(limit == 50 || limit == 255);
        for (const auto& kind : kinds) {
            QTest::addRow("%s: %d %s characters stored whole", column, limit, kind.kind)
                << column << Repeat(kind.unit, limit) << true;
            QTest::addRow("%s: %d %s characters refused", column, limit + 1, kind.kind)
                << column << Repeat(kind.unit, limit + 1) << false;
        }
    }
    QTest::newRow("UserName: a NUL does not hide the characters after it")
        << "UserName" << QString(QChar(0)) + Repeat(QStringLiteral("a"), 50) << false;
    QTest::newRow("Protection: unbounded") << "Protection" << Repeat(kCjk + kEmoji, 50'000) << true;
    QTest::newRow("Remark: unbounded") << "Remark" << Repeat(QStringLiteral("x"), 100'000) << true;
}

void StoreTest::sizeLimits()
{
    QFETCH(QString, column);
    QFETCH(QString, text);
    QFETCH(bool, stored);

    // A row to update, so that a refused update can be seen to leave it as it was.
    const AccountRecord first = MakeAccount(QStringLiteral("first"));
    QCOMPARE(SaveNew(first).id, 1);
    const AccountRecord before = Fetched(1);

    AccountRecord account = MakeAccount(QStringLiteral("second"));
    account.*FieldOf(column) = text;
    const StoreResult inserted = SaveNew(account);
    AccountRecord update = account;
    update.ID = 1;
    QVERIFY(OpenStore(false));
    const StoreResult updated = UpdateAccount(update);
    CloseStore();

    if (stored) {
        QVERIFY(inserted.stored());
        QCOMPARE(inserted.id, 2);
        QCOMPARE(Fetched(2).*FieldOf(column), text);
        QVERIFY(updated.stored());
        QCOMPARE(updated.id, 1);
        QCOMPARE(Fetched(1).*FieldOf(column), text);
        return;
    }
    for (const StoreResult& refused : {inserted, updated}) {
        QVERIFY(refused.ran);
        QVERIFY(!refused.stored());
        QCOMPARE(refused.failure, StoreFailure::TooLong);
        QCOMPARE(refused.column, column);
        QCOMPARE(refused.limit, ColumnSizeLimit(column));
        QCOMPARE(refused.id, 0);
    }
    QCOMPARE(ListedIds(), (QList<qint64>{1}));
    QCOMPARE(Fetched(1), before);
    // The refused insert took no ID: the next one gets 2.
    QCOMPARE(SaveNew(MakeAccount(QStringLiteral("third"))).id, 2);
}

void StoreTest::updateLeavesAddTimeAndWebIdAlone()
{
    QCOMPARE(SaveNew(MakeAccount(QStringLiteral("example.org"))).id, 1);
    // Values the program never writes, as another program may have set them.
    const DateTime added = ToDateTime(QDateTime(QDate(2020, 2, 29), QTime(23, 59, 59)));
    {
        RawDatabase raw(path_);
        sqlite3_stmt* statement = nullptr;
        QCOMPARE(sqlite3_prepare_v2(raw.handle(), "UPDATE UserAccount SET WebID = 42, AddTime = ?1",
                                    -1, &statement, nullptr),
                 SQLITE_OK);
        sqlite3_bind_double(statement, 1, added);
        QCOMPARE(sqlite3_step(statement), SQLITE_DONE);
        sqlite3_finalize(statement);
    }

    AccountRecord changed = MakeAccount(QStringLiteral("example.com"), QStringLiteral("wang"));
    changed.ID = 1;
    changed.WebID = 7;     // carried, never written
    changed.AddTime = 1.5; // likewise
    changed.ModifyTime = ToDateTime(QDateTime(QDate(2031, 1, 2), QTime(3, 4, 5)));
    QVERIFY(OpenStore(false));
    const StoreResult updated = UpdateAccount(changed);
    QVERIFY(updated.stored());
    QCOMPARE(updated.id, 1);
    CloseStore();

    const AccountRecord back = Fetched(1);
    QCOMPARE(back.WebID, 42);
    QCOMPARE(back.AddTime, added);
    QCOMPARE(back.ModifyTime, changed.ModifyTime);
    QCOMPARE(back.WebSite, QStringLiteral("example.com"));
    QCOMPARE(back.UserName, QStringLiteral("wang"));
}

void StoreTest::addTimeIsTheInsertMomentToTheSecond()
{
    AccountRecord account = MakeAccount(QStringLiteral("example.org"));
    account.ModifyTime = 0; // never set: stored as it is
    const DateTime before = CurrentDateTime();
    const StoreResult inserted = SaveNew(account);
    const DateTime after = CurrentDateTime();
    QVERIFY(inserted.stored());

    const AccountRecord back = Fetched(inserted.id);
    QVERIFY2(back.AddTime >= before && back.AddTime <= after,
             qPrintable(FromDateTime(back.AddTime).toString(Qt::ISODateWithMs)));
    // Whole seconds, and the very number the program's own clock reading would give.
    QCOMPARE(FromDateTime(back.AddTime).time().msec(), 0);
    QCOMPARE(ToDateTime(FromDateTime(back.AddTime)), back.AddTime);
    QCOMPARE(back.ModifyTime, 0.0);
    QCOMPARE(back.WebID, 0);
}

void StoreTest::operationsWithoutAnOpenStore()
{
    QVERIFY(SaveNew(MakeAccount(QStringLiteral("example.org"))).stored());
    int visited = 0;
    ForEachAccount([&](AccountRecord&&) { ++visited; });
    QCOMPARE(visited, 0);
    QCOMPARE(ListRows(), QList<ListedRow>{});
    const FetchResult fetched = FetchAccountById(1);
    QVERIFY(!fetched.ran);
    QCOMPARE(fetched.record, AccountRecord{});
    const StoreResult results[] = {InsertAccount(MakeAccount(QStringLiteral("x"))),
                                   UpdateAccount(Fetched(1)), DeleteAccount(1)};
    for (const StoreResult& result : results) {
        QVERIFY(!result.ran);
        QCOMPARE(result.failure, StoreFailure::NotOpen);
    }
    QCOMPARE(ListedIds(), (QList<qint64>{1}));
}

// --- Opening and creating the data file ------------------------------------------------------

void StoreTest::openWithoutFileCreatesNothing()
{
    QVERIFY(!OpenStore(false));
    QCOMPARE(OpenStoreFor(false), OpenOutcome::Missing);
    QVERIFY(EntriesIn(dir_->path()).isEmpty());
    QCOMPARE(ListedIds(), QList<qint64>{});
    QVERIFY(EntriesIn(dir_->path()).isEmpty());
}

void StoreTest::openCreatesTheBlankDatabase()
{
    QVERIFY(OpenStore(true));
    CloseStore();
    QCOMPARE(EntriesIn(dir_->path()), QStringList{QStringLiteral("AccountData.dat")});
    const EntrySnapshot file = Snapshot(path_);
    QVERIFY(S_ISREG(file.mode));
    QCOMPARE(file.mode & 07777, mode_t(0600));
    QCOMPARE(file.bytes, BlankDatabase().toByteArray());

    // Opening it again, with or without the flag, uses it as it is.
    QVERIFY(OpenStore(false));
    CloseStore();
    QVERIFY(OpenStore(true));
    CloseStore();
    QCOMPARE(Snapshot(path_), file);
}

void StoreTest::openNeverReplacesAnExistingFile()
{
    QVERIFY(SaveNew(MakeAccount(QStringLiteral("mine"))).stored());
    const EntrySnapshot before = Snapshot(path_);
    QVERIFY(OpenStore(true));
    CloseStore();
    QCOMPARE(Snapshot(path_), before);
    QCOMPARE(ListedIds(), (QList<qint64>{1}));
}

void StoreTest::foreignEntriesAreLeftUntouched_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<OpenOutcome>("outcome");
    const auto foreign = OpenOutcome::Foreign;
    const auto unreadable = OpenOutcome::Unreadable;
    QTest::newRow("zero-length file") << "empty" << foreign;
    QTest::newRow("text file") << "text" << foreign;
    QTest::newRow("blank database cut in the middle of a page") << "cut-in-page" << unreadable;
    QTest::newRow("blank database cut after its first page") << "cut-at-page" << unreadable;
    QTest::newRow("SQLite header followed by nothing") << "header-only" << unreadable;
    QTest::newRow("SQLite database without UserAccount") << "other-table" << foreign;
    QTest::newRow("another program's database with a UserAccount table")
        << "other-program" << foreign;
    QTest::newRow("directory") << "directory" << foreign;
    QTest::newRow("symbolic link to nowhere") << "dangling-link" << foreign;
}

void StoreTest::foreignEntriesAreLeftUntouched()
{
    QFETCH(QString, kind);
    const QByteArray image = BlankDatabase().toByteArray();
    if (kind == u"empty") {
        QVERIFY(WriteFile(path_, {}));
    } else if (kind == u"text") {
        QVERIFY(WriteFile(path_, QByteArrayLiteral("ID,WebSite\n1,example.org\n")));
    } else if (kind == u"cut-in-page") {
        QVERIFY(WriteFile(path_, image.left(image.size() / 2 + 100)));
    } else if (kind == u"cut-at-page") {
        QVERIFY(WriteFile(path_, image.left(4096)));
    } else if (kind == u"header-only") {
        QVERIFY(WriteFile(path_, QByteArray("SQLite format 3", 16)));
    } else if (kind == u"other-table" || kind == u"other-program") {
        RawDatabase raw(path_, true);
        QVERIFY(raw.exec(kind == u"other-table"
                             ? "CREATE TABLE Accounts (ID INTEGER PRIMARY KEY, Name TEXT)"
                             : "PRAGMA application_id = 12345;"
                               "CREATE TABLE UserAccount (ID INTEGER PRIMARY KEY, Name TEXT)"));
    } else if (kind == u"directory") {
        QVERIFY(QDir().mkdir(path_));
    } else if (kind == u"dangling-link") {
        QVERIFY(QFile::link(dir_->filePath(QStringLiteral("nowhere")), path_));
    }
    const EntrySnapshot before = Snapshot(path_);
    QVERIFY(before.exists);
    QVERIFY(!OpenStore(false));
    QVERIFY(!OpenStore(true));
    QFETCH(OpenOutcome, outcome);
    QCOMPARE(OpenStoreFor(false), outcome);
    QCOMPARE(OpenStoreFor(true), outcome);
    // A save goes no further than the open.
    QVERIFY(!InsertAccount(MakeAccount(QStringLiteral("x"))).ran);
    CloseStore();
    QCOMPARE(Snapshot(path_), before);
    QCOMPARE(EntriesIn(dir_->path()), QStringList{QStringLiteral("AccountData.dat")});
}

void StoreTest::creationFailureLeavesNoFile_data()
{
    QTest::addColumn<QString>("relativePath");
    QTest::newRow("directory that does not exist") << "missing/AccountData.dat";
    QTest::newRow("path under a regular file") << "plain-file/AccountData.dat";
}

void StoreTest::creationFailureLeavesNoFile()
{
    QFETCH(QString, relativePath);
    QVERIFY(WriteFile(dir_->filePath(QStringLiteral("plain-file")), "x"));
    DataFilePath = dir_->filePath(relativePath);
    QVERIFY(!OpenStore(true));
    QCOMPARE(OpenStoreFor(true), OpenOutcome::Other);
    QVERIFY(!InsertAccount(MakeAccount(QStringLiteral("x"))).stored());
    CloseStore();
    QCOMPARE(EntriesIn(dir_->path()), QStringList{QStringLiteral("plain-file")});
}

void StoreTest::failedWriteOfTheImageLeavesNoFile()
{
    // A file-size limit below the image's size makes the write fail partway, for root too.
    struct rlimit saved = {};
    QCOMPARE(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    struct rlimit small = saved;
    small.rlim_cur = 4096;
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The file may grow no further: to the user the same as a full disk.
    const OpenOutcome opened = OpenStoreFor(true);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    QCOMPARE(opened, OpenOutcome::DiskFull);
    QVERIFY(EntriesIn(dir_->path()).isEmpty());
    // Once the write can succeed, the file comes into being whole.
    QVERIFY(OpenStore(true));
    CloseStore();
    QCOMPARE(Snapshot(path_).bytes, BlankDatabase().toByteArray());
}

void StoreTest::readOnlyDirectoryLeavesNoFile()
{
    if (::geteuid() == 0) {
        QSKIP("permission bits do not stop root from writing");
    }
    QCOMPARE(::chmod(QFile::encodeName(dir_->path()).constData(), 0500), 0);
    QVERIFY(!OpenStore(true));
    QCOMPARE(OpenStoreFor(true), OpenOutcome::ReadOnly);
    QVERIFY(EntriesIn(dir_->path()).isEmpty());
}

void StoreTest::closeTwiceIsHarmless()
{
    CloseStore();
    QVERIFY(OpenStore(true));
    QVERIFY(OpenStore(false)); // already open
    CloseStore();
    CloseStore();
    QVERIFY(!FetchAccountById(1).ran);
    QVERIFY(OpenStore(false));
    CloseStore();
}

// --- Refused writes --------------------------------------------------------------------------

void StoreTest::readOnlyFileRefusesWrites()
{
    QVERIFY(SaveNew(MakeAccount(QStringLiteral("kept"))).stored());
    const EntrySnapshot before = Snapshot(path_);
    SetStoreReadOnly(true);
    QVERIFY(OpenStore(false));
    QCOMPARE(FetchAccountById(1).record.WebSite, QStringLiteral("kept"));
    AccountRecord changed = MakeAccount(QStringLiteral("changed"));
    changed.ID = 1;
    const StoreResult results[] = {InsertAccount(MakeAccount(QStringLiteral("new"))),
                                   UpdateAccount(changed), DeleteAccount(1)};
    CloseStore();
    SetStoreReadOnly(false);
    for (const StoreResult& result : results) {
        QVERIFY(result.ran);
        QVERIFY(!result.stored());
        QCOMPARE(result.failure, StoreFailure::ReadOnly);
        QCOMPARE(result.id, 0);
    }
    QCOMPARE(Snapshot(path_), before);
}

void StoreTest::lockedFileReportsBusy_data()
{
    QTest::addColumn<QByteArray>("hold");
    QTest::newRow("another writer holds the write lock") << QByteArray("BEGIN IMMEDIATE");
    // A reader in the middle of a transaction keeps the store from committing.
    QTest::newRow("another reader is in the middle of a read")
        << QByteArray("BEGIN; SELECT count(*) FROM UserAccount");
}

void StoreTest::lockedFileReportsBusy()
{
    QFETCH(QByteArray, hold);
    QVERIFY(SaveNew(MakeAccount(QStringLiteral("kept"))).stored());
    RawDatabase other(path_);
    QVERIFY(other.exec(hold.constData()));

    SetStoreBusyTimeout(100);
    QVERIFY(OpenStore(false));
    AccountRecord changed = MakeAccount(QStringLiteral("changed"));
    changed.ID = 1;
    QElapsedTimer waited;
    waited.start();
    const StoreResult results[] = {InsertAccount(MakeAccount(QStringLiteral("new"))),
                                   UpdateAccount(changed), DeleteAccount(1)};
    QVERIFY(waited.elapsed() >= 3 * 100);
    // Reading goes on meanwhile.
    QCOMPARE(FetchAccountById(1).record.WebSite, QStringLiteral("kept"));
    CloseStore();
    for (const StoreResult& result : results) {
        QVERIFY(result.ran);
        QVERIFY(!result.stored());
        QCOMPARE(result.failure, StoreFailure::Busy);
        QCOMPARE(result.id, 0);
    }

    QVERIFY(other.exec("COMMIT"));
    QCOMPARE(ListedIds(), (QList<qint64>{1}));
    QCOMPARE(Fetched(1).WebSite, QStringLiteral("kept"));
    QCOMPARE(SaveNew(MakeAccount(QStringLiteral("later"))).id, 2);
}

void StoreTest::fullDiskIsReported()
{
    QVERIFY(SaveNew(MakeAccount(QStringLiteral("kept"))).stored());
    const EntrySnapshot before = Snapshot(path_);

    // Room for the rollback journal but not for the new pages: the file cannot grow.
    QVERIFY(OpenStore(false));
    struct rlimit saved = {};
    QCOMPARE(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    struct rlimit small = saved;
    small.rlim_cur = static_cast<rlim_t>(before.size + 100);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
    AccountRecord big = MakeAccount(QStringLiteral("big"));
    big.Remark = Repeat(QStringLiteral("x"), 200'000);
    const StoreResult result = InsertAccount(big);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);
    CloseStore();

    QVERIFY(result.ran);
    QVERIFY(!result.stored());
    QCOMPARE(result.failure, StoreFailure::DiskFull);
    QCOMPARE(ListedIds(), (QList<qint64>{1}));
    QCOMPARE(RawDatabase(path_).value("PRAGMA integrity_check").toString(), QStringLiteral("ok"));
}

// --- Two running copies, and a crash ------------------------------------------------------------

namespace {

QProcess* StartSaver(QObject* parent, const QString& path, int count, const QString& prefix)
{
    auto* process = new QProcess(parent);
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->start(
        QCoreApplication::applicationFilePath(),
        {QString::fromLatin1(kSaveAccountsArgument), path, QString::number(count), prefix});
    return process;
}

// The "<ID> <site>" lines a saver printed in full; a line cut short by a kill is not one.
QList<QPair<qint64, QString>> ReportedSaves(const QByteArray& output)
{
    QList<QPair<qint64, QString>> saves;
    const QList<QByteArray> lines = output.split('\n');
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        const QList<QByteArray> parts = lines[i].split(' ');
        if (parts.size() == 2) {
            saves.append({parts[0].toLongLong(), QString::fromUtf8(parts[1])});
        }
    }
    return saves;
}

QHash<qint64, QString> StoredSites()
{
    QHash<qint64, QString> sites;
    if (OpenStore(false)) {
        ForEachAccount([&](AccountRecord&& record) { sites.insert(record.ID, record.WebSite); });
    }
    CloseStore();
    return sites;
}

} // namespace

void StoreTest::twoConnectionsInsertingAlternately()
{
    QVERIFY(OpenStore(true));
    CloseStore();
    // The other copy keeps its connection; the store opens and closes around each save.
    RawDatabase other(path_);
    QList<qint64> ours;
    for (int i = 0; i < 5; ++i) {
        ours << SaveNew(MakeAccount(QStringLiteral("ours-%1").arg(i))).id;
        QVERIFY(other.exec("INSERT INTO UserAccount (WebSite) VALUES ('theirs')"));
    }
    QCOMPARE(ours, (QList<qint64>{1, 3, 5, 7, 9}));
    const QHash<qint64, QString> sites = StoredSites();
    QCOMPARE(sites.size(), 10);
    for (qint64 id = 1; id <= 10; ++id) {
        QCOMPARE(sites.value(id),
                 id % 2 ? QStringLiteral("ours-%1").arg(id / 2) : QStringLiteral("theirs"));
    }
}

void StoreTest::twoProgramsSavingAtOnce()
{
    // Both start without a data file: each may create it, and one of them does.
    constexpr int kEach = 20;
    QProcess* first = StartSaver(this, path_, kEach, QStringLiteral("first"));
    QProcess* second = StartSaver(this, path_, kEach, QStringLiteral("second"));
    QVERIFY(first->waitForFinished(60'000));
    QVERIFY(second->waitForFinished(60'000));
    QCOMPARE(first->exitCode(), 0);
    QCOMPARE(second->exitCode(), 0);

    const auto saves = ReportedSaves(first->readAllStandardOutput()) +
                       ReportedSaves(second->readAllStandardOutput());
    QCOMPARE(saves.size(), 2 * kEach);
    const QHash<qint64, QString> sites = StoredSites();
    QCOMPARE(sites.size(), 2 * kEach);
    for (const auto& [id, site] : saves) {
        QCOMPARE(sites.value(id), site);
    }
    QCOMPARE(EntriesIn(dir_->path()), QStringList{QStringLiteral("AccountData.dat")});
}

void StoreTest::killedWhileSavingLosesNothingReported()
{
    QList<QPair<qint64, QString>> reported;
    QRandomGenerator random(QRandomGenerator::global()->generate());
    for (int round = 0; round < 5; ++round) {
        QProcess* saver = StartSaver(this, path_, 0, QStringLiteral("round%1").arg(round));
        QVERIFY(saver->waitForStarted());
        // Let it save a few accounts, then kill it at a random moment of a later save.
        const int wanted = 1 + random.bounded(5);
        QByteArray output;
        while (output.count('\n') < wanted) {
            QVERIFY(saver->waitForReadyRead(10'000));
            output += saver->readAllStandardOutput();
        }
        QThread::usleep(random.bounded(15'000));
        ::kill(static_cast<pid_t>(saver->processId()), SIGKILL);
        QVERIFY(saver->waitForFinished(10'000));
        QCOMPARE(saver->exitStatus(), QProcess::CrashExit);
        output += saver->readAllStandardOutput();
        reported += ReportedSaves(output);
        delete saver;
    }

    // The store plays back whatever rollback journal the last kill left, and goes on.
    const QHash<qint64, QString> sites = StoredSites();
    QCOMPARE(RawDatabase(path_).value("PRAGMA integrity_check").toString(), QStringLiteral("ok"));
    QVERIFY(reported.size() >= 5);
    for (const auto& [id, site] : reported) {
        QCOMPARE(sites.value(id), site);
    }
    const qint64 next = SaveNew(MakeAccount(QStringLiteral("after"))).id;
    QVERIFY(next > 0);
    for (qint64 id : sites.keys()) {
        QVERIFY(id < next);
    }
}

void StoreTest::fileLeftHalfWrittenIsRolledBack()
{
    QVERIFY(SaveNew(MakeAccount(QStringLiteral("kept"))).stored());
    const QByteArray before = Snapshot(path_).bytes;

    QProcess writer;
    writer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    writer.start(QCoreApplication::applicationFilePath(),
                 {QString::fromLatin1(kHalfWriteArgument), path_});
    QVERIFY(writer.waitForReadyRead(30'000));
    QCOMPARE(writer.readAllStandardOutput(), QByteArray("ready\n"));
    ::kill(static_cast<pid_t>(writer.processId()), SIGKILL);
    QVERIFY(writer.waitForFinished(10'000));
    QVERIFY(QFileInfo::exists(path_ + QStringLiteral("-journal")));
    QVERIFY(Snapshot(path_).bytes != before);

    // The first open plays the journal back: the file is as it was before that write.
    QCOMPARE(ListedIds(), (QList<qint64>{1}));
    QVERIFY(!QFileInfo::exists(path_ + QStringLiteral("-journal")));
    QCOMPARE(RawDatabase(path_).value("PRAGMA integrity_check").toString(), QStringLiteral("ok"));
    QCOMPARE(Fetched(1).WebSite, QStringLiteral("kept"));
    QCOMPARE(SaveNew(MakeAccount(QStringLiteral("next"))).id, 2);
}

namespace {

int RunHalfWrite(const char* path)
{
    RawDatabase db(QString::fromLocal8Bit(path));
    // A cache of a few pages makes the engine write changed pages into the file long before
    // the commit, once the journal holds their old contents.
    if (!db.exec("PRAGMA cache_size = 4; BEGIN IMMEDIATE;"
                 "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400) "
                 "INSERT INTO UserAccount (WebSite, Remark) "
                 "SELECT 'spilled', printf('%.2000c', 'x') FROM n;"
                 "UPDATE UserAccount SET WebSite = 'changed' WHERE ID = 1;")) {
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    for (;;) {
        ::pause();
    }
}

int RunSaver(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s %s <data file> <count> <prefix>\n", argv[0],
                     kSaveAccountsArgument);
        return 2;
    }
    DataFilePath = QString::fromLocal8Bit(argv[2]);
    const int count = std::atoi(argv[3]);
    const QString prefix = QString::fromLocal8Bit(argv[4]);
    for (int i = 1; count == 0 || i <= count; ++i) {
        const QString site = prefix + QLatin1Char('-') + QString::number(i);
        StoreResult result;
        if (OpenStore(true)) {
            result = InsertAccount(MakeAccount(site));
        }
        CloseStore();
        if (!result.stored()) {
            std::fprintf(stderr, "save %d refused: %d\n", i, static_cast<int>(result.failure));
            return 1;
        }
        std::printf("%lld %s\n", qlonglong(result.id), qPrintable(site));
        std::fflush(stdout);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], kSaveAccountsArgument) == 0) {
        return RunSaver(argc, argv);
    }
    if (argc == 3 && std::strcmp(argv[1], kHalfWriteArgument) == 0) {
        return RunHalfWrite(argv[2]);
    }
    QCoreApplication app(argc, argv);
    StoreTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_store.moc"
