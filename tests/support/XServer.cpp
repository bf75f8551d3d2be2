#include "XServer.h"

#include <QDeadlineTimer>
#include <QStandardPaths>

XServer::~XServer()
{
    if (m_server.state() != QProcess::NotRunning) {
        m_server.terminate();
        if (!m_server.waitForFinished(5000)) {
            m_server.kill();
            m_server.waitForFinished(5000);
        }
    }
}

bool XServer::start()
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
                    QStringLiteral("0"), QStringLiteral("1280x800x24"), QStringLiteral("-nolisten"),
                    QStringLiteral("tcp")});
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

QProcessEnvironment XServer::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    return env;
}

QString XServer::xdotool(const QStringList& arguments, bool* ok) const
{
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_display);
    tool.setProcessEnvironment(env);
    tool.start(QStringLiteral("xdotool"), arguments);
    const bool finished = tool.waitForFinished(10000);
    if (ok != nullptr) {
        *ok = finished && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
    }
    return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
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
