// The account list's rows against real data files: texts of every kind shown as stored, kept
// when the file changes underneath, and kept through the program's own changes to the rows.

#include "mainwindow/AccountList.h"
#include "mainwindow/CellText.h"
#include "mainwindow/MainWindow.h"
#include "RawDatabase.h"
#include "shell/ProgramPaths.h"
#include "shell/ProgramState.h"
#include "store/Store.h"

#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QHelpEvent>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QToolTip>

#include <memory>

namespace {

// Appended where a cell's or a tip's text is cut short, as the expected texts below build it.
constexpr QChar kEllipsis(0x2026);

// One account as the file holds it: UTF-8 bytes, a null QByteArray being NULL.
struct StoredAccount
{
    // The order matters: WriteAccounts binds these to ?1, ?2 and ?3 (WebSite, UserName, Remark),
    // and Decoded and RowTexts take them as columns 0, 1 and 2.
    QByteArray webSite;
    QByteArray userName;
    QByteArray remark;
};

} // namespace

// Lets QTest::addColumn<StoredAccount> and QFETCH carry a whole account as one column of
// data-driven rows.
Q_DECLARE_METATYPE(StoredAccount)

namespace {

// Writes the accounts with IDs 1, 2, ... into a new data file, as bytes, whatever they hold.
bool WriteAccounts(const QString& file, const QList<StoredAccount>& accounts)
{
    // OpenStore reads the path from the global DataFilePath, so it is set first; the store is
    // opened and closed at once, so the table exists before a separate raw connection writes the
    // bytes.
    DataFilePath = file;
    const bool created = OpenStore(true);
    CloseStore();
    if (!created) {
        return false;
    }
    // A second connection writes the rows so that the bytes reach the file as given, including
    // bytes that are not UTF-8, rather than passing through the program's own writing code.
    RawDatabase db(file);
    sqlite3_stmt* insert = nullptr;
    // All inserts go in one transaction; LoginURL and UserPasswd get fixed values because the list
    // does not show them.
    bool ok = db.exec("BEGIN") &&
              sqlite3_prepare_v2(db.handle(),
                                 "INSERT INTO UserAccount (WebSite, LoginURL, UserName, "
                                 "UserPasswd, Remark) VALUES (?1, 'https://x', ?2, 'pw', ?3)",
                                 -1, &insert, nullptr) == SQLITE_OK;
    for (const StoredAccount& account : accounts) {
        // texts[i] is bound to parameter i + 1, so index 0 is ?1 (WebSite), 1 is ?2 (UserName) and
        // 2 is ?3 (Remark).
        const QByteArray* texts[] = {&account.webSite, &account.userName, &account.remark};
        for (int i = 0; ok && i < 3; ++i) {
            // A null QByteArray binds SQL NULL and an empty, non-null one binds an empty text; the
            // explicit length keeps every byte, and SQLITE_TRANSIENT has SQLite copy them before
            // the call returns.
            ok = (texts[i]->isNull() ? sqlite3_bind_null(insert, i + 1)
                                     : sqlite3_bind_text(insert, i + 1, texts[i]->constData(),
                                                         static_cast<int>(texts[i]->size()),
                                                         SQLITE_TRANSIENT)) == SQLITE_OK;
        }
        // Once ok is false, neither the binds nor the steps run again, but the loop still resets
        // the statement for each remaining account.
        ok = ok && sqlite3_step(insert) == SQLITE_DONE;
        // The reset lets the same prepared statement be bound and stepped again for the next
        // account.
        sqlite3_reset(insert);
    }
    // Runs whether or not the inserts succeeded, so the statement is finalized on every path out.
    sqlite3_finalize(insert);
    // COMMIT is attempted only when every bind and step succeeded; otherwise the function returns
    // false without it.
    return ok && db.exec("COMMIT");
}

// The full texts the list keeps for a row, columns 0 to 2, as opposed to the shortened text the
// model hands its cells.
QStringList RowTexts(const AccountList* list, int row)
{
    return {list->AccountRowText(row, 0), list->AccountRowText(row, 1),
            list->AccountRowText(row, 2)};
}

// The texts a row should hold: bytes that are not UTF-8 become U+FFFD, and a null array becomes a
// null QString, which QCOMPARE treats as equal to an empty one.
QStringList Decoded(const StoredAccount& account)
{
    return {QString::fromUtf8(account.webSite), QString::fromUtf8(account.userName),
            QString::fromUtf8(account.remark)};
}

} // namespace

// Each test opens a fresh MainWindow over a data file written into its own temporary directory.
class AccountListTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void showsTextsAsStored_data();
    void showsTextsAsStored();
    void keepsItsTextsWhenTheFileChanges();
    void changedRowsLeaveTheOthersAlone();
    void tipOfALongTextIsBounded_data();
    void tipOfALongTextIsBounded();
    void hasTheKeyboardWhenTheWindowOpens();

private:
    bool openWindow(const QList<StoredAccount>& accounts);
    // Valid only after openWindow has returned true; until then m_window is null.
    AccountList* list() const { return m_window->accountList(); }

    std::unique_ptr<QTemporaryDir> m_dir;
    MainWindow* m_window = nullptr;
};

// QTest runs this before every test function and every data row, so each one gets a new, empty
// directory.
void AccountListTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    ProgramDirectory = m_dir->path();
}

// The window is deleted while its directory still exists, and the pointer is reset so the next run
// does not delete it twice.
void AccountListTest::cleanup()
{
    delete m_window;
    m_window = nullptr;
    m_dir.reset();
}

// Returns false and leaves m_window null when the file cannot be written; callers wrap it in
// QVERIFY so that list() is never reached in that case.
bool AccountListTest::openWindow(const QList<StoredAccount>& accounts)
{
    if (!WriteAccounts(DataFilePathIn(m_dir->path()), accounts)) {
        return false;
    }
    // The list is filled when the window is created; it need not be shown for that.
    m_window = new MainWindow;
    return true;
}

void AccountListTest::showsTextsAsStored_data()
{
    // What is written to the file, as raw bytes.
    QTest::addColumn<StoredAccount>("account");
    // What AccountRowText should return for each column: the whole decoded text, line breaks
    // included.
    QTest::addColumn<QStringList>("stored");
    // What the cells are given to show: at most their first line, and of a very long one the
    // beginning, ending in "…".
    QTest::addColumn<QStringList>("cells");

    // Each row of data is written between two neighbouring accounts, which showsTextsAsStored
    // adds.
    QTest::newRow("Chinese texts")
        << StoredAccount{"淘宝网", "王秀英", "常用购物帐号，绑定了工资卡"}
        << QStringList{"淘宝网", "王秀英", "常用购物帐号，绑定了工资卡"}
        << QStringList{"淘宝网", "王秀英", "常用购物帐号，绑定了工资卡"};
    QTest::newRow("emoji and ideographs outside the BMP")
        << StoredAccount{"😀 网站", "𠮷野家", "🇨🇳 备注 👍🏽"}
        << QStringList{"😀 网站", "𠮷野家", "🇨🇳 备注 👍🏽"}
        << QStringList{"😀 网站", "𠮷野家", "🇨🇳 备注 👍🏽"};
    // The full texts keep the blanks, tabs and CR LF; the cell keeps only the first line, without
    // its break.
    QTest::newRow("blanks and line breaks as stored")
        << StoredAccount{"  two.example", "\t用户 ", "第一行\r\n第二行\n"}
        << QStringList{"  two.example", "\t用户 ", "第一行\r\n第二行\n"}
        << QStringList{"  two.example", "\t用户 ", "第一行"};
    // The first and third texts are NULL and the second is empty; all three read as empty.
    QTest::newRow("NULL and empty texts are empty cells")
        << StoredAccount{QByteArray(), QByteArray(""), QByteArray()}
        << QStringList{QString(), QString(), QString()}
        << QStringList{QString(), QString(), QString()};
    // A broken character at the end of one text takes nothing of the next with it.
    QTest::newRow("bytes that are not UTF-8 show as replacement characters, text by text")
        << StoredAccount{"a\xff"
                         "b",
                         "\xe4\xb8", "ok"}
        << QStringList{QStringLiteral("a\uFFFDb"), QStringLiteral("\uFFFD\uFFFD"), "ok"}
        << QStringList{QStringLiteral("a\uFFFDb"), QStringLiteral("\uFFFD\uFFFD"), "ok"};
    // "备注，" is 3 characters of 3 bytes, so 40000 repeats give 120000 characters; the first 3 ×
    // kCellCharacters bytes are exactly kCellCharacters whole characters, followed by the
    // ellipsis.
    const QByteArray longRemark = QByteArray("备注，").repeated(40000);
    QTest::newRow("a remark of a hundred thousand characters")
        << StoredAccount{"long.example", "li", longRemark}
        << QStringList{"long.example", "li", QString::fromUtf8(longRemark)}
        << QStringList{"long.example", "li",
                       QString::fromUtf8(longRemark.left(3 * kCellCharacters)).append(kEllipsis)};
}

void AccountListTest::showsTextsAsStored()
{
    QFETCH(StoredAccount, account);
    QFETCH(QStringList, stored);
    QFETCH(QStringList, cells);
    // Neighbours on both sides: each row's texts end where the next one's begin.
    const StoredAccount before{"前.example", "甲", "之前"};
    const StoredAccount after{"后.example", "乙", "之后"};
    // The three accounts get IDs 1, 2 and 3, so the account under test is row 1 with ID 2.
    QVERIFY(openWindow({before, account, after}));
    QCOMPARE(list()->AccountRowCount(), 3);
    QCOMPARE(RowTexts(list(), 0), Decoded(before));
    QCOMPARE(RowTexts(list(), 1), stored);
    QCOMPARE(RowTexts(list(), 2), Decoded(after));
    for (int column = 0; column < 3; ++column) {
        QCOMPARE(list()->model()->index(1, column).data().toString(), cells[column]);
    }
    // Confirms that row 1 holds the second inserted account.
    QCOMPARE(list()->AccountRowId(1), 2);
}

void AccountListTest::keepsItsTextsWhenTheFileChanges()
{
    const QList<StoredAccount> accounts{{"京东商城", "李雷😀", "第一"},
                                        {"𠮷野家", "韩梅梅", QByteArray()},
                                        {"知乎", "li", "备注 🇨🇳"}};
    QVERIFY(openWindow(accounts));
    const QString file = DataFilePathIn(m_dir->path());
    {
        RawDatabase db(file);
        // Every stored text is changed and account 2 is deleted behind the window's back; the list
        // must still give the texts it read when it was created.
        QVERIFY(db.exec("UPDATE UserAccount SET WebSite = '改了', UserName = '改了', "
                        "Remark = '改了'"));
        QVERIFY(db.exec("DELETE FROM UserAccount WHERE ID = 2"));
    }
    for (int row = 0; row < accounts.size(); ++row) {
        QCOMPARE(RowTexts(list(), row), Decoded(accounts[row]));
    }
    // A file put in its place changes nothing either.
    QVERIFY(QFile::remove(file));
    QVERIFY(WriteAccounts(file, {{"别的", "别人", "别的文件"}}));
    QCOMPARE(list()->AccountRowCount(), accounts.size());
    for (int row = 0; row < accounts.size(); ++row) {
        QCOMPARE(RowTexts(list(), row), Decoded(accounts[row]));
        QCOMPARE(list()->AccountRowId(row), row + 1);
    }
}

void AccountListTest::changedRowsLeaveTheOthersAlone()
{
    QList<StoredAccount> stored;
    for (int i = 0; i < 50; ++i) {
        const QByteArray n = QByteArray::number(i);
        stored.append({"网站" + n, "用户" + n, "备注 😀 " + n});
    }
    QVERIFY(openWindow(stored));
    // The model of the list: each row's ID and its three texts, changed in step with the list.
    QList<QPair<qint32, QStringList>> expected;
    for (int i = 0; i < stored.size(); ++i) {
        expected.append({i + 1, Decoded(stored[i])});
    }
    // Enough changes, with long enough texts, that the list tidies its texts away many times.
    const QString filler = QStringLiteral("改过的备注，").repeated(20);
    for (int change = 0; change < 3000; ++change) {
        // With 50 rows, change 1 picks row 7; stepping by 7 spreads the changes over the whole
        // list.
        const int row = (change * 7) % static_cast<int>(expected.size());
        if (change % 97 == 0) {
            list()->RemoveAccountRow(row);
            expected.removeAt(row);
        } else if (change % 89 == 0) {
            // The new row's index equals the old row count; it has ID 0 and three empty texts.
            const int added = list()->AppendAccountRow();
            QCOMPARE(added, expected.size());
            expected.append({0, {QString(), QString(), QString()}});
        } else {
            const QStringList texts{QStringLiteral("站%1").arg(change),
                                    QStringLiteral("🙂%1").arg(change),
                                    filler + QString::number(change)};
            // IDs from 1000 up can never collide with the original IDs 1 to 50.
            list()->SetAccountRow(row, 1000 + change, texts[0], texts[1], texts[2]);
            expected[row] = {1000 + change, texts};
        }
    }
    QCOMPARE(list()->AccountRowCount(), expected.size());
    for (int row = 0; row < expected.size(); ++row) {
        QCOMPARE(list()->AccountRowId(row), expected[row].first);
        QCOMPARE(RowTexts(list(), row), expected[row].second);
    }
}

void AccountListTest::tipOfALongTextIsBounded_data()
{
    QTest::addColumn<QByteArray>("remark");
    QTest::addColumn<QString>("tip");

    // 120000 characters on one line; the tip keeps kTipCharacters of them (3 bytes each), then
    // adds the ellipsis.
    const QByteArray longLine = QByteArray("备注，").repeated(40000);
    QTest::newRow("a line longer than a cell shows")
        << longLine << QString::fromUtf8(longLine.left(3 * kTipCharacters)).append(kEllipsis);
    // In the tip, the CR LF becomes a single LF.
    QTest::newRow("a second line")
        << QByteArray("第一行\r\n第二行") << QStringLiteral("第一行\n第二行");
    // The stored text has kTipLines + 5 lines; the tip keeps kTipLines lines, drops the LF after
    // the last one, and ends in the ellipsis.
    QTest::newRow("more lines than a tip holds")
        << QByteArray("行\n").repeated(kTipLines + 5)
        << QStringLiteral("行\n").repeated(kTipLines).chopped(1).append(kEllipsis);
}

void AccountListTest::tipOfALongTextIsBounded()
{
    QFETCH(QByteArray, remark);
    QFETCH(QString, tip);
    QVERIFY(openWindow({{"site.example", "li", remark}}));
    // The window is shown and exposed so the cell has real geometry on screen for the tip to
    // appear over.
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    // A column far wider than anything a cell is given to show: the cell is cut all the same,
    // for it shows only the beginning of the text.
    list()->horizontalHeader()->resizeSection(2, 100000);
    const QRect cell = list()->visualRect(list()->model()->index(0, 2));
    // 10 pixels inside the cell's left edge, at its vertical centre, so the point stays inside the
    // cell however wide the column is.
    const QPoint where(cell.left() + 10, cell.center().y());

    // Hides any earlier tip so that isVisible reports only the result of this event.
    QToolTip::hideText();
    // A ToolTip help event sent straight to the viewport asks for the tip without a real mouse
    // hover.
    QHelpEvent hover(QEvent::ToolTip, where, list()->viewport()->mapToGlobal(where));
    QApplication::sendEvent(list()->viewport(), &hover);
    QVERIFY(QToolTip::isVisible());
    // The tip text is read as HTML through a QTextDocument, so it is compared as plain text with
    // line breaks as LF.
    QTextDocument shown;
    shown.setHtml(QToolTip::text());
    QCOMPARE(shown.toPlainText(), tip);
    QToolTip::hideText();
}

void AccountListTest::hasTheKeyboardWhenTheWindowOpens()
{
    QVERIFY(openWindow({{"一.example", "甲", ""}, {"二.example", "乙", ""}}));
    m_window->show();
    // The window must be active before it can give keyboard focus to any widget.
    QVERIFY(QTest::qWaitForWindowActive(m_window));
    QCOMPARE(QApplication::focusWidget(), list());
    // The first key already moves through the accounts.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    // A single Down press is enough to leave a row selected.
    QVERIFY(list()->SelectedAccountRow() >= 0);
}

// QTEST_MAIN creates a full QApplication, which these tests need because they create windows and
// tooltips.
QTEST_MAIN(AccountListTest)
#include "tst_accountlist.moc"
