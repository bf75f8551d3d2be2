// The status bar links' colours, readable on whatever background the desktop's palette gives.
#pragma once

#include <QColor>

struct LinkColours
{
    QColor normal;
    QColor hover; // while the mouse is over the link
};

// The contrast ratio of two colours as the usual accessibility guidelines define it, from 1
// (the same luminance) to 21 (black on white).
double ContrastRatio(const QColor& a, const QColor& b);

// The designed blue RGB(0, 0, 255), light blue RGB(51, 153, 255) under the mouse, wherever the
// blue keeps a contrast of 4.5 : 1 against `background`. On a darker background the link takes
// the designed light blue instead, lightened just as much as a contrast of 4.5 : 1 needs, and a
// lighter blue still under the mouse. On a mid grey, where no light blue is readable, a blue
// darkened as much as that contrast needs.
LinkColours ReadableLinkColours(const QColor& background);
