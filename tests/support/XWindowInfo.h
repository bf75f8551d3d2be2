// What an X server knows of a client's window: what the client asked of the window manager,
// and how the window manager shows it.
#pragma once

#include <QRect>
#include <QString>
#include <QStringList>

// The X server to ask: its display, and the authority file it wants (as XAUTHORITY names it),
// empty when it asks for none.
struct XDisplay
{
    QString display;
    QString authority;
};

// What the client asked of the window manager.
struct XWindowRequests
{
    bool read = false;        // false when the window could not be read
    quint32 transientFor = 0; // WM_TRANSIENT_FOR: the window it belongs to, 0 for none
    QRect place;              // WM_NORMAL_HINTS: the place it asked for, null when it named none
};

// How the window manager shows it.
struct XWindowShown
{
    bool read = false;  // false when the window could not be read
    QRect frame;        // on the screen, with the frame that the window manager drew round it
    QStringList states; // _NET_WM_STATE, by name: "_NET_WM_STATE_MODAL", "_NET_WM_STATE_ABOVE"...
};

// Each reads `window` (an id as xdotool gives it) over a connection of its own.
XWindowRequests ReadXWindowRequests(const XDisplay& server, quint32 window);
XWindowShown ReadXWindowShown(const XDisplay& server, quint32 window);

// The top-level window named `name` (_NET_WM_NAME or WM_NAME), 0 when there is none.
quint32 FindXWindow(const XDisplay& server, const QString& name);
