// GNOME's compositor for tests that run the real program: mutter nested in the private X
// server, a Wayland desktop with XWayland as GNOME has it.
#pragma once

#include "SessionBus.h"
#include "XWindowInfo.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class XServer;

// mutter as a Wayland compositor whose output is a window on the private X server: keys sent
// there with xdotool reach the window that has the focus, as a user's would. Its XWayland is the
// X server of GNOME's Wayland sessions, with GNOME's window management: it keeps to what X
// clients ask of it (their places, their owners, modality, staying on top).
class MutterCompositor
{
public:
    MutterCompositor() = default;
    ~MutterCompositor();
    MutterCompositor(const MutterCompositor&) = delete;
    MutterCompositor& operator=(const MutterCompositor&) = delete;

    // Starts mutter, and the session bus it needs, on `host`, and waits until its XWayland and
    // its output's window are there.
    bool start(const XServer& host, QSize output = QSize(1024, 768));
    QString error() const { return m_error; }
    QSize outputSize() const { return m_output; }
    // Its XWayland, which asks for its authority file.
    XDisplay xServer() const { return {m_xDisplay, m_authority}; }

    // The environment of a program in this GNOME session, as GNOME gives it: WAYLAND_DISPLAY,
    // DISPLAY and XAUTHORITY of XWayland, XDG_SESSION_TYPE=wayland, XDG_CURRENT_DESKTOP=GNOME,
    // the session's runtime folder and bus, and no QT_QPA_PLATFORM, so that the program chooses.
    // As root the web engine runs without its sandbox, which refuses to start for root.
    QProcessEnvironment environment() const;

    // Presses a key ("ctrl+n", "Escape") on the desktop's keyboard: it goes to the window that
    // has the keyboard focus.
    bool pressKey(const QString& key) const;

    // Runs xdotool on XWayland; returns its standard output, trimmed.
    QString xdotool(const QStringList& arguments, bool* ok = nullptr) const;

private:
    // Waits until the mutter just started is ready; false when it ended or did not come up.
    bool waitUntilReady();
    // Gives the output's window on the private X server the keyboard.
    bool takeKeyboard();
    QByteArray log() const;

    const XServer* m_host = nullptr;
    QTemporaryDir m_runtime;
    SessionBus m_bus;
    QProcess m_mutter;
    QString m_socket;
    QString m_xDisplay;
    QString m_authority;
    QString m_outputWindow;
    QSize m_output;
    QString m_error;
};
