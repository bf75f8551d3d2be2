// The power-cut model fed by this process's syncs, and the faults struck into file calls.
#include "PowerCut.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <cerrno>
#include <climits>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Watch
{
    bool on = false;
    QString directory; // canonical
    dev_t device = 0;
    ino_t inode = 0;
    QHash<ino_t, QByteArray> syncedContents; // each file's content as of its last sync
    QMap<QString, ino_t> syncedNames;        // the directory as of its last sync
    QList<DirectoryImage> images;
};
Watch TheWatch;

struct ArmedFault
{
    bool armed = false;
    bool struck = false;
    QString directory;
    Fault fault;
    int passed = 0;
};
ArmedFault TheFault;

// The path an open descriptor names, without the " (deleted)" of a file already removed.
QString PathOf(int fd)
{
    char buffer[PATH_MAX];
    const QByteArray link = "/proc/self/fd/" + QByteArray::number(fd);
    const ssize_t length = ::readlink(link.constData(), buffer, sizeof buffer - 1);
    if (length <= 0) {
        return {};
    }
    QString path = QFile::decodeName(QByteArray(buffer, length));
    if (path.endsWith(QStringLiteral(" (deleted)"))) {
        path.chop(10);
    }
    return path;
}

bool InDirectory(const QString& path, const QString& directory)
{
    return !directory.isEmpty() && QFileInfo(path).absolutePath() == directory;
}

QByteArray ContentOf(int fd)
{
    QFile file(QStringLiteral("/proc/self/fd/%1").arg(fd));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QMap<QString, ino_t> NamesIn(const QString& directory)
{
    QMap<QString, ino_t> names;
    const QStringList entries = QDir(directory).entryList(QDir::AllEntries | QDir::Hidden |
                                                          QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : entries) {
        struct stat status = {};
        if (::lstat(QFile::encodeName(directory + QLatin1Char('/') + name).constData(), &status) ==
            0) {
            names.insert(name, status.st_ino);
        }
    }
    return names;
}

void TakeImage()
{
    DirectoryImage image;
    for (auto entry = TheWatch.syncedNames.cbegin(); entry != TheWatch.syncedNames.cend();
         ++entry) {
        // A name whose file was never synced survives with no content.
        image.insert(entry.key(), TheWatch.syncedContents.value(entry.value()));
    }
    TheWatch.images.append(image);
}

// A sync of `fd` has just succeeded.
void Synced(int fd)
{
    struct stat status = {};
    if (!TheWatch.on || ::fstat(fd, &status) != 0 || status.st_dev != TheWatch.device) {
        return;
    }
    if (S_ISDIR(status.st_mode)) {
        if (status.st_ino != TheWatch.inode) {
            return;
        }
        const QMap<QString, ino_t> names = NamesIn(TheWatch.directory);
        // A file whose last name has gone for good is gone with its content: an inode number
        // used again later starts empty.
        for (ino_t old : TheWatch.syncedNames) {
            if (!names.values().contains(old)) {
                TheWatch.syncedContents.remove(old);
            }
        }
        TheWatch.syncedNames = names;
    } else if (S_ISREG(status.st_mode) && InDirectory(PathOf(fd), TheWatch.directory)) {
        TheWatch.syncedContents.insert(status.st_ino, ContentOf(fd));
    } else {
        return;
    }
    TakeImage();
}

// Whether the armed fault strikes this call; counts it as struck.
bool Strikes(FaultPoint point, const QString& path)
{
    if (!TheFault.armed || TheFault.fault.point != point ||
        (point == FaultPoint::SyncDirectory ? path != TheFault.directory
                                            : !InDirectory(path, TheFault.directory))) {
        return false;
    }
    const bool named =
        point == FaultPoint::SyncDirectory ||
        (TheFault.fault.nameIsStart ? QFileInfo(path).fileName().startsWith(TheFault.fault.name)
                                    : path.endsWith(TheFault.fault.name));
    if (point == FaultPoint::CreateFile) {
        TheFault.struck = TheFault.struck || named;
        return true;
    }
    if (!named || TheFault.struck || TheFault.passed++ < TheFault.fault.skip) {
        return false;
    }
    TheFault.struck = true;
    return true;
}

// A sync call: fails when a fault strikes it, and tells the model when it succeeded.
int Sync(const char* name, int fd)
{
    using SyncCall = int (*)(int);
    static const auto fsyncCall = reinterpret_cast<SyncCall>(::dlsym(RTLD_NEXT, "fsync"));
    static const auto fdatasyncCall = reinterpret_cast<SyncCall>(::dlsym(RTLD_NEXT, "fdatasync"));
    if (TheFault.armed) {
        const QString path = PathOf(fd);
        struct stat status = {};
        const bool directory = ::fstat(fd, &status) == 0 && S_ISDIR(status.st_mode);
        if (Strikes(directory ? FaultPoint::SyncDirectory : FaultPoint::SyncFile, path)) {
            errno = TheFault.fault.error;
            return -1;
        }
    }
    const int rc = name[1] == 's' ? fsyncCall(fd) : fdatasyncCall(fd);
    if (rc == 0) {
        const int saved = errno;
        Synced(fd);
        errno = saved;
    }
    return rc;
}

// The engine's unix VFS makes these calls through its table of system calls.
using OpenCall = int (*)(const char*, int, int);
using PwriteCall = ssize_t (*)(int, const void*, size_t, off_t);
OpenCall SystemOpen = nullptr;
PwriteCall SystemPwrite = nullptr;

int FaultyOpen(const char* path, int flags, int mode)
{
    if ((flags & O_CREAT) != 0 && TheFault.armed &&
        Strikes(TheFault.fault.point == FaultPoint::CreateFileOnce ? FaultPoint::CreateFileOnce
                                                                   : FaultPoint::CreateFile,
                QFile::decodeName(path))) {
        errno = TheFault.fault.error;
        return -1;
    }
    return SystemOpen(path, flags, mode);
}

ssize_t FaultyPwrite(int fd, const void* buffer, size_t size, off_t offset)
{
    if (TheFault.armed && Strikes(FaultPoint::WriteFile, PathOf(fd))) {
        errno = TheFault.fault.error;
        return -1;
    }
    return SystemPwrite(fd, buffer, size, offset);
}

sqlite3_vfs* UnixVfs()
{
    return sqlite3_vfs_find("unix");
}

} // namespace

extern "C" int fsync(int fd)
{
    return Sync("fsync", fd);
}

extern "C" int fdatasync(int fd)
{
    return Sync("fdatasync", fd);
}

void StartWatchingSyncs(const QString& directory)
{
    TheWatch = Watch();
    TheWatch.directory = QFileInfo(directory).canonicalFilePath();
    struct stat status = {};
    ::stat(QFile::encodeName(TheWatch.directory).constData(), &status);
    TheWatch.device = status.st_dev;
    TheWatch.inode = status.st_ino;
    TheWatch.syncedNames = NamesIn(TheWatch.directory);
    for (auto entry = TheWatch.syncedNames.cbegin(); entry != TheWatch.syncedNames.cend();
         ++entry) {
        QFile file(TheWatch.directory + QLatin1Char('/') + entry.key());
        TheWatch.syncedContents.insert(
            entry.value(), file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
    }
    TheWatch.on = true;
    TakeImage();
}

void StopWatchingSyncs()
{
    TheWatch.on = false;
}

const QList<DirectoryImage>& PowerCutImages()
{
    return TheWatch.images;
}

void ArmFault(const QString& directory, const Fault& fault)
{
    sqlite3_vfs* unix = UnixVfs();
    if (SystemOpen == nullptr) {
        SystemOpen = reinterpret_cast<OpenCall>(unix->xGetSystemCall(unix, "open"));
        SystemPwrite = reinterpret_cast<PwriteCall>(unix->xGetSystemCall(unix, "pwrite64"));
    }
    unix->xSetSystemCall(unix, "open", reinterpret_cast<sqlite3_syscall_ptr>(FaultyOpen));
    unix->xSetSystemCall(unix, "pwrite64", reinterpret_cast<sqlite3_syscall_ptr>(FaultyPwrite));
    TheFault = ArmedFault();
    TheFault.directory = QFileInfo(directory).canonicalFilePath();
    TheFault.fault = fault;
    TheFault.armed = true;
}

void DisarmFault()
{
    TheFault.armed = false;
    if (SystemOpen != nullptr) {
        sqlite3_vfs* unix = UnixVfs();
        unix->xSetSystemCall(unix, "open", reinterpret_cast<sqlite3_syscall_ptr>(SystemOpen));
        unix->xSetSystemCall(unix, "pwrite64", reinterpret_cast<sqlite3_syscall_ptr>(SystemPwrite));
    }
}

bool FaultStruck()
{
    return TheFault.struck;
}
