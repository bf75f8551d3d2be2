// What the commands and the edit window may do with the main window's account list.
#pragma once

#include <QString>

// Each row stands for one account: its ID as a hidden value, and the site, user name and remark.

// Index of the selected row, -1 when none is selected.
int SelectedAccountRow();

// The ID held by a row; 0 for a row that does not exist (-1 included).
qint32 AccountRowId(int row);

// A row's text in column 0 (site), 1 (user name) or 2 (remark); empty for a row or column
// that does not exist.
QString AccountRowText(int row, int column);

int AccountRowCount();

// Appends an empty row with ID 0 at the end and returns its index; -1 when there is no list or
// no memory for the row.
int AppendAccountRow();

// Sets a row's ID and its three texts (a row that does not exist is left alone); false, with the
// row as it was, when there is no memory for the texts.
bool SetAccountRow(int row, qint32 id, const QString& webSite, const QString& userName,
                   const QString& remark);

// Removes a row. The detail view keeps what it shows: a removal renders nothing.
void RemoveAccountRow(int row);

// Writes "当前共有 N 条数据" into the status bar, N being the number of list rows.
void RefreshCountText();
