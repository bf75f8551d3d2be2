#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

// A private virtual X server (Xvfb) for tests that start the real program and drive it from
// outside with xdotool, as a user's desktop would.
class XServer
{
public:
    XServer() = default;
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    bool start();
    QString error() const { return m_error; }
    QString display() const { return m_display; }

    // The environment for a program that should show its windows on this server.
    QProcessEnvironment environment() const;

    // The id of a visible top-level window of the given process, or empty while there is none.
    QString findWindow(qint64 pid) const;
    QString windowName(const QString& window) const;
    // Gives the window the keyboard focus and presses a key there.
    bool pressKey(const QString& window, const QString& key) const;

    // Runs xdotool on this server; returns its standard output, trimmed.
    QString xdotool(const QStringList& arguments, bool* ok = nullptr) const;

private:
    QProcess m_server;
    QString m_display;
    QString m_error;
};
