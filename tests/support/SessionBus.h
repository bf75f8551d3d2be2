// A private D-Bus session bus, for tests that read the program through its accessibility bus.
#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

// A session bus of the test's own, never the desktop's: the accessibility bus (AT-SPI) that a
// program asks it for is started on demand, and ends with it.
class SessionBus
{
public:
    SessionBus() = default;
    ~SessionBus();
    SessionBus(const SessionBus&) = delete;
    SessionBus& operator=(const SessionBus&) = delete;

    // Starts the bus. The services that it starts on demand run in `environment` (their
    // runtime folder, say).
    bool start(const QProcessEnvironment& environment);
    QString error() const { return m_error; }
    // The address for DBUS_SESSION_BUS_ADDRESS.
    QString address() const { return m_address; }

private:
    QProcess m_daemon;
    QString m_address;
    QString m_error;
};
