/*
 * Builds the Graphs tab and keeps its three charts in step with the shared stores. A line chart of
 * the history table's shown records sits above, with a pie and a bar chart of the holdings side by
 * side below. ChartSetup redraws everything, drawing the holdings first because they need no
 * history. The line chart's context menu switches between the whole followed account and one
 * holding by refiltering the history store and redrawing; followAccount and followHolding only
 * record which account and symbol those items use. A hidden colour panel, hidden again by a
 * double-click through the event filter, sets the line chart's background.
 */
#include "gui/ledger/GraphsTab.h"

#include "core/data/Stores.h"
#include "core/data/TableStore.h"
#include "core/data/TextHelpers.h"
#include "core/ledger/ChartData.h"
#include "gui/app/HuePicker.h"
#include "gui/app/WidgetHelpers.h"
#include "gui/ledger/ChartView.h"

#include <QAction>
#include <QEvent>
#include <QMenu>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QtCharts/QBarSeries>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>
#include <QtCharts/QPieSeries>

// The tab widget parents this object, so it goes with the tabs. The charts and menu must exist
// before the connections below, and the menu is parented on the page that createCharts makes.
GraphsTab::GraphsTab(Stores &stores, QTabWidget *tabs, std::function<void()> askDateRange)
    : QObject(tabs)
    , m_stores(stores)
    , m_tabs(tabs)
    , m_askDateRange(std::move(askDateRange))
{
    createCharts();
    createMenu();
    tabs->addTab(TabItem3, QStringLiteral("Graphs"));

    connect(pmnuAll, &QAction::triggered, this, &GraphsTab::pmnuAllClick);
    connect(pmnuCurrent, &QAction::triggered, this, &GraphsTab::pmnuCurrentClick);
    connect(pmnuHistFilter, &QAction::triggered, this, &GraphsTab::pmnuHistFilterClick);
    connect(pmnuChangeColor, &QAction::triggered, this, &GraphsTab::pmnuChangeColorClick);
    connect(ColorPicker2, &HuePicker::doubleClicked, this, &GraphsTab::ColorPicker2DblClick);
    // The chart view reports the click in its viewport's coordinates, so the viewport maps it to
    // the screen for the popup.
    connect(Chart1, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        popupMenu(Chart1->viewport()->mapToGlobal(at));
    });
    Panel4->installEventFilter(this);
}

void GraphsTab::createCharts()
{
    TabItem3 = named(new QWidget, "TabItem3");
    auto *graphs = new QVBoxLayout(TabItem3);
    graphs->setContentsMargins(0, 0, 0, 0);
    // Chart1 sits above Splitter5, which holds the pie and bars side by side. The size lists give
    // starting pixel heights and widths.
    Splitter4 = named(new QSplitter(Qt::Vertical, TabItem3), "Splitter4");
    Splitter5 = named(new QSplitter(Qt::Horizontal, Splitter4), "Splitter5");
    Chart1 = makeChartView(Splitter4, "Chart1", QStringLiteral("Stock Value vs. Date"));
    Chart1->chart()->setBackgroundBrush(QColor(0xF5, 0xF5, 0xF5)); // white smoke
    Chart1->setRubberBand(QChartView::NoRubberBand);
    Chart1->setContextMenuPolicy(Qt::CustomContextMenu);
    // Series1 is the line chart's first series, so ChartSetup reuses it for the first group of
    // records.
    Series1 = named(new QLineSeries, "Series1");
    Series1->setColor(QColor::fromRgba(0xFF2323AC));
    Chart1->chart()->addSeries(Series1);
    Chart2 = makeChartView(Splitter5, "Chart2", QStringLiteral("Percent of Total"));
    Series2 = named(new QPieSeries, "Series2");
    Chart2->chart()->addSeries(Series2);
    Chart3 = makeChartView(Splitter5, "Chart3", QStringLiteral("Stock Amounts"));
    Series3 = named(new QBarSeries, "Series3");
    Chart3->chart()->addSeries(Series3);
    Splitter5->addWidget(Chart2);
    Splitter5->addWidget(Chart3);
    Splitter5->setSizes({600, 260});
    Splitter4->addWidget(Chart1);
    Splitter4->addWidget(Splitter5);
    Splitter4->setSizes({260, 300});
    graphs->addWidget(Splitter4);

    // The colour panel is not put in the tab's layout. It stays hidden until pmnuChangeColorClick
    // shows it and raises it over the charts.
    Panel4 = panel(TabItem3, "Panel4");
    auto *colourLayout = new QVBoxLayout(Panel4);
    ColorPicker2 = named(new HuePicker(Panel4), "ColorPicker2");
    ColorPicker2->setAccessibleName(tr("Chart background colour"));
    colourLayout->addWidget(ColorPicker2);
    Panel4->resize(260, 60);
    Panel4->hide();
}

void GraphsTab::createMenu()
{
    PopupMenu4 = named(new QMenu(TabItem3), "PopupMenu4");
    pmnuAll = named(PopupMenu4->addAction(QStringLiteral("Show All in Account")), "pmnuAll");
    pmnuCurrent = named(PopupMenu4->addAction(QStringLiteral("Show Current Stock")), "pmnuCurrent");
    pmnuHistFilter = named(PopupMenu4->addAction(QStringLiteral("Filter by Date Range")), "pmnuHistFilter");
    // The chart colour item is built but kept out of sight.
    MenuItem5 = named(PopupMenu4->addSeparator(), "MenuItem5");
    MenuItem5->setVisible(false);
    pmnuChangeColor = named(PopupMenu4->addAction(QStringLiteral("Change Color")), "pmnuChangeColor");
    pmnuChangeColor->setVisible(false);
}

bool GraphsTab::isShown() const
{
    return m_tabs->currentWidget() == TabItem3;
}

void GraphsTab::followAccount(const QString &account)
{
    GRPHACCNT = account;
}

void GraphsTab::followHolding(const QString &account, const QString &symbol)
{
    GRPHACCNT = account;
    GRPHSYMBL = symbol;
}

void GraphsTab::popupMenu(const QPoint &at)
{
    PopupMenu4->popup(at);
}

// Every line series is emptied before the store is checked, so a closed or empty history leaves a
// blank line chart under its old title.
void GraphsTab::ChartSetup()
{
    // The account's holdings by value need no history: they are drawn in any case.
    drawHoldingCharts();

    QChart *values = Chart1->chart();
    const QList<QAbstractSeries *> lines = values->series();
    for (QAbstractSeries *series : lines)
        static_cast<QLineSeries *>(series)->clear();
    TableStore &h = *m_stores.history();
    if (!h.isOpen() || h.rowsShown() == 0)
        return;
    // In account mode the filter stays and the current record names the chart. Otherwise the
    // filter is reset to the followed holding, and the title is empty when that shows no records.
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
        // Series are reused by position and added only when there are more groups than before.
        // Extra series from an earlier draw remain, cleared.
        if (values->series().size() < n + 1)
            values->addSeries(new QLineSeries);
        auto *series = static_cast<QLineSeries *>(values->series().at(n));
        series->setName(groups[n].symbol);
        series->replace(groups[n].points);
    }
    // Index 0 is Series1, so the per-group name the loop gave it is replaced here by one naming
    // the last group's symbol.
    if (!groups.isEmpty())
        Series1->setName(QStringLiteral("Stock Value vs. Date for - ") + groups.last().symbol);
    fitLineAxes(values, groups);
}

void GraphsTab::drawHoldingCharts()
{
    // In the holdings table's order.
    TableStore &s = *m_stores.holdings();
    // One point per shown holding row, holding its symbol and its Extension value. The pie takes
    // each point as a slice and showBars takes each as a bar.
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

void GraphsTab::chartFollowsHistory()
{
    if (isShown())
        ChartSetup();
}

// Refilters history to the whole followed account and moves to its first record; the redraw then
// keeps that filter.
void GraphsTab::pmnuAllClick()
{
    m_stores.history()->setFilter(accountFilter(GRPHACCNT));
    m_stores.history()->first();
    GRPHALL_FLG = true;
    ChartSetup();
}

void GraphsTab::pmnuCurrentClick()
{
    m_stores.history()->setFilter(holdingFilter(GRPHACCNT, GRPHSYMBL));
    m_stores.history()->first();
    GRPHALL_FLG = false;
    ChartSetup();
}

void GraphsTab::pmnuHistFilterClick()
{
    m_askDateRange();
}

void GraphsTab::pmnuChangeColorClick()
{
    Panel4->show();
    Panel4->raise();
}

void GraphsTab::ColorPicker2DblClick()
{
    // Only a double-click on the picker applies its colour to the line chart's background.
    Chart1->chart()->setBackgroundBrush(ColorPicker2->color());
}

void GraphsTab::Panel4DblClick()
{
    Panel4->hide();
}

bool GraphsTab::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Panel4 && event->type() == QEvent::MouseButtonDblClick) {
        Panel4DblClick();
        return true;
    }
    return QObject::eventFilter(watched, event);
}
