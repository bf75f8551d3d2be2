// AccountList: the main window's list of accounts, with its rows, its selection and its keys.
#pragma once

#include <QTableView>

#include <functional>

class AccountListModel;
class AccountRows;
class DeferredCall;

// One row per account: its ID as a hidden value, and the site, user name and remark in three
// columns. The list tells its owner what the user asked for through its signals; it never acts
// on the store, the detail pane or the toolbar itself.
class AccountList final : public QTableView
{
    Q_OBJECT

public:
    explicit AccountList(QWidget* parent);

    // Index of the selected row, -1 when none is selected.
    int SelectedAccountRow() const;
    // The ID held by a row; 0 for a row that does not exist (-1 included).
    qint64 AccountRowId(int row) const;
    // A row's text in column 0 (site), 1 (user name) or 2 (remark); empty for a row or column
    // that does not exist.
    QString AccountRowText(int row, int column) const;
    int AccountRowCount() const;
    // Appends an empty row with ID 0 at the end and returns its index; -1, changing nothing,
    // when there is no memory for the row.
    int AppendAccountRow();
    // Sets a row's ID and its three texts (a row that does not exist is left alone); false,
    // with the row as it was, when there is no memory for the texts.
    bool SetAccountRow(int row, qint64 id, const QString& webSite, const QString& userName,
                       const QString& remark);
    // True when no other row holds the row's ID (a file written by another program may have
    // two rows of one ID).
    bool rowHasOwnId(int row) const;
    // Removes a row; the row that was selected leaves nothing selected.
    void RemoveAccountRow(int row);
    // Replaces every row at once (the list read at start-up): the view lays itself out once,
    // whatever the count. Nothing is selected afterwards and nothing is shown.
    void replaceRows(AccountRows&& rows);

signals:
    // The selection has changed, or the left button was released over the list: the selected
    // row's account is to be shown (the empty page when none is selected).
    void showAccountRequested();
    // A double-click on a row (which is then selected), or the Delete key.
    void modifyRequested();
    void deleteRequested();
    // The number of rows has changed.
    void countChanged(int count);

protected:
    bool viewportEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void setUpColumns();
    void fitRowHeight();
    void hideSelectionWithoutFocus();
    void onDoubleClicked(const QModelIndex& index);
    void onSelectionMoved();
    void moveSelectionTo(int row);
    int rowForKey(int key, Qt::KeyboardModifiers modifiers) const;
    bool isCellTextCut(const QModelIndex& index) const;
    void showCellTip(const QHelpEvent* help);
    // Runs `change` without asking for the selection and focus changes it causes to be shown.
    void quietly(const std::function<void()>& change);

    AccountListModel* m_model = nullptr;
    DeferredCall* m_showSoon = nullptr;
    // Set while the program itself changes the rows.
    bool m_quiet = false;
};
