// Data files as a test finds them before the program starts: accounts written the way another
// program (or another running copy) would have written them, or a file that is not ours.
#pragma once

#include "store/AccountRecord.h"

#include <QByteArray>
#include <QList>
#include <QString>

// An account as the main window's list shows it. The rest follows from it: the login address
// is "https://" and the site, the password "pw-" and the user name; every other text is empty.
struct ListedAccount
{
    qint64 id;
    QString webSite;
    QString userName;
    QString remark;
};

// Creates `file` through the store, as the program's first save would (a file that is there
// already is used as it is), and adds the accounts to it in the order given, in one
// transaction. Each keeps its ID and WebID, unless they are 0: then the table hands out the ID,
// and WebID keeps its default, 0. An empty text is stored as NULL, as the store stores it; an
// AddTime or ModifyTime of 0 leaves the table's default, the moment of writing. DataFilePath is
// left as it was. False when anything could not be written.
bool WriteDataFile(const QString& file, const QList<AccountRecord>& accounts);
bool WriteDataFile(const QString& file, const QList<ListedAccount>& accounts);

// Makes a new SQLite file at `file`, as another program (or a user with an SQLite tool) would,
// by running `sql` on it. False when there was an entry at `file` or a statement failed.
bool WriteSqliteFile(const QString& file, const QByteArray& sql);

// The data file as another tool left it: the program's own blank file with `sql` run on it
// (`fromBlank`), or a new SQLite file of `sql` alone. False when a statement failed.
bool WriteChangedDataFile(const QString& file, const QByteArray& sql, bool fromBlank);

// Puts a file that is not a database (somebody's notes) where the data file belongs.
bool WriteForeignFile(const QString& file, const QByteArray& text = "somebody's notes\n");
