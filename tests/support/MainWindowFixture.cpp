// The main window's tests' common start: directory, window, and what they look at.
#include "MainWindowFixture.h"

#include "detail/DetailView.h"
#include "editwindow/EditWindow.h"
#include "mainwindow/AccountList.h"
#include "mainwindow/MainToolbar.h"
#include "mainwindow/MainWindow.h"
#include "ModalDriver.h"
#include "PageProbe.h"
#include "shell/ProgramPaths.h"
#include "shell/ProgramState.h"
#include "store/Store.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QTest>

void AddObstacleRows(const QList<ObstacleRow>& rows)
{
    QTest::addColumn<Obstacle>("obstacle");
    QTest::addColumn<QString>("message");
    for (const ObstacleRow& row : rows) {
        QTest::newRow(row.tag) << row.obstacle << row.message;
    }
}

EditWindow* CurrentEditWindow()
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* edit = qobject_cast<EditWindow*>(window)) {
            return edit;
        }
    }
    return nullptr;
}

void MainWindowFixture::setUpWindowTest()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    ProgramDirectory = m_dir->path();
}

void MainWindowFixture::tearDownWindowTest()
{
    StopWaitingForModals();
    removeObstacle();
    SetStoreBusyTimeout(kDefaultStoreBusyTimeoutMs);
    delete m_window;
    m_window = nullptr;
    m_dir.reset();
}

MainWindow* MainWindowFixture::openWindow()
{
    m_window = new MainWindow;
    m_window->show();
    if (!QTest::qWaitForWindowExposed(m_window)) {
        return nullptr;
    }
    m_window->activateWindow();
    return m_window;
}

bool MainWindowFixture::openMainWindow(const QList<ListedAccount>& accounts)
{
    if (!accounts.isEmpty() && !WriteDataFile(dataFile(), accounts)) {
        return false;
    }
    m_window = new MainWindow;
    m_window->show();
    // The window creates its web view after its first paint; on a busy machine that can come
    // after a test has opened the edit window, and the new view then makes the main window
    // the active one again. Waiting for the view's first page keeps each test's windows in
    // the order it opens them.
    return QTest::qWaitForWindowActive(m_window) && WaitUntilShown(m_window->detailView()) &&
           QTest::qWaitForWindowActive(m_window);
}

void MainWindowFixture::click(int position)
{
    QAction* action = toolbarItem(position);
    QVERIFY(action);
    QVERIFY(action->isEnabled());
    action->trigger();
    // The command runs from the event queue, right after the click: here, until it ends.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
}

void MainWindowFixture::selectRow(int row)
{
    AccountList* accounts = list();
    accounts->setFocus();
    accounts->selectRow(row);
    QCOMPARE(accounts->SelectedAccountRow(), row);
}

bool MainWindowFixture::obstruct(Obstacle obstacle)
{
    switch (obstacle) {
    case Obstacle::ForeignFile:
        return true;
    case Obstacle::ReadOnly:
        SetStoreReadOnly(true);
        return true;
    case Obstacle::Locked:
        SetStoreBusyTimeout(100);
        m_lock = std::make_unique<RawDatabase>(dataFile());
        return m_lock->exec("BEGIN IMMEDIATE");
    }
    return false;
}

void MainWindowFixture::removeObstacle()
{
    m_lock.reset();
    SetStoreReadOnly(false);
}

QString MainWindowFixture::dataFile() const
{
    return DataFilePathIn(m_dir->path());
}

QString MainWindowFixture::countText() const
{
    return m_window->findChild<QLabel*>("CountText")->text();
}

AccountList* MainWindowFixture::list() const
{
    return m_window->accountList();
}

QAction* MainWindowFixture::toolbarItem(int position) const
{
    return m_window->mainToolbar()->itemAction(position);
}

QWebEngineView* MainWindowFixture::detailView() const
{
    return m_window->detailView();
}

QList<QVariantList> MainWindowFixture::table(const char* columns) const
{
    RawDatabase db(dataFile());
    return db.rows(QByteArray("SELECT ") + columns + " FROM UserAccount ORDER BY ID");
}
