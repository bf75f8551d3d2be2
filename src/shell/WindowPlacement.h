// Where the program's windows open: centred on the screen as the user sees them.
#pragma once

class QWidget;

// Centres the top-level `window`, frame and title bar included, on the available area of its
// screen. Call it once the window has its size, before showing it. Until a window manager has
// framed the window its frame is not known: the frame of the last window framed stands in,
// and once the real frame is known the window is centred again, once.
void CentreOnScreen(QWidget* window);
