// Data files that other programs made or changed, as the user meets them in the main window:
// what the list and the page show, what modify and delete do, and that a file the program must
// not write stays byte for byte as it was.

#include "DataFileWriter.h"
#include "mainwindow/AccountList.h"
#include "mainwindow/MainToolbar.h"
#include "mainwindow/MainWindow.h"
#include "MainWindowFixture.h"
#include "ModalDriver.h"
#include "PageProbe.h"
#include "RawDatabase.h"
#include "SampleAccount.h"
#include "shell/ProgramState.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QTest>
#include <QWebEngineView>

namespace {

// UserAccount with every column the program reads, as another program might make it: no key,
// no counter, no checks. Rows may then share an ID or have none.
#define WITHOUT_KEY                                                                                \
    "CREATE TABLE UserAccount (ID INTEGER, WebID INTEGER, WebSite TEXT, LoginURL TEXT, "           \
    "UserName TEXT, UserPasswd TEXT, UserMail TEXT, UserMobile TEXT, Protection TEXT, "            \
    "Remark TEXT, Icon TEXT, AddTime REAL, ModifyTime REAL);"

const QString kNotOurs =
    QStringLiteral("数据文件 AccountData.dat "
                   "中的帐号表缺少本程序所需的内容，帐号未能读出。程序不会改动这个文件。");
const QString kDamaged =
    QStringLiteral("数据文件 AccountData.dat 已损坏或不完整，帐号未能读出。程序不会改动这个文件。");

QByteArray Bytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class HostileFilesTest : public QObject, private MainWindowFixture
{
    Q_OBJECT

private slots:
    void init() { setUpWindowTest(); }
    void cleanup() { tearDownWindowTest(); }

    void whatTheUserSeesAtStart_data();
    void whatTheUserSeesAtStart();
    void eachRowActsOnItsOwnAccount_data();
    void eachRowActsOnItsOwnAccount();
    void rowsOfNoOneAccountAreRefused_data();
    void rowsOfNoOneAccountAreRefused();
    void fileCutShortIsSaidAndNeverWritten();

private:
    // Opens the window, answering the message it shows at start, if any.
    bool openAndAnswer(BoxSeen* atStart);
    QStringList listed() const;
    // Opens the add window, fills the required fields and saves; notes the message that
    // follows.
    void tryToAdd(BoxSeen* refusal);
};

bool HostileFilesTest::openAndAnswer(BoxSeen* atStart)
{
    AnswerNextBox(atStart);
    if (openWindow() == nullptr) {
        return false;
    }
    // A message comes once the window is on the screen, or not at all.
    QTest::qWait(200);
    StopWaitingForModals();
    return true;
}

QStringList HostileFilesTest::listed() const
{
    QStringList rows;
    for (int row = 0; row < list()->AccountRowCount(); ++row) {
        rows << QString::number(list()->AccountRowId(row)) + u' ' + list()->AccountRowText(row, 0);
    }
    return rows;
}

void HostileFilesTest::tryToAdd(BoxSeen* refusal)
{
    WhenModalOpens(
        [](QWidget* w) { return w->objectName() == QStringLiteral("EditWindow"); },
        [refusal](QWidget* w) {
            const char* names[] = {"WebSiteBox", "LoginURLBox", "UserNameBox", "UserPasswdBox"};
            for (const char* name : names) {
                // Typed into the field itself: the window may not be the active one yet.
                QWidget* field = w->findChild<QWidget*>(name);
                if (auto* combo = qobject_cast<QComboBox*>(field)) {
                    field = combo->lineEdit();
                }
                QTest::keyClicks(field, "x.example");
            }
            AnswerNextBox(refusal);
            QTest::mouseClick(w->findChild<QWidget*>("SaveButton"), Qt::LeftButton);
        });
    click(kAddPosition);
}

void HostileFilesTest::whatTheUserSeesAtStart_data()
{
    QTest::addColumn<bool>("fromBlank");
    QTest::addColumn<QByteArray>("sql");
    QTest::addColumn<QString>("message"); // empty: none
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("saved"); // what a save of a new account says; empty: saved

    // clang-format off
    QTest::newRow("IDs 1 and 4294967297 are two accounts")
        << true << QByteArray("INSERT INTO UserAccount (ID, WebSite) VALUES (1, 'one'), (4294967297, 'big');")
        << QString() << QStringList{"1 one", "4294967297 big"} << QString();
    QTest::newRow("the largest ID is an account; an add says the IDs are used up")
        << true << QByteArray("INSERT INTO UserAccount (ID, WebSite) VALUES (9223372036854775807, 'last');")
        << QString() << QStringList{"9223372036854775807 last"} << QStringLiteral("数据编号已经用完，保存失败");
    QTest::newRow("a table without its key: an add that would get no ID is refused")
        << false << QByteArray(WITHOUT_KEY "INSERT INTO UserAccount (ID, WebSite) VALUES (1, 'one');")
        << QString() << QStringList{"1 one"} << QStringLiteral("数据文件不能为新数据编号，保存失败");
    QTest::newRow("UserAccount without a column the program reads")
        << true << QByteArray("INSERT INTO UserAccount (WebSite) VALUES ('one'); ALTER TABLE UserAccount DROP COLUMN Icon;")
        << kNotOurs << QStringList() << QStringLiteral("打开数据库失败");
    QTest::newRow("UserAccount as a view")
        << false << QByteArray("CREATE TABLE t (ID, WebID, WebSite, LoginURL, UserName, UserPasswd, UserMail, UserMobile, Protection, Remark, Icon, AddTime, ModifyTime);"
                               "CREATE VIEW UserAccount AS SELECT * FROM t;")
        << kNotOurs << QStringList() << QStringLiteral("打开数据库失败");
    QTest::newRow("another program's database, no UserAccount: left alone without a word")
        << false << QByteArray("CREATE TABLE notes (text TEXT);")
        << QString() << QStringList() << QStringLiteral("打开数据库失败");
    // clang-format on
}

// What the list shows at start, and what a new account's save does. Wherever nothing was to be
// written, the file is byte for byte as it was made.
void HostileFilesTest::whatTheUserSeesAtStart()
{
    QFETCH(bool, fromBlank);
    QFETCH(QByteArray, sql);
    QFETCH(QString, message);
    QFETCH(QStringList, rows);
    QFETCH(QString, saved);
    QVERIFY(WriteChangedDataFile(dataFile(), sql, fromBlank));
    const QByteArray made = Bytes(dataFile());

    BoxSeen atStart;
    QVERIFY(openAndAnswer(&atStart));
    QCOMPARE(atStart.shown, !message.isEmpty());
    QCOMPARE(atStart.text, message);
    QCOMPARE(listed(), rows);
    QCOMPARE(countText(), QStringLiteral("当前共有 %1 条数据").arg(rows.size()));
    QCOMPARE(Bytes(dataFile()), made);

    BoxSeen refusal;
    tryToAdd(&refusal);
    QCOMPARE(refusal.text, saved);
    if (!saved.isEmpty()) {
        QCOMPARE(Bytes(dataFile()), made);
        QCOMPARE(listed(), rows);
    }
}

void HostileFilesTest::eachRowActsOnItsOwnAccount_data()
{
    QTest::addColumn<QByteArray>("sql");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("site");
    QTest::addColumn<QStringList>("afterDelete");

    // clang-format off
    QTest::newRow("the second of IDs 1 and 4294967297")
        << QByteArray("INSERT INTO UserAccount (ID, WebSite, LoginURL) VALUES (1, 'one', 'https://one'), (4294967297, 'big', 'https://big');")
        << 1 << "big" << QStringList{"1 one"};
    QTest::newRow("the largest ID")
        << QByteArray("INSERT INTO UserAccount (ID, WebSite, LoginURL) VALUES (1, 'one', 'https://one'), (9223372036854775807, 'last', 'https://last');")
        << 1 << "last" << QStringList{"1 one"};
    // clang-format on
}

// The page, the modify window and the delete all reach the row's own account.
void HostileFilesTest::eachRowActsOnItsOwnAccount()
{
    QFETCH(QByteArray, sql);
    QFETCH(int, row);
    QFETCH(QString, site);
    QFETCH(QStringList, afterDelete);
    QVERIFY(WriteChangedDataFile(dataFile(), sql, true));
    QVERIFY(openMainWindow());

    selectRow(row);
    QTRY_COMPARE(ShownValues(detailView()).value(0), site);

    QString inWindow;
    WhenModalOpens([](QWidget* w) { return w->objectName() == QStringLiteral("EditWindow"); },
                   [&inWindow](QWidget* w) {
                       inWindow = w->findChild<QComboBox*>("WebSiteBox")->currentText();
                       static_cast<QDialog*>(w)->reject();
                   });
    click(kModifyPosition);
    QCOMPARE(inWindow, site);
    QCOMPARE(EditingAccountId, list()->AccountRowId(row));

    BoxSeen confirm;
    AnswerNextBox(&confirm);
    click(kDeletePosition);
    QVERIFY(confirm.shown);
    QCOMPARE(listed(), afterDelete);
    QStringList inFile;
    for (const QVariantList& stored : table("ID, WebSite")) {
        inFile << stored[0].toString() + u' ' + stored[1].toString();
    }
    QCOMPARE(inFile, afterDelete);
}

void HostileFilesTest::rowsOfNoOneAccountAreRefused_data()
{
    QTest::addColumn<bool>("fromBlank");
    QTest::addColumn<QByteArray>("sql");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("message");

    const QByteArray zero("INSERT INTO UserAccount (ID, WebSite) VALUES (0, 'zero'), (1, 'one');");
    const QByteArray null(
        WITHOUT_KEY "INSERT INTO UserAccount (ID, WebSite) VALUES (NULL, 'none'), (1, 'one');");
    const QByteArray twice(WITHOUT_KEY "INSERT INTO UserAccount (ID, WebSite) VALUES "
                                       "(7, 'first'), (7, 'second'), (8, 'eight');");
    const QString noId = QStringLiteral("这条数据没有可用的编号，");
    const QString shared = QStringLiteral("数据文件中有多条数据使用这个编号，");
    // clang-format off
    QTest::newRow("modify a row of ID 0") << true << zero << 0 << kModifyPosition << noId + "不能修改";
    QTest::newRow("delete a row of ID 0") << true << zero << 0 << kDeletePosition << noId + "不能删除";
    QTest::newRow("modify a row of NULL ID") << false << null << 0 << kModifyPosition << noId + "不能修改";
    QTest::newRow("delete a row of NULL ID") << false << null << 0 << kDeletePosition << noId + "不能删除";
    QTest::newRow("modify one of two rows of one ID") << false << twice << 1 << kModifyPosition << shared + "不能修改";
    QTest::newRow("delete one of two rows of one ID") << false << twice << 0 << kDeletePosition << shared + "不能删除";
    // clang-format on
}

// A row that stands for no one account is refused with a message before anything opens, and
// nothing changes: the list, the count and the file.
void HostileFilesTest::rowsOfNoOneAccountAreRefused()
{
    QFETCH(bool, fromBlank);
    QFETCH(QByteArray, sql);
    QFETCH(int, row);
    QFETCH(int, position);
    QFETCH(QString, message);
    QVERIFY(WriteChangedDataFile(dataFile(), sql, fromBlank));
    const QByteArray made = Bytes(dataFile());
    QVERIFY(openMainWindow());
    const QStringList before = listed();
    selectRow(row);

    BoxSeen refusal;
    AnswerNextBox(&refusal);
    click(position);
    QVERIFY(refusal.shown);
    QCOMPARE(refusal.text, message);
    QCOMPARE(refusal.icon, QMessageBox::Critical);
    QCOMPARE(CurrentEditWindow(), nullptr);
    QCOMPARE(listed(), before);
    QCOMPARE(Bytes(dataFile()), made);
}

// A file cut short (a sync tool restoring part of a copy, say) is said to be damaged, not shown
// as an empty list, and no save ever writes it.
void HostileFilesTest::fileCutShortIsSaidAndNeverWritten()
{
    QList<AccountRecord> accounts;
    for (int n = 0; n < 300; ++n) {
        accounts << RealisticAccount(n);
        accounts.last().Remark = accounts.last().Remark.repeated(10);
    }
    QVERIFY(WriteDataFile(dataFile(), accounts));
    QVERIFY(QFile::resize(dataFile(), QFileInfo(dataFile()).size() / 3));
    const QByteArray made = Bytes(dataFile());

    BoxSeen atStart;
    QVERIFY(openAndAnswer(&atStart));
    QCOMPARE(atStart.text, kDamaged);
    QCOMPARE(atStart.icon, QMessageBox::Warning);
    BoxSeen refusal;
    tryToAdd(&refusal);
    QCOMPARE(refusal.text, QStringLiteral("打开数据库失败"));
    QCOMPARE(Bytes(dataFile()), made);
}

QTEST_MAIN(HostileFilesTest)
#include "tst_hostilefiles.moc"
