// A private Wayland desktop for tests that run the real program: weston inside the private X
// server, with XWayland, and what it shows, what it was asked and what its clipboard holds.
#pragma once

#include "SessionBus.h"

#include <QPoint>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class XServer;

// A top-level window as the compositor shows it.
struct ShownWindow
{
    QString title;
    // A Wayland client's own window; false for an X client's window shown through XWayland.
    bool native = false;
    // The Wayland client's process; for an X window the compositor does not know it.
    qint64 pid = 0;
    // Where it lies on the output, its frame and the frame's shadow included.
    QRect place;
};

// weston with its X11 backend: its output is a window on the private X server, whose keyboard
// and mouse are the desktop's seat, so keys sent there with xdotool reach the Wayland client
// that has the focus, as a user's would. (Headless weston has no seat, and Qt crashes there as
// soon as a field takes the focus.) It serves an X server of its own through XWayland, started
// when the first X client connects, and its debug protocol tells the windows it shows; its log
// holds every request of its clients.
class WaylandCompositor
{
public:
    WaylandCompositor() = default;
    ~WaylandCompositor();
    WaylandCompositor(const WaylandCompositor&) = delete;
    WaylandCompositor& operator=(const WaylandCompositor&) = delete;

    // Starts weston on `host`, whose screen has to be larger than the output, and waits until
    // it shows its desktop.
    bool start(const XServer& host, QSize output = QSize(1024, 768));
    QString error() const { return m_error; }
    QSize outputSize() const { return m_output; }
    // The display of its XWayland, for X clients and xdotool.
    QString xDisplay() const { return m_xDisplay; }
    // The session's own bus, which the session's programs are given.
    QString sessionBus() const { return m_bus.address(); }

    // The environment of a program in this desktop session, as a Wayland desktop with XWayland
    // gives it: WAYLAND_DISPLAY, DISPLAY (XWayland's), XDG_SESSION_TYPE=wayland, the session's
    // runtime folder and bus, and no QT_QPA_PLATFORM, so that the program chooses. As root the web
    // engine runs without its sandbox, which refuses to start for root.
    QProcessEnvironment environment() const;

    // The top-level windows shown now, topmost first; empty when the compositor did not answer.
    QList<ShownWindow> windows() const;
    // The first shown window with exactly this title, or one with an empty title.
    ShownWindow findWindow(const QString& title) const;

    // The title of the window that the last Wayland window titled `title` was made transient
    // for, as its client asked; empty when it has no parent (or no window has that title).
    QString parentTitleOf(const QString& title) const;

    // Presses a key ("ctrl+n", "Escape") on the desktop's keyboard: it goes to the window that
    // has the keyboard focus.
    bool pressKey(const QString& key) const;
    // Clicks the left button at a point of the output.
    bool click(QPoint point) const;
    // What the Wayland clipboard holds as text (wl-paste); `ok` is false when it holds none.
    QString clipboardText(bool* ok = nullptr) const;

    // Runs xdotool on XWayland's display; returns its standard output, trimmed.
    QString xdotool(const QStringList& arguments, bool* ok = nullptr) const;

private:
    // Waits until the weston just started is ready; false when it ended or did not come up.
    bool waitUntilReady();
    // Gives the output's window on the private X server the keyboard.
    bool takeKeyboard();
    QByteArray log() const;
    QProcessEnvironment clientEnvironment() const;

    const XServer* m_host = nullptr;
    QTemporaryDir m_runtime;
    SessionBus m_bus;
    QProcess m_weston;
    QString m_socket;
    QString m_xDisplay;
    QString m_outputWindow;
    QSize m_output;
    QString m_error;
};
