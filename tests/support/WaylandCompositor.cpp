// The private Wayland desktop: starting weston, reading its scene graph and its log, and its
// keyboard, mouse and clipboard.
#include "WaylandCompositor.h"

#include "XServer.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QStandardPaths>

#include <unistd.h>

namespace {

constexpr int kStartTimeoutMs = 30000;
constexpr int kStartAttempts = 3;
constexpr int kToolTimeoutMs = 10000;

// Runs a tool to its end; its standard output, or nothing with `ok` false.
QByteArray RunTool(const QString& program, const QStringList& arguments,
                   const QProcessEnvironment& environment, bool* ok)
{
    QProcess tool;
    tool.setProcessEnvironment(environment);
    tool.setStandardErrorFile(QProcess::nullDevice());
    tool.start(program, arguments);
    const bool finished = tool.waitForFinished(kToolTimeoutMs);
    if (!finished) {
        tool.kill();
        tool.waitForFinished(kToolTimeoutMs);
    }
    if (ok != nullptr) {
        *ok = finished && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
    }
    return tool.readAllStandardOutput();
}

} // namespace

WaylandCompositor::~WaylandCompositor()
{
    // The session's bus goes after it.
    if (m_weston.state() != QProcess::NotRunning) {
        // weston ends XWayland and its own helper clients as it goes.
        m_weston.terminate();
        if (!m_weston.waitForFinished(10000)) {
            m_weston.kill();
            m_weston.waitForFinished(10000);
        }
    }
}

bool WaylandCompositor::start(const XServer& host, QSize output)
{
    for (const char* tool : {"weston", "weston-debug", "Xwayland", "wl-paste"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
            m_error = QStringLiteral("%1 is not installed").arg(QLatin1String(tool));
            return false;
        }
    }
    if (!m_runtime.isValid()) {
        m_error = QStringLiteral("no runtime folder for the session");
        return false;
    }
    // The session's runtime folder, where the sockets live, is its user's alone.
    QFile::setPermissions(m_runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    m_host = &host;
    m_output = output;
    m_socket = QStringLiteral("wayland-memo");

    // A desktop session has a bus of its own; the services that it starts on demand see no
    // display of the test's.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
    for (const char* name : {"WAYLAND_DISPLAY", "WAYLAND_SOCKET", "DISPLAY", "XAUTHORITY"}) {
        environment.remove(QString::fromLatin1(name));
    }
    if (!m_bus.start(environment)) {
        m_error = m_bus.error();
        return false;
    }
    environment.insert(QStringLiteral("DISPLAY"), host.display());
    m_weston.setProcessEnvironment(environment);
    m_weston.setStandardOutputFile(QProcess::nullDevice());
    m_weston.setStandardErrorFile(QProcess::nullDevice());
    const QString logFile = m_runtime.filePath(QStringLiteral("weston.log"));
    // Now and then a program cannot reach the private X server at all, and weston ends at once;
    // that is the test's display failing, not weston, so such a start is made again.
    for (int attempt = 1; attempt <= kStartAttempts; ++attempt) {
        QFile::remove(logFile);
        // The software renderer, as there is no GPU; no weston.ini of the user's; the debug
        // protocol, for its scene graph; and every request of every client in the log.
        m_weston.start(QStringLiteral("weston"),
                       {QStringLiteral("--backend=x11-backend.so"), QStringLiteral("--use-pixman"),
                        QStringLiteral("--xwayland"), QStringLiteral("--socket=") + m_socket,
                        QStringLiteral("--width=%1").arg(output.width()),
                        QStringLiteral("--height=%1").arg(output.height()),
                        QStringLiteral("--no-config"), QStringLiteral("--debug"),
                        QStringLiteral("--logger-scopes=log,proto"),
                        QStringLiteral("--log=") + logFile});
        if (!m_weston.waitForStarted()) {
            m_error = QStringLiteral("weston did not start");
            return false;
        }
        if (waitUntilReady()) {
            return takeKeyboard();
        }
        if (m_weston.state() != QProcess::NotRunning) {
            return false;
        }
        qWarning("weston ended at its start; starting it again");
    }
    return false;
}

bool WaylandCompositor::waitUntilReady()
{
    // Ready once its log names XWayland's display and the output's window, and its scene graph
    // shows the desktop's panel.
    static const QRegularExpression xDisplay(
        QStringLiteral("xserver listening on display (:\\d+)"));
    static const QRegularExpression outputWindow(
        QStringLiteral("x11 output \\d+x\\d+, window id (\\d+)"));
    const QDeadlineTimer deadline(kStartTimeoutMs);
    while (!deadline.hasExpired()) {
        const QString said = QString::fromUtf8(log());
        const QRegularExpressionMatch display = xDisplay.match(said);
        const QRegularExpressionMatch window = outputWindow.match(said);
        if (display.hasMatch() && window.hasMatch()) {
            m_xDisplay = display.captured(1);
            m_outputWindow = window.captured(1);
            bool answered = false;
            const QByteArray scene =
                RunTool(QStringLiteral("weston-debug"), {QStringLiteral("scene-graph")},
                        clientEnvironment(), &answered);
            if (answered && scene.contains("panel for output")) {
                return true;
            }
        }
        if (m_weston.waitForFinished(50)) {
            m_error = QStringLiteral("weston ended at its start: ") +
                      QString::fromUtf8(log().right(2000));
            return false;
        }
    }
    m_error =
        QStringLiteral("weston's desktop did not come up: ") + QString::fromUtf8(log().right(2000));
    return false;
}

bool WaylandCompositor::takeKeyboard()
{
    // The first time its output's window gets the focus, weston gives its keyboard to the
    // window it last had in mind, which may not be the one it has just activated; so the output
    // gets the focus now, before any program's window is there, and keeps it.
    bool focused = false;
    m_host->xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), m_outputWindow},
                    &focused);
    if (!focused) {
        m_error = QStringLiteral("weston's output window did not take the focus");
    }
    return focused;
}

QByteArray WaylandCompositor::log() const
{
    QFile file(m_runtime.filePath(QStringLiteral("weston.log")));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QProcessEnvironment WaylandCompositor::clientEnvironment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("WAYLAND_DISPLAY"), m_socket);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
    return environment;
}

QProcessEnvironment WaylandCompositor::environment() const
{
    QProcessEnvironment environment = clientEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), m_xDisplay);
    environment.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_bus.address());
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    if (geteuid() == 0) {
        environment.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
    }
    return environment;
}

QList<ShownWindow> WaylandCompositor::windows() const
{
    bool ok = false;
    const QString scene = QString::fromUtf8(RunTool(
        QStringLiteral("weston-debug"), {QStringLiteral("scene-graph")}, clientEnvironment(), &ok));
    // Each view is a line that says what it shows, then one with its place:
    //   View 0 (role xdg_toplevel, PID 123, surface ID 18, top-level window 'T' of app, 0x..):
    //       position: (393, 106) -> (878, 511)
    // A window of XWayland's has no role of its own, and the PID of the compositor.
    static const QRegularExpression view(
        QStringLiteral("^\\s*View \\d+ \\(role ([^,]*), PID (\\d+), surface ID \\d+, "
                       "top-level window '(.*)'(?: of [^,]*)?, 0x[0-9a-f]+\\):$"));
    static const QRegularExpression position(
        QStringLiteral("^\\s*position: \\((-?\\d+), (-?\\d+)\\) -> \\((-?\\d+), (-?\\d+)\\)$"));
    QList<ShownWindow> shown;
    const QStringList lines = scene.split(QLatin1Char('\n'));
    for (qsizetype line = 0; ok && line + 1 < lines.size(); ++line) {
        const QRegularExpressionMatch what = view.match(lines[line]);
        const QRegularExpressionMatch where = position.match(lines[line + 1]);
        if (!what.hasMatch() || !where.hasMatch()) {
            continue;
        }
        ShownWindow window;
        window.title = what.captured(3);
        window.native = what.captured(1) == QLatin1String("xdg_toplevel");
        window.pid = window.native ? what.captured(2).toLongLong() : 0;
        window.place = QRect(QPoint(where.captured(1).toInt(), where.captured(2).toInt()),
                             QPoint(where.captured(3).toInt() - 1, where.captured(4).toInt() - 1));
        shown << window;
    }
    return shown;
}

ShownWindow WaylandCompositor::findWindow(const QString& title) const
{
    for (const ShownWindow& window : windows()) {
        if (window.title == title) {
            return window;
        }
    }
    return ShownWindow();
}

QString WaylandCompositor::parentTitleOf(const QString& title) const
{
    // The requests as the log has them, one a line:
    //   [..][proto] client 0x55.. rq xdg_toplevel@31.set_parent(xdg_toplevel@25)
    //   [..][proto] client 0x55.. rq xdg_toplevel@31.set_title("添加/修改")
    // A toplevel is known by its client and its id, which a later toplevel may take over.
    static const QRegularExpression request(
        QStringLiteral("client (0x[0-9a-f]+) rq xdg_toplevel@(\\d+)\\."
                       "(set_title|set_parent|destroy)\\((.*)\\)$"));
    static const QRegularExpression parentId(QStringLiteral("^xdg_toplevel@(\\d+)$"));
    QHash<QString, QString> titles;
    QHash<QString, QString> parents;
    QString parentTitle;
    for (const QString& line : QString::fromUtf8(log()).split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch match = request.match(line);
        if (!match.hasMatch()) {
            continue;
        }
        const QString client = match.captured(1);
        const QString key = client + QLatin1Char('@') + match.captured(2);
        const QString what = match.captured(3);
        const QString argument = match.captured(4);
        if (what == QLatin1String("destroy")) {
            titles.remove(key);
            parents.remove(key);
            continue;
        }
        if (what == QLatin1String("set_title")) {
            titles[key] = argument.mid(1, argument.size() - 2); // without its quotes
        } else {
            const QRegularExpressionMatch parent = parentId.match(argument);
            parents[key] =
                parent.hasMatch() ? client + QLatin1Char('@') + parent.captured(1) : QString();
        }
        if (titles.value(key) == title) {
            parentTitle = titles.value(parents.value(key));
        }
    }
    return parentTitle;
}

bool WaylandCompositor::pressKey(const QString& key) const
{
    return m_host != nullptr && m_host->pressKey(m_outputWindow, key);
}

bool WaylandCompositor::click(QPoint point) const
{
    if (m_host == nullptr) {
        return false;
    }
    // weston follows the mouse by its moves, from where it last entered the output: so the
    // pointer leaves the output first and enters it again right at the point.
    bool clicked = false;
    m_host->xdotool({QStringLiteral("mousemove"), QString::number(m_output.width() + 16),
                     QString::number(m_output.height() + 16), QStringLiteral("mousemove"),
                     QString::number(point.x()), QString::number(point.y()),
                     QStringLiteral("click"), QStringLiteral("1")},
                    &clicked);
    return clicked;
}

QString WaylandCompositor::clipboardText(bool* ok) const
{
    return QString::fromUtf8(RunTool(QStringLiteral("wl-paste"), {QStringLiteral("--no-newline")},
                                     clientEnvironment(), ok));
}

QString WaylandCompositor::xdotool(const QStringList& arguments, bool* ok) const
{
    return RunXdotool(m_xDisplay, QString(), arguments, ok);
}
