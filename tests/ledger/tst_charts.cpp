// The Graphs tab: value lines per holding, the account's holdings by value, and the date range.
#include "core/data/Stores.h"
#include "core/data/TableStore.h"
#include "core/ledger/ChartData.h"
#include "gui/app/Tillwick.h"
#include "gui/app/Windows.h"
#include "gui/binding/StringGrid.h"
#include "gui/ledger/SelectDate.h"
#include "gui/seams/MessageBox.h"
#include "support/AppSession.h"
#include "support/LoopbackHttpServer.h"
#include "support/Records.h"
#include "support/WindowDriver.h"

#include <QAction>
#include <QCalendarWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QtCharts/QBarSeries>
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>
#include <QtCharts/QPieSeries>
#include <QtCharts/QValueAxis>

using Records = QList<ValuePoint>;
using Lines = QList<ValueLine>;
Q_DECLARE_METATYPE(Records)
Q_DECLARE_METATYPE(Lines)

namespace {
// The account number every seeded record is filed under; the all-holdings chart title ends with
// it.
const QString kBank = QStringLiteral("100");

// Builds a history row for the bank account with the given symbol and extension, then overwrites
// its DateCreated with the given stamp, so each test decides which day every value falls on.
QVariantMap historyOn(const QString &symbol, double extension, const QString &created)
{
    QVariantMap row = historyRecord(kBank, symbol, 1, extension);
    row.insert(QStringLiteral("DateCreated"), created);
    return row;
}

// Fetches the n-th series of the value chart as a line series; value(n) yields null when n is past
// the last series.
QLineSeries *line(int n)
{
    return static_cast<QLineSeries *>(control<QChartView>("Chart1")->chart()->series().value(n));
}

// Collects only the y values of line n, in drawing order, so comparisons ignore where the points
// sit on the x axis.
QList<double> valuesOf(int n)
{
    QList<double> values;
    for (const QPointF &point : line(n)->points())
        values << point.y();
    return values;
}

// Seeds one account with holdings A, B and C, an empty third table and the given history, then
// starts the session.
void startWithHistory(AppSession &app, const QList<QVariantMap> &history)
{
    seedAndStart(app,
                 {{accountRecord(kBank, QStringLiteral("Bank"), QStringLiteral("A"))},
                  {holdingRecord(kBank, QStringLiteral("A"), 1, 10, 5),
                   holdingRecord(kBank, QStringLiteral("B"), 2, 10, 5),
                   holdingRecord(kBank, QStringLiteral("C"), 3, 10, 5)},
                  {},
                  history});
    // Selecting the account line comes before any tab is shown, so later chart draws read this
    // account's holdings and history.
    clickAccountLine(0);
}
} // namespace

class TestCharts : public QObject
{
    Q_OBJECT

private slots:
    // Clears any queued message box answer before each test, so a dialog in one test cannot
    // consume an answer left by another.
    void init() { MessageBox::setNextAnswer(QMessageBox::NoButton); }
    void groupsByHolding_data();
    void groupsByHolding();
    void allHoldingsOfTheAccount();
    void currentStockOnly();
    void dateRange_data();
    void dateRange();
    void onePointIsMarked();
    void holdingsChartsNeedNoHistory();
    void followsNewHistory_data();
    void followsNewHistory();
};

// Each row gives the records as symbol and value pairs, then the symbols of the lines expected and
// the point count of each, in order.
void TestCharts::groupsByHolding_data()
{
    QTest::addColumn<Records>("records");
    QTest::addColumn<QStringList>("symbols");
    QTest::addColumn<QList<int>>("sizes");
    QTest::newRow("no history") << Records{} << QStringList{} << QList<int>{};
    QTest::newRow("one holding") << Records{{"A", 1}, {"A", 2}, {"A", 3}} << QStringList{"A"}
                                 << QList<int>{3};
    QTest::newRow("three holdings") << Records{{"A", 1}, {"B", 2}, {"B", 3}, {"C", 4}}
                                    << QStringList{"A", "B", "C"} << QList<int>{1, 2, 1};
    // Grouping follows runs, not symbols: A, B, A gives three lines of one point each, because a
    // new line starts whenever the symbol differs from the record before it.
    QTest::newRow("a holding coming back starts again")
            << Records{{"A", 1}, {"B", 2}, {"A", 3}} << QStringList{"A", "B", "A"} << QList<int>{1, 1, 1};
}

void TestCharts::groupsByHolding()
{
    QFETCH(Records, records);
    QFETCH(QStringList, symbols);
    QFETCH(QList<int>, sizes);
    const Lines lines = valueLines(records);
    QStringList gotSymbols;
    QList<int> gotSizes;
    for (const ValueLine &l : lines) {
        gotSymbols << l.symbol;
        gotSizes << int(l.points.size());
        // Point x values restart at 1 in every line, so a symbol that comes back starts again at 1
        // rather than carrying on its earlier count.
        for (int i = 0; i < l.points.size(); ++i)
            QCOMPARE(l.points[i].x(), double(i + 1)); // counted within each holding
    }
    QCOMPARE(gotSymbols, symbols);
    QCOMPARE(gotSizes, sizes);
}

void TestCharts::allHoldingsOfTheAccount()
{
    AppSession app;
    startWithHistory(app,
                     {historyOn(QStringLiteral("A"), 10, QStringLiteral("20240105101010")),
                      historyOn(QStringLiteral("A"), 11, QStringLiteral("20240106101010")),
                      historyOn(QStringLiteral("B"), 20, QStringLiteral("20240105101010")),
                      historyOn(QStringLiteral("C"), 30, QStringLiteral("20240105101010")),
                      historyOn(QStringLiteral("C"), 31, QStringLiteral("20240106101010"))});
    // The tab is shown first, then the all-holdings action redraws the charts for every holding of
    // the account.
    control<QTabWidget>("TabControl1")->setCurrentWidget(control<QWidget>("TabItem3"));
    control<QAction>("pmnuAll")->trigger();

    QCOMPARE(control<QChartView>("Chart1")->chart()->title(), QStringLiteral("Stock Value vs. Date - 100"));
    // Only the first series' name carries the caption with a symbol; the test expects C there
    // while its points are A's values 10 and 11, and the later series are named by the bare
    // symbol.
    QCOMPARE(line(0)->name(), QStringLiteral("Stock Value vs. Date for - C"));
    QCOMPARE(valuesOf(0), (QList<double>{10, 11}));
    QCOMPARE(line(1)->name(), QStringLiteral("B"));
    QCOMPARE(valuesOf(2), (QList<double>{30, 31}));
    // The pie and the bar series each get one entry per holding of the account, three here; the
    // third slice is expected labelled C with value 30.
    QCOMPARE(chartSeries<QPieSeries>("Series2")->count(), 3);
    QCOMPARE(chartSeries<QPieSeries>("Series2")->slices().at(2)->label(), QStringLiteral("C"));
    QCOMPARE(chartSeries<QPieSeries>("Series2")->slices().at(2)->value(), 30.0);
    QCOMPARE(chartSeries<QBarSeries>("Series3")->count(), 3);

    // Drawn again with one holding, the former extra lines stay, empty.
    control<QAction>("pmnuCurrent")->trigger();
    // Switching to the current holding keeps all three series: only the first is filled again, and
    // the other two are emptied rather than removed.
    QCOMPARE(control<QChartView>("Chart1")->chart()->series().size(), 3);
    QCOMPARE(valuesOf(0), (QList<double>{10, 11}));
    QVERIFY(valuesOf(1).isEmpty());
    QVERIFY(valuesOf(2).isEmpty());
}

void TestCharts::currentStockOnly()
{
    AppSession app;
    startWithHistory(app,
                     {historyOn(QStringLiteral("A"), 10, QStringLiteral("20240105101010")),
                      historyOn(QStringLiteral("B"), 20, QStringLiteral("20240105101010")),
                      historyOn(QStringLiteral("B"), 21, QStringLiteral("20240106101010"))});
    control<QTabWidget>("TabControl1")->setCurrentWidget(control<QWidget>("TabItem4"));
    // Clicking row 1 of the holdings grid makes B the current holding, so the current-stock action
    // titles the chart with B and draws only B's two values.
    clickGridRow(control<StringGrid>("StringGrid5"), 1);
    control<QTabWidget>("TabControl1")->setCurrentWidget(control<QWidget>("TabItem3"));
    control<QAction>("pmnuCurrent")->trigger();
    QCOMPARE(control<QChartView>("Chart1")->chart()->title(), QStringLiteral("Stock Value vs. Date - B"));
    QCOMPARE(valuesOf(0), (QList<double>{20, 21}));
}

void TestCharts::dateRange_data()
{
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    // The rows bound the range on both ends; the second row shows that From and To may be the same
    // day.
    QTest::addColumn<QList<double>>("drawn"); // empty: the chart is left as it was
    QTest::newRow("January, the To day included")
            << QDate(2024, 1, 1) << QDate(2024, 2, 1) << QList<double>{10, 11, 12};
    QTest::newRow("one day") << QDate(2024, 2, 1) << QDate(2024, 2, 1) << QList<double>{12};
    QTest::newRow("nothing in range") << QDate(2023, 1, 1) << QDate(2023, 2, 1) << QList<double>{};
}

void TestCharts::dateRange()
{
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(QList<double>, drawn);
    AppSession app;
    // The five records straddle the January range: 9 falls before it, 13 after, and the expected
    // values show that 10 and 12, whose stamps are shorter, count as falling on its first and last
    // days.
    startWithHistory(app,
                     {historyOn(QStringLiteral("A"), 9, QStringLiteral("20231231235959")),
                      historyOn(QStringLiteral("A"), 10, QStringLiteral("20240101000")),
                      historyOn(QStringLiteral("A"), 11, QStringLiteral("20240131235959")),
                      historyOn(QStringLiteral("A"), 12, QStringLiteral("20240201935")),
                      historyOn(QStringLiteral("A"), 13, QStringLiteral("20240202000"))});
    control<QTabWidget>("TabControl1")->setCurrentWidget(control<QWidget>("TabItem3"));
    const QList<double> before = valuesOf(0);
    // All five values are drawn before any filter, which gives the baseline the empty-range row
    // falls back on.
    QCOMPARE(before, (QList<double>{9, 10, 11, 12, 13}));

    control<QAction>("pmnuHistFilter")->trigger();
    QVERIFY(SelectDate1->isVisible());
    SelectDate1->Calendar1->setSelectedDate(from);
    SelectDate1->Calendar2->setSelectedDate(to);
    QTest::mouseClick(SelectDate1->OKBtn, Qt::LeftButton);
    // The date dialog is expected to stay open after OK, so further ranges can be tried without
    // opening it again.
    QVERIFY(SelectDate1->isVisible());
    QCOMPARE(valuesOf(0), drawn.isEmpty() ? before : drawn);
    // The history store's record count follows the filter, so a range holding nothing leaves zero
    // records while the chart keeps its earlier lines.
    QCOMPARE(Tillwick1->stores()->history()->recordCount(), int(drawn.size()));
}

void TestCharts::onePointIsMarked()
{
    AppSession app;
    startWithHistory(app, {historyOn(QStringLiteral("A"), 10, QStringLiteral("20240105101010"))});
    // The window is enlarged so the plot has room and the one point's mark covers whole pixels for
    // the colour check.
    Tillwick1->resize(1200, 800);
    control<QTabWidget>("TabControl1")->setCurrentWidget(control<QWidget>("TabItem3"));
    QCOMPARE(valuesOf(0), QList<double>{10});

    // The point lies inside the plot, not on its edge, and its mark is drawn in the line's colour.
    QChart *chart = control<QChartView>("Chart1")->chart();
    const auto *x = qobject_cast<QValueAxis *>(chart->axes(Qt::Horizontal).value(0));
    // With one point at x = 1 the axis must reach past it on both sides; min and max both equal to
    // 1 would put the point on the plot's edge.
    QVERIFY(x && x->min() < 1 && x->max() > 1);
    // The data point is mapped into chart scene coordinates and then into view pixels; the grab is
    // scaled by the device pixel ratio, so the same spot is read on high-DPI screens.
    const QPoint at
            = control<QChartView>("Chart1")->mapFromScene(chart->mapToPosition(QPointF(1, 10), line(0)));
    const QImage shot = control<QChartView>("Chart1")->grab().toImage();
    const QColor drawn = shot.pixelColor(at * shot.devicePixelRatio());
    const QColor colour = line(0)->color();
    // A summed channel difference under 60 lets antialiasing shade the mark a little while still
    // telling it apart from the background.
    QVERIFY2(qAbs(drawn.red() - colour.red()) + qAbs(drawn.green() - colour.green())
                             + qAbs(drawn.blue() - colour.blue())
                     < 60,
             qPrintable(drawn.name() + QStringLiteral(" where the line is ") + colour.name()));
}

void TestCharts::holdingsChartsNeedNoHistory()
{
    AppSession app;
    // With no history at all, the pie and bar charts still draw one entry per holding, since both
    // come from the holdings table.
    startWithHistory(app, {});
    control<QTabWidget>("TabControl1")->setCurrentWidget(control<QWidget>("TabItem3"));
    QCOMPARE(chartSeries<QPieSeries>("Series2")->count(), 3);
    QCOMPARE(chartSeries<QPieSeries>("Series2")->slices().at(1)->label(), QStringLiteral("B"));
    QCOMPARE(chartSeries<QBarSeries>("Series3")->count(), 3);
}

void TestCharts::followsNewHistory_data()
{
    // True runs a quote fetch; false turns on history saving and presses Save instead.
    QTest::addColumn<bool>("byQuote"); // else by Save with history on Save
    QTest::newRow("quote run") << true;
    QTest::newRow("save") << false;
}

void TestCharts::followsNewHistory()
{
    QFETCH(bool, byQuote);
    LoopbackHttpServer server;
    // The loopback server answers the quote page for holding A with a last price of 12.
    server.answer(
            "/finance/quote/a:NYSE", 200, "<html><div data-last-price=\"12\" data-x=\"1\"></div></html>");
    // The quote address is set before the session starts and points at the loopback server.
    qputenv("TILLWICK_QUOTE_URL", server.baseUrl().toString().toUtf8());
    AppSession app;
    seedAndStart(app,
                 {{accountRecord(kBank, QStringLiteral("Bank"), QStringLiteral("A"))},
                  {holdingRecord(kBank, QStringLiteral("A"), 1, 10, 5)},
                  {},
                  {historyOn(QStringLiteral("A"), 10, QStringLiteral("20240105101010"))}});
    clickAccountLine(0);
    // The RDHIST1 radio button is the history-on-Save option; only the Save row needs it.
    if (!byQuote)
        control<QRadioButton>("RDHIST1")->click();
    control<QTabWidget>("TabControl1")->setCurrentWidget(control<QWidget>("TabItem3"));
    QCOMPARE(valuesOf(0), QList<double>{10});

    QTest::mouseClick(byQuote ? control<QPushButton>("TQuoteBtn") : control<QPushButton>("TSaveBtn"),
                      Qt::LeftButton);
    // Waits for the quote run to finish before the chart is read.
    QVERIFY(quotesDone());
    // Points the quote address away from the test server once the run is done, so no later request
    // reaches it.
    qputenv("TILLWICK_QUOTE_URL", "http://127.0.0.1:9");
    // Both paths add one point to the existing 10: the quote run adds the fetched 12, while Save
    // records the holding's unchanged value 10.
    QCOMPARE(valuesOf(0), (QList<double>{10, byQuote ? 12.0 : 10.0}));
    // The holding's new value reaches the pie too.
    QCOMPARE(chartSeries<QPieSeries>("Series2")->slices().value(0)->value(), byQuote ? 12.0 : 10.0);
}

QTEST_MAIN(TestCharts)
#include "tst_charts.moc"
