// Data files of everyday accounts for benchmarks: Chinese site names, user names and remarks,
// login addresses and e-mail addresses of the usual length, about 300 bytes a row.
#pragma once

#include "store/AccountRecord.h"

#include <QByteArray>
#include <QString>

#include <array>

// The eight texts of account number `n` (from 0), UTF-8, in the order WebSite, LoginURL,
// UserName, UserPasswd, UserMail, UserMobile, Protection, Remark. They vary from account to
// account the way real ones do, and the same `n` always gives the same texts.
std::array<QByteArray, 8> RealisticAccountTexts(int n);

// Account number `n` as a record (no ID, no times).
AccountRecord RealisticAccount(int n);

// Creates the data file `file` (which must not exist) and fills it with accounts 0 to
// `count` - 1, which get the IDs 1 to `count`. Returns false when anything fails.
bool WriteRealisticAccounts(const QString& file, int count);
