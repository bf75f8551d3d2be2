#pragma once

#include "store/AccountRecord.h"

#include <QString>

// The page that shows one account: the blank page when both the site and the login address
// are empty, otherwise the account page with its placeholders filled.
QString BuildDetailPage(const AccountRecord& record);
