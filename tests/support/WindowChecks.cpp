/*
 * Checks that tests run on the main window: the toolbar's items, the layout of the two panes, and
 * the colours that a widget actually paints. Each check returns a list of readable problems, and
 * an empty list means the window passed. ReadPaintedText takes a screenshot of the widget's window
 * and guesses its background and text colours from how often each pixel colour occurs. Contrast
 * turns two such colours into a luminance ratio. DarkPalette provides a fixed dark palette for
 * tests that need one.
 */
#include "WindowChecks.h"

#include "mainwindow/MainToolbar.h"

#include <QAction>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QPixmap>
#include <QStatusBar>
#include <QTableView>
#include <QToolBar>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {

// Formats a rectangle as "x,y wxh", for example "10,20 30x40".
QString Describe(const QRect& r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// A separator has no text, so it is named by its position instead.
QString ItemName(QAction* action, int position)
{
    return action->isSeparator() ? QStringLiteral("separator %1").arg(position)
                                 : QStringLiteral("\"%1\"").arg(action->text());
}

// Converts an 8-bit sRGB channel to linear light. For example, 10 gives 0.0392, which is below the
// threshold and becomes about 0.003, while 255 gives 1.0.
double Linear(int channel)
{
    const double c = channel / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double Luminance(const QColor& colour)
{
    return 0.2126 * Linear(colour.red()) + 0.7152 * Linear(colour.green()) +
           0.0722 * Linear(colour.blue());
}

} // namespace

// A missing toolbar or a wrong item count returns one problem at once, because every later check
// depends on the item positions.
QStringList ToolbarProblems(QMainWindow* window)
{
    QStringList problems;
    auto* toolbar = window->findChild<QToolBar*>(QStringLiteral("MainToolbar"));
    auto* more = window->findChild<QLabel*>(QStringLiteral("MoreLabel"));
    if (toolbar == nullptr || more == nullptr) {
        return {QStringLiteral("no toolbar or no \"更多...\"")};
    }
    const QList<QAction*> actions = toolbar->actions();
    if (actions.size() != kToolbarItemCount) {
        return {QStringLiteral("%1 toolbar items").arg(actions.size())};
    }
    const QRect client = window->rect();
    QList<QRect> places;
    // Every position adds exactly one entry to places, an empty rectangle when there is no widget,
    // so the indices still match actions in the overlap loop. An empty rectangle overlaps nothing.
    for (int position = 0; position < kToolbarItemCount; ++position) {
        QAction* action = actions[position];
        const QString name = ItemName(action, position);
        QWidget* item = toolbar->widgetForAction(action);
        if (item == nullptr) {
            problems << name + QStringLiteral(" has no widget");
            places << QRect();
            continue;
        }
        const QRect place(item->mapTo(window, QPoint()), item->size());
        places << place;
        if (!item->isVisible()) {
            problems << name + QStringLiteral(" is not shown");
        }
        if (!client.contains(place)) {
            problems << name + QStringLiteral(" at ") + Describe(place) +
                            QStringLiteral(" is not inside the client area ") + Describe(client);
        }
        if (place.intersects(more->geometry())) {
            problems << name + QStringLiteral(" at ") + Describe(place) +
                            QStringLiteral(" lies under \"更多...\" at ") +
                            Describe(more->geometry());
        }
        if (!action->isSeparator()) {
            // The backup, restore and settings items are meant to be disabled and every other item
            // enabled. The widget and the action must both agree with that.
            const bool designed = position != kBackupPosition && position != kRestorePosition &&
                                  position != kSettingsPosition;
            if (item->isEnabled() != designed || action->isEnabled() != designed) {
                problems << name + (designed ? QStringLiteral(" is greyed")
                                             : QStringLiteral(" is not greyed"));
            }
            // The item needs sixteen pixels of room beyond the width of its caption.
            if (item->width() < 16 + item->fontMetrics().horizontalAdvance(action->text())) {
                problems << name + QStringLiteral(" is too narrow for its caption");
            }
        }
    }
    // Each pair of items is compared once.
    for (int a = 0; a < places.size(); ++a) {
        for (int b = a + 1; b < places.size(); ++b) {
            if (places[a].intersects(places[b])) {
                problems << ItemName(actions[a], a) + QStringLiteral(" overlaps ") +
                                ItemName(actions[b], b);
            }
        }
    }
    return problems;
}

QStringList PaneProblems(QMainWindow* window)
{
    QStringList problems;
    auto* toolbar = window->findChild<QToolBar*>(QStringLiteral("MainToolbar"));
    auto* status = window->findChild<QStatusBar*>(QStringLiteral("StatusBar"));
    auto* list = window->findChild<QTableView*>(QStringLiteral("AccountList"));
    auto* detail = window->findChild<QWidget*>(QStringLiteral("DetailFrame"));
    if (toolbar == nullptr || status == nullptr || list == nullptr || detail == nullptr) {
        return {QStringLiteral("a part of the window is missing")};
    }
    const auto expect = [&problems](const char* what, int actual, int expected) {
        if (actual != expected) {
            problems << QStringLiteral("%1: %2, expected %3")
                            .arg(QLatin1String(what))
                            .arg(actual)
                            .arg(expected);
        }
    };
    const QRect listRect = list->geometry();
    const QRect detailRect = detail->geometry();
    const int clientWidth = window->width();
    // The toolbar's bottom() is its last row, so +1 is the first row below it, and the list starts
    // five pixels lower still.
    expect("list top", listRect.top(), toolbar->geometry().bottom() + 1 + 5);
    expect("detail top", detailRect.top(), listRect.top());
    expect("left margin", listRect.left(), 8);
    expect("gap between the panes", detailRect.left() - listRect.right() - 1, 8);
    // The three 8-pixel gaps take 24 pixels, and the two equal panes split the rest. An odd
    // remainder goes to the right margin: a width of 1025 leaves 1001, so that margin is 9.
    expect("right margin", clientWidth - detailRect.right() - 1, 8 + (clientWidth - 24) % 2);
    expect("gap above the status bar", status->y() - listRect.bottom() - 1, 8);
    expect("detail height", detailRect.height(), listRect.height());
    expect("detail width", detailRect.width(), listRect.width());
    // A pane with no height is reported even if the other measurements happen to match.
    if (listRect.height() <= 0) {
        problems << QStringLiteral("no room left for the panes");
    }
    return problems;
}

PaintedText ReadPaintedText(QWidget* widget)
{
    QWidget* window = widget->window();
    const QPixmap shot = window->grab();
    const QImage image = shot.toImage();
    const qreal ratio = shot.devicePixelRatio();
    // Inside the widget's frame, if it has one: only the text and what it is drawn on.
    const QRect inner = widget->contentsRect();
    const QRect logical(widget->mapTo(window, inner.topLeft()), inner.size());
    // Converts logical coordinates to the grab's device pixels. At a ratio of 2, the logical
    // rectangle 10,5 100x20 becomes 20,10 200x40.
    const QRect device(QPoint(qRound(logical.x() * ratio), qRound(logical.y() * ratio)),
                       QSize(qRound(logical.width() * ratio), qRound(logical.height() * ratio)));
    QHash<QRgb, int> counts;
    for (int y = device.top(); y <= device.bottom(); ++y) {
        for (int x = device.left(); x <= device.right(); ++x) {
            // Pixels that fall outside the captured image are skipped.
            if (image.valid(x, y)) {
                // Alpha is forced to opaque, so pixels that differ only in transparency count as
                // one colour.
                ++counts[image.pixel(x, y) | 0xff000000u];
            }
        }
    }
    const auto byCount = [](const std::pair<QRgb, int>& a, const std::pair<QRgb, int>& b) {
        return a.second < b.second;
    };
    std::vector<std::pair<QRgb, int>> sorted;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        sorted.emplace_back(it.key(), it.value());
    }
    // The sort is ascending, so the last entry is the most common colour, taken as the background,
    // and the one before it is the text. Colours with equal counts come out in no fixed order.
    // With fewer than two colours, the missing ones keep PaintedText's defaults.
    std::sort(sorted.begin(), sorted.end(), byCount);
    PaintedText painted;
    if (!sorted.empty()) {
        painted.background = QColor(sorted.back().first);
    }
    if (sorted.size() > 1) {
        painted.text = QColor(sorted[sorted.size() - 2].first);
    }
    return painted;
}

// The ratio ranges from 1 to 21 and does not depend on argument order. Black against white gives
// (1 + 0.05) / (0 + 0.05) = 21.
double Contrast(const QColor& a, const QColor& b)
{
    const double la = Luminance(a);
    const double lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QPalette DarkPalette()
{
    const QColor window(0x35, 0x35, 0x35);
    const QColor text(0xee, 0xee, 0xec);
    // The arguments are, in order, window text, button, light, dark, mid, text, bright text, base
    // and window.
    QPalette palette(text, window, window.lighter(150), window.darker(150), window.darker(120),
                     text, Qt::white, QColor(0x2d, 0x2d, 0x2d), window);
    palette.setColor(QPalette::Highlight, QColor(0x15, 0x53, 0x9e));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::ToolTipBase, window);
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::PlaceholderText, text.darker(150));
    // Disabled text is set to a single grey in its three roles.
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x91, 0x91, 0x90));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x91, 0x91, 0x90));
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(0x91, 0x91, 0x90));
    return palette;
}
