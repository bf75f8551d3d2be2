// The words for what the store could not do: a refused save or delete, a data file it could not
// open or read whole, and a change that the disk may not keep.
#pragma once

#include "store/Store.h"

#include <QString>

// What to tell the user about a refused write: `failed` ("保存失败", say), after the reason
// where there is one to give, as in "磁盘空间不足，保存失败".
QString StoreFailureMessage(StoreFailure failure, const QString& failed);

// What to tell the user when the data file could not be opened for a save or a delete: the
// reason and `failed` where the user can do something about it, "打开数据库失败" otherwise.
QString OpenFailureMessage(OpenOutcome outcome, const QString& failed);

// What to tell the user when the list could not read the data file whole, or the empty text
// when there is nothing to tell: no data file yet, or a file of another program, which is left
// alone as if it were not there.
QString ListReadMessage(OpenOutcome opened, ReadOutcome read);

// A change that is in the data file, though the disk reported an error while making it last:
// `done` ("已保存", "已删除") and the advice to check the disk.
QString SyncFailedMessage(const QString& done);
