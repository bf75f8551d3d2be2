// The private session bus: dbus-daemon with the session configuration, and its address.
#include "SessionBus.h"

#include <QDeadlineTimer>
#include <QStandardPaths>

// The daemon is stopped only if it is still running, so a bus that never started or has already
// ended is left alone.
SessionBus::~SessionBus()
{
    if (m_daemon.state() != QProcess::NotRunning) {
        // The accessibility bus's launcher sees the session bus go, and ends with its bus.
        m_daemon.terminate();
        // If the daemon ignores the terminate request for ten seconds, kill forces it to end, and
        // the second wait collects it.
        if (!m_daemon.waitForFinished(10000)) {
            m_daemon.kill();
            m_daemon.waitForFinished(10000);
        }
    }
}

bool SessionBus::start(const QProcessEnvironment& environment)
{
    // The search along PATH comes first, so the error names the actual cause instead of a start
    // that merely failed.
    if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty()) {
        m_error = QStringLiteral("dbus-daemon is not installed");
        return false;
    }
    m_daemon.setProcessEnvironment(environment);
    m_daemon.setStandardErrorFile(QProcess::nullDevice());
    // With --nofork the daemon itself stays the child process, so the destructor's terminate
    // reaches it. --print-address=1 writes the bus address to standard output.
    m_daemon.start(QStringLiteral("dbus-daemon"),
                   {QStringLiteral("--session"), QStringLiteral("--nofork"),
                    QStringLiteral("--print-address=1")});
    if (!m_daemon.waitForStarted()) {
        m_error = QStringLiteral("dbus-daemon did not start");
        return false;
    }
    QByteArray out;
    const QDeadlineTimer deadline(30000);
    // Reading stops at the first newline, after thirty seconds, or once the daemon has ended,
    // whichever comes first.
    while (!out.contains('\n') && !deadline.hasExpired() && m_daemon.state() == QProcess::Running) {
        m_daemon.waitForReadyRead(1000);
        out += m_daemon.readAllStandardOutput();
    }
    // Trimming drops the trailing newline. An empty address means the daemon ended or timed out
    // before printing one.
    m_address = QString::fromUtf8(out).trimmed();
    if (m_address.isEmpty()) {
        m_error = QStringLiteral("dbus-daemon gave no address");
        return false;
    }
    return true;
}
