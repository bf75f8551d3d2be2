// The accounts that tests and benchmarks fill in: one complete account of everyday texts, and
// as many distinct ones like it as a large data file needs.
#pragma once

#include "store/AccountRecord.h"

#include <QList>
#include <QString>

// A complete account as the edit window would save it, every field filled with texts of the
// length people type: a Chinese security question, a login address with a query, a note.
AccountRecord MakeAccount(const QString& site, const QString& user = QStringLiteral("li"));

// `count` accounts made as MakeAccount makes them, numbered from 0: each has its own site,
// user name, password, e-mail address and mobile number, and one of 25 remarks. With about 300
// bytes of text, a row is as long as an everyday account.
QList<AccountRecord> NumberedAccounts(int count);
