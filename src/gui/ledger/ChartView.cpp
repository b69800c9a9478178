/*
 * Sets up Qt Charts views and fits their axes: a line chart plotted against record numbers and a
 * bar chart of one amount per symbol. Both share valueAxis, which reuses the first value axis of
 * an orientation or adds one, and paddedRange, which adds a 5% margin. fitLineAxes attaches new
 * series to the shared axes and sizes them to the longest line and the range of values. showBars
 * rebuilds one bar set per symbol under a single blank category and keeps zero inside the amount
 * range.
 */
#include "gui/ledger/ChartView.h"

#include <QtCharts/QBarCategoryAxis>
#include <QtCharts/QBarSeries>
#include <QtCharts/QBarSet>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QValueAxis>
#include <QtCharts/QXYSeries>

#include <algorithm>
#include <cmath>

namespace {
QValueAxis *valueAxis(QChart *chart, Qt::Orientation orientation, const QString &format)
{
    // Reuse keeps one value axis per orientation across calls, and the label format is set only
    // when an axis is created. If the first axis is of another kind, a new value axis is added.
    if (auto *axis = qobject_cast<QValueAxis *>(chart->axes(orientation).value(0)))
        return axis;
    auto *axis = new QValueAxis(chart);
    axis->setLabelFormat(format);
    chart->addAxis(axis, orientation == Qt::Horizontal ? Qt::AlignBottom : Qt::AlignLeft);
    return axis;
}

// Bounds that show every value with a little room above and below; with fromZero, 0 too.
std::pair<double, double> paddedRange(double low, double high, bool fromZero)
{
    if (fromZero) {
        low = std::min(low, 0.0);
        high = std::max(high, 0.0);
    }
    // For example, 5..5 without fromZero becomes 4..6 with a pad of 0.1, giving 3.9..6.1.
    if (low == high) {
        low -= 1;
        high += 1;
    }
    const double pad = (high - low) * 0.05;
    // A bound resting on zero with fromZero gets no pad. For example, 0..200 gives a pad of 10 and
    // the bounds 0..210.
    return {low - (fromZero && low == 0 ? 0 : pad), high + (fromZero && high == 0 ? 0 : pad)};
}
} // namespace

QChartView *makeChartView(QWidget *parent, const char *objectName, const QString &title)
{
    auto *chart = new QChart;
    chart->setTitle(title);
    auto *view = new QChartView(chart, parent);
    view->setObjectName(QLatin1String(objectName));
    view->setRenderHint(QPainter::Antialiasing);
    // Drawn again whole: redrawing only what changed left marks of points from before the axes
    // moved.
    view->setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
    view->setAccessibleName(title);
    return view;
}

void fitLineAxes(QChart *chart, const QList<ValueLine> &lines)
{
    QValueAxis *x = valueAxis(chart, Qt::Horizontal, QStringLiteral("%d"));
    QValueAxis *y = valueAxis(chart, Qt::Vertical, QStringLiteral("%.2f"));
    for (QAbstractSeries *series : chart->series()) {
        // Only series without axes are attached, so calling this again does not attach them twice.
        if (series->attachedAxes().isEmpty()) {
            series->attachAxis(x);
            series->attachAxis(y);
        }
        // A line of one record has no stretch to draw: its mark is all there is to see.
        if (auto *line = qobject_cast<QXYSeries *>(series)) {
            line->setPointsVisible(true);
            line->setMarkerSize(5);
        }
    }
    // longest starts at 1 so that an empty chart still gets the range 0.5..1.5.
    double longest = 1;
    double low = 0;
    double high = 0;
    bool any = false;
    for (const ValueLine &line : lines) {
        longest = std::max(longest, double(line.points.size()));
        for (const QPointF &point : line.points) {
            // The first point seeds low and high. With no points both stay 0, and paddedRange
            // gives -1.05..1.05.
            low = any ? std::min(low, point.y()) : point.y();
            high = any ? std::max(high, point.y()) : point.y();
            any = true;
        }
    }
    // Half a step of room at either end keeps the first and last marks whole; the ticks stay on
    // the record numbers.
    x->setRange(0.5, longest + 0.5);
    x->setTickType(QValueAxis::TicksDynamic);
    x->setTickAnchor(1);
    // Keeps about ten ticks or fewer. For example, 25 records give ceil(2.5) = 3, with ticks at 1,
    // 4, 7 and so on.
    x->setTickInterval(std::max(1.0, std::ceil(longest / 10)));
    const auto [bottom, top] = paddedRange(low, high, false);
    y->setRange(bottom, top);
}

void showBars(QChart *chart, QBarSeries *bars, const QList<ValuePoint> &values)
{
    bars->clear();
    // Starting at 0 keeps zero inside the range even when every amount is positive or every amount
    // is negative.
    double low = 0;
    double high = 0;
    for (const ValuePoint &value : values) {
        auto *set = new QBarSet(value.symbol);
        set->append(value.extension);
        bars->append(set);
        low = std::min(low, value.extension);
        high = std::max(high, value.extension);
    }
    QValueAxis *amounts = valueAxis(chart, Qt::Vertical, QStringLiteral("%.0f"));
    if (bars->attachedAxes().isEmpty()) {
        auto *group = qobject_cast<QBarCategoryAxis *>(chart->axes(Qt::Horizontal).value(0));
        if (!group) {
            group = new QBarCategoryAxis(chart);
            // A single blank category groups all the sets into one unlabelled slot, with the
            // symbols telling the bars apart.
            group->append(QStringLiteral(" "));
            chart->addAxis(group, Qt::AlignBottom);
        }
        bars->attachAxis(group);
        bars->attachAxis(amounts);
    }
    const auto [bottom, top] = paddedRange(low, high, true);
    amounts->setRange(bottom, top);
}
