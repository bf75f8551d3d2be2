// The status bar links' colours, readable on whatever background the desktop's palette gives.
#include "mainwindow/LinkColours.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr QRgb kLinkColour = qRgb(0, 0, 255);
constexpr QRgb kLinkHoverColour = qRgb(51, 153, 255);
constexpr double kReadableContrast = 4.5;
// How far, from 0 to 1, the mouse-over colour of a link on a dark background lies from the
// link's colour toward white.
constexpr double kHoverLightening = 0.4;
constexpr int kSteps = 40;

double Linear(int channel)
{
    const double c = channel / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double Luminance(const QColor& colour)
{
    const QColor rgb = colour.toRgb();
    return 0.2126 * Linear(rgb.red()) + 0.7152 * Linear(rgb.green()) + 0.0722 * Linear(rgb.blue());
}

QColor Mix(const QColor& from, const QColor& to, double amount)
{
    const auto channel = [amount](int a, int b) {
        return static_cast<int>(std::lround(a + (b - a) * amount));
    };
    return QColor(channel(from.red(), to.red()), channel(from.green(), to.green()),
                  channel(from.blue(), to.blue()));
}

// The first colour on the way from `from` to `to` that is readable on `background`; `to` when
// none before it is.
QColor FirstReadable(const QColor& from, const QColor& to, const QColor& background)
{
    for (int step = 0; step < kSteps; ++step) {
        const QColor colour = Mix(from, to, static_cast<double>(step) / kSteps);
        if (ContrastRatio(colour, background) >= kReadableContrast) {
            return colour;
        }
    }
    return to;
}

} // namespace

double ContrastRatio(const QColor& a, const QColor& b)
{
    const double la = Luminance(a);
    const double lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

LinkColours ReadableLinkColours(const QColor& background)
{
    const QColor blue(kLinkColour);
    if (ContrastRatio(blue, background) >= kReadableContrast) {
        return {blue, QColor(kLinkHoverColour)};
    }
    // White and black are equally readable on a background of this luminance: darker ones take
    // light text, lighter ones dark text.
    const double middle = std::sqrt(1.05 * 0.05) - 0.05;
    if (Luminance(background) < middle) {
        const QColor normal = FirstReadable(QColor(kLinkHoverColour), Qt::white, background);
        return {normal, Mix(normal, Qt::white, kHoverLightening)};
    }
    const QColor normal = FirstReadable(blue, Qt::black, background);
    return {normal, normal};
}
