// The words for a save or a delete that the store refused.
#pragma once

#include "store/Store.h"

#include <QString>

// What to tell the user about a refused write: `failed` ("保存失败", say), after the reason
// where there is one to give, as in "磁盘空间不足，保存失败".
QString StoreFailureMessage(StoreFailure failure, const QString& failed);
