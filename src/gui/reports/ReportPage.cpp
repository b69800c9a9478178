// The printed page of a report: its header, its columns fitted to the texts at the chosen font
// size, each line of data and the lines that close a block or the summary.
#include "gui/reports/PrntPrmt.h"

#include "core/quotes/HoldingFigures.h"
#include "core/reports/ReportFormat.h"
#include "gui/reports/ReportSink.h"

#include <QDateTime>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPrinter>

#include <QHash>

#include <array>
#include <bit>
#include <cmath>
#include <memory>

namespace {
using Kind = ReportColumn::Kind;

// Layout inches as fixed-point ten-thousandths, so sums such as 0.25 + 0.7 are exact.
constexpr int fixed(double inches)
{
    return int(inches * 10000 + (inches < 0 ? -0.5 : 0.5));
}
constexpr int kLineStep = fixed(0.22);
// The right edge of what is printed, in layout inches across the printable width of 8.3.
constexpr double kPageRight = 8.2;

QString dashes(int count)
{
    return QString(count, QLatin1Char('-'));
}

// The column of each report that the blocks' and the summary's totals stand in.
constexpr size_t kAmountColumn = 4;
constexpr size_t kDifferenceColumn = 6;
constexpr size_t kPercentColumn = 7;

// Widths of texts in one font on the printer, in layout inches. Each ASCII character is measured
// once; printing only the characters' advances (no shaping) makes their sum the text's width.
struct GlyphWidths
{
    QFontMetricsF metrics;
    double perInch;
    std::array<double, 128> ascii;
};

QFont reportFont(int units)
{
    // The application's sans font, narrowed where a condensed face exists, so names and numbers
    // keep to their columns.
    QFont font = QGuiApplication::font();
    font.setStretch(QFont::Condensed);
    // No shaping for scripts that need none: no "ff" ligatures, so the PDF's text reads and
    // searches as written, and drawing is quicker.
    font.setStyleStrategy(QFont::PreferNoShaping);
    font.setPointSizeF(units * TPrntPrmt1::kPointsPerFontUnit);
    return font;
}
} // namespace

// Texts of cells, each made once for values that come again: the rows of a holding share its
// quantity and average cost, and rows share days and times of day.
struct CellTexts
{
    std::array<quint64, 6> lastBits{};
    std::array<QString, 6> lastTexts;
    QHash<qint64, QString> days;
    QHash<int, QString> times;

    const QString &number(size_t k, const QVariant &value)
    {
        bool ok = false;
        double d = value.isNull() ? 0.0 : value.toDouble(&ok);
        if (!ok)
            d = 0.0;
        const quint64 bits = std::bit_cast<quint64>(d);
        if (lastTexts[k].isNull() || lastBits[k] != bits) {
            lastBits[k] = bits;
            lastTexts[k] = FormatNumber(d);
        }
        return lastTexts[k];
    }
    const QString &day(const QDate &date)
    {
        auto it = days.find(date.toJulianDay());
        if (it == days.end())
            it = days.insert(date.toJulianDay(), reportDateText(date));
        return *it;
    }
    // As reportDateTimeText.
    QString dateTime(const QDateTime &dateTime)
    {
        if (!dateTime.isValid())
            return {};
        const QTime time = dateTime.time();
        if (time == QTime(0, 0))
            return day(dateTime.date());
        const int second = time.msecsSinceStartOfDay() / 1000;
        auto it = times.find(second);
        if (it == times.end())
            it = times.insert(second, reportTimeText(QTime::fromMSecsSinceStartOfDay(second * 1000)));
        return day(dateTime.date()) + QLatin1Char(' ') + *it;
    }
};

const std::vector<ReportHeading> &reportHeadings(TPrntPrmt1::Report report)
{
    // A symbol shows whole, as a number does: cut short it would name another holding. A name
    // gives width to the others down to half an inch.
    const auto symbol = [](double left) {
        return ReportColumn{left, Kind::Whole, 0};
    };
    const ReportColumn name{0.95, Kind::Text, 0.5};
    const auto number = [](double left) {
        return ReportColumn{left, Kind::Number, 0};
    };
    static const std::vector<ReportHeading> summary{{"Symbol", symbol(0.25)},
                                                    {"Investment Name", name},
                                                    {"Quantity", number(2.45)},
                                                    {"Price", number(3.44)},
                                                    {"Amount", number(4.43)},
                                                    {"Ave. Cost Amt.", number(5.42)},
                                                    {"Difference", number(6.41)},
                                                    {"Percent", number(7.40)}};
    static const std::vector<ReportHeading> purchase{{"Symbol", symbol(0.2)},
                                                     {"Investment Name", name},
                                                     {"Quantity", number(2.4)},
                                                     {"Price", number(3.4)},
                                                     {"Amount", number(4.4)},
                                                     {"Transaction", {5.2, Kind::Text, 0.4}},
                                                     {"Transaction Date", {6.3, Kind::Whole, 0}}};
    static const std::vector<ReportHeading> history{{"Symbol", symbol(0.2)},
                                                    {"Investment Name", name},
                                                    {"Quantity", number(2.4)},
                                                    {"Price", number(3.2)},
                                                    {"Amount", number(4.0)},
                                                    {"Ave. Cost.", number(4.8)},
                                                    {"Difference", number(5.6)},
                                                    {"Percent", number(6.2)},
                                                    {"Last Updated", {6.9, Kind::Whole, 0}}};
    switch (report) {
    case TPrntPrmt1::Report::Purchase:
        return purchase;
    case TPrntPrmt1::Report::History:
        return history;
    case TPrntPrmt1::Report::Summary:
        break;
    }
    return summary;
}

int TPrntPrmt1::dx(double inches) const
{
    return int(std::lround(inches * WkXRes));
}

int TPrntPrmt1::dy(double inches) const
{
    return int(std::lround(inches * WkYRes));
}

void TPrntPrmt1::setFontUnits(int units)
{
    m_painter->setFont(reportFont(units));
    m_ascent = m_painter->fontMetrics().ascent();
}

TextWidth TPrntPrmt1::textWidthAt(int units) const
{
    auto widths = std::make_shared<GlyphWidths>(
            GlyphWidths{QFontMetricsF(reportFont(units), m_painter->device()), double(WkXRes), {}});
    widths->ascii.fill(-1);
    return [widths](QStringView text) {
        double sum = 0;
        for (const QChar c : text) {
            if (c.unicode() >= widths->ascii.size())
                return widths->metrics.horizontalAdvance(text.toString()) / widths->perInch;
            double &advance = widths->ascii[c.unicode()];
            if (advance < 0)
                advance = widths->metrics.horizontalAdvance(c);
            sum += advance;
        }
        return sum / widths->perInch;
    };
}

double TPrntPrmt1::lineHeightAt(int units) const
{
    return QFontMetricsF(reportFont(units), m_painter->device()).height() / WkYRes;
}

void TPrntPrmt1::PrintText(int x, int y, const QString &text)
{
    if (!m_painter)
        return;
    // The text's top-left corner at (x, y), left-aligned, not wrapped: the same as drawing it in
    // its measured rectangle aligned to the left and the top, without measuring every text.
    m_painter->drawText(x, y + m_ascent, text);
    ++m_textsDrawn;
}

void TPrntPrmt1::printPlaced(const PlacedText &placed, int y)
{
    if (!placed.text.isEmpty())
        PrintText(dx(placed.x), y, placed.text);
}

void TPrntPrmt1::startPages()
{
    // Below the page, so the first line starts one with its header.
    m_y = fixed(PageY);
    m_pageStarted = false;
    m_headerAccount.clear();
    setFontUnits(MULTPLYFONT * 11);
    m_bodyWidth = textWidthAt(MULTPLYFONT * 11);
    m_cellTexts = std::make_shared<CellTexts>();
    m_neededWidths.assign(reportHeadings(m_report).size(), 0.0);
}

std::vector<QString> TPrntPrmt1::rowCells(const ReportRow &row)
{
    CellTexts &texts = *m_cellTexts;
    std::vector<QString> cells{row.symbol};
    switch (m_report) {
    case Report::Summary:
        cells.push_back(row.name.left(26));
        for (size_t k = 0; k < 6; ++k)
            cells.push_back(texts.number(k, row.numbers[k]));
        break;
    case Report::Purchase:
        cells.push_back(row.name.left(24));
        for (size_t k = 0; k < 3; ++k)
            cells.push_back(texts.number(k, row.numbers[k]));
        cells.push_back(row.transaction);
        cells.push_back(texts.dateTime(row.when.toDateTime()));
        break;
    case Report::History:
        cells.push_back(row.name.left(27));
        for (size_t k = 0; k < 6; ++k)
            cells.push_back(texts.number(k, row.numbers[k]));
        cells.push_back(texts.dateTime(row.when.toDateTime()));
        break;
    }
    return cells;
}

void TPrntPrmt1::needWidth(size_t column, const QString &text)
{
    if (column < m_neededWidths.size())
        m_neededWidths[column] = std::max(m_neededWidths[column], m_bodyWidth(text));
}

void TPrntPrmt1::measureRow(const ReportRow &row)
{
    if (row.bare) {
        needWidth(0, row.symbol);
        return;
    }
    const std::vector<ReportHeading> &headings = reportHeadings(m_report);
    const std::vector<QString> cells = rowCells(row);
    for (size_t i = 0; i < cells.size() && i < headings.size(); ++i) {
        if (headings[i].column.kind != Kind::Text)
            needWidth(i, cells[i]);
    }
}

void TPrntPrmt1::measureBlockEnd(std::optional<double> total)
{
    if (m_report == Report::Purchase && total)
        needWidth(kAmountColumn, FormatNumber(*total));
}

void TPrntPrmt1::measureSummaryEnd(double extensionTotal, double differenceTotal, double costTotal)
{
    needWidth(kAmountColumn, FormatNumber(extensionTotal));
    needWidth(kDifferenceColumn, FormatNumber(differenceTotal));
    needWidth(kPercentColumn, FormatNumber(gainPercent(differenceTotal, costTotal)));
}

void TPrntPrmt1::fitColumnsToPage()
{
    std::vector<ReportColumn> columns;
    for (const ReportHeading &h : reportHeadings(m_report))
        columns.push_back(h.column);
    m_columns = fitColumns(columns, m_neededWidths, kPageRight);
    m_headingWidth = textWidthAt(MULTPLYFONT * 12);
    m_headerWidth = textWidthAt(MULTPLYFONT * 9);
}

// A label with its value after it: at valueX, or further right where the label is wider.
void TPrntPrmt1::printLabelled(double x, double valueX, double y, const QString &label, const QString &value)
{
    const int dyY = dy(y);
    printPlaced(placeText(x, kPageRight, label, false, Overflow::Cut, m_headerWidth), dyY);
    const double at = std::max(valueX, x + m_headerWidth(label) + kColumnGap);
    printPlaced(placeText(at, kPageRight, value, false, Overflow::Cut, m_headerWidth), dyY);
}

void TPrntPrmt1::printDashes(double x, double y, int count, const TextWidth &width)
{
    const int shown = repeatsThatFit(count, width(u"-"), kPageRight - x);
    PrintText(dx(x), dy(y), dashes(shown));
}

void TPrntPrmt1::PrintPageHeader()
{
    if (!m_painter)
        return;
    const QDateTime now = QDateTime::currentDateTime();
    setFontUnits(MULTPLYFONT * 9);
    // Large fonts move the second line and the dashes down rather than over the line above.
    const double secondLine = std::max(0.32, 0.2 + lineHeightAt(MULTPLYFONT * 9));
    printLabelled(0.2, 0.8, 0.2, QStringLiteral("Date"), reportDateText(now.date()));
    printLabelled(0.2, 0.8, secondLine, QStringLiteral("Time"), reportTimeText(now.time()));
    printLabelled(7.0, 7.8, 0.2, QStringLiteral("Page No."), QString::number(PAGENO));
    ++PAGENO;
    printLabelled(7.0, 7.8, secondLine, QStringLiteral("Account"), m_headerAccount);

    setFontUnits(MULTPLYFONT * 16);
    const QString title = reportTitle(m_report);
    WkTxtWidth = m_painter->fontMetrics().horizontalAdvance(title);
    PrintText(int(std::lround((PageX * WkXRes - WkTxtWidth) / 2)), dy(0.25), title);

    setFontUnits(MULTPLYFONT * 12);
    const std::vector<ReportHeading> &headings = reportHeadings(m_report);
    for (size_t i = 0; i < headings.size() && i < m_columns.size(); ++i)
        printPlaced(placeHeading(m_columns[i], QLatin1String(headings[i].text), m_headingWidth), dy(0.75));
    int dashCount = 76;
    switch (m_report) {
    case Report::Summary:
        break;
    case Report::Purchase:
        dashCount = 74;
        break;
    case Report::History:
        dashCount = 79;
        break;
    }
    printDashes(
            0.2, std::max(0.9, 0.75 + lineHeightAt(MULTPLYFONT * 12) * 0.8), dashCount * 2, m_headingWidth);
    PRINT_Y = 1.0;
}

// Before each printed line of the body: a new page (with its header) below 9.3 inches, then one
// line step.
void TPrntPrmt1::pageBreak()
{
    if (m_y > fixed(PageY) - fixed(1.5)) {
        if (m_pageStarted)
            m_printer->newPage();
        m_pageStarted = true;
        PrintPageHeader();
        m_y = fixed(PRINT_Y);
        setFontUnits(MULTPLYFONT * 11);
    }
}

void TPrntPrmt1::stepLine()
{
    m_y += kLineStep;
}

void TPrntPrmt1::printRow(const ReportRow &row)
{
    m_headerAccount = row.frstAccountNo;
    pageBreak();
    stepLine();
    const int y = dy(m_y / 10000.0);
    if (row.bare) {
        // Symbol and the whole name, which has the line to itself.
        printPlaced(placeCell(m_columns.front(), row.symbol, m_bodyWidth), y);
        const FittedColumn line{m_columns[1].left, m_columns.back().right, Kind::Text};
        printPlaced(placeCell(line, row.name, m_bodyWidth), y);
        return;
    }
    const std::vector<QString> cells = rowCells(row);
    for (size_t i = 0; i < cells.size() && i < m_columns.size(); ++i) {
        PlacedText placed = placeCell(m_columns[i], cells[i], m_bodyWidth);
        // A date and time too wide for its column shows the date alone.
        if (m_report != Report::Summary && i + 1 == cells.size() && placed.text != cells[i])
            placed = placeCell(m_columns[i], m_cellTexts->day(row.when.toDateTime().date()), m_bodyWidth);
        printPlaced(placed, y);
    }
}

// The lines that close a holding's block, without a page-break test: the last line of a block is
// at most at 9.52 inches, so they stay on the 10.8-inch page.
void TPrntPrmt1::printBlockEnd(std::optional<double> total, const QVariant &aveCost)
{
    stepLine();
    if (m_report != Report::Purchase) {
        printDashes(0.2, m_y / 10000.0, 87 * 2, m_bodyWidth);
        return;
    }
    // A holding without transactions has no total to show, only its average cost.
    if (total) {
        printDashes(m_columns[kAmountColumn].left, m_y / 10000.0, 78, m_bodyWidth);
        stepLine();
    }
    const int y = dy(m_y / 10000.0);
    if (total)
        printPlaced(placeCell(m_columns[kAmountColumn], FormatNumber(*total), m_bodyWidth), y);
    // "Ave. Cost: " and the figure after it, in the room of the last two columns.
    const QString label = QStringLiteral("Ave. Cost: ");
    const double left = m_columns[kAmountColumn + 1].left;
    const double right = m_columns.back().right;
    printPlaced(placeText(left, right, label, false, Overflow::Cut, m_bodyWidth), y);
    const FittedColumn figure{left + m_bodyWidth(label), right, Kind::Whole};
    printPlaced(placeCell(figure, FormatNumber(aveCost), m_bodyWidth), y);
}

// The summary's closing lines, after a page-break test so that they stay on a page (also for an
// empty list, which then gets its header). The percent is the difference over the cost, as for a
// holding; 0 when nothing was paid.
void TPrntPrmt1::printSummaryEnd(double extensionTotal, double differenceTotal, double costTotal)
{
    pageBreak();
    stepLine();
    printDashes(m_columns[kAmountColumn].left, m_y / 10000.0, 78, m_bodyWidth);
    stepLine();
    const int y = dy(m_y / 10000.0);
    printPlaced(placeCell(m_columns[kAmountColumn], FormatNumber(extensionTotal), m_bodyWidth), y);
    printPlaced(placeCell(m_columns[kDifferenceColumn], FormatNumber(differenceTotal), m_bodyWidth), y);
    printPlaced(placeCell(m_columns[kPercentColumn],
                          FormatNumber(gainPercent(differenceTotal, costTotal)),
                          m_bodyWidth),
                y);
}

// A purchase or history report without holdings still gets its first page with its header.
void TPrntPrmt1::printEmptyReport()
{
    if (!m_pageStarted)
        pageBreak();
}
