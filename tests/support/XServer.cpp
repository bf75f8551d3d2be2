// The private X server: starting it, starting the program on it, and xdotool's commands.
#include "XServer.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QTest>

#include <unistd.h>

namespace {

// How often a program is started that could not reach the server.
constexpr int kStartAttempts = 3;

} // namespace

XServer::~XServer()
{
    if (m_windowManager.state() != QProcess::NotRunning) {
        m_windowManager.terminate();
        if (!m_windowManager.waitForFinished(5000)) {
            m_windowManager.kill();
            m_windowManager.waitForFinished(5000);
        }
    }
    if (m_server.state() != QProcess::NotRunning) {
        m_server.terminate();
        if (!m_server.waitForFinished(5000)) {
            m_server.kill();
            m_server.waitForFinished(5000);
        }
    }
}

bool XServer::start(QSize screen)
{
    for (const char* tool : {"Xvfb", "xdotool"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
            m_error = QStringLiteral("%1 is not installed").arg(QLatin1String(tool));
            return false;
        }
    }
    // -displayfd lets the server pick a free display and tell us its number.
    m_server.start(QStringLiteral("Xvfb"),
                   {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                    QStringLiteral("0"),
                    QStringLiteral("%1x%2x24").arg(screen.width()).arg(screen.height()),
                    QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    if (!m_server.waitForStarted()) {
        m_error = QStringLiteral("Xvfb did not start");
        return false;
    }
    QByteArray out;
    const QDeadlineTimer deadline(30000);
    while (!out.contains('\n') && !deadline.hasExpired()) {
        m_server.waitForReadyRead(1000);
        out += m_server.readAllStandardOutput();
        if (m_server.state() == QProcess::NotRunning) {
            break;
        }
    }
    const QByteArray number = out.trimmed();
    if (number.isEmpty()) {
        m_error = QStringLiteral("Xvfb gave no display: ") +
                  QString::fromLocal8Bit(m_server.readAllStandardError());
        return false;
    }
    m_display = QLatin1Char(':') + QString::fromLatin1(number);
    return true;
}

bool XServer::startWindowManager()
{
    if (QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty()) {
        m_error = QStringLiteral("openbox is not installed");
        return false;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_display);
    m_windowManager.setProcessEnvironment(env);
    // Its complaints about a missing menu file are of no interest here.
    m_windowManager.setStandardOutputFile(QProcess::nullDevice());
    m_windowManager.setStandardErrorFile(QProcess::nullDevice());
    m_windowManager.start(QStringLiteral("openbox"), {});
    if (!m_windowManager.waitForStarted()) {
        m_error = QStringLiteral("openbox did not start");
        return false;
    }
    // A window manager that has taken over the screen announces its desktops.
    const QDeadlineTimer deadline(30000);
    while (!deadline.hasExpired()) {
        bool managing = false;
        xdotool({QStringLiteral("get_num_desktops")}, &managing);
        if (managing) {
            return true;
        }
        if (m_windowManager.waitForFinished(100)) {
            break;
        }
    }
    m_error = QStringLiteral("openbox did not take over the screen");
    return false;
}

QProcessEnvironment XServer::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    if (geteuid() == 0) {
        env.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
    }
    return env;
}

StartedProgram XServer::startProgram(QProcess& process, const QString& program,
                                     const QString& caption, int timeoutMs, int pollMs) const
{
    process.setProcessEnvironment(environment());
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setWorkingDirectory(QDir::rootPath());
    StartedProgram started;
    for (int attempt = 1; attempt <= kStartAttempts; ++attempt) {
        QElapsedTimer clock;
        clock.start();
        process.start(program, {});
        if (!process.waitForStarted()) {
            started.failure =
                QStringLiteral("%1 did not start: %2").arg(program, process.errorString());
            return started;
        }
        const QDeadlineTimer deadline(timeoutMs);
        while (process.state() == QProcess::Running &&
               (started.window = caption.isEmpty() ? findWindow(process.processId())
                                                   : findWindow(process.processId(), caption))
                   .isEmpty() &&
               !deadline.hasExpired()) {
            // The wait for the program's end is the pause: it ends at once when the program
            // does, and leaves the cores to the program meanwhile.
            process.waitForFinished(pollMs);
        }
        if (!started.window.isEmpty()) {
            started.msToWindow = static_cast<double>(clock.nsecsElapsed()) / 1e6;
            return started;
        }
        if (process.state() == QProcess::Running ||
            !process.peek(1 << 20).contains("could not connect to display")) {
            break;
        }
        qWarning("The program could not reach the X server; starting it again");
    }
    if (process.state() == QProcess::Running) {
        started.failure = QStringLiteral("the window did not appear within %1 s (%2)")
                              .arg(timeoutMs / 1000)
                              .arg(describeWindows(process.processId()));
    } else {
        started.failure =
            QStringLiteral("the program ended before it showed its window (%1, exit code %2); "
                           "its output:\n%3")
                .arg(process.exitStatus() == QProcess::NormalExit ? QStringLiteral("normal exit")
                                                                  : QStringLiteral("crashed"))
                .arg(process.exitCode())
                .arg(QString::fromLocal8Bit(process.peek(1 << 20).right(2000)));
    }
    return started;
}

QString RunXdotool(const QString& display, const QString& authority, const QStringList& arguments,
                   bool* ok)
{
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display);
    if (!authority.isEmpty()) {
        environment.insert(QStringLiteral("XAUTHORITY"), authority);
    }
    tool.setProcessEnvironment(environment);
    tool.setStandardErrorFile(QProcess::nullDevice());
    tool.start(QStringLiteral("xdotool"), arguments);
    const bool finished = tool.waitForFinished(10000);
    if (!finished) {
        tool.kill();
        tool.waitForFinished(10000);
    }
    if (ok != nullptr) {
        *ok = finished && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
    }
    return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
}

QString XServer::xdotool(const QStringList& arguments, bool* ok) const
{
    return RunXdotool(m_display, QString(), arguments, ok);
}

void XServer::stopAfterTest(QProcess& program, const QString& name) const
{
    const bool failed = QTest::currentTestFailed();
    if (failed) {
        const QString shot = QDir::temp().filePath(name + QStringLiteral(".png"));
        if (saveScreenshot(shot)) {
            qWarning("The screen at the failure is in %s", qPrintable(shot));
        }
    }
    if (program.state() != QProcess::NotRunning) {
        program.kill();
        program.waitForFinished(10000);
    }
    if (failed) {
        qWarning("The program's last output:\n%s", program.readAll().right(2000).constData());
    }
}

QString XServer::findWindow(qint64 pid) const
{
    const QString found = xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                   QStringLiteral("--pid"), QString::number(pid)});
    return found.section(QLatin1Char('\n'), 0, 0);
}

QString XServer::windowName(const QString& window) const
{
    return xdotool({QStringLiteral("getwindowname"), window});
}

bool XServer::pressKey(const QString& window, const QString& key) const
{
    bool focused = false;
    xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window}, &focused);
    bool pressed = false;
    xdotool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), key}, &pressed);
    return focused && pressed;
}

QStringList XServer::windows(qint64 pid) const
{
    const QString found = xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                   QStringLiteral("--pid"), QString::number(pid)});
    return found.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QString XServer::findWindow(qint64 pid, const QString& name) const
{
    // xdotool matches names as regular expressions; comparing here keeps a caption literal.
    for (const QString& window : windows(pid)) {
        if (windowName(window) == name) {
            return window;
        }
    }
    return QString();
}

QString XServer::describeWindows(qint64 pid) const
{
    QStringList names;
    for (const QString& window : windows(pid)) {
        names << QLatin1Char('"') + windowName(window) + QLatin1Char('"');
    }
    return names.isEmpty() ? QStringLiteral("no visible window")
                           : QStringLiteral("visible windows: ") + names.join(QStringLiteral(", "));
}

bool XServer::typeText(const QString& window, const QString& text) const
{
    bool focused = false;
    xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window}, &focused);
    bool typed = true;
    // A line feed typed by xdotool does not reach a Qt text box as a line break; a user ends a
    // line with Enter.
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype line = 0; line < lines.size() && typed; ++line) {
        if (line > 0) {
            xdotool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"),
                     QStringLiteral("Return")},
                    &typed);
        }
        if (typed && !lines[line].isEmpty()) {
            // "--" keeps a text that begins with a dash from being read as an option.
            xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("10"),
                     QStringLiteral("--"), lines[line]},
                    &typed);
        }
    }
    return focused && typed;
}

bool XServer::click(const QString& window, int x, int y, int count) const
{
    bool clicked = false;
    // Without --sync, which can wait forever for a move relative to a window; the server
    // carries out the move and the clicks in the order they are sent anyway.
    xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), window, QString::number(x),
             QString::number(y), QStringLiteral("click"), QStringLiteral("--repeat"),
             QString::number(count), QStringLiteral("--delay"), QStringLiteral("100"),
             QStringLiteral("1")},
            &clicked);
    return clicked;
}

bool XServer::saveScreenshot(const QString& path) const
{
    if (QStandardPaths::findExecutable(QStringLiteral("import")).isEmpty()) {
        return false;
    }
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_display);
    tool.setProcessEnvironment(env);
    tool.start(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), path});
    return tool.waitForFinished(10000) && tool.exitStatus() == QProcess::NormalExit &&
           tool.exitCode() == 0;
}
