// The Graphs tab: the value of holdings over their history, and the account's holdings by value.
#include "core/data/TableStore.h"
#include "core/data/TextHelpers.h"
#include "core/ledger/ChartData.h"
#include "gui/app/Tillwick.h"
#include "gui/app/Windows.h"
#include "gui/ledger/ChartView.h"
#include "gui/ledger/HistArch.h"
#include "gui/ledger/SelectDate.h"

#include <QtCharts/QBarSeries>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>
#include <QtCharts/QPieSeries>

#include <QAction>

#include <QMenu>
#include <QTabWidget>

// Redraws the bars and pie first. It then empties every line of Chart1 and, if the history table
// is open and shows records, refills one line per group of shown records.
void TTillwick1::ChartSetup()
{
    // The account's holdings by value need no history: they are drawn in any case.
    drawHoldingCharts();

    QChart *values = Chart1->chart();
    const QList<QAbstractSeries *> lines = values->series();
    for (QAbstractSeries *series : lines)
        static_cast<QLineSeries *>(series)->clear();
    TableStore &h = *ClientDataSet3;
    if (!h.isOpen() || h.rowsShown() == 0)
        return;
    // With GRPHALL_FLG set, the filter that pmnuAllClick set is kept and the current record's
    // account names the chart. Otherwise the filter is reset to the followed holding each time.
    if (GRPHALL_FLG) {
        values->setTitle(QStringLiteral("Stock Value vs. Date - ")
                         + h.value(QStringLiteral("AccountNo")).toString());
    } else {
        h.setFilter(holdingFilter(GRPHACCNT, GRPHSYMBL));
        h.first();
        values->setTitle(h.rowsShown() > 0 ? QStringLiteral("Stock Value vs. Date - ")
                                                     + h.value(QStringLiteral("Symbol")).toString()
                                           : QString());
    }
    const QList<ValueLine> groups = valueLines(shownValuePoints(h));
    for (int n = 0; n < groups.size(); ++n) {
        // Series are reused by position and added only when more groups appear than before. Series
        // left over from an earlier draw stay, cleared.
        if (values->series().size() < n + 1)
            values->addSeries(new QLineSeries);
        auto *series = static_cast<QLineSeries *>(values->series().at(n));
        series->setName(groups[n].symbol);
        series->replace(groups[n].points);
    }
    if (!groups.isEmpty())
        Series1->setName(QStringLiteral("Stock Value vs. Date for - ") + groups.last().symbol);
    fitLineAxes(values, groups);
}

void TTillwick1::drawHoldingCharts()
{
    // In the holdings table's order.
    TableStore &s = *ClientDataSet1;
    // Makes one point per shown holding row: its symbol with its Extension value. These points
    // feed both the pie and the bars.
    QList<ValuePoint> holdings;
    const int holdingSymbol = s.fieldIndex(u"Symbol");
    const int holdingExtension = s.fieldIndex(u"Extension");
    for (int row = 0; row < s.rowsShown(); ++row)
        holdings.append(
                {s.valueAt(row, holdingSymbol).toString(), s.valueAt(row, holdingExtension).toDouble()});
    Series2->clear();
    for (const ValuePoint &holding : std::as_const(holdings))
        Series2->append(holding.symbol, holding.extension);
    showBars(Chart3->chart(), Series3, holdings);
}

// Redraws only while the Graphs tab is current, so history added from elsewhere causes no drawing.
void TTillwick1::chartFollowsHistory()
{
    if (TabControl1->currentWidget() == TabItem3)
        ChartSetup();
}

// Filters history to the whole followed account, moves to its first record and redraws. ChartSetup
// keeps this filter.
void TTillwick1::pmnuAllClick()
{
    ClientDataSet3->setFilter(accountFilter(GRPHACCNT));
    ClientDataSet3->first();
    GRPHALL_FLG = true;
    ChartSetup();
}

// Filters history to the followed account and symbol only, then redraws for that holding.
void TTillwick1::pmnuCurrentClick()
{
    ClientDataSet3->setFilter(holdingFilter(GRPHACCNT, GRPHSYMBL));
    ClientDataSet3->first();
    GRPHALL_FLG = false;
    ChartSetup();
}

void TTillwick1::pmnuHistFilterClick()
{
    SelectDate1->show();
    SelectDate1->raise();
}

void TTillwick1::TArchiveBtnClick()
{
    HistArch1->show();
    HistArch1->raise();
}
