// The account list's rows behind the list view.
#pragma once

#include "mainwindow/AccountRows.h"

#include <QAbstractTableModel>
#include <QString>

// The role under which a row's account ID is read.
inline constexpr int kAccountIdRole = Qt::UserRole;
// A cell's display text is bounded (CellText); true when it leaves out some of the row's text.
inline constexpr int kCellTextShortenedRole = Qt::UserRole + 1;
// The rich text of the tip of a cell that cannot show all of its text (bounded too).
inline constexpr int kCellTipRole = Qt::UserRole + 2;

// The view asks only for the cells it paints, so a list of a million accounts costs the compact
// rows and no per-cell objects. Qt's views read their rows only through a model subclass.
class AccountListModel final : public QAbstractTableModel
{
public:
    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    bool hasRow(int row) const { return row >= 0 && row < rowCount(); }
    const AccountRows& rows() const { return m_rows; }

    // One reset for the whole list: the view lays itself out once, whatever the count.
    void replaceAll(AccountRows&& rows);
    // Appends an empty row with ID 0 and returns its index; -1, changing nothing, when the
    // memory for it cannot be had.
    int append();
    // False, changing nothing, when the memory for the new texts cannot be had.
    bool set(int row, qint64 id, const QString& webSite, const QString& userName,
             const QString& remark);
    void remove(int row);

private:
    AccountRows m_rows;
};
