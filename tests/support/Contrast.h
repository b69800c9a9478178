#pragma once

#include <QColor>
#include <QRect>

class QImage;

// Relative luminance and contrast ratio as used for judging text on a background (WCAG 2).
double luminance(const QColor &colour);
double contrast(const QColor &a, const QColor &b);

// The text drawn in an area of a picture, measured against the area's background: the background
// is the area's most common colour, the text the colour that stands out most from it.
struct DrawnText
{
    QColor background;
    QColor text;
    double contrast = 1;
};
DrawnText drawnText(const QImage &image, const QRect &area);
