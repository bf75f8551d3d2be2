// Where the main window's panes and status-bar parts go for a given window size.
#include "mainwindow/MainWindowLayout.h"

#include "shell/TextOps.h"

namespace {

constexpr int kMargin = 8;    // left of the list, between the panes, right of the view
constexpr int kPaneGap = 5;   // between the toolbar and the panes
constexpr int kPartSlack = 5; // a link's part is this much wider than the link
constexpr int kLinkInset = 3; // WebLink from the start of part 1, IdLink from the right edge

// Pixel arithmetic is done on doubles and truncated toward zero, so that odd differences and
// negative values (a minimised window) halve the same way everywhere.
int Half(int value)
{
    return TruncateToInt(static_cast<double>(value) / 2.0);
}

} // namespace

MainLayout ComputeMainLayout(const MainLayoutInput& in)
{
    MainLayout out;
    const int paneWidth = Half(in.clientWidth - 3 * kMargin);
    const int paneTop = in.toolbarHeight + kPaneGap;
    const int paneHeight = in.statusTop - paneTop - kMargin;
    out.accountList = QRect(kMargin, paneTop, paneWidth, paneHeight);
    out.detailView = QRect(paneWidth + 2 * kMargin, paneTop, paneWidth, paneHeight);

    out.partWidths[2] = in.idLinkSize.width() + kPartSlack;
    out.partWidths[1] = in.webLinkSize.width() + kPartSlack;
    out.partWidths[0] = in.clientWidth - out.partWidths[1] - out.partWidths[2];

    out.webLinkPos =
        QPoint(out.partWidths[0] + kLinkInset, Half(in.statusHeight - in.webLinkSize.height()));
    out.idLinkPos = QPoint(in.clientWidth - in.idLinkSize.width() - kLinkInset,
                           Half(in.statusHeight - in.idLinkSize.height()));
    return out;
}
