// The account list's rows behind the list view.
#include "mainwindow/AccountListModel.h"

#include "mainwindow/CellText.h"

int AccountListModel::rowCount(const QModelIndex& parent) const
{
    // Only the invisible root has rows; a valid parent, which is a cell, has none, so the table
    // stays flat.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int AccountListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 3;
}

QVariant AccountListModel::data(const QModelIndex& index, int role) const
{
    // An index past the last row, such as one kept from before a removal, reads as an empty value.
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    // A cell gets only what it can show: the whole of a long text would be shaped to elide it.
    if (role == Qt::DisplayRole) {
        return CellText(m_rows.bytes(index.row(), index.column()));
    }
    if (role == kCellTextShortenedRole) {
        return IsCellTextShortened(m_rows.bytes(index.row(), index.column()));
    }
    if (role == kCellTipRole) {
        return TipMarkup(CellTipText(m_rows.bytes(index.row(), index.column())));
    }
    // The ID comes from the row's entry, not from a cell's text, so every column of a row gives
    // the same ID.
    if (role == kAccountIdRole) {
        return m_rows.id(index.row());
    }
    return {};
}

QVariant AccountListModel::headerData(int section, Qt::Orientation orientation, int role) const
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

Qt::ItemFlags AccountListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid()) {
        return Qt::NoItemFlags;
    }
    // There is no ItemIsEditable flag, so the view never opens an editor; texts change only
    // through set().
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

void AccountListModel::replaceAll(AccountRows&& rows)
{
    // The swap lies between the reset's begin and end, so the view drops its old indexes and
    // selection before the rows change.
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

int AccountListModel::append()
{
    // The room comes first: once the view has been told of a new row, the row has to come.
    if (!m_rows.reserve(1, 0)) {
        return -1;
    }
    const int index = rowCount();
    beginInsertRows(QModelIndex(), index, index);
    // reserve(1, 0) made room for one entry with no text bytes, so this append cannot fail; the
    // assert checks that in debug builds.
    [[maybe_unused]] const bool appended = m_rows.append(0, {}, {}, {});
    Q_ASSERT(appended);
    endInsertRows();
    return index;
}

bool AccountListModel::set(int row, qint64 id, const QString& webSite, const QString& userName,
                           const QString& remark)
{
    if (!m_rows.set(row, id, webSite, userName, remark)) {
        return false;
    }
    // Columns 0 to 2 cover all three texts; the ID read under kAccountIdRole changes with them.
    emit dataChanged(index(row, 0), index(row, 2));
    return true;
}

void AccountListModel::remove(int row)
{
    // The view is told before the row goes, so its indexes after the row move up by one.
    beginRemoveRows(QModelIndex(), row, row);
    m_rows.remove(row);
    endRemoveRows();
}
