// The portable archive as a user gets it: made by cpack from the build, unpacked into a folder
// of the user's, registered with the desktop by its own install script, started from the menu,
// and saving its accounts in the unpacked folder.

#include "PackagingSupport.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString kPackageName = QStringLiteral("account-memo-" MEMO_VERSION "-linux-%1")
                                 .arg(QSysInfo::currentCpuArchitecture());

} // namespace

class ArchiveTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void holdsTheProgramFolder();
    void unpackedProgramRegistersStartsAndSavesInItsFolder();

private:
    XServer m_x;
    QTemporaryDir m_dir;
    QString m_archive;
};

void ArchiveTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    const CommandResult pack =
        RunCommand(QStringLiteral(MEMO_CPACK),
                   {QStringLiteral("-G"), QStringLiteral("TGZ"), QStringLiteral("--config"),
                    QStringLiteral(MEMO_BUILD_DIR "/CPackConfig.cmake"), QStringLiteral("-B"),
                    m_dir.filePath(QStringLiteral("out"))},
                   QProcessEnvironment::systemEnvironment());
    QVERIFY2(pack.succeeded() && !pack.output.contains(QStringLiteral("Warning")),
             qPrintable(pack.describe()));
    m_archive = m_dir.filePath(QStringLiteral("out/%1.tar.gz").arg(kPackageName));
    QVERIFY2(QFile::exists(m_archive), qPrintable(pack.output));
    QVERIFY2(m_x.start(), qPrintable(m_x.error()));
}

void ArchiveTest::holdsTheProgramFolder()
{
    const CommandResult list =
        RunCommand(QStringLiteral("tar"), {QStringLiteral("-tzf"), m_archive},
                   QProcessEnvironment::systemEnvironment());
    QVERIFY2(list.succeeded(), qPrintable(list.describe()));
    QStringList files;
    for (const QString& entry : list.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (!entry.endsWith(QLatin1Char('/'))) {
            files << entry;
        }
    }
    files.sort();
    QStringList expected;
    for (const QString& file : ProgramFolderFiles()) {
        expected << kPackageName + QLatin1Char('/') + file;
    }
    expected.sort();
    QCOMPARE(files, expected);
}

void ArchiveTest::unpackedProgramRegistersStartsAndSavesInItsFolder()
{
    QTemporaryDir user;
    QVERIFY(user.isValid());
    const QString home = user.filePath(QStringLiteral("home"));
    const QString runtime = user.filePath(QStringLiteral("runtime"));
    const QString cache = user.filePath(QStringLiteral("cache"));
    const QString downloads = home + QStringLiteral("/下载");
    for (const QString& folder : {downloads, runtime, cache}) {
        QVERIFY(QDir().mkpath(folder));
    }
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QProcessEnvironment environment =
        UserEnvironment(QProcessEnvironment::systemEnvironment(), home, runtime, cache);

    const CommandResult unpack = RunCommand(
        QStringLiteral("tar"), {QStringLiteral("-xzf"), m_archive, QStringLiteral("-C"), downloads},
        environment);
    QVERIFY2(unpack.succeeded(), qPrintable(unpack.describe()));
    const QString folder = downloads + QLatin1Char('/') + kPackageName;
    const QString program = folder + QStringLiteral("/bin/account-memo");

    const CommandResult install =
        RunCommand(QStringLiteral("bash"), {folder + QStringLiteral("/install.sh")}, environment);
    QVERIFY2(install.succeeded(), qPrintable(install.describe()));
    const QString entry = home + QStringLiteral("/.local/share/applications/account-memo.desktop");
    QCOMPARE(EntryValue(entry, QStringLiteral("Exec")),
             QLatin1Char('"') + program + QLatin1Char('"'));

    QString window;
    const qint64 pid = LaunchFromMenu(m_x, environment, entry, &window);
    const auto stop = qScopeGuard([pid] { StopProgram(pid); });
    QVERIFY(pid > 0);
    QCOMPARE(ExecutableOf(pid), program);
    AddAccount(m_x, pid, window, QStringLiteral("archive.example"));
    if (QTest::currentTestFailed()) {
        return;
    }
    CloseProgram(m_x, pid, window);
    if (QTest::currentTestFailed()) {
        return;
    }
    const QString dataFile = folder + QStringLiteral("/bin/AccountData.dat");
    QCOMPARE(StoredSites(dataFile), QStringList{QStringLiteral("archive.example")});

    // Its uninstall script takes the registration and the program away, nothing else, and
    // keeps the accounts.
    const QString unpacked = QStringLiteral("下载/") + kPackageName;
    QStringList installed = RegisteredInHome();
    for (const QString& file : ProgramFolderFiles()) {
        installed << unpacked + QLatin1Char('/') + file;
    }
    installed.sort();
    const QStringList beforeUninstall = FilesUnder(home);
    const CommandResult uninstall =
        RunCommand(QStringLiteral("bash"), {folder + QStringLiteral("/uninstall.sh")}, environment);
    QVERIFY2(uninstall.succeeded(), qPrintable(uninstall.describe()));
    QVERIFY2(uninstall.output.contains(dataFile), qPrintable(uninstall.output));
    QCOMPARE(Without(beforeUninstall, FilesUnder(home)), installed);
    QCOMPARE(FilesUnder(home, QStringList{unpacked} + RegistrationFolders()),
             QStringList{unpacked + QStringLiteral("/bin/AccountData.dat")});
}

QTEST_GUILESS_MAIN(ArchiveTest)
#include "tst_archive.moc"
