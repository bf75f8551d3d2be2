// The words for what the store could not do: a refused save or delete, a data file it could not
// open or read whole, and a change that the disk may not keep.
#include "editwindow/StoreFailureText.h"

#include "shell/ProgramPaths.h"

namespace {

// The program never writes a file that it could not read whole, and says so.
const QString kLeftAlone = QStringLiteral("程序不会改动这个文件。");

// The data file's UserAccount is not the table the program reads (a view, a missing column),
// whether the open found it so or the read.
QString NotOursMessage(const QString& file)
{
    return QStringLiteral("数据文件 %1 中的帐号表缺少本程序所需的内容，帐号未能读出。").arg(file) +
           kLeftAlone;
}

} // namespace

QString StoreFailureMessage(StoreFailure failure, const QString& failed)
{
    switch (failure) {
    case StoreFailure::Busy:
        return QStringLiteral("数据文件正被其他程序使用，") + failed;
    case StoreFailure::ReadOnly:
        return QStringLiteral("数据文件不能写入，") + failed;
    case StoreFailure::DiskFull:
        return QStringLiteral("磁盘空间不足，") + failed;
    case StoreFailure::Ambiguous:
        return QStringLiteral("数据文件中有多条数据使用这个编号，") + failed;
    case StoreFailure::NoNewId:
        return QStringLiteral("数据文件不能为新数据编号，") + failed;
    case StoreFailure::IdsExhausted:
        return QStringLiteral("数据编号已经用完，") + failed;
    case StoreFailure::None:
    case StoreFailure::NotOpen:
    case StoreFailure::NoSuchAccount:
    case StoreFailure::TooLong:
    case StoreFailure::Other:
        break;
    }
    return failed;
}

QString OpenFailureMessage(OpenOutcome outcome, const QString& failed)
{
    switch (outcome) {
    case OpenOutcome::Busy:
        return StoreFailureMessage(StoreFailure::Busy, failed);
    case OpenOutcome::ReadOnly:
        return StoreFailureMessage(StoreFailure::ReadOnly, failed);
    case OpenOutcome::DiskFull:
        return StoreFailureMessage(StoreFailure::DiskFull, failed);
    case OpenOutcome::Opened:
    case OpenOutcome::Missing:
    case OpenOutcome::Foreign:
    case OpenOutcome::NotOurs:
    case OpenOutcome::Unreadable:
    case OpenOutcome::Other:
        break;
    }
    return QStringLiteral("打开数据库失败");
}

QString ListReadMessage(OpenOutcome opened, ReadOutcome read)
{
    const QString file = QString::fromUtf16(kDataFileName);
    switch (opened) {
    case OpenOutcome::Missing:
    case OpenOutcome::Foreign:
        return QString();
    case OpenOutcome::NotOurs:
        return NotOursMessage(file);
    case OpenOutcome::Unreadable:
        return QStringLiteral("数据文件 %1 已损坏或不完整，帐号未能读出。").arg(file) + kLeftAlone;
    case OpenOutcome::Busy:
        return QStringLiteral("数据文件 %1 正被其他程序使用，帐号未能读出。").arg(file);
    case OpenOutcome::ReadOnly:
    case OpenOutcome::DiskFull:
    case OpenOutcome::Other:
        return QStringLiteral("数据文件 %1 打不开，帐号未能读出。").arg(file);
    case OpenOutcome::Opened:
        break;
    }
    switch (read) {
    case ReadOutcome::Complete:
    case ReadOutcome::NotOpen:
        return QString();
    case ReadOutcome::NotOurs:
        return NotOursMessage(file);
    case ReadOutcome::Busy:
        return QStringLiteral("数据文件 %1 正被其他程序使用，列表中的帐号可能不全。").arg(file);
    case ReadOutcome::Unreadable:
        return QStringLiteral("数据文件 %1 已损坏或不完整，列表中的帐号可能不全。").arg(file) +
               kLeftAlone;
    }
    return QString();
}

QString SyncFailedMessage(const QString& done)
{
    return done + QStringLiteral("，但磁盘报告了写入错误：断电后这次改动可能丢失。请检查磁盘，"
                                 "并备份数据文件。");
}
