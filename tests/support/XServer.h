// A private X server for tests that run the real program, and the driving of its windows.
#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QSize>
#include <QString>
#include <QStringList>

// A program started on the server, and how long it took to show its window.
struct StartedProgram
{
    QString window;         // the id of its window; empty when it showed none
    double msToWindow = -1; // from the start to the window found, in the last attempt
    QString failure;        // why there is no window
};

// A private virtual X server (Xvfb) for tests that start the real program and drive it from
// outside with xdotool, as a user's desktop would; with a window manager when asked.
// Runs xdotool on the X server `display`, which asks for the authority file `authority` when
// that is not empty; returns its standard output, trimmed. `ok` is false when it failed or did
// not end in time.
QString RunXdotool(const QString& display, const QString& authority, const QStringList& arguments,
                   bool* ok = nullptr);

class XServer
{
public:
    XServer() = default;
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    // Starts the server with one screen of `screen` pixels.
    bool start(QSize screen = QSize(1280, 800));
    // Starts openbox on the server and waits until it manages windows; it ends with the server.
    bool startWindowManager();
    QString error() const { return m_error; }
    QString display() const { return m_display; }

    // The environment for a program that should show its windows on this server. As root it
    // runs the web engine without its sandbox, which refuses to start for root.
    QProcessEnvironment environment() const;

    // Starts `program` on this server, from the root directory (the program has to find its
    // own directory by itself), its output and errors merged for failure messages, and waits
    // until it shows a window: one with exactly the caption `caption` when one is given. Now
    // and then a program here cannot reach the server at all ("could not connect to display");
    // that is the test's display failing, not the program, so such a start is made again.
    // `timeoutMs` allows for the web engine's first start, which can be slow; `pollMs` is the
    // pause between two looks for the window, which a benchmark keeps short.
    StartedProgram startProgram(QProcess& process, const QString& program,
                                const QString& caption = QString(), int timeoutMs = 60000,
                                int pollMs = 50) const;

    // The id of a visible top-level window of the given process, or empty while there is none.
    QString findWindow(qint64 pid) const;
    QString windowName(const QString& window) const;
    // The ids of the visible top-level windows of the given process.
    QStringList windows(qint64 pid) const;
    // The id of a visible top-level window of the given process with exactly this caption, or
    // empty while there is none.
    QString findWindow(qint64 pid, const QString& name) const;
    // The captions of the process's visible windows, for failure messages.
    QString describeWindows(qint64 pid) const;
    // Gives the window the keyboard focus and presses a key there; a key may carry modifiers
    // ("ctrl+a", "alt+s").
    bool pressKey(const QString& window, const QString& key) const;
    // Gives the window the keyboard focus and types the text there, key by key. Characters
    // that the server's keyboard map lacks cannot be typed this way.
    bool typeText(const QString& window, const QString& text) const;
    // Moves the pointer to a point of the window, relative to its top-left corner, and clicks
    // the left button `count` times, quickly enough for two to make a double-click.
    bool click(const QString& window, int x, int y, int count = 1) const;
    // Saves a picture of the whole screen; needs ImageMagick's import.
    bool saveScreenshot(const QString& path) const;

    // Runs xdotool on this server; returns its standard output, trimmed.
    QString xdotool(const QStringList& arguments, bool* ok = nullptr) const;

    // For a test's cleanup: when the test failed, keeps a picture of the screen in the temporary
    // folder as `name`.png and shows the program's last output, the best clues to what went
    // wrong; in any case stops the program if it still runs.
    void stopAfterTest(QProcess& program, const QString& name) const;

private:
    QProcess m_server;
    QProcess m_windowManager;
    QString m_display;
    QString m_error;
};
