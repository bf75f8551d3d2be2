// What an X client asked the window manager for one of its windows: its owner and its place.
#pragma once

#include <QRect>
#include <QString>

struct XWindowRequests
{
    bool read = false;        // false when the window could not be read
    quint32 transientFor = 0; // WM_TRANSIENT_FOR: the window it belongs to, 0 for none
    QRect place;              // WM_NORMAL_HINTS: the place it asked for, null when it named none
};

// Reads the requests of `window` (an id as xdotool gives it) on the X server `display`, over a
// connection of its own.
XWindowRequests ReadXWindowRequests(const QString& display, quint32 window);
