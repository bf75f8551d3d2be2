#include "mainwindow/MainWindow.h"

#include "detail/DetailView.h"
#include "mainwindow/AccountList.h"
#include "mainwindow/MainWindowLayout.h"
#include "mainwindow/ToolbarCommands.h"
#include "shell/ProgramPaths.h"
#include "shell/ProgramState.h"
#include "shell/TextOps.h"
#include "store/Store.h"

#include <QAbstractTableModel>
#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QIcon>
#include <QKeySequence>
#include <QLabel>
#include <QLayout>
#include <QMainWindow>
#include <QMouseEvent>
#include <QQuickWidget>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QWebEngineView>

#include <utility>
#include <vector>

namespace {

// The client area that the designed 485 x 400 outer frame leaves.
constexpr int kClientWidth = 479;
constexpr int kClientHeight = 372;

// Designed places and sizes that the layout does not change.
constexpr QRect kMoreLabelRect(427, 4, 56, 16);
constexpr QSize kWebLinkSize(144, 14);
constexpr QSize kIdLinkSize(128, 14);
constexpr int kDesignedStatusHeight = 20;

constexpr QRgb kLinkColour = qRgb(0, 0, 255);
constexpr QRgb kLinkHoverColour = qRgb(51, 153, 255);

// The border of the detail page's body, drawn by the frame that holds the page's place until
// the web view is up.
constexpr QRgb kPageBorderColour = qRgb(0x82, 0x87, 0x90);

constexpr int kAccountIdRole = Qt::UserRole;

constexpr int kToolbarImageSize = 16;
constexpr int kToolbarImageGap = 4;      // the style's space between image and caption
constexpr int kToolbarButtonPadding = 6; // frame and a pixel of air on either side

struct ToolbarButton
{
    int position;
    const char16_t* text;
    const char* objectName;
    const char* image;
    bool enabled;
    bool checkable;
};

// Backup, restore and settings are shown but have no command, so nothing ever enables them.
constexpr ToolbarButton kToolbarButtons[] = {
    {kAddPosition, u"添加", "AddAction", ":/toolbar/add.png", true, false},
    {kModifyPosition, u"修改", "ModifyAction", ":/toolbar/modify.png", true, false},
    {kDeletePosition, u"删除", "DeleteAction", ":/toolbar/delete.png", true, false},
    {kBackupPosition, u"备份", "BackupAction", ":/toolbar/backup.png", false, false},
    {kRestorePosition, u"恢复", "RestoreAction", ":/toolbar/restore.png", false, false},
    {kSettingsPosition, u"设置", "SettingsAction", ":/toolbar/settings.png", false, false},
    {kStayOnTopPosition, u"置顶", "StayOnTopAction", ":/toolbar/stayontop.png", true, true},
};

// One row of AccountList: the account's ID, never shown, and the three texts as stored.
struct AccountRow
{
    qint32 id = 0;
    QString webSite;
    QString userName;
    QString remark;
};

// The list's rows as plain values; the view asks only for the cells it paints, so a list of
// 100 000 accounts costs one vector and no per-cell objects.
class AccountListModel final : public QAbstractTableModel
{
public:
    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
    }

    int columnCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : 3;
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= rowCount()) {
            return {};
        }
        const AccountRow& row = m_rows[static_cast<size_t>(index.row())];
        if (role == Qt::DisplayRole) {
            return text(row, index.column());
        }
        if (role == kAccountIdRole) {
            return row.id;
        }
        return {};
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
            switch (section) {
            case 0:
                return QStringLiteral("网站");
            case 1:
                return QStringLiteral("帐号");
            case 2:
                return QStringLiteral("备注");
            default:
                break;
            }
        }
        return {};
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        if (!index.isValid()) {
            return Qt::NoItemFlags;
        }
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    }

    bool hasRow(int row) const { return row >= 0 && row < rowCount(); }
    const AccountRow& row(int row) const { return m_rows[static_cast<size_t>(row)]; }

    void replaceAll(std::vector<AccountRow>&& rows)
    {
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
    }

    int append()
    {
        const int row = rowCount();
        beginInsertRows(QModelIndex(), row, row);
        m_rows.emplace_back();
        endInsertRows();
        return row;
    }

    void set(int row, AccountRow value)
    {
        m_rows[static_cast<size_t>(row)] = std::move(value);
        emit dataChanged(index(row, 0), index(row, 2));
    }

    void remove(int row)
    {
        beginRemoveRows(QModelIndex(), row, row);
        m_rows.erase(m_rows.begin() + row);
        endRemoveRows();
    }

    static QString text(const AccountRow& row, int column)
    {
        switch (column) {
        case 0:
            return row.webSite;
        case 1:
            return row.userName;
        case 2:
            return row.remark;
        default:
            return {};
        }
    }

private:
    std::vector<AccountRow> m_rows;
};

// Everything that watches the window's events: size changes, the list's mouse release, the
// links' hover and click, and the toolbar's tool tips, which no button has.
class MainWindowEvents final : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// The window and its controls; all pointers are owned by the window and cleared when it goes.
struct MainWindowState
{
    QMainWindow* window = nullptr;
    MainWindowEvents* events = nullptr;
    QToolBar* toolbar = nullptr;
    QLabel* moreLabel = nullptr;
    QTableView* list = nullptr;
    AccountListModel* model = nullptr;
    QFrame* detailFrame = nullptr;
    QWebEngineView* detailView = nullptr;
    QStatusBar* statusBar = nullptr;
    QLabel* countText = nullptr;
    QFrame* statusParts[3] = {nullptr, nullptr, nullptr};
    QLabel* webLink = nullptr;
    QLabel* idLink = nullptr;
    QString guidePath;
    // Set while the program itself changes the list's rows, so that the selection and focus
    // changes that follow render nothing.
    bool quiet = false;
    // A render of the selected account is waiting in the event queue.
    bool showQueued = false;
    // The detail view's creation is waiting in the event queue.
    bool detailViewQueued = false;
};

MainWindowState g;

QRect NonNegative(const QRect& rect)
{
    return QRect(rect.topLeft(), QSize(qMax(0, rect.width()), qMax(0, rect.height())));
}

void SetLinkColour(QLabel* link, QRgb colour)
{
    QPalette palette = link->palette();
    palette.setColor(QPalette::WindowText, QColor(colour));
    link->setPalette(palette);
}

QFont LinkFont()
{
    QFont font;
    // SimSun where it is installed, otherwise a Song-style (serif) CJK face, then any CJK face.
    font.setFamilies({QStringLiteral("SimSun"), QStringLiteral("宋体"),
                      QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Noto Sans CJK SC")});
    font.setPointSize(9);
    font.setUnderline(true);
    return font;
}

QLabel* CreateLink(QWidget* parent, const QString& objectName, const QString& caption,
                   QSize designedSize)
{
    auto* link = new QLabel(caption, parent);
    link->setObjectName(objectName);
    link->setAccessibleName(caption);
    link->setFont(LinkFont());
    link->setCursor(Qt::PointingHandCursor);
    link->setAttribute(Qt::WA_Hover);
    SetLinkColour(link, kLinkColour);
    link->installEventFilter(g.events);
    // The designed size is for a 12-pixel font; a CJK face with a taller line must not clip.
    link->resize(designedSize.expandedTo(link->sizeHint()));
    return link;
}

void RunToolbarItem(QAction* action)
{
    const int position = g.toolbar->actions().indexOf(action);
    if (position >= 0) {
        RunToolbarCommand(position);
    }
}

QToolBar* CreateToolbar(QMainWindow* window)
{
    auto* toolbar = new QToolBar(window);
    toolbar->setObjectName(QStringLiteral("MainToolbar"));
    toolbar->setAccessibleName(QStringLiteral("工具栏"));
    toolbar->setMovable(false);
    toolbar->setFloatable(false);
    toolbar->setIconSize(QSize(kToolbarImageSize, kToolbarImageSize));
    toolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toolbar->toggleViewAction()->setEnabled(false);

    const ToolbarButton* button = std::begin(kToolbarButtons);
    for (int position = 0; position < kToolbarItemCount; ++position) {
        if (button == std::end(kToolbarButtons) || button->position != position) {
            QAction* separator = toolbar->addSeparator();
            separator->setObjectName(QStringLiteral("Separator%1").arg(position));
            continue;
        }
        QAction* action = toolbar->addAction(QIcon(QString::fromLatin1(button->image)),
                                             QString::fromUtf16(button->text));
        action->setObjectName(QString::fromLatin1(button->objectName));
        action->setEnabled(button->enabled);
        action->setCheckable(button->checkable);
        if (QWidget* widget = toolbar->widgetForAction(action)) {
            widget->setObjectName(QString::fromLatin1(button->objectName) +
                                  QStringLiteral("Button"));
            widget->installEventFilter(g.events);
            // The style's padding would push the last buttons off a 479-pixel toolbar; the
            // image, its gap, the caption and the frame are all a button needs.
            widget->setFixedWidth(kToolbarImageSize + kToolbarImageGap +
                                  widget->fontMetrics().horizontalAdvance(action->text()) +
                                  kToolbarButtonPadding);
        }
        ++button;
    }
    // A check button has already changed its state when this runs.
    QObject::connect(toolbar, &QToolBar::actionTriggered, toolbar, &RunToolbarItem);
    window->addToolBar(Qt::TopToolBarArea, toolbar);
    return toolbar;
}

void QueueShowSelectedAccount()
{
    if (g.quiet || g.showQueued) {
        return;
    }
    // A mouse press moves the focus before it selects; rendering once the event is done reads
    // the selection as it ends up, and the two changes of one key press render once.
    g.showQueued = true;
    QMetaObject::invokeMethod(
        g.list,
        [] {
            if (g.showQueued) {
                ShowSelectedAccount();
            }
        },
        Qt::QueuedConnection);
}

void OpenSelectedForModify(const QModelIndex& index)
{
    g.list->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                         QItemSelectionModel::Rows);
    RunToolbarCommand(kModifyPosition);
}

QTableView* CreateAccountList(QMainWindow* window)
{
    auto* list = new QTableView(window);
    list->setObjectName(QStringLiteral("AccountList"));
    list->setAccessibleName(QStringLiteral("帐号列表"));
    g.model = new AccountListModel(list);
    list->setModel(g.model);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setSortingEnabled(false);
    list->setShowGrid(true);
    list->setWordWrap(false);
    list->setTabKeyNavigation(false);
    list->setCornerButtonEnabled(false);

    // Every row is one line high: the view then never measures a row's contents.
    QHeaderView* rows = list->verticalHeader();
    rows->hide();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setMinimumSectionSize(1);
    rows->setDefaultSectionSize(list->fontMetrics().height() + 4);

    QHeaderView* columns = list->horizontalHeader();
    columns->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    columns->setHighlightSections(false);
    columns->setSectionsMovable(false);
    columns->setStretchLastSection(false);
    columns->resizeSection(0, 60);
    columns->resizeSection(1, 70);
    columns->resizeSection(2, 90);

    // The selection shows only while the list has the focus.
    QPalette palette = list->palette();
    palette.setColor(QPalette::Inactive, QPalette::Highlight,
                     palette.color(QPalette::Inactive, QPalette::Base));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     palette.color(QPalette::Inactive, QPalette::Text));
    list->setPalette(palette);

    QItemSelectionModel* selection = list->selectionModel();
    QObject::connect(selection, &QItemSelectionModel::currentRowChanged, list,
                     &QueueShowSelectedAccount);
    QObject::connect(selection, &QItemSelectionModel::selectionChanged, list,
                     &QueueShowSelectedAccount);
    QObject::connect(list, &QAbstractItemView::doubleClicked, list, &OpenSelectedForModify);
    auto* deleteKey = new QShortcut(QKeySequence::Delete, list);
    deleteKey->setContext(Qt::WidgetShortcut);
    QObject::connect(deleteKey, &QShortcut::activated, list,
                     [] { RunToolbarCommand(kDeletePosition); });
    list->viewport()->installEventFilter(g.events);
    return list;
}

QStatusBar* CreateStatusBar(QMainWindow* window)
{
    auto* status = new QStatusBar(window);
    status->setObjectName(QStringLiteral("StatusBar"));
    status->setSizeGripEnabled(false);

    // Three sunken parts side by side; the layout sets their widths. Part 0 is the count text.
    g.countText = new QLabel(status);
    g.countText->setObjectName(QStringLiteral("CountText"));
    g.countText->setIndent(3);
    g.statusParts[0] = g.countText;
    for (int part = 1; part < 3; ++part) {
        g.statusParts[part] = new QFrame(status);
        g.statusParts[part]->setObjectName(QStringLiteral("StatusPart%1").arg(part));
    }
    for (QFrame* part : g.statusParts) {
        part->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        part->setGeometry(0, 0, 150, kDesignedStatusHeight);
    }

    // The links lie over parts 1 and 2.
    g.webLink = CreateLink(status, QStringLiteral("WebLink"), QStringLiteral("使用说明 [帮助]"),
                           kWebLinkSize);
    g.idLink = CreateLink(status, QStringLiteral("IdLink"),
                          QStringLiteral("帐号备忘录 v" MEMO_VERSION), kIdLinkSize);

    const int textHeight =
        qMax(g.countText->sizeHint().height(), qMax(g.webLink->height(), g.idLink->height()));
    status->setFixedHeight(qMax(kDesignedStatusHeight, textHeight + 4));
    window->setStatusBar(status);
    return status;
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

void StartDetailView()
{
    if (g.detailView != nullptr || g.window == nullptr) {
        return;
    }
    // The view navigates itself to "about:blank", its first document, on creation; every page
    // is then written into that document.
    QWebEngineView* view = CreateDetailView(g.window);
    view->setObjectName(QStringLiteral("DetailView"));
    view->setGeometry(g.detailFrame->geometry());
    g.detailView = view;
    ShowAccountDetails(view, AccountRecord());
    view->show();
}

// Bringing up the web engine takes longer than everything else at start-up together. The
// window is shown and painted first, with a frame that looks like the empty page in the
// view's place; the view comes right after the first paint, or earlier when something needs it.
void StartDetailViewAfterPaint()
{
    if (g.detailView == nullptr && !g.detailViewQueued) {
        g.detailViewQueued = true;
        QTimer::singleShot(0, g.window, &StartDetailView);
    }
}

void OpenUserGuide()
{
    if (!g.guidePath.isEmpty()) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(g.guidePath));
    }
}

bool OnLinkEvent(QLabel* link, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Enter:
        SetLinkColour(link, kLinkHoverColour);
        break;
    case QEvent::Leave:
        SetLinkColour(link, kLinkColour);
        break;
    case QEvent::MouseButtonRelease:
        if (link == g.webLink && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
            link->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint())) {
            OpenUserGuide();
        }
        break;
    default:
        break;
    }
    return false;
}

bool MainWindowEvents::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (watched == g.window) {
        if (type == QEvent::Resize || type == QEvent::Show || type == QEvent::WindowStateChange) {
            LayoutMainWindow();
        } else if (type == QEvent::Paint) {
            StartDetailViewAfterPaint();
        }
    } else if (watched == g.toolbar || watched == g.statusBar) {
        // The window's own layout places these after the window's size change has been
        // delivered; lay out again with their new places.
        if (type == QEvent::Resize || type == QEvent::Move) {
            LayoutMainWindow();
        }
    } else if (g.list != nullptr && watched == g.list->viewport()) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (type == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton &&
            !g.list->indexAt(mouse->position().toPoint()).isValid()) {
            // As in the usual list views, a click beside the rows leaves none selected; the
            // release then shows the empty page. Qt's own view would keep the selection.
            g.list->selectionModel()->clear();
        } else if (type == QEvent::MouseButtonRelease && mouse->button() == Qt::LeftButton) {
            ShowSelectedAccount();
        }
    } else if (watched == g.webLink || watched == g.idLink) {
        return OnLinkEvent(static_cast<QLabel*>(watched), event);
    } else if (watched == g.moreLabel) {
        // "更多..." is a label and does nothing, also for the toolbar beneath it.
        return type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
               type == QEvent::MouseButtonDblClick;
    } else if (type == QEvent::ToolTip) {
        return true; // a toolbar button: no button has a tip
    }
    return QObject::eventFilter(watched, event);
}

} // namespace

QMainWindow* MainWindowWidget()
{
    return g.window;
}

QWebEngineView* MainDetailView()
{
    StartDetailView();
    return g.detailView;
}

QAction* ToolbarAction(int position)
{
    if (g.toolbar == nullptr) {
        return nullptr;
    }
    const QList<QAction*> actions = g.toolbar->actions();
    return position >= 0 && position < actions.size() ? actions[position] : nullptr;
}

QString UserGuidePath(const QString& programDirectory)
{
    const QString candidates[] = {
        programDirectory + QStringLiteral("/../share/doc/account-memo/guide.html"),
        programDirectory + QStringLiteral("/guide.html"),
    };
    for (const QString& candidate : candidates) {
        if (QFileInfo::exists(candidate)) {
            return QDir::cleanPath(QFileInfo(candidate).absoluteFilePath());
        }
    }
    return QString();
}

QMainWindow* CreateMainWindow()
{
    g = MainWindowState();
    auto* window =
        new QMainWindow(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                     Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    g.window = window;
    // Created first, so that it is the first child destroyed and never sees a half-gone window.
    g.events = new MainWindowEvents(window);
    window->setObjectName(QStringLiteral("MainWindow"));
    window->setWindowTitle(QStringLiteral("栗墨帐号备忘录"));
    window->setWindowIcon(QIcon(QStringLiteral(":/icons/account-memo.png")));
    window->setContextMenuPolicy(Qt::NoContextMenu);
    window->setFixedSize(kClientWidth, kClientHeight);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), window->size());
        frame.moveCenter(screen->availableGeometry().center());
        window->move(frame.topLeft());
    }
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), window);
    QObject::connect(escape, &QShortcut::activated, window, &QWidget::close);
    QObject::connect(window, &QObject::destroyed, [] { g = MainWindowState(); });

    g.toolbar = CreateToolbar(window);
    g.list = CreateAccountList(window);
    g.detailFrame = CreateDetailFrame(window);
    // The web view draws through the window's composition of GPU textures, which Qt chooses
    // when it creates the native window. A window created without it is destroyed and made
    // anew when the view arrives after the first paint, losing its keyboard focus and any key
    // pressed meanwhile (an Esc right after start would not close it). A hidden quick widget,
    // which draws the same way, has the window created for that from the start.
    auto* compositing = new QQuickWidget(window);
    compositing->setObjectName(QStringLiteral("CompositingAnchor"));
    compositing->hide();
    g.statusBar = CreateStatusBar(window);

    g.moreLabel = new QLabel(QStringLiteral("更多..."), window);
    g.moreLabel->setObjectName(QStringLiteral("MoreLabel"));
    g.moreLabel->setGeometry(
        QRect(kMoreLabelRect.topLeft(), kMoreLabelRect.size().expandedTo(g.moreLabel->sizeHint())));
    g.moreLabel->installEventFilter(g.events);
    g.moreLabel->raise();

    window->installEventFilter(g.events);
    g.toolbar->installEventFilter(g.events);
    g.statusBar->installEventFilter(g.events);

    OnMainWindowCreated();
    // The first layout, before the window is shown; showing it lays out again.
    if (QLayout* layout = window->layout()) {
        layout->activate();
    }
    LayoutMainWindow();
    return window;
}

void OnMainWindowCreated()
{
    // The detail view and its empty page come after the first paint (StartDetailView); until
    // then DetailFrame shows what the empty page looks like.
    DataFilePath = DataFilePathIn(ProgramDirectory);
    g.guidePath = UserGuidePath(ProgramDirectory);
    if (g.webLink != nullptr) {
        g.webLink->setProperty("address", g.guidePath.isEmpty()
                                              ? QString()
                                              : QUrl::fromLocalFile(g.guidePath).toString());
    }
    LoadAccountList();
}

void LoadAccountList()
{
    if (g.model == nullptr) {
        return;
    }
    std::vector<AccountRow> rows;
    if (OpenStore(false)) {
        ForEachAccount([&rows](AccountRecord&& record) {
            rows.push_back(AccountRow{record.ID, std::move(record.WebSite),
                                      std::move(record.UserName), std::move(record.Remark)});
        });
        CloseStore();
    }
    // One reset for the whole list: the view lays itself out once, whatever the count.
    g.quiet = true;
    g.model->replaceAll(std::move(rows));
    g.quiet = false;
    RefreshCountText();
}

void RefreshCountText()
{
    if (g.countText == nullptr) {
        return;
    }
    g.countText->setText(QStringLiteral("当前共有 ") + ToDecimalText(AccountRowCount()) +
                         QStringLiteral(" 条数据"));
}

void ShowSelectedAccount()
{
    g.showQueued = false;
    if (g.window == nullptr) {
        return;
    }
    StartDetailView();
    AccountRecord record;
    const qint32 id = AccountRowId(SelectedAccountRow());
    if (id != 0) {
        OpenStore(false);
        FetchResult fetched = FetchAccountById(id);
        if (fetched.ran) {
            record = std::move(fetched.record);
        }
        CloseStore();
    }
    ShowAccountDetails(g.detailView, record);
}

void LayoutMainWindow()
{
    if (g.window == nullptr) {
        return;
    }
    MainLayoutInput input;
    input.clientWidth = g.window->width();
    input.toolbarHeight = g.toolbar->height();
    input.statusTop = g.statusBar->y();
    input.statusHeight = g.statusBar->height();
    input.webLinkSize = g.webLink->size();
    input.idLinkSize = g.idLink->size();
    const MainLayout layout = ComputeMainLayout(input);

    // A minimised window can give negative sizes; the next restore lays out again.
    g.list->setGeometry(NonNegative(layout.accountList));
    g.detailFrame->setGeometry(NonNegative(layout.detailView));
    if (g.detailView != nullptr) {
        g.detailView->setGeometry(NonNegative(layout.detailView));
    }
    int left = 0;
    for (int part = 0; part < 3; ++part) {
        g.statusParts[part]->setGeometry(left, 0, qMax(0, layout.partWidths[part]),
                                         input.statusHeight);
        left += layout.partWidths[part];
    }
    g.webLink->move(layout.webLinkPos);
    g.idLink->move(layout.idLinkPos);
}

int SelectedAccountRow()
{
    if (g.list == nullptr) {
        return -1;
    }
    const QModelIndexList selected = g.list->selectionModel()->selectedRows();
    return selected.isEmpty() ? -1 : selected.first().row();
}

qint32 AccountRowId(int row)
{
    return g.model != nullptr && g.model->hasRow(row) ? g.model->row(row).id : 0;
}

QString AccountRowText(int row, int column)
{
    return g.model != nullptr && g.model->hasRow(row)
               ? AccountListModel::text(g.model->row(row), column)
               : QString();
}

int AccountRowCount()
{
    return g.model != nullptr ? g.model->rowCount() : 0;
}

int AppendAccountRow()
{
    if (g.model == nullptr) {
        return -1;
    }
    g.quiet = true;
    const int row = g.model->append();
    g.quiet = false;
    return row;
}

void SetAccountRow(int row, qint32 id, const QString& webSite, const QString& userName,
                   const QString& remark)
{
    if (g.model != nullptr && g.model->hasRow(row)) {
        g.model->set(row, AccountRow{id, webSite, userName, remark});
    }
}

void RemoveAccountRow(int row)
{
    if (g.model == nullptr || !g.model->hasRow(row)) {
        return;
    }
    // The view would move the focus and the selection to a neighbour. Neither is the user's
    // choice: nothing is rendered, and nothing stays selected, so that the next modify or
    // delete cannot hit a row other than the one the pane showed.
    const bool wasSelected = row == SelectedAccountRow();
    g.quiet = true;
    g.model->remove(row);
    if (wasSelected) {
        g.list->selectionModel()->clearSelection();
    }
    g.quiet = false;
}
