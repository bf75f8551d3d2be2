// The accounts that tests and benchmarks fill in: one complete account of everyday texts, and as
// many distinct everyday accounts as a large data file needs.
#pragma once

#include "store/AccountRecord.h"

#include <QByteArray>
#include <QString>

#include <array>

// A complete account as the edit window would save it, every field filled with texts of the
// length people type: a Chinese security question, a login address with a query, a note.
AccountRecord MakeAccount(const QString& site, const QString& user = QStringLiteral("li"));

// The eight texts of everyday account number `n` (from 0), UTF-8, in the order WebSite,
// LoginURL, UserName, UserPasswd, UserMail, UserMobile, Protection, Remark: Chinese site names,
// user names and remarks, login and e-mail addresses of the usual length, about 300 bytes in
// all. They vary from account to account the way real ones do, and the same `n` always gives
// the same texts.
std::array<QByteArray, 8> RealisticAccountTexts(int n);

// Account number `n` as a record (no ID, no times).
AccountRecord RealisticAccount(int n);

// Creates the data file `file` (which must not exist) and fills it with accounts 0 to
// `count` - 1, which get the IDs 1 to `count`. Returns false when anything fails.
bool WriteRealisticAccounts(const QString& file, int count);
