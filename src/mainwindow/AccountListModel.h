// The account list's rows as plain values behind the list view.
#pragma once

#include <QAbstractTableModel>
#include <QString>

#include <vector>

// The role under which a row's account ID is read.
inline constexpr int kAccountIdRole = Qt::UserRole;

// One row of AccountList: the account's ID, never shown, and the three texts as stored.
struct AccountRow
{
    qint32 id = 0;
    QString webSite;
    QString userName;
    QString remark;
};

// The view asks only for the cells it paints, so a list of 100 000 accounts costs one vector
// and no per-cell objects. Qt's views read their rows only through a model subclass.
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
    const AccountRow& row(int row) const { return m_rows[static_cast<size_t>(row)]; }

    // One reset for the whole list: the view lays itself out once, whatever the count.
    void replaceAll(std::vector<AccountRow>&& rows);
    int append();
    void set(int row, AccountRow value);
    void remove(int row);

    // A row's text in column 0, 1 or 2; empty for any other column.
    static QString text(const AccountRow& row, int column);

private:
    std::vector<AccountRow> m_rows;
};
