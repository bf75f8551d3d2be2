// Tests of data files that other programs made or changed: odd IDs, tables without their key,
// tables and views that are not ours, files cut short under the program's feet.
#include "DataFileWriter.h"
#include "RawDatabase.h"
#include "SampleAccount.h"
#include "shell/ProgramState.h"
#include "store/Store.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <limits>
#include <memory>

namespace {

// UserAccount with every column the program reads, as another program might make it: no key,
// no counter, no checks. Rows may then share an ID or have none.
#define WITHOUT_KEY                                                                                \
    "CREATE TABLE UserAccount (ID INTEGER, WebID INTEGER, WebSite TEXT, LoginURL TEXT, "           \
    "UserName TEXT, UserPasswd TEXT, UserMail TEXT, UserMobile TEXT, Protection TEXT, "            \
    "Remark TEXT, Icon TEXT, AddTime REAL, ModifyTime REAL);"

constexpr qint64 kLargestId = std::numeric_limits<qint64>::max();

QByteArray Bytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool PutBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

// Every row as the list shows it: "ID site", in the list's order.
QStringList Listed(ReadOutcome* outcome = nullptr)
{
    QStringList rows;
    const ReadOutcome read = ForEachListRow(
        [&](qint64 id, std::string_view webSite, std::string_view, std::string_view) {
            rows << QString::number(id) + u' ' +
                        QString::fromUtf8(webSite.data(), qsizetype(webSite.size()));
        });
    if (outcome != nullptr) {
        *outcome = read;
    }
    return rows;
}

QStringList WithoutRow(QStringList rows, qint64 id)
{
    rows.removeIf([&](const QString& row) { return row.startsWith(QString::number(id) + u' '); });
    return rows;
}

QStringList WithSite(QStringList rows, qint64 id, const QString& site)
{
    for (QString& row : rows) {
        if (row.startsWith(QString::number(id) + u' ')) {
            row = QString::number(id) + u' ' + site;
        }
    }
    return rows;
}

} // namespace

class HostileFilesTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void whatTheStoreReports_data();
    void whatTheStoreReports();
    void filesThatAreNotOursAreRefused_data();
    void filesThatAreNotOursAreRefused();
    void fileCutShortAfterTheOpen();

private:
    std::unique_ptr<QTemporaryDir> dir_;
    QString path_;
};

void HostileFilesTest::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    path_ = dir_->filePath(QStringLiteral("AccountData.dat"));
    DataFilePath = path_;
}

void HostileFilesTest::cleanup()
{
    CloseStore();
    dir_.reset();
}

void HostileFilesTest::whatTheStoreReports_data()
{
    QTest::addColumn<bool>("fromBlank"); // the program's own file first, then the statements
    QTest::addColumn<QByteArray>("sql");
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<qint64>("id"); // the account the user acts on
    QTest::addColumn<QString>("fetched");
    QTest::addColumn<bool>("ambiguous");
    QTest::addColumn<StoreFailure>("updated");
    QTest::addColumn<StoreFailure>("deleted");
    QTest::addColumn<StoreFailure>("inserted");
    QTest::addColumn<qint64>("newId");

    const auto none = StoreFailure::None;
    const auto ambiguous = StoreFailure::Ambiguous;
    const auto noNewId = StoreFailure::NoNewId;
    // clang-format off
    QTest::newRow("IDs 1 and 4294967297: each row shows, changes and deletes its own account")
        << true << QByteArray("INSERT INTO UserAccount (ID, WebSite) VALUES (1, 'one'), (4294967297, 'big');")
        << QStringList{"1 one", "4294967297 big"} << qint64(4294967297) << "big" << false
        << none << none << none << qint64(4294967298);
    QTest::newRow("the largest ID: its own account; an add says the IDs are used up")
        << true << QByteArray("INSERT INTO UserAccount (ID, WebSite) VALUES (1, 'one'), (9223372036854775807, 'last');")
        << QStringList{"1 one", "9223372036854775807 last"} << kLargestId << "last" << false
        << none << none << StoreFailure::IdsExhausted << qint64(0);
    QTest::newRow("a row of ID 0 is listed as 0, which stands for no account")
        << true << QByteArray("INSERT INTO UserAccount (ID, WebSite) VALUES (0, 'zero'), (1, 'one');")
        << QStringList{"0 zero", "1 one"} << qint64(1) << "one" << false
        << none << none << none << qint64(2);
    QTest::newRow("a row of NULL ID is listed as 0; an add that would get no ID is refused")
        << false << QByteArray(WITHOUT_KEY "INSERT INTO UserAccount (ID, WebSite) VALUES (NULL, 'nothing'), (1, 'one');")
        << QStringList{"0 nothing", "1 one"} << qint64(1) << "one" << false
        << none << none << noNewId << qint64(0);
    QTest::newRow("an ID held as text is listed as 0: no statement by ID reaches it")
        << false << QByteArray("CREATE TABLE UserAccount (ID, WebID, WebSite, LoginURL, UserName, UserPasswd, UserMail, UserMobile, Protection, Remark, Icon, AddTime, ModifyTime);"
                               "INSERT INTO UserAccount (ID, WebSite) VALUES (2, 'two'), ('3', 'text');")
        << QStringList{"2 two", "0 text"} << qint64(3) << "" << false
        << StoreFailure::NoSuchAccount << none << noNewId << qint64(0);
    QTest::newRow("two rows of one ID: neither is shown, changed or deleted")
        << false << QByteArray(WITHOUT_KEY "INSERT INTO UserAccount (ID, WebSite) VALUES (7, 'first'), (7, 'second'), (8, 'eight');")
        << QStringList{"7 first", "7 second", "8 eight"} << qint64(7) << "" << true
        << ambiguous << ambiguous << noNewId << qint64(0);
    QTest::newRow("beside two rows of one ID, another account works as usual")
        << false << QByteArray(WITHOUT_KEY "INSERT INTO UserAccount (ID, WebSite) VALUES (7, 'first'), (7, 'second'), (8, 'eight');")
        << QStringList{"7 first", "7 second", "8 eight"} << qint64(8) << "eight" << false
        << none << none << noNewId << qint64(0);
    QTest::newRow("an add whose default ID another row holds is refused")
        << false << QByteArray("CREATE TABLE UserAccount (ID INTEGER DEFAULT 5, WebID INTEGER, WebSite TEXT, LoginURL TEXT, UserName TEXT, UserPasswd TEXT, UserMail TEXT, UserMobile TEXT, Protection TEXT, Remark TEXT, Icon TEXT, AddTime REAL, ModifyTime REAL);"
                               "INSERT INTO UserAccount (ID, WebSite) VALUES (5, 'five');")
        << QStringList{"5 five"} << qint64(5) << "five" << false
        << none << none << noNewId << qint64(0);
    // clang-format on
}

// Each write runs on the file as it was made. A write that is refused leaves the file byte for
// byte as it was; one that is stored changed exactly the row it meant.
void HostileFilesTest::whatTheStoreReports()
{
    QFETCH(bool, fromBlank);
    QFETCH(QByteArray, sql);
    QFETCH(QStringList, listed);
    QFETCH(qint64, id);
    QFETCH(QString, fetched);
    QFETCH(bool, ambiguous);
    QFETCH(StoreFailure, updated);
    QFETCH(StoreFailure, deleted);
    QFETCH(StoreFailure, inserted);
    QFETCH(qint64, newId);

    QVERIFY(WriteChangedDataFile(path_, sql, fromBlank));
    const QByteArray made = Bytes(path_);

    QCOMPARE(OpenStoreFor(false), OpenOutcome::Opened);
    ReadOutcome read = ReadOutcome::NotOpen;
    QCOMPARE(Listed(&read), listed);
    QCOMPARE(read, ReadOutcome::Complete);
    const FetchResult fetch = FetchAccountById(id);
    CloseStore();
    QVERIFY(fetch.ran);
    QCOMPARE(fetch.ambiguous, ambiguous);
    QCOMPARE(fetch.record.WebSite, fetched);
    QCOMPARE(fetch.record.ID, fetched.isEmpty() ? 0 : id);
    QCOMPARE(Bytes(path_), made);

    const auto write = [&](const std::function<StoreResult()>& run, StoreFailure expected,
                           const QStringList& after) {
        QVERIFY(PutBytes(path_, made));
        QVERIFY(OpenStore(false));
        const StoreResult result = run();
        const QStringList rows = Listed();
        CloseStore();
        QVERIFY(result.ran);
        QCOMPARE(result.failure, expected);
        QVERIFY(!result.syncFailed);
        if (expected == StoreFailure::None) {
            QCOMPARE(rows, after);
        } else {
            QCOMPARE(result.id, 0);
            QCOMPARE(Bytes(path_), made);
        }
        QCOMPARE(QDir(dir_->path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("AccountData.dat")});
    };
    AccountRecord changed = MakeAccount(QStringLiteral("changed"));
    changed.ID = id;
    write([&] { return UpdateAccount(changed); }, updated, WithSite(listed, id, "changed"));
    write([&] { return DeleteAccount(id); }, deleted, WithoutRow(listed, id));
    StoreResult added;
    write(
        [&] {
            added = InsertAccount(MakeAccount(QStringLiteral("new")));
            return added;
        },
        inserted, listed + QStringList{QString::number(newId) + QStringLiteral(" new")});
    QCOMPARE(added.id, newId);
}

void HostileFilesTest::filesThatAreNotOursAreRefused_data()
{
    QTest::addColumn<bool>("fromBlank");
    QTest::addColumn<QByteArray>("sql");
    QTest::addColumn<OpenOutcome>("outcome");

    // clang-format off
    QTest::newRow("UserAccount without a column the program reads")
        << true << QByteArray("ALTER TABLE UserAccount DROP COLUMN Icon;") << OpenOutcome::NotOurs;
    QTest::newRow("UserAccount without its key column")
        << false << QByteArray("CREATE TABLE UserAccount (WebID INTEGER, WebSite TEXT, LoginURL TEXT, UserName TEXT, UserPasswd TEXT, UserMail TEXT, UserMobile TEXT, Protection TEXT, Remark TEXT, Icon TEXT, AddTime REAL, ModifyTime REAL);")
        << OpenOutcome::NotOurs;
    QTest::newRow("UserAccount as a view of another table")
        << false << QByteArray(WITHOUT_KEY "ALTER TABLE UserAccount RENAME TO Accounts;"
                               "INSERT INTO Accounts (ID, WebSite) VALUES (1, 'one');"
                               "CREATE VIEW UserAccount AS SELECT * FROM Accounts;")
        << OpenOutcome::NotOurs;
    QTest::newRow("another program's database, named by its application id")
        << false << QByteArray("PRAGMA application_id = 12345;" WITHOUT_KEY) << OpenOutcome::Foreign;
    QTest::newRow("an SQLite database without UserAccount")
        << false << QByteArray("CREATE TABLE Notes (Text TEXT); INSERT INTO Notes VALUES ('x');")
        << OpenOutcome::Foreign;
    // clang-format on
}

// Nothing is listed and nothing can be saved, and the reason is there for the window to give;
// the file stays as it was, also when a save asks for the file to be created.
void HostileFilesTest::filesThatAreNotOursAreRefused()
{
    QFETCH(bool, fromBlank);
    QFETCH(QByteArray, sql);
    QFETCH(OpenOutcome, outcome);

    QVERIFY(WriteChangedDataFile(path_, sql, fromBlank));
    const QByteArray made = Bytes(path_);

    QCOMPARE(OpenStoreFor(false), outcome);
    QCOMPARE(OpenStoreFor(true), outcome);
    QVERIFY(!OpenStore(true));
    ReadOutcome read = ReadOutcome::Complete;
    QCOMPARE(Listed(&read), QStringList{});
    QCOMPARE(read, ReadOutcome::NotOpen);
    QVERIFY(!InsertAccount(MakeAccount(QStringLiteral("new"))).ran);
    QVERIFY(!DeleteAccount(1).ran);
    CloseStore();
    QCOMPARE(Bytes(path_), made);
    QCOMPARE(QDir(dir_->path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("AccountData.dat")});
}

// Another program (a sync tool restoring an old copy, say) cuts the file short while the store
// has it open: the list does not pass for a whole one.
void HostileFilesTest::fileCutShortAfterTheOpen()
{
    QList<AccountRecord> accounts;
    for (int n = 0; n < 300; ++n) {
        accounts << RealisticAccount(n);
        accounts.last().Remark = accounts.last().Remark.repeated(10);
    }
    QVERIFY(WriteDataFile(path_, accounts));
    const QByteArray whole = Bytes(path_);
    QVERIFY(whole.size() > 20 * 4096);

    QCOMPARE(OpenStoreFor(false), OpenOutcome::Opened);
    QVERIFY(QFile::resize(path_, whole.size() / 3));
    const QByteArray cut = Bytes(path_);
    ReadOutcome listed = ReadOutcome::Complete;
    const QStringList rows = Listed(&listed);
    QCOMPARE(listed, ReadOutcome::Unreadable);
    QVERIFY(rows.size() < accounts.size());
    int visited = 0;
    QCOMPARE(ForEachAccount([&](AccountRecord&&) { ++visited; }), ReadOutcome::Unreadable);
    QVERIFY(visited < accounts.size());
    CloseStore();

    // The next open finds the file cut short before it reads anything.
    QCOMPARE(OpenStoreFor(false), OpenOutcome::Unreadable);
    QCOMPARE(OpenStoreFor(true), OpenOutcome::Unreadable);
    QCOMPARE(Bytes(path_), cut);
}

QTEST_GUILESS_MAIN(HostileFilesTest)
#include "tst_hostilefiles.moc"
