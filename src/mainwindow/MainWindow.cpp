// The main window: creation, the detail pane's start, and the layout on every size change.
#include "mainwindow/MainWindow.h"

#include "detail/DetailView.h"
#include "mainwindow/MainWindowLayout.h"
#include "mainwindow/MainWindowParts.h"
#include "shell/EventRoute.h"
#include "shell/ProgramIcon.h"
#include "shell/ProgramPaths.h"
#include "shell/ProgramState.h"
#include "shell/WindowPlacement.h"

#include <QEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLayout>
#include <QMainWindow>
#include <QQuickWidget>
#include <QShortcut>
#include <QStatusBar>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace {

// The client area that the designed 485 x 400 outer frame leaves.
constexpr int kClientWidth = 479;
constexpr int kClientHeight = 372;

// "更多..." keeps its designed place over the toolbar's right end.
constexpr QRect kMoreLabelRect(427, 4, 56, 16);

// The border of the detail page's body, drawn by the frame that holds the page's place until
// the web view is up.
constexpr QRgb kPageBorderColour = qRgb(0x82, 0x87, 0x90);

// The window and the controls that its layout places; all are owned by the window.
struct MainWindowState
{
    QMainWindow* window = nullptr;
    QToolBar* toolbar = nullptr;
    QLabel* moreLabel = nullptr;
    QTableView* list = nullptr;
    QFrame* detailFrame = nullptr;
    // The detail pane's page, until the view that shows it is made; then the view's own.
    QWebEnginePage* detailPage = nullptr;
    QWebEngineView* detailView = nullptr;
    QStatusBar* statusBar = nullptr;
    // The detail view's creation is waiting in the event queue.
    bool detailViewQueued = false;
};

MainWindowState mainWindow;

void LayoutMainWindow();

QRect NonNegative(const QRect& rect)
{
    return QRect(rect.topLeft(), QSize(qMax(0, rect.width()), qMax(0, rect.height())));
}

QFrame* CreateDetailFrame(QMainWindow* window)
{
    // Holds the detail pane's place, looking like the empty page (white with its border),
    // whenever the web view is not there to paint.
    auto* frame = new QFrame(window);
    frame->setObjectName(QStringLiteral("DetailFrame"));
    frame->setFrameStyle(QFrame::Box | QFrame::Plain);
    frame->setLineWidth(1);
    QPalette palette = frame->palette();
    palette.setColor(QPalette::Window, Qt::white);
    palette.setColor(QPalette::WindowText, QColor(kPageBorderColour));
    frame->setPalette(palette);
    frame->setAutoFillBackground(true);
    return frame;
}

// Bringing up the web engine takes longer than everything else at start-up together, and most
// of that time this thread only waits for the engine's helper processes to start; its
// renderer then starts on its own, in parallel. So the page is made first of all, while the
// account list is read on the other core, and the engine gets ready while the window is made,
// shown and painted.
void StartDetailPage()
{
    if (mainWindow.detailPage != nullptr || mainWindow.detailView != nullptr ||
        mainWindow.window == nullptr) {
        return;
    }
    // The page navigates itself to "about:blank", its first document, on creation; every page
    // is then written into that document, the empty page first.
    mainWindow.detailPage = CreateDetailPage(mainWindow.window);
    ShowAccountDetails(mainWindow.detailPage, AccountRecord());
}

void StartDetailView()
{
    if (mainWindow.detailView != nullptr || mainWindow.window == nullptr) {
        return;
    }
    StartDetailPage();
    QWebEngineView* view = CreateDetailView(mainWindow.window, mainWindow.detailPage);
    mainWindow.detailPage = nullptr;
    view->setObjectName(QStringLiteral("DetailView"));
    view->setGeometry(mainWindow.detailFrame->geometry());
    mainWindow.detailView = view;
    view->show();
}

// The view itself is a widget that draws through the window's composition: the window is shown
// and painted first, with a frame that looks like the empty page in the view's place, and the
// view (cheap once its page exists) comes right after the first paint, or earlier when
// something needs it.
void StartDetailViewAfterPaint()
{
    if (mainWindow.detailView == nullptr && !mainWindow.detailViewQueued) {
        mainWindow.detailViewQueued = true;
        QTimer::singleShot(0, mainWindow.window, &StartDetailView);
    }
}

bool OnMainWindowEvent(QObject*, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::Resize || type == QEvent::Show || type == QEvent::WindowStateChange) {
        LayoutMainWindow();
    } else if (type == QEvent::Paint) {
        StartDetailViewAfterPaint();
    }
    return false;
}

// The window's own layout places the toolbar and the status bar after the window's size change
// has been delivered; lay out again with their new places.
bool OnToolbarOrStatusBarEvent(QObject*, QEvent* event)
{
    if (event->type() == QEvent::Resize || event->type() == QEvent::Move) {
        LayoutMainWindow();
    }
    return false;
}

// "更多..." keeps its designed place and is at least as large as its text in the current font.
void FitMoreLabel(QLabel* label)
{
    label->setGeometry(
        QRect(kMoreLabelRect.topLeft(), kMoreLabelRect.size().expandedTo(label->sizeHint())));
}

// "更多..." is a label and does nothing, also for the toolbar beneath it.
bool OnMoreLabelEvent(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::FontChange) {
        // The label measures its text in the new font only once it has seen the change itself.
        auto* label = static_cast<QLabel*>(watched);
        QTimer::singleShot(0, label, [label] { FitMoreLabel(label); });
    }
    return type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
           type == QEvent::MouseButtonDblClick;
}

QMainWindow* CreateWindowFrame()
{
    auto* window =
        new QMainWindow(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                     Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    // Routed first, so that the routes are the window's first child, destroyed before any
    // control they watch.
    RouteEvents(window, &OnMainWindowEvent);
    window->setObjectName(QStringLiteral("MainWindow"));
    window->setWindowTitle(QStringLiteral("栗墨帐号备忘录"));
    window->setWindowIcon(ProgramIcon());
    window->setContextMenuPolicy(Qt::NoContextMenu);
    window->setFixedSize(kClientWidth, kClientHeight);
    CentreOnScreen(window);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), window);
    QObject::connect(escape, &QShortcut::activated, window, &QWidget::close);
    QObject::connect(window, &QObject::destroyed, [] { mainWindow = MainWindowState(); });
    return window;
}

// The web view draws through the window's composition of GPU textures, which Qt chooses when it
// creates the native window. A window created without it is destroyed and made anew when the
// view arrives after the first paint, losing its keyboard focus and any key pressed meanwhile
// (an Esc right after start would not close it). A hidden quick widget, which draws the same
// way, has the window created for that from the start.
void CreateCompositingAnchor(QMainWindow* window)
{
    auto* compositing = new QQuickWidget(window);
    compositing->setObjectName(QStringLiteral("CompositingAnchor"));
    compositing->hide();
}

QLabel* CreateMoreLabel(QMainWindow* window)
{
    auto* label = new QLabel(QStringLiteral("更多..."), window);
    label->setObjectName(QStringLiteral("MoreLabel"));
    FitMoreLabel(label);
    RouteEvents(label, &OnMoreLabelEvent);
    label->raise();
    KeepToolbarClearOf(label);
    return label;
}

// Every control of the window besides the detail pane's page and view.
void CreateControls(QMainWindow* window)
{
    mainWindow.toolbar = CreateMainToolbar(window);
    // Tab follows the order of creation: the status bar's links, the list, and the detail
    // page's links, since the web view, created after the first paint, comes last. From the
    // page's last link Tab goes round to the status bar's links.
    mainWindow.statusBar = CreateStatusBar(window);
    mainWindow.list = CreateAccountList(window);
    // Yet the list has the keyboard when the window opens: the arrow keys move through the
    // accounts at once.
    mainWindow.list->setFocus();
    mainWindow.detailFrame = CreateDetailFrame(window);
    CreateCompositingAnchor(window);
    mainWindow.moreLabel = CreateMoreLabel(window);
    RouteEvents(mainWindow.toolbar, &OnToolbarOrStatusBarEvent);
    RouteEvents(mainWindow.statusBar, &OnToolbarOrStatusBarEvent);
}

// One-time set-up of the new window: the data file's path, the window's controls, the list
// and the empty detail page.
void OnMainWindowCreated()
{
    DataFilePath = DataFilePathIn(ProgramDirectory);
    // Reading the list and starting the web engine take longest at start-up, and the engine's
    // start mostly waits for its helper processes: the list is read on the other core from the
    // first, and the controls are made once the engine's page exists, while its renderer
    // starts. The view that shows the page comes after the first paint (StartDetailView);
    // until then DetailFrame shows what the empty page looks like.
    LoadAccountList([] {
        StartDetailPage();
        CreateControls(mainWindow.window);
    });
    FindUserGuide(ProgramDirectory);
}

// Places the list, the detail view and the status-bar parts for the current window size.
void LayoutMainWindow()
{
    // Nothing to place until every part exists.
    if (mainWindow.window == nullptr || mainWindow.statusBar == nullptr ||
        mainWindow.list == nullptr || mainWindow.detailFrame == nullptr) {
        return;
    }
    MainLayoutInput input;
    input.clientWidth = mainWindow.window->width();
    input.toolbarHeight = mainWindow.toolbar->height();
    input.statusTop = mainWindow.statusBar->y();
    input.statusHeight = mainWindow.statusBar->height();
    ReadStatusBarLayoutInput(input);
    const MainLayout layout = ComputeMainLayout(input);

    // A minimised window can give negative sizes; the next restore lays out again.
    mainWindow.list->setGeometry(NonNegative(layout.accountList));
    mainWindow.detailFrame->setGeometry(NonNegative(layout.detailView));
    if (mainWindow.detailView != nullptr) {
        mainWindow.detailView->setGeometry(NonNegative(layout.detailView));
    }
    PlaceStatusBarParts(layout, input.statusHeight);
}

} // namespace

QMainWindow* MainWindowWidget()
{
    return mainWindow.window;
}

QWebEngineView* MainDetailView()
{
    StartDetailView();
    return mainWindow.detailView;
}

QMainWindow* CreateMainWindow()
{
    mainWindow = MainWindowState();
    QMainWindow* window = CreateWindowFrame();
    mainWindow.window = window;
    OnMainWindowCreated();
    // The first layout, before the window is shown; showing it lays out again.
    if (QLayout* layout = window->layout()) {
        layout->activate();
    }
    LayoutMainWindow();
    return window;
}
