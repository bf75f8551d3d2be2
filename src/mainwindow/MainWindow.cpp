// MainWindow: the program's start-up window, which owns its toolbar, list, detail pane and status
// bar.
#include "mainwindow/MainWindow.h"

#include "editwindow/StoreFailureText.h"
#include "mainwindow/AccountList.h"
#include "mainwindow/AccountRows.h"
#include "mainwindow/DetailPane.h"
#include "mainwindow/MainToolbar.h"
#include "mainwindow/MainWindowLayout.h"
#include "mainwindow/StatusBar.h"
#include "mainwindow/ToolbarCommands.h"
#include "shell/MessageBoxes.h"
#include "shell/ProgramIcon.h"
#include "shell/ProgramPaths.h"
#include "shell/ProgramState.h"
#include "shell/WindowPlacement.h"
#include "store/Store.h"

#include <QEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLayout>
#include <QQuickWidget>
#include <QShortcut>
#include <QTimer>

#include <exception>
#include <new>
#include <system_error>
#include <thread>
#include <utility>

namespace {

// The client area that the designed 485 x 400 outer frame leaves.
constexpr int kClientWidth = 479;
constexpr int kClientHeight = 372;

constexpr Qt::WindowFlags kWindowFlags = Qt::Window | Qt::WindowTitleHint |
                                         Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                                         Qt::WindowCloseButtonHint;

// "更多..." keeps its designed place over the toolbar's right end.
constexpr QRect kMoreLabelRect(427, 4, 56, 16);

QRect NonNegative(const QRect& rect)
{
    return QRect(rect.topLeft(), QSize(qMax(0, rect.width()), qMax(0, rect.height())));
}

// "更多..." keeps its designed place and is at least as large as its text in the current font.
void FitMoreLabel(QLabel* label)
{
    label->setGeometry(
        QRect(kMoreLabelRect.topLeft(), kMoreLabelRect.size().expandedTo(label->sizeHint())));
}

// Reads every account's row into `rows` on a second thread while `meanwhile` runs on this one.
// A large file takes a while to read, and what start-up does meanwhile mostly waits on other
// processes. The reader is joined on every path out.
RowsReadOutcome ReadAccountRowsWhile(AccountRows& rows, const std::function<void()>& meanwhile)
{
    RowsReadOutcome outcome;
    std::exception_ptr failure;
    std::jthread reader;
    try {
        reader = std::jthread([&rows, &outcome, &failure] {
            try {
                outcome = ReadAccountRows(rows);
            } catch (...) {
                failure = std::current_exception();
            }
        });
    } catch (const std::system_error&) {
        outcome = ReadAccountRows(rows); // no thread to be had: one after the other
    }
    meanwhile();
    if (reader.joinable()) {
        reader.join();
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
    return outcome;
}

} // namespace

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent, kWindowFlags)
{
    setObjectName(QStringLiteral("MainWindow"));
    setWindowTitle(QStringLiteral("栗墨帐号备忘录"));
    setWindowIcon(ProgramIcon());
    setContextMenuPolicy(Qt::NoContextMenu);
    FixWindowSize(this, QSize(kClientWidth, kClientHeight));
    CentreOnScreen(this);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);

    OnMainWindowCreated();
    // The first layout, before the window is shown; showing it lays out again.
    if (QLayout* frame = layout()) {
        frame->activate();
    }
    LayoutMainWindow();
}

// One-time set-up of the new window: the data file's path, the window's parts, the list and the
// empty detail page.
void MainWindow::OnMainWindowCreated()
{
    DataFilePath = DataFilePathIn(ProgramDirectory);
    LoadAccountList();
    m_statusBar->setUserGuide(UserGuidePath(ProgramDirectory));
}

// Reading the list and starting the web engine take longest at start-up, and the engine's start
// mostly waits for its helper processes: the list is read on the other core from the first, and
// the parts are made once the engine's page exists, while its renderer starts. The list takes
// its rows in one go when both are done. A data file that could not be read whole is never
// shown as a list that looks complete: the user is told, once the window is on the screen.
void MainWindow::LoadAccountList()
{
    AccountRows rows;
    const RowsReadOutcome outcome = ReadAccountRowsWhile(rows, [this] { createParts(); });
    if (outcome.outOfMemory) {
        // The window is being made, before the event loop runs: start-up ends the program
        // with its message.
        throw std::bad_alloc();
    }
    m_accountList->replaceRows(std::move(rows));
    const QString problem = ListReadMessage(outcome.opened, outcome.read);
    if (!problem.isEmpty()) {
        QTimer::singleShot(0, this, [problem] {
            ShowMessage(problem, QStringLiteral("提示"), QMessageBox::Warning);
        });
    }
}

void MainWindow::createParts()
{
    createDetailPane();
    createToolbar();
    // Tab follows the order of creation: the status bar's links, the list, and the detail
    // page's links, since the web view, made after the first paint, comes last. From the page's
    // last link Tab goes round to the status bar's links.
    createStatusBar();
    createAccountList();
    createCompositingAnchor();
    createMoreLabel();
    createCommands();
}

void MainWindow::createDetailPane()
{
    m_detailPane = new DetailPane(this);
}

void MainWindow::createToolbar()
{
    m_toolbar = new MainToolbar(this);
    addToolBar(Qt::TopToolBarArea, m_toolbar);
    // The window's own layout places the toolbar and the status bar after the window's size
    // change has been delivered; the panes follow their new places.
    m_toolbar->installEventFilter(this);
}

void MainWindow::createStatusBar()
{
    m_statusBar = new StatusBar(this);
    setStatusBar(m_statusBar);
    m_statusBar->installEventFilter(this);
}

void MainWindow::createAccountList()
{
    m_accountList = new AccountList(this);
    connect(m_accountList, &AccountList::showAccountRequested, this,
            &MainWindow::ShowSelectedAccount);
    connect(m_accountList, &AccountList::countChanged, this, &MainWindow::RefreshCountText);
    // Yet the list has the keyboard when the window opens: the arrow keys move through the
    // accounts at once.
    m_accountList->setFocus();
}

// The web view draws through the window's composition of GPU textures, which Qt chooses when it
// creates the native window. A window created without it is destroyed and made anew when the
// view arrives after the first paint, losing its keyboard focus and any key pressed meanwhile
// (an Esc right after start would not close it). A hidden quick widget, which draws the same
// way, has the window created for that from the start.
void MainWindow::createCompositingAnchor()
{
    auto* compositing = new QQuickWidget(this);
    compositing->setObjectName(QStringLiteral("CompositingAnchor"));
    compositing->hide();
}

void MainWindow::createMoreLabel()
{
    m_moreLabel = new QLabel(QStringLiteral("更多..."), this);
    m_moreLabel->setObjectName(QStringLiteral("MoreLabel"));
    FitMoreLabel(m_moreLabel);
    m_moreLabel->installEventFilter(this);
    m_moreLabel->raise();
    m_toolbar->keepClearOf(m_moreLabel);
}

// The toolbar's items, their keys, and the list's double-click and Delete key all ask for a
// command; the commands run one at a time.
void MainWindow::createCommands()
{
    m_commands = new ToolbarCommands(this, m_toolbar, m_accountList);
    connect(m_toolbar, &MainToolbar::commandRequested, m_commands,
            &ToolbarCommands::QueueToolbarCommand);
    connect(m_accountList, &AccountList::modifyRequested, m_commands,
            [this] { m_commands->QueueToolbarCommand(kModifyPosition); });
    connect(m_accountList, &AccountList::deleteRequested, m_commands,
            [this] { m_commands->QueueToolbarCommand(kDeletePosition); });
}

QWebEngineView* MainWindow::detailView()
{
    return m_detailPane->view();
}

void MainWindow::ShowSelectedAccount()
{
    AccountRecord record;
    const qint64 id = m_accountList->AccountRowId(m_accountList->SelectedAccountRow());
    if (id != 0) {
        OpenStore(false);
        FetchResult fetched = FetchAccountById(id);
        if (fetched.ran) {
            record = std::move(fetched.record);
        }
        CloseStore();
    }
    m_detailPane->showAccount(record);
}

void MainWindow::RefreshCountText()
{
    m_statusBar->showCount(m_accountList->AccountRowCount());
}

void MainWindow::LayoutMainWindow()
{
    // Nothing to place until every part exists.
    if (m_toolbar == nullptr || m_statusBar == nullptr || m_accountList == nullptr ||
        m_detailPane == nullptr) {
        return;
    }
    MainLayoutInput input;
    input.clientWidth = width();
    input.toolbarHeight = m_toolbar->height();
    input.statusTop = m_statusBar->y();
    input.statusHeight = m_statusBar->height();
    input.webLinkSize = m_statusBar->webLinkSize();
    input.idLinkSize = m_statusBar->idLinkSize();
    const MainLayout places = ComputeMainLayout(input);

    // A minimised window can give negative sizes; the next restore lays out again.
    m_accountList->setGeometry(NonNegative(places.accountList));
    m_detailPane->setGeometry(NonNegative(places.detailView));
    m_statusBar->placeParts(places);
}

bool MainWindow::event(QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::Resize || type == QEvent::Show || type == QEvent::WindowStateChange) {
        LayoutMainWindow();
    } else if (type == QEvent::Paint && m_detailPane != nullptr) {
        // The window is shown and painted first, with the frame in the view's place.
        m_detailPane->makeViewSoon();
    }
    return QMainWindow::event(event);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (watched == m_moreLabel) {
        if (type == QEvent::FontChange) {
            // The label measures its text in the new font only once it has seen the change.
            QTimer::singleShot(0, m_moreLabel, [label = m_moreLabel] { FitMoreLabel(label); });
        }
        // "更多..." is a label and does nothing, also for the toolbar beneath it.
        return type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
               type == QEvent::MouseButtonDblClick;
    }
    if (type == QEvent::Resize || type == QEvent::Move) {
        LayoutMainWindow(); // the toolbar or the status bar has its new place
    }
    return false;
}
