// The install and uninstall commands as a user runs them, in a fake home: where the files land,
// that the desktop's own tools accept them and find the icon, that the menu entry starts the
// installed program, which saves beside itself, and that uninstalling leaves only the accounts.

#include "PackagingSupport.h"

#include <QDir>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QScopeGuard>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString kAppId = QStringLiteral(MEMO_APP_ID);

// What install.sh puts into a fresh home, and nothing else.
QStringList InstalledFiles()
{
    QStringList files;
    for (const QString& file : ProgramFolderFiles()) {
        files << QStringLiteral(".local/opt/account-memo/") + file;
    }
    files << RegisteredInHome();
    files.sort();
    return files;
}

// The hicolor theme's index, as an icon theme lookup finds it in the system's data folders.
QString HicolorIndex()
{
    return QStandardPaths::locate(QStandardPaths::GenericDataLocation,
                                  QStringLiteral("icons/hicolor/index.theme"));
}

// A fake home with the runtime and cache folders of a desktop session beside it.
struct FakeUser
{
    QTemporaryDir base;
    QString home = base.filePath(QStringLiteral("home"));
    QString runtime = base.filePath(QStringLiteral("runtime"));
    QString cache = base.filePath(QStringLiteral("cache"));
    // The scripts, in a clone of their own.
    QString scripts = base.filePath(QStringLiteral("clone/scripts"));
    QProcessEnvironment environment;

    FakeUser()
    {
        CopyScripts(base.filePath(QStringLiteral("clone")));
        QDir().mkpath(home);
        QDir().mkpath(cache);
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        environment =
            UserEnvironment(QProcessEnvironment::systemEnvironment(), home, runtime, cache);
    }
    QString dataHome() const { return home + QStringLiteral("/.local/share"); }
    QString entry() const
    {
        return dataHome() + QStringLiteral("/applications/account-memo.desktop");
    }
};

} // namespace

class InstallTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void installRegistersAndUninstallLeavesOnlyTheAccounts();
    void menuEntryStartsTheProgramInAnyFolder_data();
    void menuEntryStartsTheProgramInAnyFolder();
    void iconCacheIsKeptCurrentWhereThereIsOne();
    void uninstallLeavesAnotherCopysMenuEntry();

private:
    XServer m_x;
};

void InstallTest::initTestCase()
{
    for (const char* tool : {"desktop-file-validate", "appstreamcli", "gio"}) {
        QVERIFY2(!QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty(),
                 qPrintable(QStringLiteral("%1 is not installed").arg(QLatin1String(tool))));
    }
    QVERIFY2(!HicolorIndex().isEmpty(), "the hicolor icon theme is not installed");
    QVERIFY2(m_x.start(), qPrintable(m_x.error()));
}

void InstallTest::installRegistersAndUninstallLeavesOnlyTheAccounts()
{
    FakeUser user;
    QVERIFY(user.base.isValid());
    QVERIFY(QFile::exists(user.scripts + QStringLiteral("/install.sh")));
    QProcessEnvironment environment = user.environment;
    environment.insert(QStringLiteral("ACCOUNT_MEMO_PREBUILT"), QStringLiteral(MEMO_BUILD_DIR));

    const CommandResult install = RunCommand(
        QStringLiteral("bash"), {user.scripts + QStringLiteral("/install.sh")}, environment);
    QVERIFY2(install.succeeded(), qPrintable(install.describe()));
    QCOMPARE(FilesUnder(user.home), InstalledFiles());
    const QString folder = user.home + QStringLiteral("/.local/opt/account-memo");
    const QString dataFile = folder + QStringLiteral("/bin/AccountData.dat");
    QVERIFY2(install.output.contains(dataFile), qPrintable(install.output));

    // The desktop's own tools accept what was registered, without a single remark.
    const CommandResult entryCheck =
        RunCommand(QStringLiteral("desktop-file-validate"), {user.entry()}, environment);
    QVERIFY2(entryCheck.succeeded() && entryCheck.output.trimmed().isEmpty(),
             qPrintable(entryCheck.describe()));
    const QString metainfo =
        user.dataHome() + QStringLiteral("/metainfo/%1.metainfo.xml").arg(kAppId);
    const CommandResult metainfoCheck =
        RunCommand(QStringLiteral("appstreamcli"),
                   {QStringLiteral("validate"), QStringLiteral("--no-net"), metainfo}, environment);
    QVERIFY2(metainfoCheck.succeeded(), qPrintable(metainfoCheck.describe()));
    QCOMPARE(EntryValue(user.entry(), QStringLiteral("Icon")), QStringLiteral("account-memo"));

    // Each icon lies in a folder that the theme's index lists, with the size it has there.
    QSettings index(HicolorIndex(), QSettings::IniFormat);
    const QStringList listed = index.value(QStringLiteral("Icon Theme/Directories")).toStringList();
    const struct
    {
        const char* folder;
        const char* file;
        int size;
    } icons[] = {{"32x32/apps", "account-memo.png", 32},
                 {"64x64/apps", "account-memo.png", 64},
                 {"scalable/apps", "account-memo.svg", 0}};
    for (const auto& icon : icons) {
        const QString folderName = QString::fromLatin1(icon.folder);
        QVERIFY2(listed.contains(folderName), icon.folder);
        if (icon.size > 0) {
            QCOMPARE(index.value(folderName + QStringLiteral("/Size")).toInt(), icon.size);
            QCOMPARE(QImage(user.dataHome() + QStringLiteral("/icons/hicolor/") + folderName +
                            QLatin1Char('/') + QLatin1String(icon.file))
                         .size(),
                     QSize(icon.size, icon.size));
        } else {
            QCOMPARE(index.value(folderName + QStringLiteral("/Type")).toString(),
                     QStringLiteral("Scalable"));
        }
    }
    // And a theme lookup over the user's icons and the system's finds the name.
    QStringList searchPaths{user.dataHome() + QStringLiteral("/icons")};
    for (const QString& dataDir :
         QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation)) {
        searchPaths << dataDir + QStringLiteral("/icons");
    }
    QIcon::setThemeSearchPaths(searchPaths);
    QIcon::setThemeName(QStringLiteral("hicolor"));
    QVERIFY(QIcon::hasThemeIcon(QStringLiteral("account-memo")));
    QCOMPARE(QIcon::fromTheme(QStringLiteral("account-memo")).pixmap(64, 64).size(), QSize(64, 64));

    // Started from the menu, the program runs from the installed folder and saves there.
    QString window;
    const qint64 pid = LaunchFromMenu(m_x, user.environment, user.entry(), &window);
    const auto stop = qScopeGuard([pid] { StopProgram(pid); });
    QVERIFY(pid > 0);
    QCOMPARE(ExecutableOf(pid), folder + QStringLiteral("/bin/account-memo"));
    AddAccount(m_x, pid, window, QStringLiteral("install.example"));
    if (QTest::currentTestFailed()) {
        return;
    }
    CloseProgram(m_x, pid, window);
    if (QTest::currentTestFailed()) {
        return;
    }
    QCOMPARE(StoredSites(dataFile), QStringList{QStringLiteral("install.example")});

    // It takes away what the install put and nothing else: of the program's files only the
    // accounts are left.
    const QStringList beforeUninstall = FilesUnder(user.home);
    const CommandResult uninstall = RunCommand(
        QStringLiteral("bash"), {user.scripts + QStringLiteral("/uninstall.sh")}, user.environment);
    QVERIFY2(uninstall.succeeded(), qPrintable(uninstall.describe()));
    QVERIFY2(uninstall.output.contains(dataFile), qPrintable(uninstall.output));
    QCOMPARE(Without(beforeUninstall, FilesUnder(user.home)), InstalledFiles());
    QCOMPARE(FilesUnder(user.home, QStringList{QStringLiteral(".local/opt/account-memo")} +
                                       RegistrationFolders()),
             QStringList{QStringLiteral(".local/opt/account-memo/bin/AccountData.dat")});
    QCOMPARE(StoredSites(dataFile), QStringList{QStringLiteral("install.example")});
}

void InstallTest::menuEntryStartsTheProgramInAnyFolder_data()
{
    // Each character that a desktop entry's Exec quotes, escapes or reads as a field code.
    QTest::addColumn<QString>("folderName");
    QTest::newRow("plain name") << QStringLiteral("memo");
    QTest::newRow("space") << QStringLiteral("my memo");
    QTest::newRow("dollar sign") << QStringLiteral("memo$HOME");
    QTest::newRow("backslash") << QStringLiteral("memo\\n");
    QTest::newRow("percent sign, a field code otherwise") << QStringLiteral("memo%f");
    QTest::newRow("double quote") << QStringLiteral("memo\"x");
    QTest::newRow("backquote") << QStringLiteral("memo`id`");
    QTest::newRow("single quote") << QStringLiteral("li's memo");
    QTest::newRow("Chinese name") << QStringLiteral("帐号 备份");
}

void InstallTest::menuEntryStartsTheProgramInAnyFolder()
{
    QFETCH(QString, folderName);
    FakeUser user;
    QVERIFY(user.base.isValid());
    // Installed elsewhere and then moved, as a portable folder may be (and as cmake --install
    // cannot do into a path with a backslash).
    const QString folder = user.base.filePath(folderName);
    const QString staging = user.base.filePath(QStringLiteral("staging"));
    const CommandResult build = InstallBuild(staging);
    QVERIFY2(build.succeeded(), qPrintable(build.describe()));
    QVERIFY(QDir().rename(staging, folder));
    // In place of the program, one that writes down the path it was started by.
    const QString launched = user.base.filePath(QStringLiteral("launched"));
    const QString program = folder + QStringLiteral("/bin/account-memo");
    QFile fake(program);
    QVERIFY(fake.open(QIODevice::WriteOnly | QIODevice::Truncate));
    fake.write("#!/bin/sh\nprintf '%s' \"$0\" > \"$MEMO_LAUNCHED\"\n");
    fake.close();
    QProcessEnvironment environment = user.environment;
    environment.insert(QStringLiteral("MEMO_LAUNCHED"), launched);

    const CommandResult install =
        RunCommand(QStringLiteral("bash"), {folder + QStringLiteral("/install.sh")}, environment);
    QVERIFY2(install.succeeded(), qPrintable(install.describe()));
    const CommandResult entryCheck =
        RunCommand(QStringLiteral("desktop-file-validate"), {user.entry()}, environment);
    QVERIFY2(entryCheck.succeeded() && entryCheck.output.trimmed().isEmpty(),
             qPrintable(entryCheck.describe()));
    const CommandResult launch =
        RunCommand(QStringLiteral("gio"), {QStringLiteral("launch"), user.entry()}, environment);
    QVERIFY2(launch.succeeded(), qPrintable(launch.describe()));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(launched), 10000);
    QFile record(launched);
    QVERIFY(record.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(record.readAll()), program);

    // The uninstaller recognises the entry as this copy's, however it is escaped: it takes the
    // whole registration away, and nothing else.
    const QStringList beforeUninstall = FilesUnder(user.home);
    const CommandResult uninstall =
        RunCommand(QStringLiteral("bash"), {folder + QStringLiteral("/uninstall.sh")}, environment);
    QVERIFY2(uninstall.succeeded(), qPrintable(uninstall.describe()));
    QCOMPARE(Without(beforeUninstall, FilesUnder(user.home)), RegisteredInHome());
    QCOMPARE(FilesUnder(user.home, RegistrationFolders()), QStringList());
    QVERIFY2(!QFile::exists(folder), qPrintable(FilesUnder(folder).join(QLatin1Char(' '))));
}

void InstallTest::iconCacheIsKeptCurrentWhereThereIsOne()
{
    if (QStandardPaths::findExecutable(QStringLiteral("gtk-update-icon-cache")).isEmpty()) {
        QSKIP("gtk-update-icon-cache is not installed");
    }
    FakeUser user;
    QVERIFY(user.base.isValid());
    // Another program's icon, and the cache that was made for it.
    const QString icons = user.dataHome() + QStringLiteral("/icons/hicolor");
    QVERIFY(QDir().mkpath(icons + QStringLiteral("/48x48/apps")));
    QVERIFY(QFile::copy(QStringLiteral(MEMO_SOURCE_DIR "/src/shell/icons/account-memo.png"),
                        icons + QStringLiteral("/48x48/apps/other-program.png")));
    const QStringList update{QStringLiteral("--force"), QStringLiteral("--ignore-theme-index"),
                             icons};
    QVERIFY(
        RunCommand(QStringLiteral("gtk-update-icon-cache"), update, user.environment).succeeded());
    const QString cache = icons + QStringLiteral("/icon-theme.cache");
    const auto cacheHolds = [&cache](const char* name) {
        QFile file(cache);
        return file.open(QIODevice::ReadOnly) && file.readAll().contains(name);
    };
    QVERIFY(cacheHolds("other-program"));

    const QString folder = user.base.filePath(QStringLiteral("memo"));
    QVERIFY(InstallBuild(folder).succeeded());
    const CommandResult install = RunCommand(
        QStringLiteral("bash"), {folder + QStringLiteral("/install.sh")}, user.environment);
    QVERIFY2(install.succeeded(), qPrintable(install.describe()));
    QVERIFY(cacheHolds("account-memo"));
    QVERIFY(cacheHolds("other-program"));

    const CommandResult uninstall = RunCommand(
        QStringLiteral("bash"), {folder + QStringLiteral("/uninstall.sh")}, user.environment);
    QVERIFY2(uninstall.succeeded(), qPrintable(uninstall.describe()));
    QVERIFY(QFile::exists(cache));
    QVERIFY(!cacheHolds("account-memo"));
    QVERIFY(cacheHolds("other-program"));
    QCOMPARE(FilesUnder(user.home),
             (QStringList{QStringLiteral(".local/share/icons/hicolor/48x48/apps/other-program.png"),
                          QStringLiteral(".local/share/icons/hicolor/icon-theme.cache")}));
}

void InstallTest::uninstallLeavesAnotherCopysMenuEntry()
{
    FakeUser user;
    QVERIFY(user.base.isValid());
    const QString first = user.base.filePath(QStringLiteral("first"));
    const QString second = user.base.filePath(QStringLiteral("second"));
    for (const QString& folder : {first, second}) {
        QVERIFY(InstallBuild(folder).succeeded());
        const CommandResult install = RunCommand(
            QStringLiteral("bash"), {folder + QStringLiteral("/install.sh")}, user.environment);
        QVERIFY2(install.succeeded(), qPrintable(install.describe()));
    }
    // The second registration took the menu entry over; removing the first copy leaves it.
    const CommandResult uninstall = RunCommand(
        QStringLiteral("bash"), {first + QStringLiteral("/uninstall.sh")}, user.environment);
    QVERIFY2(uninstall.succeeded(), qPrintable(uninstall.describe()));
    QVERIFY(!QFile::exists(first));
    QCOMPARE(EntryValue(user.entry(), QStringLiteral("TryExec")),
             second + QStringLiteral("/bin/account-memo"));
    QStringList registered = RegisteredFiles();
    registered.sort();
    QCOMPARE(FilesUnder(user.dataHome()), registered);

    QVERIFY(RunCommand(QStringLiteral("bash"), {second + QStringLiteral("/uninstall.sh")},
                       user.environment)
                .succeeded());
    QCOMPARE(FilesUnder(user.home), QStringList());
}

QTEST_MAIN(InstallTest)
#include "tst_install.moc"
