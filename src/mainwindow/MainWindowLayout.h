// Where the main window's panes and status-bar parts go for a given window size.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

// What the main window's layout reads from the window, in pixels.
struct MainLayoutInput
{
    int clientWidth = 0;
    int toolbarHeight = 0; // outer height of MainToolbar
    int statusTop = 0;     // top edge of StatusBar in the window's client coordinates
    int statusHeight = 0;  // outer height of StatusBar
    QSize webLinkSize;     // WebLink and IdLink keep their sizes; only their places change
    QSize idLinkSize;
};

// Where the layout puts things. The two panes are in client coordinates; the links are
// relative to StatusBar, whose three parts lie side by side from its left edge.
struct MainLayout
{
    QRect accountList;
    QRect detailView;
    int partWidths[3] = {0, 0, 0};
    QPoint webLinkPos;
    QPoint idLinkPos;
};

// Two equal panes between the toolbar and the status bar with 8-pixel margins; part 0 of the
// status bar takes whatever width the two links leave, WebLink starts 3 pixels into part 1
// and IdLink ends 3 pixels before the right edge, both centred vertically. Halves truncate
// toward zero, so a status bar lower than a link puts the link at top 0, and a minimised
// window (client width 0) gives negative widths, which the caller must not apply as they are.
MainLayout ComputeMainLayout(const MainLayoutInput& input);
