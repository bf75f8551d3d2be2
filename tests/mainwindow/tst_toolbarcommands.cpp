// The toolbar's commands that need no window of their own, driven as a user would through the
// real main window, against real data files and a real web view: delete with its confirmation,
// stay on top (by its key too), and the greyed buttons. Message boxes are answered while they
// are open.

#include "detail/DetailView.h"
#include "mainwindow/AccountList.h"
#include "mainwindow/MainToolbar.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/ToolbarCommands.h"
#include "MainWindowFixture.h"
#include "ModalDriver.h"
#include "PageProbe.h"
#include "PowerCut.h"
#include "RawDatabase.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QTableView>
#include <QTest>
#include <QToolBar>

#include <cerrno>

class ToolbarCommandsTest : public QObject, private MainWindowFixture
{
    Q_OBJECT

private slots:
    void init() { setUpWindowTest(); }
    void cleanup() { tearDownWindowTest(); }

    void deleteDeclined_data();
    void deleteDeclined();
    void deleteConfirmed();
    void deleteKeyAsksToo();
    void deleteAfterAnotherCopyDeleted();
    void deleteWithDataFileRemoved();
    void deleteWithoutSelectionAsksNothing();
    void refusedDeleteKeepsTheRow_data();
    void refusedDeleteKeepsTheRow();
    void diskErrorAfterTheDeleteStillDeletes();

    void stayOnTopTwice();
    void stayOnTopKeyKeepsTheKeyboard();
    void stayOnTopByScreenReader();
    void stayOnTopCheckShowsTheWindowWhenDropped();
    void greyedButtonsNeverReact();
};

void ToolbarCommandsTest::deleteDeclined_data()
{
    QTest::addColumn<Answer>("answer");
    QTest::newRow("Cancel") << Answer::Cancel;
    QTest::newRow("Esc") << Answer::Escape;
    QTest::newRow("close box") << Answer::CloseBox;
}

void ToolbarCommandsTest::deleteDeclined()
{
    QFETCH(Answer, answer);
    QVERIFY(openMainWindow({{1, "one.example", "u1", ""}, {2, "two.example", "u2", ""}}));
    selectRow(1);
    BoxSeen box;
    AnswerNextBox(&box, answer);
    click(kDeletePosition);
    QVERIFY(box.shown);
    QCOMPARE(table("ID"), (QList<QVariantList>{{1}, {2}}));
    QCOMPARE(list()->AccountRowCount(), 2);
    QCOMPARE(list()->SelectedAccountRow(), 1);
    QCOMPARE(countText(), QStringLiteral("当前共有 2 条数据"));
}

void ToolbarCommandsTest::deleteConfirmed()
{
    QVERIFY(openMainWindow({{1, "one.example", "u1", ""},
                            {2, "two.example", "u2", ""},
                            {3, "three.example", "u3", ""}}));
    selectRow(1);
    QTRY_COMPARE(ShownValues(detailView()).value(0), QStringLiteral("two.example"));
    const QStringList shown = ShownValues(detailView());
    BoxSeen box;
    AnswerNextBox(&box);
    click(kDeletePosition);
    QCOMPARE(box.text, QStringLiteral("确定要删除这条数据吗?"));
    QCOMPARE(box.title, QStringLiteral("提示"));
    QCOMPARE(box.icon, QMessageBox::Question);
    QCOMPARE(box.buttons, (QStringList{"确定", "取消"}));
    QCOMPARE(box.defaultButton, QStringLiteral("确定"));
    QVERIFY(!box.hasOwner);
    QCOMPARE(box.modality, Qt::ApplicationModal);

    QCOMPARE(table("ID"), (QList<QVariantList>{{1}, {3}}));
    QCOMPARE(list()->AccountRowCount(), 2);
    QCOMPARE(list()->AccountRowId(0), 1);
    QCOMPARE(list()->AccountRowId(1), 3);
    QCOMPARE(countText(), QStringLiteral("当前共有 2 条数据"));
    // The pane is not rendered anew: it still shows the deleted account.
    QTest::qWait(50);
    QCOMPARE(ShownValues(detailView()), shown);
}

void ToolbarCommandsTest::deleteKeyAsksToo()
{
    QVERIFY(openMainWindow({{1, "one.example", "u1", ""}}));
    selectRow(0);
    BoxSeen box;
    AnswerNextBox(&box);
    QTest::keyClick(list(), Qt::Key_Delete);
    QTRY_VERIFY(box.shown);
    QCOMPARE(box.text, QStringLiteral("确定要删除这条数据吗?"));
    QTRY_COMPARE(list()->AccountRowCount(), 0);
    QCOMPARE(table("ID"), QList<QVariantList>());
    QCOMPARE(countText(), QStringLiteral("当前共有 0 条数据"));
}

void ToolbarCommandsTest::deleteAfterAnotherCopyDeleted()
{
    QVERIFY(openMainWindow({{1, "one.example", "u1", ""}, {2, "two.example", "u2", ""}}));
    QVERIFY(RawDatabase(dataFile()).exec("DELETE FROM UserAccount WHERE ID = 2"));
    selectRow(1);
    BoxSeen box;
    AnswerNextBox(&box);
    click(kDeletePosition);
    QCOMPARE(table("ID"), (QList<QVariantList>{{1}}));
    QCOMPARE(list()->AccountRowCount(), 1);
    QCOMPARE(list()->AccountRowId(0), 1);
    QCOMPARE(countText(), QStringLiteral("当前共有 1 条数据"));
}

void ToolbarCommandsTest::deleteWithDataFileRemoved()
{
    QVERIFY(openMainWindow({{1, "one.example", "u1", ""}}));
    QVERIFY(QFile::remove(dataFile()));
    selectRow(0);
    BoxSeen confirm;
    BoxSeen second;
    // Whatever box might follow the answer is answered too, and noted.
    AnswerNextBox(&confirm, Answer::Ok, [&] { AnswerNextBox(&second); });
    click(kDeletePosition);
    QVERIFY(confirm.shown);
    QTest::qWait(100);
    QVERIFY(!second.shown);
    QCOMPARE(list()->AccountRowCount(), 1);
    QCOMPARE(countText(), QStringLiteral("当前共有 1 条数据"));
    QVERIFY(!QFile::exists(dataFile()));
}

void ToolbarCommandsTest::deleteWithoutSelectionAsksNothing()
{
    QVERIFY(openMainWindow({{1, "one.example", "u1", ""}}));
    QVERIFY(NoModalOpensDuring([&] { click(kDeletePosition); }));
    QCOMPARE(list()->AccountRowCount(), 1);
}

void ToolbarCommandsTest::refusedDeleteKeepsTheRow_data()
{
    AddObstacleRows({
        {"data file that cannot be written", Obstacle::ReadOnly, "数据文件不能写入，删除失败"},
        {"data file locked by another program", Obstacle::Locked,
         "数据文件正被其他程序使用，删除失败"},
    });
}

void ToolbarCommandsTest::refusedDeleteKeepsTheRow()
{
    QFETCH(Obstacle, obstacle);
    QFETCH(QString, message);
    QVERIFY(openMainWindow({{1, "one.example", "u1", ""}, {2, "two.example", "u2", ""}}));
    QVERIFY(obstruct(obstacle));
    selectRow(0);
    BoxSeen confirm;
    BoxSeen failure;
    AnswerNextBox(&confirm, Answer::Ok, [&] { AnswerNextBox(&failure); });
    click(kDeletePosition);
    QVERIFY(confirm.shown);
    QVERIFY(failure.shown);
    QCOMPARE(failure.text, message);
    QCOMPARE(failure.title, QStringLiteral("提示"));
    QCOMPARE(failure.icon, QMessageBox::Critical);
    removeObstacle();
    QCOMPARE(table("ID"), (QList<QVariantList>{{1}, {2}}));
    QCOMPARE(list()->AccountRowCount(), 2);
    QCOMPARE(list()->AccountRowId(0), 1);
    QCOMPARE(countText(), QStringLiteral("当前共有 2 条数据"));
}

// The folder's sync after the journal's deletion fails: the account is gone from the file all
// the same, so its row goes too, and the user hears that the disk complained.
void ToolbarCommandsTest::diskErrorAfterTheDeleteStillDeletes()
{
    QVERIFY(openMainWindow({{1, "one.example", "u1", ""}, {2, "two.example", "u2", ""}}));
    selectRow(0);
    BoxSeen confirm;
    BoxSeen warning;
    AnswerNextBox(&confirm, Answer::Ok, [&] {
        ArmFault(m_dir->path(), {FaultPoint::SyncDirectory, QString(), EIO, 1});
        AnswerNextBox(&warning);
    });
    click(kDeletePosition);
    const bool struck = FaultStruck();
    DisarmFault();
    QVERIFY2(struck, "the fault never struck: the delete went another way");
    QCOMPARE(warning.text, QStringLiteral("已删除，但磁盘报告了写入错误：断电后这次改动可能丢失。"
                                          "请检查磁盘，并备份数据文件。"));
    QCOMPARE(table("ID"), (QList<QVariantList>{{2}}));
    QCOMPARE(list()->AccountRowCount(), 1);
    QCOMPARE(list()->AccountRowId(0), 2);
    QCOMPARE(countText(), QStringLiteral("当前共有 1 条数据"));
}

void ToolbarCommandsTest::stayOnTopTwice()
{
    QVERIFY(openMainWindow({{1, "one.example", "u1", ""}}));
    QAction* onTop = toolbarItem(kStayOnTopPosition);
    for (const bool expected : {true, false}) {
        click(kStayOnTopPosition);
        QCOMPARE(onTop->isChecked(), expected);
        QCOMPARE(bool(m_window->windowFlags() & Qt::WindowStaysOnTopHint), expected);
        QVERIFY(m_window->isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        // A message box has no owner; over a window on top it must stay on top too, or it
        // would open hidden beneath it.
        selectRow(0);
        BoxSeen box;
        AnswerNextBox(&box, Answer::Cancel);
        click(kDeletePosition);
        QVERIFY(box.shown);
        QCOMPARE(box.staysOnTop, expected);
    }
    // The window still works as before: a selection shows its account.
    selectRow(0);
    QTRY_COMPARE(ShownValues(detailView()).value(0), QStringLiteral("one.example"));
}

void ToolbarCommandsTest::greyedButtonsNeverReact()
{
    QVERIFY(openMainWindow({{1, "one.example", "u1", ""}}));
    selectRow(0);
    auto* toolbar = m_window->findChild<QToolBar*>("MainToolbar");
    QVERIFY(NoModalOpensDuring([&] {
        for (const int position : {kBackupPosition, kRestorePosition, kSettingsPosition}) {
            QAction* item = toolbarItem(position);
            QVERIFY(!item->isEnabled());
            QWidget* button = toolbar->widgetForAction(item);
            QVERIFY(!button->isEnabled());
            QTest::mouseClick(button, Qt::LeftButton);
            // Nothing is behind them even when asked directly.
            m_window->toolbarCommands()->RunToolbarCommand(position);
        }
    }));
    QCOMPARE(list()->AccountRowCount(), 1);
}

void ToolbarCommandsTest::stayOnTopKeyKeepsTheKeyboard()
{
    QVERIFY(openMainWindow({{1, "one.example", "u1", ""}, {2, "two.example", "u2", ""}}));
    QAction* onTop = toolbarItem(kStayOnTopPosition);
    list()->setFocus();
    for (const bool expected : {true, false}) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_T, Qt::ControlModifier);
        QTRY_COMPARE(bool(m_window->windowFlags() & Qt::WindowStaysOnTopHint), expected);
        QCOMPARE(onTop->isChecked(), expected);
        // The window shown again has the keyboard: the list moves on with the next key.
        QVERIFY(QTest::qWaitForWindowActive(m_window));
        QCOMPARE(QApplication::focusWidget(), list());
        const int before = list()->SelectedAccountRow();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QCOMPARE(list()->SelectedAccountRow(), before + 1);
    }
}

// A screen reader toggles the check button (the one action it offers) and that does what a
// click does: the window goes on top and back, and the check shows it each time.
void ToolbarCommandsTest::stayOnTopByScreenReader()
{
    const QString action = QAccessibleActionInterface::toggleAction();
    QVERIFY(openMainWindow({{1, "one.example", "u1", ""}}));
    QAction* onTop = toolbarItem(kStayOnTopPosition);
    QAccessibleInterface* button =
        QAccessible::queryAccessibleInterface(m_window->mainToolbar()->widgetForAction(onTop));
    QVERIFY(button && button->actionInterface());
    QVERIFY(button->actionInterface()->actionNames().contains(action));
    for (const bool expected : {true, false}) {
        button->actionInterface()->doAction(action);
        QTRY_COMPARE(bool(m_window->windowFlags() & Qt::WindowStaysOnTopHint), expected);
        QCOMPARE(onTop->isChecked(), expected);
        QCOMPARE(button->state().checked, expected);
    }
}

// Ctrl+N and then Ctrl+T typed before the edit window opens: 置顶 comes while another command
// is starting and does nothing, and its check says so at once, and after the edit window.
void ToolbarCommandsTest::stayOnTopCheckShowsTheWindowWhenDropped()
{
    QVERIFY(openMainWindow({{1, "one.example", "u1", ""}}));
    QAction* onTop = toolbarItem(kStayOnTopPosition);
    bool opened = false;
    WhenModalOpens([](QWidget* w) { return w->objectName() == QStringLiteral("EditWindow"); },
                   [](QWidget* w) { static_cast<QDialog*>(w)->reject(); }, &opened);
    toolbarItem(kAddPosition)->trigger();
    onTop->trigger();
    QVERIFY(!onTop->isChecked());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    QTRY_VERIFY(opened);
    QVERIFY(!(m_window->windowFlags() & Qt::WindowStaysOnTopHint));
    QVERIFY(!onTop->isChecked());

    // Two toggles before the first is carried out leave the window as it was.
    onTop->trigger();
    onTop->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    QVERIFY(!(m_window->windowFlags() & Qt::WindowStaysOnTopHint));
    QVERIFY(!onTop->isChecked());
}

QTEST_MAIN(ToolbarCommandsTest)
#include "tst_toolbarcommands.moc"
