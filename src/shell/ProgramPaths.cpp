// The program directory, the data file's path inside it, and the user guide beside it.
#include "shell/ProgramPaths.h"

#include <QDir>
#include <QFileInfo>

namespace {

// The directory separator of this platform's paths.
QChar PathSeparator()
{
#ifdef Q_OS_WIN
    return u'\\';
#else
    return u'/';
#endif
}

} // namespace

QString ProgramDirectoryOf(const QString& executablePath)
{
    // Separators are single UTF-16 units that are never part of a surrogate pair, so a plain
    // search from the end cannot cut a multi-byte character of a directory name.
    const qsizetype last = executablePath.lastIndexOf(PathSeparator());
    if (last < 0) {
        return QString();
    }
    QString directory = executablePath.left(last);
    // "/opt/memo//account-memo" still lies in "/opt/memo".
    while (directory.endsWith(PathSeparator())) {
        directory.chop(1);
    }
    return directory;
}

QString DataFilePathIn(const QString& programDirectory)
{
    QString directory = programDirectory;
    while (directory.endsWith(PathSeparator())) {
        directory.chop(1);
    }
    return directory + PathSeparator() + QString::fromUtf16(kDataFileName);
}

QString UserGuidePath(const QString& programDirectory)
{
    const QString candidates[] = {
        programDirectory + QStringLiteral("/../share/doc/account-memo/guide.html"),
        programDirectory + QStringLiteral("/guide.html"),
    };
    for (const QString& candidate : candidates) {
        if (QFileInfo::exists(candidate)) {
            return QDir::cleanPath(QFileInfo(candidate).absoluteFilePath());
        }
    }
    return QString();
}
