// Where the toolbar's items go when they wrap into rows.
#include "mainwindow/ToolbarFlow.h"

#include <algorithm>

namespace {

// The right edge that items of the row at `top` may reach, `rowHeight` high.
int RowRight(const ToolbarFlowInput& in, int top, int rowHeight)
{
    const int right = in.width - in.margins.right();
    const QRect row(0, top, in.width, rowHeight);
    if (in.keepClear.isValid() && row.intersects(in.keepClear)) {
        return std::min(right, in.keepClear.left() - in.spacing);
    }
    return right;
}

// How many items, from `first`, move to a new row together: a separator with its button.
int UnitLength(const ToolbarFlowInput& in, qsizetype first)
{
    const qsizetype next = first + 1;
    return in.isSeparator[first] && next < in.isSeparator.size() && !in.isSeparator[next] ? 2 : 1;
}

} // namespace

ToolbarFlow FlowToolbarItems(const ToolbarFlowInput& in)
{
    ToolbarFlow out;
    const qsizetype count = in.itemSizes.size();
    int rowHeight = 0;
    for (qsizetype item = 0; item < count; ++item) {
        if (!in.isSeparator[item]) {
            rowHeight = std::max(rowHeight, in.itemSizes[item].height());
        }
    }
    if (rowHeight == 0) {
        for (const QSize& size : in.itemSizes) {
            rowHeight = std::max(rowHeight, size.height());
        }
    }

    const int left = in.margins.left();
    int x = left;
    int top = in.margins.top();
    out.places.reserve(count);
    for (qsizetype item = 0; item < count;) {
        const int length = UnitLength(in, item);
        int unitWidth = 0;
        for (int part = 0; part < length; ++part) {
            unitWidth += (part > 0 ? in.spacing : 0) + in.itemSizes[item + part].width();
        }
        if (x > left && x + unitWidth > RowRight(in, top, rowHeight)) {
            x = left;
            top += rowHeight + in.spacing;
        }
        for (int part = 0; part < length; ++part, ++item) {
            const QSize size = in.itemSizes[item];
            const int height = in.isSeparator[item] ? rowHeight : size.height();
            out.places << QRect(x, top + (rowHeight - height) / 2, size.width(), height);
            x += size.width() + in.spacing;
        }
    }
    out.height = top + rowHeight + in.margins.bottom();
    return out;
}
