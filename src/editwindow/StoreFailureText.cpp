// The words for a save or a delete that the store refused.
#include "editwindow/StoreFailureText.h"

QString StoreFailureMessage(StoreFailure failure, const QString& failed)
{
    switch (failure) {
    case StoreFailure::Busy:
        return QStringLiteral("数据文件正被其他程序使用，") + failed;
    case StoreFailure::ReadOnly:
        return QStringLiteral("数据文件不能写入，") + failed;
    case StoreFailure::DiskFull:
        return QStringLiteral("磁盘空间不足，") + failed;
    case StoreFailure::None:
    case StoreFailure::NotOpen:
    case StoreFailure::NoSuchAccount:
    case StoreFailure::TooLong:
    case StoreFailure::Other:
        break;
    }
    return failed;
}
