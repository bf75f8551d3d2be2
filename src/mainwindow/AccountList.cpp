// The main window's account list: its view, its selection and mouse handling, and its rows.
#include "mainwindow/AccountList.h"

#include "detail/DetailView.h"
#include "mainwindow/AccountListModel.h"
#include "mainwindow/AccountRows.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/MainWindowParts.h"
#include "mainwindow/ToolbarCommands.h"
#include "shell/EventRoute.h"
#include "store/Store.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMainWindow>
#include <QMouseEvent>
#include <QShortcut>
#include <QStyle>
#include <QTableView>
#include <QToolTip>

#include <exception>
#include <new>
#include <system_error>
#include <thread>
#include <utility>

namespace {

// The list and its rows while the main window exists.
struct AccountListState
{
    QTableView* list = nullptr;
    AccountListModel* model = nullptr;
    // Set while the program itself changes the list's rows, so that the selection and focus
    // changes that follow render nothing.
    bool quiet = false;
    // A render of the selected account is waiting in the event queue.
    bool showQueued = false;
};

AccountListState accountList;

void ShowSelectedAccount();

// Runs `change` without rendering the selection and focus changes it causes.
template <typename Change> void Quietly(Change&& change)
{
    accountList.quiet = true;
    change();
    accountList.quiet = false;
}

void QueueShowSelectedAccount()
{
    if (accountList.quiet || accountList.showQueued) {
        return;
    }
    // A mouse press moves the focus before it selects; rendering once the event is done reads
    // the selection as it ends up, and the two changes of one key press render once.
    accountList.showQueued = true;
    QMetaObject::invokeMethod(
        accountList.list,
        [] {
            if (accountList.showQueued) {
                ShowSelectedAccount();
            }
        },
        Qt::QueuedConnection);
}

void SelectAccountRow(int row)
{
    QTableView* list = accountList.list;
    const QModelIndex index = list->model()->index(row, 0);
    list->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                       QItemSelectionModel::Rows);
    list->scrollTo(index);
}

// The row that a key moving through the list goes to as in the usual list views, or -1 for a
// key that the view handles itself. Qt's table view would move Home and End along the row's
// cells, and with nothing selected it moves on from a row that it made current unasked when
// the list took the focus, so that the first Down would skip the first account.
int RowForKey(int key, Qt::KeyboardModifiers modifiers)
{
    const int last = AccountRowCount() - 1;
    modifiers &= ~Qt::KeypadModifier;
    if (last < 0 || (modifiers & ~Qt::ControlModifier) != 0) {
        return -1;
    }
    switch (key) {
    case Qt::Key_Home:
        return 0;
    case Qt::Key_End:
        return last;
    default:
        break;
    }
    if (SelectedAccountRow() >= 0 || modifiers != Qt::NoModifier) {
        return -1; // from the selected row the view moves as it should
    }
    switch (key) {
    case Qt::Key_Down:
    case Qt::Key_PageDown:
        return 0;
    case Qt::Key_Up:
    case Qt::Key_PageUp:
        return last;
    default:
        return -1;
    }
}

// The list's own keys: Home, End, and the first arrow or page key with nothing selected; true
// when the key has moved the selection, which shows the row's account as any other change.
bool MoveByKey(const QKeyEvent* key)
{
    const int row = RowForKey(key->key(), key->modifiers());
    if (row < 0) {
        return false;
    }
    SelectAccountRow(row);
    return true;
}

// True when the cell at `index` cannot show its whole text: too wide for its column, or with
// more than the cell is given (lines beyond the first, or more than a cell ever shows).
bool IsCellTextCut(const QModelIndex& index)
{
    if (index.data(kCellTextShortenedRole).toBool()) {
        return true;
    }
    QTableView* list = accountList.list;
    const QString text = index.data(Qt::DisplayRole).toString();
    if (text.isEmpty()) {
        return false;
    }
    // The style draws a cell's text inside this margin on both sides.
    const int margin = list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1;
    const QRect room = list->visualRect(index).adjusted(margin, 0, -margin, 0);
    const QRect needed = list->fontMetrics().boundingRect(QRect(room.topLeft(), QSize(1, 1)),
                                                          Qt::AlignLeft | Qt::AlignTop, text);
    return needed.width() > room.width() || needed.height() > room.height();
}

// A cell whose text is cut shows its text as its tip, as much as a tip holds; any other shows
// none.
bool ShowCellTip(const QHelpEvent* help)
{
    QTableView* list = accountList.list;
    const QModelIndex index = list->indexAt(help->pos());
    if (index.isValid() && IsCellTextCut(index)) {
        QToolTip::showText(help->globalPos(), index.data(kCellTipRole).toString(), list->viewport(),
                           list->visualRect(index));
    } else {
        QToolTip::hideText();
    }
    return true;
}

void OnAccountRowDoubleClicked(const QModelIndex& index)
{
    accountList.list->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                                   QItemSelectionModel::Rows);
    QueueToolbarCommand(kModifyPosition);
}

bool OnListViewportEvent(QObject*, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::ToolTip) {
        return ShowCellTip(static_cast<QHelpEvent*>(event));
    }
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease) {
        return false;
    }
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton) {
        return false;
    }
    if (type == QEvent::MouseButtonPress) {
        if (!accountList.list->indexAt(mouse->position().toPoint()).isValid()) {
            // As in the usual list views, a click beside the rows leaves none selected; the
            // release then shows the empty page. Qt's own view would keep the selection.
            accountList.list->selectionModel()->clear();
        }
    } else {
        ShowSelectedAccount();
    }
    return false;
}

// Every row is one line high: the view then never measures a row's contents.
void FitRowHeight(QTableView* list)
{
    list->verticalHeader()->setDefaultSectionSize(list->fontMetrics().height() + 4);
}

void SetUpColumns(QTableView* list)
{
    QHeaderView* rows = list->verticalHeader();
    rows->hide();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setMinimumSectionSize(1);
    FitRowHeight(list);

    QHeaderView* columns = list->horizontalHeader();
    columns->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    columns->setHighlightSections(false);
    columns->setSectionsMovable(false);
    columns->setStretchLastSection(false);
    columns->resizeSection(0, 60);
    columns->resizeSection(1, 70);
    columns->resizeSection(2, 90);
}

void HideSelectionWithoutFocus(QTableView* list)
{
    QPalette palette = list->palette();
    palette.setColor(QPalette::Inactive, QPalette::Highlight,
                     palette.color(QPalette::Inactive, QPalette::Base));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     palette.color(QPalette::Inactive, QPalette::Text));
    list->setPalette(palette);
}

// Shows the selected row's account, as stored now, in the detail view (or the empty page).
void ShowSelectedAccount()
{
    accountList.showQueued = false;
    if (MainWindowWidget() == nullptr) {
        return;
    }
    QWebEngineView* view = MainDetailView();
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
    ShowAccountDetails(view, record);
}

// The list's keys (MoveByKey), and a new desktop font or palette while the program runs: rows
// as high as the new font's line, and the hidden selection in the new colours (setting the
// same ones again changes nothing).
bool OnListEvent(QObject* watched, QEvent* event)
{
    auto* list = static_cast<QTableView*>(watched);
    if (event->type() == QEvent::KeyPress) {
        return MoveByKey(static_cast<QKeyEvent*>(event));
    }
    if (event->type() == QEvent::FontChange) {
        FitRowHeight(list);
    } else if (event->type() == QEvent::PaletteChange) {
        HideSelectionWithoutFocus(list);
    }
    return false;
}

// The list is filled before the event loop runs, where start-up reports a lack of memory.
void ReadRowsOrThrow(AccountRows& rows)
{
    if (!ReadAccountRows(rows)) {
        throw std::bad_alloc();
    }
}

} // namespace

QTableView* CreateAccountList(QMainWindow* window)
{
    auto* list = new QTableView(window);
    accountList.list = list;
    QObject::connect(list, &QObject::destroyed, [] { accountList = AccountListState(); });
    list->setObjectName(QStringLiteral("AccountList"));
    list->setAccessibleName(QStringLiteral("帐号列表"));
    accountList.model = new AccountListModel(list);
    list->setModel(accountList.model);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setSortingEnabled(false);
    list->setShowGrid(true);
    list->setWordWrap(false);
    list->setTabKeyNavigation(false);
    list->setCornerButtonEnabled(false);
    SetUpColumns(list);
    // The selection shows only while the list has the focus.
    HideSelectionWithoutFocus(list);

    QItemSelectionModel* selection = list->selectionModel();
    QObject::connect(selection, &QItemSelectionModel::currentRowChanged, list,
                     &QueueShowSelectedAccount);
    QObject::connect(selection, &QItemSelectionModel::selectionChanged, list,
                     &QueueShowSelectedAccount);
    QObject::connect(list, &QAbstractItemView::doubleClicked, list, &OnAccountRowDoubleClicked);
    auto* deleteKey = new QShortcut(QKeySequence::Delete, list);
    deleteKey->setContext(Qt::WidgetShortcut);
    QObject::connect(deleteKey, &QShortcut::activated, list,
                     [] { QueueToolbarCommand(kDeletePosition); });
    RouteEvents(list->viewport(), &OnListViewportEvent);
    RouteEvents(list, &OnListEvent);
    return list;
}

void LoadAccountList(const std::function<void()>& whileReading)
{
    AccountRows rows;
    {
        // A large file takes a while to read, and what the caller does meanwhile mostly waits on
        // other processes: the rows are read on the other core. The reader is joined on every
        // path out of this block.
        std::exception_ptr failure;
        std::jthread reader;
        try {
            reader = std::jthread([&rows, &failure] {
                try {
                    ReadRowsOrThrow(rows);
                } catch (...) {
                    failure = std::current_exception();
                }
            });
        } catch (const std::system_error&) {
            ReadRowsOrThrow(rows); // no thread to be had: one after the other
        }
        if (whileReading) {
            whileReading();
        }
        if (reader.joinable()) {
            reader.join();
        }
        if (failure) {
            std::rethrow_exception(failure);
        }
    }
    if (accountList.model == nullptr) {
        return;
    }
    Quietly([&rows] { accountList.model->replaceAll(std::move(rows)); });
    RefreshCountText();
}

int SelectedAccountRow()
{
    if (accountList.list == nullptr) {
        return -1;
    }
    const QModelIndexList selected = accountList.list->selectionModel()->selectedRows();
    return selected.isEmpty() ? -1 : selected.first().row();
}

qint32 AccountRowId(int row)
{
    const AccountListModel* model = accountList.model;
    return model != nullptr ? model->rows().id(row) : 0;
}

QString AccountRowText(int row, int column)
{
    const AccountListModel* model = accountList.model;
    return model != nullptr ? model->rows().text(row, column) : QString();
}

int AccountRowCount()
{
    return accountList.model != nullptr ? accountList.model->rowCount() : 0;
}

int AppendAccountRow()
{
    if (accountList.model == nullptr) {
        return -1;
    }
    int row = -1;
    Quietly([&row] { row = accountList.model->append(); });
    return row;
}

bool SetAccountRow(int row, qint32 id, const QString& webSite, const QString& userName,
                   const QString& remark)
{
    if (accountList.model != nullptr && accountList.model->hasRow(row)) {
        return accountList.model->set(row, id, webSite, userName, remark);
    }
    return true;
}

void RemoveAccountRow(int row)
{
    if (accountList.model == nullptr || !accountList.model->hasRow(row)) {
        return;
    }
    // The view would move the focus and the selection to a neighbour. Neither is the user's
    // choice: nothing is rendered, and nothing stays selected, so that the next modify or
    // delete cannot hit a row other than the one the pane showed.
    const bool wasSelected = row == SelectedAccountRow();
    Quietly([row, wasSelected] {
        accountList.model->remove(row);
        if (wasSelected) {
            accountList.list->selectionModel()->clearSelection();
        }
    });
}
