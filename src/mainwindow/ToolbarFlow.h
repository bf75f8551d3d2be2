// Where the toolbar's items go when they wrap into rows.
#pragma once

#include <QList>
#include <QMargins>
#include <QRect>
#include <QSize>

// What the flow reads, in the toolbar's own pixels.
struct ToolbarFlowInput
{
    QList<QSize> itemSizes;  // left to right, separators included
    QList<bool> isSeparator; // one per item
    int width = 0;           // the toolbar's width
    QMargins margins;        // around the rows; the top one includes the divider line
    int spacing = 0;         // between items, and between rows
    QRect keepClear;         // no item may overlap this (the label over the toolbar's right end)
};

struct ToolbarFlow
{
    QList<QRect> places; // one per item
    int height = 0;      // the toolbar's height that holds every row
};

// Lays the items out left to right and starts a new row where the next item would not fit:
// within the toolbar's width, and left of `keepClear` in a row that it reaches into. Every row
// is as high as the highest item; a separator spans its row's height and moves to the next row
// together with the button after it, so that no row starts with a button that lost its
// separator. An item too wide for an empty row stays in that row.
ToolbarFlow FlowToolbarItems(const ToolbarFlowInput& input);
