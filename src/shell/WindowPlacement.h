// Where the program's windows open and how large they are: centred on the screen, at a fixed size.
#pragma once

class QSize;
class QWidget;

// Centres the top-level `window`, frame and title bar included, on the available area of its
// screen. Call it once the window has its size, before showing it. Until a window manager has
// framed the window its frame is not known: the frame of the last window framed stands in,
// and once the real frame is known the window is centred again, once.
void CentreOnScreen(QWidget* window);

// True where the program's windows are Wayland clients: there the compositor alone decides
// where windows go, which one is on top, and whether one is maximised.
bool WindowSystemIsWayland();

// Gives the top-level `window` the size `size`, which the user cannot change. On Wayland a
// compositor may maximise any window all the same (Qt draws the title bar there itself, with a
// maximise box whatever the window asks for), and a client that then keeps another size breaks
// the protocol and is cut off by the compositor: there the size is the least one instead, and a
// maximised window takes the room it is given.
void FixWindowSize(QWidget* window, QSize size);
