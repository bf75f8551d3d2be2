// What the real program says on standard error when it starts: one line and a plain exit
// without a display, one line when it runs as root, and nothing from the web engine or from
// Qt's choice of platform otherwise, on a Wayland desktop too, with Qt's Wayland plugin or
// without it.

#include "XServer.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

namespace {

const QByteArray kNoDisplayLine =
    "account-memo needs a graphical session (DISPLAY or WAYLAND_DISPLAY is not set)\n";
const QByteArray kNoSandboxLine =
    "account-memo runs as root: its web view, which only ever shows the program's own page, "
    "runs without the web engine's sandbox\n";

// The environment of a desktop session, without the settings that the tests themselves use
// for the web engine and the platform, so that the program makes its own choices.
QProcessEnvironment SessionEnvironment(QProcessEnvironment environment, const QString& runtime)
{
    for (const char* name : {"QTWEBENGINE_DISABLE_SANDBOX", "QTWEBENGINE_CHROMIUM_FLAGS",
                             "QT_LOGGING_RULES", "QT_QPA_PLATFORM", "QT_QPA_PLATFORM_PLUGIN_PATH",
                             "QT_PLUGIN_PATH", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE"}) {
        environment.remove(QString::fromLatin1(name));
    }
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    return environment;
}

// Makes the program in `folder` see Qt as it is installed without its Wayland plugin: a qt.conf
// beside it names a plugin folder of its own, which holds the system's plugins but for the
// Wayland platforms, and every other folder as the system's Qt has it. (A plugin path in the
// environment would only add to the folders that Qt searches.)
bool HideWaylandPlugin(const QString& folder)
{
    const QDir systemPlugins(QLibraryInfo::path(QLibraryInfo::PluginsPath));
    const QString plugins = folder + QStringLiteral("/plugins");
    if (!QDir().mkpath(plugins + QStringLiteral("/platforms"))) {
        return false;
    }
    const QDir::Filters entries = QDir::AllEntries | QDir::NoDotAndDotDot;
    for (const QString& name : systemPlugins.entryList(entries)) {
        if (name != QLatin1String("platforms") &&
            !QFile::link(systemPlugins.filePath(name), plugins + QLatin1Char('/') + name)) {
            return false;
        }
    }
    const QDir platforms(systemPlugins.filePath(QStringLiteral("platforms")));
    for (const QString& name : platforms.entryList(entries)) {
        if (!name.contains(QLatin1String("wayland")) &&
            !QFile::link(platforms.filePath(name),
                         plugins + QStringLiteral("/platforms/") + name)) {
            return false;
        }
    }
    const struct
    {
        const char* key;
        QLibraryInfo::LibraryPath path;
    } paths[] = {
        {"Prefix", QLibraryInfo::PrefixPath},
        {"Documentation", QLibraryInfo::DocumentationPath},
        {"Headers", QLibraryInfo::HeadersPath},
        {"Libraries", QLibraryInfo::LibrariesPath},
        {"LibraryExecutables", QLibraryInfo::LibraryExecutablesPath},
        {"Binaries", QLibraryInfo::BinariesPath},
        {"QmlImports", QLibraryInfo::QmlImportsPath},
        {"ArchData", QLibraryInfo::ArchDataPath},
        {"Data", QLibraryInfo::DataPath},
        {"Translations", QLibraryInfo::TranslationsPath},
        {"Examples", QLibraryInfo::ExamplesPath},
        {"Tests", QLibraryInfo::TestsPath},
    };
    QByteArray conf = "[Paths]\nPlugins=" + plugins.toUtf8() + '\n';
    for (const auto& [key, path] : paths) {
        conf += QByteArray(key) + '=' + QLibraryInfo::path(path).toUtf8() + '\n';
    }
    QFile file(folder + QStringLiteral("/qt.conf"));
    return file.open(QIODevice::WriteOnly) && file.write(conf) == conf.size();
}

} // namespace

class StartMessagesTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void withoutDisplayOneLineAndPlainExit_data();
    void withoutDisplayOneLineAndPlainExit();
    void startsQuietly_data();
    void startsQuietly();

private:
    QTemporaryDir m_dir;
    QString m_program;
    QString m_runtime;
    XServer m_x;
};

void StartMessagesTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_program = m_dir.filePath(QStringLiteral("account-memo"));
    QVERIFY(QFile::copy(QStringLiteral(MEMO_EXECUTABLE), m_program));
    m_runtime = m_dir.filePath(QStringLiteral("runtime"));
    QVERIFY(QDir().mkpath(m_runtime));
    QFile::setPermissions(m_runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QVERIFY2(m_x.start(), qPrintable(m_x.error()));
}

void StartMessagesTest::withoutDisplayOneLineAndPlainExit_data()
{
    QTest::addColumn<QString>("platform"); // QT_QPA_PLATFORM, empty for unset
    QTest::addColumn<QString>("display");  // DISPLAY, empty for unset

    QTest::newRow("an SSH session: nothing set") << QString() << QString();
    QTest::newRow("xcb asked for") << QStringLiteral("xcb") << QString();
    QTest::newRow("DISPLAY set but empty") << QString() << QStringLiteral("<empty>");
}

void StartMessagesTest::withoutDisplayOneLineAndPlainExit()
{
    QFETCH(QString, platform);
    QFETCH(QString, display);

    QProcessEnvironment environment =
        SessionEnvironment(QProcessEnvironment::systemEnvironment(), m_runtime);
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        environment.remove(QString::fromLatin1(name));
    }
    if (!platform.isEmpty()) {
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    }
    if (!display.isEmpty()) {
        environment.insert(QStringLiteral("DISPLAY"), QString());
    }
    QProcess memo;
    memo.setProcessEnvironment(environment);
    memo.setWorkingDirectory(m_dir.path());
    memo.start(m_program, {});
    QVERIFY(memo.waitForFinished(30000));
    // A normal exit: no abort, so no core dump either.
    QCOMPARE(memo.exitStatus(), QProcess::NormalExit);
    QVERIFY(memo.exitCode() != 0);
    QCOMPARE(memo.readAllStandardError(), kNoDisplayLine);
    QCOMPARE(memo.readAllStandardOutput(), QByteArray());
    QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("core"))));
}

void StartMessagesTest::startsQuietly_data()
{
    QTest::addColumn<QStringList>("session"); // what the desktop sets besides DISPLAY
    QTest::addColumn<bool>("withoutWaylandPlugin");

    // On a Wayland desktop whose socket does not answer, an attempt at Wayland first would say
    // so; on one without Qt's Wayland plugin, Qt would say that it found none.
    const QStringList wayland{"XDG_SESSION_TYPE=wayland", "WAYLAND_DISPLAY=wayland-gone"};
    QTest::newRow("X session") << QStringList{} << false;
    QTest::newRow("Wayland desktop with XWayland") << wayland << false;
    QTest::newRow("Wayland desktop, Qt without its Wayland plugin") << wayland << true;
}

void StartMessagesTest::startsQuietly()
{
    QFETCH(QStringList, session);
    QFETCH(bool, withoutWaylandPlugin);

    QString program = m_program;
    if (withoutWaylandPlugin) {
        const QString folder = m_dir.filePath(QStringLiteral("without-wayland"));
        QVERIFY(QDir().mkpath(folder));
        program = folder + QStringLiteral("/account-memo");
        QVERIFY(QFile::copy(m_program, program));
        QVERIFY(HideWaylandPlugin(folder));
    }
    const XServer& x = m_x;
    QProcessEnvironment environment = SessionEnvironment(x.environment(), m_runtime);
    for (const QString& assignment : session) {
        environment.insert(assignment.section(QLatin1Char('='), 0, 0),
                           assignment.section(QLatin1Char('='), 1));
    }
    QProcess memo;
    memo.setProcessEnvironment(environment);
    memo.setWorkingDirectory(QDir::rootPath());
    // Into a file, which holds everything the program said however it is read.
    const QString errors = m_dir.filePath(QStringLiteral("stderr.txt"));
    memo.setStandardErrorFile(errors);
    const auto said = [&errors] {
        QFile file(errors);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const auto stop = qScopeGuard([&memo] {
        if (memo.state() != QProcess::NotRunning) {
            memo.kill();
            memo.waitForFinished(10000);
        }
    });
    QString window;
    // Now and then a program here cannot reach the private X server at all; that is the test's
    // display failing, not the program, so such a start is made once more.
    for (int attempt = 1; attempt <= 2; ++attempt) {
        memo.start(program, {});
        QVERIFY(memo.waitForStarted());
        const QDeadlineTimer deadline(60000);
        while (memo.state() == QProcess::Running &&
               (window = x.findWindow(memo.processId())).isEmpty() && !deadline.hasExpired()) {
            QTest::qWait(50);
        }
        if (memo.state() == QProcess::Running || !said().contains("could not connect to display")) {
            break;
        }
        qWarning("The program could not reach the X server; starting it again");
    }
    // Its window on the X server: the program runs on X.
    QVERIFY2(!window.isEmpty(), said().right(2000).constData());
    // The engine has started by the time the view shows its page; its report would be out then.
    QTest::qWait(2000);
    QVERIFY(x.pressKey(window, QStringLiteral("Escape")));
    QVERIFY(memo.waitForFinished(30000));
    QCOMPARE(memo.exitStatus(), QProcess::NormalExit);
    QCOMPARE(memo.exitCode(), 0);
    // As root the engine runs without its sandbox, which the program says; otherwise it says
    // nothing at all.
    QCOMPARE(said(), geteuid() == 0 ? kNoSandboxLine : QByteArray());
}

QTEST_GUILESS_MAIN(StartMessagesTest)
#include "tst_startmessages.moc"
