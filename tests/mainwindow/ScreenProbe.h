// Watching a private X server as its user does, for benchmarks: the moment a program's window
// maps, keys pressed into it, and whether a part of the screen shows a page of text yet.
#pragma once

#include <QDeadlineTimer>
#include <QRect>
#include <QString>

#include <cstdint>

struct xcb_connection_t;

// One connection of its own to the X server, made before the program under test starts, so
// that no map of its windows is missed. Every call answers from the server itself: no other
// process is started, so nothing competes with the program for the machine while it is timed.
class ScreenProbe
{
public:
    explicit ScreenProbe(const QString& display);
    ~ScreenProbe();
    ScreenProbe(const ScreenProbe&) = delete;
    ScreenProbe& operator=(const ScreenProbe&) = delete;

    bool isConnected() const { return m_connection != nullptr; }

    // Forgets the maps and unmaps seen so far; call right before starting a program.
    void forgetEvents();

    // Waits until a top-level window of process `pid` is mapped and returns its id, 0 when
    // none is mapped within `timeoutMs` or the process `stillRunning` says it has gone.
    template <typename StillRunning>
    std::uint32_t waitForWindow(qint64 pid, int timeoutMs, StillRunning stillRunning);

    // Waits until `window` is unmapped or destroyed; false when it is still up after
    // `timeoutMs`.
    bool waitForUnmap(std::uint32_t window, int timeoutMs);

    // Gives `window` the keyboard focus and presses and releases the key `keysym` there
    // (an X keysym, e.g. 0xff54 for Down), with `modifiers` (X modifier bits, e.g. 8 for Alt)
    // held.
    bool pressKey(std::uint32_t window, std::uint32_t keysym, std::uint16_t modifiers = 0);

    // `rect`, given relative to the window's top-left corner, on the screen.
    QRect onScreen(std::uint32_t window, const QRect& rect);

    // True when the screen rectangle shows text on a light page: some dark pixels (text) on a
    // mostly light ground, which neither a blank page nor a not-yet-drawn black surface is.
    bool showsText(const QRect& screenRect);

private:
    // Reads the events that have arrived: returns the first top-level window of `pid` mapped
    // among them, 0 if none; sets `*unmapped` when `window` was unmapped or destroyed.
    std::uint32_t readEvents(qint64 pid, std::uint32_t window = 0, bool* unmapped = nullptr);
    // Waits at most `timeoutMs` for the next event to arrive.
    void waitForEvent(int timeoutMs);
    qint64 windowPid(std::uint32_t window);
    std::uint8_t keycodeOf(std::uint32_t keysym);

    xcb_connection_t* m_connection = nullptr;
    std::uint32_t m_root = 0;
    std::uint32_t m_pidAtom = 0;
};

template <typename StillRunning>
std::uint32_t ScreenProbe::waitForWindow(qint64 pid, int timeoutMs, StillRunning stillRunning)
{
    const QDeadlineTimer deadline(timeoutMs);
    std::uint32_t mapped = 0;
    while ((mapped = readEvents(pid)) == 0 && !deadline.hasExpired() && stillRunning()) {
        waitForEvent(20);
    }
    return mapped;
}
