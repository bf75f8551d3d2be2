// GNOME's compositor nested in the private X server: starting it, and its keyboard and X server.
#include "MutterCompositor.h"

#include "XServer.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>

#include <unistd.h>

namespace {

constexpr int kStartTimeoutMs = 30000;
constexpr int kStartAttempts = 3;

} // namespace

MutterCompositor::~MutterCompositor()
{
    if (m_mutter.state() != QProcess::NotRunning) {
        // mutter ends its XWayland as it goes.
        m_mutter.terminate();
        if (!m_mutter.waitForFinished(10000)) {
            m_mutter.kill();
            m_mutter.waitForFinished(10000);
        }
    }
}

bool MutterCompositor::start(const XServer& host, QSize output)
{
    for (const char* tool : {"mutter", "Xwayland"}) {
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
    m_socket = QStringLiteral("wayland-gnome");

    // mutter needs the session's bus; the services that it starts on demand see no display of
    // the test's.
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
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_bus.address());
    // The size of the nested output.
    environment.insert(QStringLiteral("MUTTER_DEBUG_DUMMY_MODE_SPECS"),
                       QStringLiteral("%1x%2").arg(output.width()).arg(output.height()));
    m_mutter.setProcessEnvironment(environment);
    m_mutter.setProcessChannelMode(QProcess::MergedChannels);
    // Now and then a program cannot reach the private X server at all ("Unable to open
    // display"); that is the test's display failing, not mutter, so such a start is made again.
    for (int attempt = 1; attempt <= kStartAttempts; ++attempt) {
        m_mutter.setStandardOutputFile(m_runtime.filePath(QStringLiteral("mutter.log")));
        m_mutter.start(QStringLiteral("mutter"),
                       {QStringLiteral("--nested"), QStringLiteral("--wayland"),
                        QStringLiteral("--wayland-display=") + m_socket});
        if (!m_mutter.waitForStarted()) {
            m_error = QStringLiteral("mutter did not start");
            return false;
        }
        if (waitUntilReady()) {
            return takeKeyboard();
        }
        if (m_mutter.state() != QProcess::NotRunning || !log().contains("Unable to open display")) {
            return false;
        }
        qWarning("mutter could not reach the X server; starting it again");
    }
    return false;
}

bool MutterCompositor::waitUntilReady()
{
    // Ready once it names its XWayland's display, has written that server's authority file, and
    // shows its output's window.
    static const QRegularExpression xDisplay(QStringLiteral("Using public X11 display (:\\d+)"));
    const QDeadlineTimer deadline(kStartTimeoutMs);
    while (!deadline.hasExpired()) {
        const QRegularExpressionMatch display = xDisplay.match(QString::fromUtf8(log()));
        const QStringList authority =
            QDir(m_runtime.path())
                .entryList({QStringLiteral(".mutter-Xwaylandauth.*")}, QDir::Files | QDir::Hidden);
        const quint32 window = FindXWindow({m_host->display(), {}}, QStringLiteral("mutter"));
        if (display.hasMatch() && !authority.isEmpty() && window != 0) {
            m_xDisplay = display.captured(1);
            m_authority = m_runtime.filePath(authority.first());
            m_outputWindow = QString::number(window);
            return true;
        }
        if (m_mutter.waitForFinished(50)) {
            m_error = QStringLiteral("mutter ended at its start: ") +
                      QString::fromUtf8(log().right(2000));
            return false;
        }
    }
    m_error =
        QStringLiteral("mutter's desktop did not come up: ") + QString::fromUtf8(log().right(2000));
    return false;
}

bool MutterCompositor::takeKeyboard()
{
    // The output's window gets the focus now, before any program's window is there, and keeps
    // it: a compositor that gets it later may give its keyboard elsewhere than to the window it
    // has just activated.
    bool focused = false;
    m_host->xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), m_outputWindow},
                    &focused);
    if (!focused) {
        m_error = QStringLiteral("mutter's output window did not take the focus");
    }
    return focused;
}

QByteArray MutterCompositor::log() const
{
    QFile file(m_runtime.filePath(QStringLiteral("mutter.log")));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QProcessEnvironment MutterCompositor::environment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("WAYLAND_DISPLAY"), m_socket);
    environment.insert(QStringLiteral("DISPLAY"), m_xDisplay);
    environment.insert(QStringLiteral("XAUTHORITY"), m_authority);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
    environment.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
    environment.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("GNOME"));
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_bus.address());
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    if (geteuid() == 0) {
        environment.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
    }
    return environment;
}

bool MutterCompositor::pressKey(const QString& key) const
{
    return m_host != nullptr && m_host->pressKey(m_outputWindow, key);
}

QString MutterCompositor::xdotool(const QStringList& arguments, bool* ok) const
{
    return RunXdotool(m_xDisplay, m_authority, arguments, ok);
}
