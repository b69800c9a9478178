/*
 * Computes WCAG 2 luminance and contrast ratios, and uses them to pick out the background and text
 * colours in an area of a rendered image.
 */
#include "support/Contrast.h"

#include <QHash>
#include <QImage>

#include <cmath>

double luminance(const QColor &colour)
{
    const auto channel = [](double v) {
        // Turns a gamma-encoded channel in 0..1 into linear light; white gives luminance 1 and
        // black 0, so their contrast is 1.05 / 0.05 = 21.
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF())
           + 0.0722 * channel(colour.blueF());
}

double contrast(const QColor &a, const QColor &b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

DrawnText drawnText(const QImage &image, const QRect &area)
{
    // Pixels outside the image are skipped, and alpha is forced opaque so that colours differing
    // only in alpha count together. An area wholly outside leaves the defaults and a contrast of
    // 1.
    const QRect inside = area & image.rect();
    QHash<QRgb, int> counts;
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x)
            ++counts[image.pixel(x, y) | 0xFF000000];
    }
    DrawnText drawn;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            drawn.background = QColor::fromRgb(it.key());
        }
    }
    drawn.text = drawn.background;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        const QColor colour = QColor::fromRgb(it.key());
        const double c = contrast(colour, drawn.background);
        if (c > drawn.contrast) {
            drawn.contrast = c;
            drawn.text = colour;
        }
    }
    return drawn;
}
