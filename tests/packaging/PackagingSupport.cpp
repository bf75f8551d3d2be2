// What the packaging tests share: scripts in a fake home, and the installed program driven on
// a private X server.
#include "PackagingSupport.h"

#include "RawDatabase.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QTest>

#include <csignal>

namespace {

// Matched as the whole caption, anchored with ^ and $ in LaunchFromMenu's search and passed to
// findWindow in WaitForMainWindow, so a change to the main window's title breaks both waits.
const QString kMainCaption = QStringLiteral("栗墨帐号备忘录");
// AddAccount waits first for a window with this caption to appear and then for it to vanish, so
// both halves of that wait depend on this exact text.
const QString kEditCaption = QStringLiteral("添加/修改");
// "添加" on the toolbar, in the main window's client area (see the end-to-end test).
constexpr int kAddButtonX = 35;
// Pixels inside the main window's client area, given to x.click; if the toolbar's layout moves the
// button, the click lands elsewhere and AddAccount fails only after kWindowTimeoutMs.
constexpr int kAddButtonY = 15;
constexpr int kStartTimeoutMs = 60000; // the web engine's first start can be slow
// Bounds each of AddAccount's two waits: the add/modify window opening, and it closing again after
// Alt+S.
constexpr int kWindowTimeoutMs = 10000;

// /proc/<pid>/stat holds "pid (name) state ...", and the name may itself contain ')', so the last
// ')' is searched. For "1234 (account-memo) S 1" that ')' is at 18 and mid(20, 1) is "S", so the
// process is running. A file that cannot be opened, such as one for a reaped pid, also counts as
// not running.
bool IsRunning(qint64 pid)
{
    // A process that has ended but has not been reaped yet is a zombie: gone for the test.
    QFile status(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QByteArray line = status.readAll();
    const qsizetype end = line.lastIndexOf(')');
    return end >= 0 && line.mid(end + 2, 1) != "Z";
}

} // namespace

// Only the last 4000 characters of the output are kept, so a chatty command cannot flood a failure
// message.
QString CommandResult::describe() const
{
    return QStringLiteral("%1; its output:\n%2")
        .arg(finished ? QStringLiteral("exit code %1").arg(exitCode)
                      : QStringLiteral("it did not finish"),
             output.right(4000));
}

// stdout and stderr are merged so their text keeps its order. A child still running after
// timeoutMs is killed and given 10 s more to end, so no command outlives the test. The output is
// read only after that, so whatever it printed before the kill is still returned.
CommandResult RunCommand(const QString& program, const QStringList& arguments,
                         const QProcessEnvironment& environment, int timeoutMs)
{
    CommandResult result;
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    // A crash counts as not finished even though exitCode is still filled in, so succeeded() needs
    // both a normal exit and a zero code.
    result.finished =
        process.waitForFinished(timeoutMs) && process.exitStatus() == QProcess::NormalExit;
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(10000);
    }
    result.exitCode = process.exitCode();
    result.output = QString::fromUtf8(process.readAll());
    return result;
}

// Starting from base, the listed variables are dropped rather than inherited from the test runner.
// The XDG data, config and state folders then fall back to their defaults under `home`, while the
// runtime and cache folders are pointed at the given paths.
QProcessEnvironment UserEnvironment(const QProcessEnvironment& base, const QString& home,
                                    const QString& runtime, const QString& cache)
{
    QProcessEnvironment environment = base;
    environment.insert(QStringLiteral("HOME"), home);
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME",
                             "ACCOUNT_MEMO_HOME", "QT_LOGGING_RULES"}) {
        environment.remove(QString::fromLatin1(name));
    }
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), cache);
    return environment;
}

// MEMO_APP_ID is pasted into the literal at compile time. The list is sorted so it can be compared
// directly with the sorted output of FilesUnder.
QStringList ProgramFolderFiles()
{
    QStringList files = {
        QStringLiteral("README.txt"),
        QStringLiteral("bin/account-memo"),
        QStringLiteral("install.sh"),
        QStringLiteral("uninstall.sh"),
        QStringLiteral("share/doc/account-memo/guide.html"),
        QStringLiteral("share/applications/account-memo.desktop"),
        QStringLiteral("share/icons/hicolor/32x32/apps/account-memo.png"),
        QStringLiteral("share/icons/hicolor/64x64/apps/account-memo.png"),
        QStringLiteral("share/icons/hicolor/scalable/apps/account-memo.svg"),
        QStringLiteral("share/metainfo/" MEMO_APP_ID ".metainfo.xml"),
    };
    files.sort();
    return files;
}

// Relative to the data folder and left unsorted; RegisteredInHome adds the .local/share/ prefix
// and sorts the result.
QStringList RegisteredFiles()
{
    return {
        QStringLiteral("applications/account-memo.desktop"),
        QStringLiteral("icons/hicolor/32x32/apps/account-memo.png"),
        QStringLiteral("icons/hicolor/64x64/apps/account-memo.png"),
        QStringLiteral("icons/hicolor/scalable/apps/account-memo.svg"),
        QStringLiteral("metainfo/" MEMO_APP_ID ".metainfo.xml"),
    };
}

QStringList RegisteredInHome()
{
    QStringList files;
    for (const QString& file : RegisteredFiles()) {
        files << QStringLiteral(".local/share/") + file;
    }
    files.sort();
    return files;
}

// Hidden lists dotfiles and System lists special entries such as broken symbolic links. Folders
// themselves are never listed, so an empty folder leaves no trace, and a folder that does not
// exist yields an empty list.
QStringList FilesUnder(const QString& folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    const QDir root(folder);
    while (it.hasNext()) {
        files << root.relativeFilePath(it.next());
    }
    files.sort();
    return files;
}

QStringList RegistrationFolders()
{
    return {QStringLiteral(".local/share/applications"), QStringLiteral(".local/share/icons"),
            QStringLiteral(".local/share/metainfo")};
}

// Each path gets its folder prefixed before the single sort, so entries from several folders end
// up interleaved in one ordered list.
QStringList FilesUnder(const QString& home, const QStringList& folders)
{
    QStringList files;
    for (const QString& folder : folders) {
        for (const QString& file : FilesUnder(home + QLatin1Char('/') + folder)) {
            files << folder + QLatin1Char('/') + file;
        }
    }
    files.sort();
    return files;
}

// Keeps duplicates and the order of `from`: from {a, b, c} without {b} gives {a, c}. It checks
// each entry by a linear search, which is fine for lists the size of a home.
QStringList Without(const QStringList& from, const QStringList& without)
{
    QStringList left;
    for (const QString& entry : from) {
        if (!without.contains(entry)) {
            left << entry;
        }
    }
    return left;
}

// A missing file or a read error comes back as one bracketed entry instead of an empty list. A
// comparison with the expected sites then fails and shows the reason, instead of reading as "no
// accounts".
QStringList StoredSites(const QString& dataFile)
{
    if (!QFile::exists(dataFile)) {
        return {QStringLiteral("<no data file at %1>").arg(dataFile)};
    }
    RawDatabase db(dataFile, RawDatabase::Access::ReadOnly);
    // The program holds the file only while it reads or writes; a moment's wait covers that.
    db.setBusyTimeout(2000);
    QStringList sites;
    for (const QVariantList& row : db.rows("SELECT WebSite FROM UserAccount ORDER BY ID")) {
        sites << row.value(0).toString();
    }
    if (!db.error().isEmpty()) {
        return {QStringLiteral("<cannot read the data file: %1>").arg(db.error())};
    }
    return sites;
}

// Stops at the first copy that fails. QFile::copy will not overwrite an existing file, so `root`
// must not already hold these scripts.
bool CopyScripts(const QString& root)
{
    const QString scripts = root + QStringLiteral("/scripts/");
    if (!QDir().mkpath(scripts)) {
        return false;
    }
    for (const char* name : {"run.sh", "install.sh", "uninstall.sh", "portable.sh"}) {
        const QString file = QString::fromLatin1(name);
        if (!QFile::copy(QStringLiteral(MEMO_SOURCE_DIR "/scripts/") + file, scripts + file)) {
            return false;
        }
    }
    return true;
}

// Runs with the runner's own environment, not a fake home's, and under RunCommand's default
// timeout of 120 s.
CommandResult InstallBuild(const QString& prefix)
{
    return RunCommand(QStringLiteral(MEMO_CMAKE),
                      {QStringLiteral("--install"), QStringLiteral(MEMO_BUILD_DIR),
                       QStringLiteral("--prefix"), prefix},
                      QProcessEnvironment::systemEnvironment());
}

// The pid > 0 guard matters: kill with 0 or -1 would signal the whole process group or every
// process the user owns. A zombie already counts as ended, so the wait stops at once for a program
// that has exited.
void StopProgram(qint64 pid)
{
    if (pid > 0 && IsRunning(pid)) {
        ::kill(static_cast<pid_t>(pid), SIGKILL);
        QTRY_VERIFY_WITH_TIMEOUT(!IsRunning(pid), 10000);
    }
}

// The first line beginning with "key=" wins, regardless of which group of the entry it sits in.
// Lines are not trimmed, and an unreadable file gives the same empty result as a missing key.
QString EntryValue(const QString& entry, const QString& key)
{
    QFile file(entry);
    if (!file.open(QIODevice::ReadOnly)) {
        return QString();
    }
    const QString prefix = key + QLatin1Char('=');
    for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        if (line.startsWith(prefix)) {
            return line.mid(prefix.size());
        }
    }
    return QString();
}

// Empty when the link cannot be read, for example once the process has gone.
QString ExecutableOf(qint64 pid)
{
    return QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
}

qint64 LaunchFromMenu(const XServer& x, const QProcessEnvironment& environment,
                      const QString& desktopFile, QString* window)
{
    // The program outlives gio, which only starts it; its output goes to a file rather than to
    // a pipe that would close under it when gio ends.
    QTemporaryFile log;
    if (!log.open()) {
        QTest::qFail("no temporary file for the program's output", __FILE__, __LINE__);
        return 0;
    }
    // The program is to show its windows on the test's server, as XServer::environment() says.
    QProcessEnvironment launchEnvironment = environment;
    launchEnvironment.insert(QStringLiteral("DISPLAY"), x.display());
    launchEnvironment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    launchEnvironment.remove(QStringLiteral("WAYLAND_DISPLAY"));

    // Now and then a program here cannot reach the private X server at all; that is the test's
    // display failing, not the program, so such a start is made once more.
    for (int attempt = 1; attempt <= 2; ++attempt) {
        // Truncating clears the first attempt's output, so the "could not connect" check on a
        // retry sees only the new run.
        log.resize(0);
        QProcess gio;
        gio.setProcessEnvironment(launchEnvironment);
        gio.setStandardOutputFile(log.fileName(), QIODevice::Append);
        gio.setStandardErrorFile(log.fileName(), QIODevice::Append);
        gio.setWorkingDirectory(QDir::rootPath());
        gio.start(QStringLiteral("gio"), {QStringLiteral("launch"), desktopFile});
        if (!gio.waitForFinished(30000) || gio.exitStatus() != QProcess::NormalExit ||
            gio.exitCode() != 0) {
            log.seek(0);
            QTest::qFail(qPrintable(QStringLiteral("gio launch %1 failed: %2")
                                        .arg(desktopFile, QString::fromUtf8(log.readAll()))),
                         __FILE__, __LINE__);
            return 0;
        }
        // A new deadline for each attempt, so a retry gets the full start timeout again.
        const QDeadlineTimer deadline(kStartTimeoutMs);
        QString found;
        while (
            (found = x.xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                QStringLiteral("--name"), QStringLiteral("^%1$").arg(kMainCaption)})
                         .section(QLatin1Char('\n'), 0, 0))
                .isEmpty() &&
            !deadline.hasExpired()) {
            log.seek(0);
            // A program that cannot reach the display will never show a window, so the wait stops
            // here instead of running to the deadline.
            if (log.readAll().contains("could not connect to display")) {
                break;
            }
            QTest::qWait(100);
        }
        if (!found.isEmpty()) {
            *window = found;
            // getwindowpid yields the program's own pid, not gio's. toLongLong turns output that
            // is not a number into 0, the same value as failure.
            return x.xdotool({QStringLiteral("getwindowpid"), found}).toLongLong();
        }
        log.seek(0);
        const QByteArray said = log.readAll();
        // Only the display failure on the first attempt is retried; every other failure, and any
        // failure on the second attempt, is final.
        if (!said.contains("could not connect to display") || attempt == 2) {
            QTest::qFail(qPrintable(QStringLiteral("the menu entry %1 showed no main window; the "
                                                   "program's output:\n%2")
                                        .arg(desktopFile, QString::fromUtf8(said.right(3000)))),
                         __FILE__, __LINE__);
            return 0;
        }
        qWarning("The program could not reach the X server; starting it again");
    }
    return 0;
}

QString WaitForMainWindow(const XServer& x, QProcess& process)
{
    QString window;
    const QDeadlineTimer deadline(kStartTimeoutMs);
    // The loop ends as soon as the process exits, so a crash fails fast instead of waiting out the
    // full start timeout.
    while (process.state() == QProcess::Running &&
           (window = x.findWindow(process.processId(), kMainCaption)).isEmpty() &&
           !deadline.hasExpired()) {
        QTest::qWait(50);
    }
    if (window.isEmpty()) {
        QTest::qFail(qPrintable(QStringLiteral("no main window appeared; the program's output:\n%1")
                                    .arg(QString::fromUtf8(process.readAll().right(3000)))),
                     __FILE__, __LINE__);
    }
    return window;
}

// QVERIFY in a void helper returns only from the helper, so a caller must check
// QTest::currentTestFailed() before going on. No Tab comes before the first field, so the site
// field must hold the focus when the window opens.
void AddAccount(const XServer& x, qint64 pid, const QString& mainWindow, const QString& site)
{
    QVERIFY(x.click(mainWindow, kAddButtonX, kAddButtonY));
    QString editWindow;
    QTRY_VERIFY2_WITH_TIMEOUT(!(editWindow = x.findWindow(pid, kEditCaption)).isEmpty(),
                              qPrintable(QStringLiteral("\"添加\" opened no add/modify window (%1)")
                                             .arg(x.describeWindows(pid))),
                              kWindowTimeoutMs);
    // Site, login address, user name and password: the four required fields, in Tab order.
    const QStringList fields{site, QStringLiteral("https://%1/login").arg(site),
                             QStringLiteral("user"), QStringLiteral("secret")};
    for (qsizetype field = 0; field < fields.size(); ++field) {
        if (field > 0) {
            QVERIFY(x.pressKey(editWindow, QStringLiteral("Tab")));
        }
        QVERIFY(x.typeText(editWindow, fields[field]));
    }
    // Closing the window is the only sign waited for. AddAccount counts on the account being in
    // the data file by the time that window is gone.
    QVERIFY(x.pressKey(editWindow, QStringLiteral("alt+s")));
    QTRY_VERIFY2_WITH_TIMEOUT(x.findWindow(pid, kEditCaption).isEmpty(),
                              qPrintable(QStringLiteral("the add/modify window stayed open after "
                                                        "Alt+S (%1)")
                                             .arg(x.describeWindows(pid))),
                              kWindowTimeoutMs);
}

void CloseProgram(const XServer& x, qint64 pid, const QString& mainWindow)
{
    QVERIFY(x.pressKey(mainWindow, QStringLiteral("Escape")));
    // Waits up to 30 s, longer than for windows, for the process to end; a zombie counts as ended.
    QTRY_VERIFY2_WITH_TIMEOUT(!IsRunning(pid), "Esc did not end the program", 30000);
}
