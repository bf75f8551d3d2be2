// A new user's first session with the real program, driven from outside on a virtual X server
// with the mouse and the keyboard only: three accounts added, one modified, one deleted, the
// program closed and started again, and the data file then read as another program would.

#include "RawDatabase.h"
#include "XServer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <array>

namespace {

const QString kMainCaption = QStringLiteral("栗墨帐号备忘录");
const QString kEditCaption = QStringLiteral("添加/修改");
const QString kConfirmCaption = QStringLiteral("提示");

// Points in the main window's client area (there is no window manager, so a window's origin is
// its client area's). The toolbar is 31 pixels high; "添加" spans about x 10 to 60 and "修改"
// about 66 to 120. The list's header ends at y 60, and each row is 18 pixels high: the default
// font's line, 14 pixels on this server, plus 4. Every point keeps at least 7 pixels from the
// edges of its control, so that a pixel or two of difference in the fonts still hits it; a
// click on the wrong row shows up in the data file, which is checked after every step.
constexpr QPoint kAddButton(35, 15);
constexpr QPoint kModifyButton(90, 15);
constexpr int kListColumnX = 40; // inside the first column, 9 to 68
constexpr int kFirstRowTop = 61;
constexpr int kRowHeight = 18;

QPoint RowPoint(int row)
{
    return QPoint(kListColumnX, kFirstRowTop + row * kRowHeight + kRowHeight / 2);
}

constexpr int kWindowTimeoutMs = 10000;

// The fields of the add/modify window in the order of Tab, which is the order of the table's
// columns read below.
constexpr int kFieldCount = 8;
using Account = std::array<QString, kFieldCount>;
constexpr int kUserNameField = 2;
const char* const kColumns =
    "ID, WebSite, LoginURL, UserName, UserPasswd, UserMail, UserMobile, Protection, Remark";

// One line per account, as compared below: the ID, then every field.
QString AccountLine(int id, const Account& account)
{
    QStringList parts{QString::number(id)};
    for (QString text : account) {
        parts << text.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    }
    return parts.join(QStringLiteral(" | "));
}

// The accounts in the data file, one line each in ID order, read through a read-only
// connection as another program would read the file. The program stores an empty field as
// NULL and reads it back as the empty text; so does this. Errors come back as the only line,
// so that a comparison shows them.
QStringList StoredAccounts(const QString& path)
{
    if (!QFile::exists(path)) {
        return {QStringLiteral("<no data file at %1>").arg(path)};
    }
    RawDatabase db(path, RawDatabase::Access::ReadOnly);
    // The program holds the file only while it reads or writes; a moment's wait covers that.
    db.setBusyTimeout(2000);
    const QList<QVariantList> rows =
        db.rows(QByteArray("SELECT ") + kColumns + QByteArray(" FROM UserAccount ORDER BY ID"));
    if (!db.error().isEmpty()) {
        return {QStringLiteral("<cannot read the data file: %1>").arg(db.error())};
    }
    QStringList lines;
    for (const QVariantList& row : rows) {
        Account account;
        for (int field = 0; field < kFieldCount; ++field) {
            account[static_cast<size_t>(field)] = row.value(field + 1).toString();
        }
        lines << AccountLine(row.value(0).toInt(), account);
    }
    return lines;
}

// Runs a helper that checks with QVERIFY and friends, and leaves the test when it failed.
#define STEP(call)                                                                                 \
    do {                                                                                           \
        call;                                                                                      \
        if (QTest::currentTestFailed()) {                                                          \
            return;                                                                                \
        }                                                                                          \
    } while (false)

} // namespace

class EndToEndTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void newUserAddsModifiesAndDeletesAccounts();

private:
    void startProgram(QProcess& memo);
    void closeProgram(QProcess& memo);
    void waitForEditWindow(const QProcess& memo, const QString& how);
    void waitUntilGone(const QProcess& memo, const QString& caption, const QString& after);
    void fillNewAccount(const QProcess& memo, const Account& account);

    XServer m_x;
    QString m_program;
    QString m_dataFile;
    QString m_mainWindow;
    QString m_editWindow;
};

void EndToEndTest::initTestCase()
{
    QVERIFY2(m_x.start(), qPrintable(m_x.error()));
}

void EndToEndTest::startProgram(QProcess& memo)
{
    const StartedProgram started = m_x.startProgram(memo, m_program, kMainCaption);
    m_mainWindow = started.window;
    QVERIFY2(!m_mainWindow.isEmpty(), qPrintable(started.failure));
}

void EndToEndTest::closeProgram(QProcess& memo)
{
    QVERIFY(m_x.pressKey(m_mainWindow, QStringLiteral("Escape")));
    QVERIFY2(memo.waitForFinished(30000),
             qPrintable(QStringLiteral("Esc did not close the program (%1)")
                            .arg(m_x.describeWindows(memo.processId()))));
    QCOMPARE(memo.exitStatus(), QProcess::NormalExit);
    QCOMPARE(memo.exitCode(), 0);
}

void EndToEndTest::waitForEditWindow(const QProcess& memo, const QString& how)
{
    m_editWindow.clear();
    QTRY_VERIFY2_WITH_TIMEOUT(
        !(m_editWindow = m_x.findWindow(memo.processId(), kEditCaption)).isEmpty(),
        qPrintable(QStringLiteral("%1 did not open the add/modify window (%2)")
                       .arg(how, m_x.describeWindows(memo.processId()))),
        kWindowTimeoutMs);
}

void EndToEndTest::waitUntilGone(const QProcess& memo, const QString& caption, const QString& after)
{
    QTRY_VERIFY2_WITH_TIMEOUT(
        m_x.findWindow(memo.processId(), caption).isEmpty(),
        qPrintable(QStringLiteral("\"%1\" stayed open after %2 (%3)")
                       .arg(caption, after, m_x.describeWindows(memo.processId()))),
        kWindowTimeoutMs);
}

void EndToEndTest::fillNewAccount(const QProcess& memo, const Account& account)
{
    QVERIFY(m_x.click(m_mainWindow, kAddButton.x(), kAddButton.y()));
    STEP(waitForEditWindow(memo, QStringLiteral("A click on \"添加\"")));
    // The site field has the focus; Tab walks down the fields. A line break in the multi-line
    // protection box is typed as Enter, which must not press a button there.
    for (int field = 0; field < kFieldCount; ++field) {
        if (field > 0) {
            QVERIFY(m_x.pressKey(m_editWindow, QStringLiteral("Tab")));
        }
        const QString& text = account[static_cast<size_t>(field)];
        if (!text.isEmpty()) {
            QVERIFY(m_x.typeText(m_editWindow, text));
        }
    }
    QVERIFY(m_x.pressKey(m_editWindow, QStringLiteral("alt+s")));
    STEP(waitUntilGone(memo, kEditCaption, QStringLiteral("Alt+S on a new account")));
}

void EndToEndTest::newUserAddsModifiesAndDeletesAccounts()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    m_program = dir.filePath(QStringLiteral("account-memo"));
    m_dataFile = dir.filePath(QStringLiteral("AccountData.dat"));
    QVERIFY(QFile::copy(QStringLiteral(MEMO_EXECUTABLE), m_program));

    // Every field filled for one account, only the required four for another; the first one
    // has a two-line protection text.
    const Account one{
        QStringLiteral("one.example"),
        QStringLiteral("https://one.example/login"),
        QStringLiteral("alice"),
        QStringLiteral("pw-One#1"),
        QStringLiteral("alice@one.example"),
        QStringLiteral("555-0101"),
        QStringLiteral("q: first pet\na: rex"),
        QStringLiteral("first remark"),
    };
    const Account two{
        QStringLiteral("two.example"),
        QStringLiteral("https://two.example/"),
        QStringLiteral("bob"),
        QStringLiteral("pw-two"),
        QString(),
        QString(),
        QString(),
        QString(),
    };
    const Account three{
        QStringLiteral("three.example"),
        QStringLiteral("http://three.example/sign-in?x=1"),
        QStringLiteral("carol_3"),
        QStringLiteral("Pass word 3"),
        QStringLiteral("c@three.example"),
        QString(),
        QString(),
        QStringLiteral("shared with family"),
    };

    QProcess memo;
    const auto stopLeftOver =
        qScopeGuard([&] { m_x.stopAfterTest(memo, QStringLiteral("app_endtoend")); });

    STEP(startProgram(memo));
    QVERIFY2(!QFile::exists(m_dataFile), "the data file exists before anything was saved");

    // 1. Three new accounts. The window closes only once the save is on the disk, so each one
    // must be in the file by then.
    QStringList expected;
    int id = 0;
    for (const Account& account : {one, two, three}) {
        STEP(fillNewAccount(memo, account));
        expected << AccountLine(++id, account);
        QCOMPARE(StoredAccounts(m_dataFile), expected);
    }

    // 2. The first account gets a new user name: a double-click on its row opens it, filled.
    Account renamed = one;
    renamed[kUserNameField] = QStringLiteral("alice.renamed");
    QVERIFY(m_x.click(m_mainWindow, RowPoint(0).x(), RowPoint(0).y(), 2));
    STEP(waitForEditWindow(memo, QStringLiteral("A double-click on the first row")));
    QVERIFY(m_x.pressKey(m_editWindow, QStringLiteral("Tab")));
    QVERIFY(m_x.pressKey(m_editWindow, QStringLiteral("Tab")));
    QVERIFY(m_x.pressKey(m_editWindow, QStringLiteral("ctrl+a")));
    QVERIFY(m_x.typeText(m_editWindow, renamed[kUserNameField]));
    QVERIFY(m_x.pressKey(m_editWindow, QStringLiteral("alt+s")));
    STEP(waitUntilGone(memo, kEditCaption, QStringLiteral("Alt+S on a modified account")));
    expected[0] = AccountLine(1, renamed);
    QCOMPARE(StoredAccounts(m_dataFile), expected);

    // 3. The second account is deleted: a click selects its row, Delete asks, Enter confirms.
    QVERIFY(m_x.click(m_mainWindow, RowPoint(1).x(), RowPoint(1).y()));
    QVERIFY(m_x.pressKey(m_mainWindow, QStringLiteral("Delete")));
    QString confirm;
    QTRY_VERIFY2_WITH_TIMEOUT(
        !(confirm = m_x.findWindow(memo.processId(), kConfirmCaption)).isEmpty(),
        qPrintable(QStringLiteral("Delete on the second row asked nothing (%1)")
                       .arg(m_x.describeWindows(memo.processId()))),
        kWindowTimeoutMs);
    QVERIFY(m_x.pressKey(confirm, QStringLiteral("Return")));
    STEP(waitUntilGone(memo, kConfirmCaption, QStringLiteral("Enter on the confirmation")));
    // The account is deleted after the box has closed, so the file may lag a moment behind.
    expected.removeAt(1);
    QTRY_COMPARE_WITH_TIMEOUT(StoredAccounts(m_dataFile), expected, kWindowTimeoutMs);

    // 4. Esc closes the program cleanly.
    STEP(closeProgram(memo));
    QCOMPARE(StoredAccounts(m_dataFile), expected);

    // 5. Started again from the same place, it lists the two accounts it left: the second row
    // is there to open with "修改". Cancelling with Esc changes nothing.
    STEP(startProgram(memo));
    QVERIFY(m_x.click(m_mainWindow, RowPoint(1).x(), RowPoint(1).y()));
    QVERIFY(m_x.click(m_mainWindow, kModifyButton.x(), kModifyButton.y()));
    STEP(waitForEditWindow(memo, QStringLiteral("After a restart, \"修改\" on the second row")));
    QVERIFY(m_x.pressKey(m_editWindow, QStringLiteral("Escape")));
    STEP(waitUntilGone(memo, kEditCaption, QStringLiteral("Esc")));
    STEP(closeProgram(memo));

    // 6. The file holds exactly the two accounts left, with the texts as typed.
    QCOMPARE(StoredAccounts(m_dataFile),
             (QStringList{AccountLine(1, renamed), AccountLine(3, three)}));
}

QTEST_GUILESS_MAIN(EndToEndTest)
#include "tst_endtoend.moc"
