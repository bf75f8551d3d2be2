// AccountList: the main window's list of accounts, with its rows, its selection and its keys.
#include "mainwindow/AccountList.h"

#include "mainwindow/AccountListModel.h"
#include "mainwindow/AccountRows.h"
#include "shell/DeferredCall.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QShortcut>
#include <QStyle>
#include <QToolTip>

#include <utility>

AccountList::AccountList(QWidget* parent) : QTableView(parent)
{
    setObjectName(QStringLiteral("AccountList"));
    setAccessibleName(QStringLiteral("帐号列表"));
    m_model = new AccountListModel(this);
    setModel(m_model);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSortingEnabled(false);
    setShowGrid(true);
    setWordWrap(false);
    setTabKeyNavigation(false);
    setCornerButtonEnabled(false);
    setUpColumns();
    // The selection shows only while the list has the focus.
    hideSelectionWithoutFocus();

    // A mouse press moves the focus before it selects; showing once the event is done reads the
    // selection as it ends up, and the two changes of one key press show it once.
    m_showSoon = new DeferredCall([this] { emit showAccountRequested(); }, this);
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &AccountList::onSelectionMoved);
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &AccountList::onSelectionMoved);
    connect(this, &QAbstractItemView::doubleClicked, this, &AccountList::onDoubleClicked);
    auto* deleteKey = new QShortcut(QKeySequence::Delete, this);
    deleteKey->setContext(Qt::WidgetShortcut);
    connect(deleteKey, &QShortcut::activated, this, &AccountList::deleteRequested);
}

int AccountList::SelectedAccountRow() const
{
    const QModelIndexList selected = selectionModel()->selectedRows();
    return selected.isEmpty() ? -1 : selected.first().row();
}

qint64 AccountList::AccountRowId(int row) const
{
    return m_model->rows().id(row);
}

QString AccountList::AccountRowText(int row, int column) const
{
    return m_model->rows().text(row, column);
}

int AccountList::AccountRowCount() const
{
    return m_model->rowCount();
}

int AccountList::AppendAccountRow()
{
    int row = -1;
    quietly([this, &row] { row = m_model->append(); });
    if (row >= 0) {
        emit countChanged(AccountRowCount());
    }
    return row;
}

bool AccountList::SetAccountRow(int row, qint64 id, const QString& webSite, const QString& userName,
                                const QString& remark)
{
    return !m_model->hasRow(row) || m_model->set(row, id, webSite, userName, remark);
}

bool AccountList::rowHasOwnId(int row) const
{
    const AccountRows& rows = m_model->rows();
    const qint64 id = rows.id(row);
    for (qsizetype other = 0; other < rows.size(); ++other) {
        if (other != row && rows.id(other) == id) {
            return false;
        }
    }
    return true;
}

void AccountList::RemoveAccountRow(int row)
{
    if (!m_model->hasRow(row)) {
        return;
    }
    // The view would move the focus and the selection to a neighbour. Neither is the user's
    // choice: nothing is shown, and nothing stays selected, so that the next modify or delete
    // cannot hit a row other than the one the pane showed.
    const bool wasSelected = row == SelectedAccountRow();
    quietly([this, row, wasSelected] {
        m_model->remove(row);
        if (wasSelected) {
            selectionModel()->clearSelection();
        }
    });
    emit countChanged(AccountRowCount());
}

void AccountList::replaceRows(AccountRows&& rows)
{
    quietly([this, &rows] { m_model->replaceAll(std::move(rows)); });
    emit countChanged(AccountRowCount());
}

void AccountList::quietly(const std::function<void()>& change)
{
    const bool wasQuiet = std::exchange(m_quiet, true);
    change();
    m_quiet = wasQuiet;
}

void AccountList::onSelectionMoved()
{
    if (!m_quiet) {
        m_showSoon->request();
    }
}

void AccountList::onDoubleClicked(const QModelIndex& index)
{
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                 QItemSelectionModel::Rows);
    emit modifyRequested();
}

void AccountList::moveSelectionTo(int row)
{
    const QModelIndex index = m_model->index(row, 0);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                 QItemSelectionModel::Rows);
    scrollTo(index);
}

// The row that a key moving through the list goes to as in the usual list views, or -1 for a
// key that the view handles itself. Qt's table view would move Home and End along the row's
// cells, and with nothing selected it moves on from a row that it made current unasked when
// the list took the focus, so that the first Down would skip the first account.
int AccountList::rowForKey(int key, Qt::KeyboardModifiers modifiers) const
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

// Home, End, and the first arrow or page key with nothing selected move the selection here;
// the move shows the row's account as any other change does.
void AccountList::keyPressEvent(QKeyEvent* event)
{
    const int row = rowForKey(event->key(), event->modifiers());
    if (row < 0) {
        QTableView::keyPressEvent(event);
        return;
    }
    moveSelectionTo(row);
    event->accept();
}

// True when the cell at `index` cannot show its whole text: too wide for its column, or with
// more than the cell is given (lines beyond the first, or more than a cell ever shows).
bool AccountList::isCellTextCut(const QModelIndex& index) const
{
    if (index.data(kCellTextShortenedRole).toBool()) {
        return true;
    }
    const QString text = index.data(Qt::DisplayRole).toString();
    if (text.isEmpty()) {
        return false;
    }
    // The style draws a cell's text inside this margin on both sides.
    const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    const QRect room = visualRect(index).adjusted(margin, 0, -margin, 0);
    const QRect needed = fontMetrics().boundingRect(QRect(room.topLeft(), QSize(1, 1)),
                                                    Qt::AlignLeft | Qt::AlignTop, text);
    return needed.width() > room.width() || needed.height() > room.height();
}

// A cell whose text is cut shows its text as its tip, as much as a tip holds; any other shows
// none.
void AccountList::showCellTip(const QHelpEvent* help)
{
    const QModelIndex index = indexAt(help->pos());
    if (index.isValid() && isCellTextCut(index)) {
        QToolTip::showText(help->globalPos(), index.data(kCellTipRole).toString(), viewport(),
                           visualRect(index));
    } else {
        QToolTip::hideText();
    }
}

bool AccountList::viewportEvent(QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::ToolTip) {
        showCellTip(static_cast<QHelpEvent*>(event));
        return true;
    }
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) {
            if (type == QEvent::MouseButtonPress) {
                if (!indexAt(mouse->position().toPoint()).isValid()) {
                    // As in the usual list views, a click beside the rows leaves none
                    // selected; the release then shows the empty page. Qt's own view would
                    // keep the selection.
                    selectionModel()->clear();
                }
            } else {
                // Every release shows the selected row's account anew, at once.
                m_showSoon->cancel();
                emit showAccountRequested();
            }
        }
    }
    return QTableView::viewportEvent(event);
}

// A new desktop font or palette while the program runs: rows as high as the new font's line,
// and the hidden selection in the new colours (setting the same ones again changes nothing).
void AccountList::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange) {
        fitRowHeight();
    } else if (event->type() == QEvent::PaletteChange) {
        hideSelectionWithoutFocus();
    }
    QTableView::changeEvent(event);
}

// Every row is one line high: the view then never measures a row's contents.
void AccountList::fitRowHeight()
{
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
}

void AccountList::setUpColumns()
{
    QHeaderView* rows = verticalHeader();
    rows->hide();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setMinimumSectionSize(1);
    fitRowHeight();

    QHeaderView* columns = horizontalHeader();
    columns->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    columns->setHighlightSections(false);
    columns->setSectionsMovable(false);
    columns->setStretchLastSection(false);
    columns->resizeSection(0, 60);
    columns->resizeSection(1, 70);
    columns->resizeSection(2, 90);
}

void AccountList::hideSelectionWithoutFocus()
{
    QPalette colours = palette();
    colours.setColor(QPalette::Inactive, QPalette::Highlight,
                     colours.color(QPalette::Inactive, QPalette::Base));
    colours.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     colours.color(QPalette::Inactive, QPalette::Text));
    setPalette(colours);
}
