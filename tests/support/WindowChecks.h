// Checks of the main window as a user sees it: the toolbar's rows, the panes' places, and the
// contrast of the texts as painted. Each returns what is wrong, one line per fault, or nothing.
#pragma once

#include <QColor>
#include <QPalette>
#include <QStringList>

class QMainWindow;
class QWidget;

// Every toolbar item is shown inside the window's client area, overlapping neither another item
// nor "更多..."; each button is enabled as designed (backup, restore and settings greyed).
QStringList ToolbarProblems(QMainWindow* window);

// The list and the detail pane start 5 pixels below the toolbar's bottom edge, end 8 above the
// status bar, and keep 8 pixels left, between and right of them (9 on the right for an odd
// width).
QStringList PaneProblems(QMainWindow* window);

// The colours that `widget` shows inside its frame as part of its window (the window is
// grabbed, so whatever lies beneath the widget counts): the most frequent one is the background and
// the most frequent of the others the text, which for an underlined or plain line of text is
// the colour it was drawn in.
struct PaintedText
{
    QColor background;
    QColor text;
};
PaintedText ReadPaintedText(QWidget* widget);

// The contrast ratio as accessibility guidelines define it: 1 to 21.
double Contrast(const QColor& a, const QColor& b);

// A dark palette as the desktops' dark themes have it (window #353535, light text).
QPalette DarkPalette();
