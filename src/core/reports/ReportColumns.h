#pragma once

#include <QString>
#include <QStringView>

#include <functional>
#include <vector>

// How the columns of a printed report share the width of the page, and what each cell shows.
// Positions and widths are layout inches; the caller measures texts in the font it prints with.
// No widget needed.

// The width of a text in layout inches, in the font being printed.
using TextWidth = std::function<double(QStringView)>;

// Space kept between neighbouring columns.
inline constexpr double kColumnGap = 0.08;

struct ReportColumn
{
    enum class Kind {
        Text,   // left-aligned; gives up width to the others and is cut with "…" to fit
        Number, // right-aligned; shown whole or as "###"
        Whole,  // left-aligned, such as a date; shown whole or as "###"
    };
    // Where the column starts on a page that holds every text; it runs to the next column's left
    // edge (the page's right edge for the last one), less the gap.
    double left = 0;
    Kind kind = Kind::Text;
    // How narrow a text column may become.
    double minWidth = 0;
};

struct FittedColumn
{
    double left = 0;
    double right = 0;
    ReportColumn::Kind kind = ReportColumn::Kind::Text;
};

// The columns laid out from the first one's left edge to pageRight. needed[i] is the width of the
// widest text column i has to show (read for number and whole columns only). A column that needs
// more than its place takes it from the text columns, down to their smallest widths, then from
// columns wider than they need; where the page still cannot hold everything, the number and whole
// columns share what is left: each gets what it needs up to an equal share of what remains.
std::vector<FittedColumn>
fitColumns(const std::vector<ReportColumn> &columns, const std::vector<double> &needed, double pageRight);

struct PlacedText
{
    double x = 0; // left edge of the text
    QString text;
};

enum class Overflow {
    Cut,  // the longest start of the text that fits, followed by "…"
    Hash, // "###" (or nothing where even that does not fit): never a part of the text
};

// A text between left and right: left-aligned, or right-aligned at right; what does not fit is
// cut or replaced as overflow says.
PlacedText placeText(double left,
                     double right,
                     const QString &text,
                     bool alignRight,
                     Overflow overflow,
                     const TextWidth &width);

// A cell of the column: numbers right-aligned, texts left-aligned, each as the column's kind says.
PlacedText placeCell(const FittedColumn &column, const QString &text, const TextWidth &width);
// A column heading: aligned as the column's cells, cut to the column's width.
PlacedText placeHeading(const FittedColumn &column, const QString &text, const TextWidth &width);

// How many of at most `count` repeats of a text unitWidth wide fit in width.
int repeatsThatFit(int count, double unitWidth, double width);
