// Quote runs against a quote site on loopback: prices found or not, STOP, All Quotes, the
// automatic quote on a clock of the test's own, the single quote, hostile servers, names, markers.
#include "core/data/Stores.h"
#include "core/data/TableStore.h"
#include "core/quotes/HttpClient.h"
#include "gui/app/OptionsTab.h"
#include "gui/app/Tillwick.h"
#include "gui/app/Windows.h"
#include "gui/binding/StringGrid.h"
#include "gui/help/HelpWin.h"
#include "gui/quotes/Rename.h"
#include "gui/seams/MessageBox.h"
#include "support/AppSession.h"
#include "support/LoopbackHttpServer.h"
#include "support/Records.h"
#include "support/WindowDriver.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

namespace {
// Account number of the single account that startOn seeds; priceOf looks holdings up in it unless
// given another.
const QString kBank = QStringLiteral("100");

// Builds the smallest page that carries a price, as the text of a data-last-price attribute. Tests
// pass grouped, whole, zero or non-numeric text to see which prices the program accepts, e.g.
// markerPage("420.5") ends as a price of 420.5.
QByteArray markerPage(const QByteArray &price)
{
    return "<html><body><div class=\"q\" data-last-price=\"" + price
           + "\" data-x=\"1\">quote</div></body></html>";
}

// Reads a page or answer file from the fixtures folder set at build time. A file that cannot be
// opened gives an empty array rather than failing the test.
QByteArray fixture(const char *name)
{
    QFile file(QStringLiteral(TILLWICK_FIXTURES_DIR "/") + QLatin1String(name));
    // An empty result in priceTexts means no route is set for that page, so it behaves like its
    // 404 row.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Request path for one symbol and exchange suffix, e.g. page("ibm:NYSE") gives
// "/finance/quote/ibm:NYSE". The routes show the program asks with the symbol in lower case.
QByteArray page(const char *symbolAndSuffix)
{
    return QByteArray("/finance/quote/") + symbolAndSuffix;
}

QVariantMap holdingOf(TableStore *store, const QString &account, const QString &symbol)
{
    for (int row = 0; row < store->rowsShown(); ++row) {
        if (store->valueAt(row, store->fieldIndex(u"AccountNo")).toString() == account
            && store->valueAt(row, store->fieldIndex(u"Symbol")).toString() == symbol) {
            QVariantMap values;
            for (const char *field : {"Quantity", "Price", "Extension", "PercentDiff", "LastUpdated", "Name"})
                values.insert(QLatin1String(field),
                              store->valueAt(row, store->fieldIndex(QString::fromLatin1(field))));
            return values;
        }
    }
    // No matching row: callers reading Price get 0.0, which no seeded price in these tests equals.
    return {};
}

// Reads the program's live holdings store, not the file on disk, so it sees prices as soon as they
// are posted. It depends on the store's current filter, which is why allQuotesOverThreeAccounts
// clears that filter before checking other accounts.
double priceOf(const QString &symbol, const QString &account = kBank)
{
    return holdingOf(Tillwick1->stores()->holdings(), account, symbol)
            .value(QStringLiteral("Price"))
            .toDouble();
}

// Clicks the button when the server has been asked for target, from the event loop of the run.
// Runs action from the event loop of the program's run once the server has been asked for target,
// or for anything when target is empty.
void whenAsked(LoopbackHttpServer &server, const QByteArray &target, std::function<void()> action)
{
    // Parented to the server, so cleanup's delete of the server also removes any timer still
    // polling. Being owned by the server also keeps the captured server reference valid for the
    // timer's whole life.
    auto *timer = new QTimer(&server);
    timer->setInterval(5);
    // Polls every 5 ms instead of reacting to a server signal. It can fire only while some event
    // loop turns, which during a test is the program's run inside the click or quotesDone.
    QObject::connect(timer, &QTimer::timeout, timer, [&server, target, action, timer] {
        const QList<QByteArray> asked = server.requestedTargets();
        // An empty target fires on the first request of any kind; otherwise the poll waits until
        // that exact path appears among the requests made so far.
        if (target.isEmpty() ? asked.isEmpty() : !asked.contains(target))
            return;
        // Stopped before the action so it fires once, even if the action itself turns the event
        // loop, as clicking buttons or triggering actions may.
        timer->stop();
        action();
    });
    timer->start();
}

// Clears the history filter before counting, so rows of every account count. That leaves the
// shared store unfiltered for whatever runs next.
int historyRows()
{
    TableStore *h = Tillwick1->stores()->history();
    h->setFilter(QString());
    return h->recordCount();
}
} // namespace

// QtTest calls init before and cleanup after every test function, once for each data row. Each
// slot ending in _data supplies the rows of the slot with the same name.
class TestQuoteRun : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void walksTheSuffixes();
    void priceTexts_data();
    void priceTexts();
    void noPriceIsToldByName();
    void quantityAndPercentRules();
    void averageCostsFirstWhenChosen();
    void quotedPricesSurviveQuitting_data();
    void quotedPricesSurviveQuitting();
    void stopFinishesTheHoldingInHand_data();
    void stopFinishesTheHoldingInHand();
    void windowAnswersDuringARun();
    void quitDuringARunKeepsWhatWasPosted_data();
    void quitDuringARunKeepsWhatWasPosted();
    void windowGoesWhileASingleQuoteWaits();
    void windowEndsTheRunAsItWas_data();
    void windowEndsTheRunAsItWas();
    void allQuotesOverThreeAccounts();
    void automaticQuoteCountsFromTheEndOfTheLastRun();
    void singleQuote();
    void hostileServers_data();
    void hostileServers();
    void untrustedCertificate();
    void holdingsMenuRefusedDuringARun_data();
    void holdingsMenuRefusedDuringARun();
    void names_data();
    void names();
    void namesKeepTheGridsOrder_data();
    void namesKeepTheGridsOrder();
    void noQuotesWhileNamesAreFetched();
    void markersAtStart_data();
    void markersAtStart();

private:
    void startOn(AppSession &app, const QList<QVariantMap> &holdings);
    // IBM and T, IBM's page answering 11 after delayMs.
    void startOnSlowQuote(AppSession &app, int delayMs);
    // Names come from the test's server, answering as the name service does.
    void useNameService();
    LoopbackHttpServer *m_server = nullptr;
};

void TestQuoteRun::init()
{
    // Set at the start of every test, so an answer scripted by one test cannot carry into the
    // next.
    MessageBox::setNextAnswer(QMessageBox::NoButton);
    // A fresh server per test, so routes, delays and the request record never leak between tests.
    m_server = new LoopbackHttpServer;
    // Set before any test creates its AppSession, so the program's quote requests go to this
    // test's loopback server.
    qputenv("TILLWICK_QUOTE_URL", m_server->baseUrl().toString().toUtf8());
}

void TestQuoteRun::cleanup()
{
    // Pointed at a loopback address rather than unset, so nothing is left referring to the server
    // deleted below.
    qputenv("TILLWICK_QUOTE_URL", "http://127.0.0.1:9");
    // Name and marker addresses are cleared, so only tests that set them, through useNameService
    // or markersAtStart, get them.
    qunsetenv("TILLWICK_NAME_URL");
    qunsetenv("TILLWICK_NAME_TOKEN");
    qunsetenv("TILLWICK_MARKER_URL");
    // Deleted after the variables are reset; whenAsked timers still attached to it go with it.
    delete m_server;
    m_server = nullptr;
}

// Names are asked of the same loopback server as quotes, so requestedTargets counts name and quote
// requests together. Every test that uses it calls it before its session starts.
void TestQuoteRun::useNameService()
{
    qputenv("TILLWICK_NAME_URL", m_server->baseUrl().toString().toUtf8());
    qputenv("TILLWICK_NAME_TOKEN", "pk_0123456789abcdef0123456789abcdef");
}

// Seeds one account with the given holdings and nothing else, then selects that account so its
// holdings fill the grid.
void TestQuoteRun::startOn(AppSession &app, const QList<QVariantMap> &holdings)
{
    seedAndStart(app,
                 {{accountRecord(kBank, QStringLiteral("Bank"), QStringLiteral("A"))}, holdings, {}, {}});
    clickAccountLine(0);
    // Forgets requests made while starting, so later checks of requestedTargets count only what
    // the test itself set off.
    m_server->clearRecord();
}

// IBM sorts first, so it is the first holding asked for and grid row 0.
void TestQuoteRun::startOnSlowQuote(AppSession &app, int delayMs)
{
    startOn(app,
            {holdingRecord(kBank, QStringLiteral("IBM"), 2, 10, 10),
             holdingRecord(kBank, QStringLiteral("T"), 3, 20, 10)});
    LoopbackHttpServer::Route slow;
    slow.body = markerPage("11");
    slow.delayMs = delayMs;
    // Only IBM's first-suffix page is routed; T has no route here, so each caller decides T's
    // answer, or leaves it unanswered as 404.
    m_server->setRoute(page("ibm:NYSE"), slow);
}

// A 200 page without the price marker makes the program try the next suffix. Here NYSE fails and
// NASDAQ gives 420.5, so 10 shares are worth 4205 against 10 x 300 = 3000 before.
void TestQuoteRun::walksTheSuffixes()
{
    AppSession app;
    startOn(app, {holdingRecord(kBank, QStringLiteral("MSFT"), 10, 300, 250)});
    m_server->answer(page("msft:NYSE"), 200, "<html>no quote here</html>");
    m_server->answer(page("msft:NASDAQ"), 200, markerPage("420.5"));
    QTest::mouseClick(control<QPushButton>("TQuoteBtn"), Qt::LeftButton);
    QVERIFY(quotesDone());

    // The exact request list shows the order of suffixes and that the walk stops at the first page
    // with a price.
    QCOMPARE(m_server->requestedTargets(), QList<QByteArray>({page("msft:NYSE"), page("msft:NASDAQ")}));
    QCOMPARE(priceOf(QStringLiteral("MSFT")), 420.5);
    QCOMPARE(control<QPushButton>("TQuoteBtn")->text(), QStringLiteral("Quote"));
    QVERIFY(control<QPushButton>("TNewBtn")->isEnabled());
    QVERIFY(!control<QLabel>("Label20")->isVisible());
    // The running total keeps four decimals and groups thousands: 4205 shows as "4,205.0000" after
    // padding.
    QVERIFY2(control<QLabel>("Label11")->text().endsWith(
                     QStringLiteral("              Running Total:   4,205.0000")),
             qPrintable(control<QLabel>("Label11")->text()));
    QCOMPARE(Tillwick1->totalBefore(), 3000.0);
    QCOMPARE(Tillwick1->totalAfter(), 4205.0);
    QCOMPARE(control<QTreeWidget>("TreeView1")->topLevelItem(0)->child(0)->text(0),
             QStringLiteral("MSFT - MSFT Inc - 10 x 420.5 = 4205"));
    // The run leaves one history row of type "Chart" holding the quoted price.
    QCOMPARE(historyRows(), 1);
    QCOMPARE(Tillwick1->stores()->history()->value(QStringLiteral("TranType")).toString(),
             QStringLiteral("Chart"));
    QCOMPARE(Tillwick1->stores()->history()->value(QStringLiteral("Price")).toDouble(), 420.5);

    // restart reloads from disk, so the price must have been written by the run itself, with no
    // save.
    app.restart(); // Summary.cds was written by the run
    QCOMPARE(priceOf(QStringLiteral("MSFT")), 420.5);
}

void TestQuoteRun::priceTexts_data()
{
    // An empty value sets no route for the page, so the server's 404 is what the program gets.
    QTest::addColumn<QByteArray>("nyse"); // what the first suffix's page says; empty: 404
    QTest::addColumn<double>("price");    // the price afterwards
    QTest::addColumn<int>("requests");
    QTest::addColumn<bool>("told"); // the status bar says no price was found

    // Each row quotes one JPM holding priced 150; a refused text leaves 150 and puts JPM's name in
    // the status line.
    QTest::newRow("grouped") << markerPage("2,345.67") << 2345.67 << 1 << false;
    QTest::newRow("whole number") << markerPage("42") << 42.0 << 1 << false;
    // Refused as too long for the window, so the old 150 stays.
    QTest::newRow("too long for the window") << markerPage("12345678901.") << 150.0 << 1 << true;
    // Zero and non-numeric texts still cost one request: a page with the marker but no usable
    // number does not send the walk on to the next suffix.
    QTest::newRow("zero keeps the price") << markerPage("0") << 150.0 << 1 << true;
    QTest::newRow("no number keeps the price") << markerPage("n/a") << 150.0 << 1 << true;
    // One request: a 404 ends the suffix walk at once, unlike walksTheSuffixes, where a 200 page
    // without the marker goes on to NASDAQ.
    QTest::newRow("404 ends the lookup") << QByteArray() << 150.0 << 1 << true;
    // A saved real page, read in one request; the expected price is what that page yields for JPM.
    QTest::newRow("2026 data array") << fixture("gf_quote_2026_fragments.html") << 310.89 << 1 << false;
}

void TestQuoteRun::priceTexts()
{
    QFETCH(QByteArray, nyse);
    QFETCH(double, price);
    QFETCH(int, requests);
    QFETCH(bool, told);
    AppSession app;
    startOn(app, {holdingRecord(kBank, QStringLiteral("JPM"), 2, 150, 100)});
    if (!nyse.isEmpty())
        m_server->answer(page("jpm:NYSE"), 200, nyse);
    QTest::mouseClick(control<QPushButton>("TQuoteBtn"), Qt::LeftButton);
    QVERIFY(quotesDone());
    QCOMPARE(m_server->requestedTargets().size(), requests);
    QCOMPARE(priceOf(QStringLiteral("JPM")), price);
    // Label21 is the status line that names holdings left without a price.
    if (told)
        QCOMPARE(control<QLabel>("Label21")->text(), QStringLiteral("No price found for JPM"));
    else
        QVERIFY2(!control<QLabel>("Label21")->text().startsWith(QLatin1String("No price")),
                 qPrintable(control<QLabel>("Label21")->text()));
}

// Three holdings in grid order IBM, MSFT, T. MSFT gets 404s and T a zero, so the status line names
// both, in that order, comma separated.
void TestQuoteRun::noPriceIsToldByName()
{
    AppSession app;
    startOn(app,
            {holdingRecord(kBank, QStringLiteral("IBM"), 2, 10, 10),
             holdingRecord(kBank, QStringLiteral("MSFT"), 3, 20, 10),
             holdingRecord(kBank, QStringLiteral("T"), 1, 5, 10)});
    m_server->answer(page("ibm:NYSE"), 200, markerPage("12"));
    m_server->answer(page("t:NYSE"), 200, markerPage("0"));
    // MSFT: 404, so no page on any exchange.
    QTest::mouseClick(control<QPushButton>("TQuoteBtn"), Qt::LeftButton);
    QVERIFY(quotesDone());
    QCOMPARE(priceOf(QStringLiteral("IBM")), 12.0);
    QCOMPARE(control<QLabel>("Label21")->text(), QStringLiteral("No price found for MSFT, T"));
    QVERIFY(control<QLabel>("Label21")->isVisible());

    // The next quote tells afresh: a single quote that finds a price leaves nothing to tell.
    clickGridRow(control<StringGrid>("StringGrid1"), 0);
    QTest::mouseClick(control<QPushButton>("TSinglQtBtn"), Qt::LeftButton);
    QVERIFY(quotesDone());
    QCOMPARE(control<QLabel>("Label21")->text(), QString());
    // Row 1 is MSFT; the message now names only it, and its seeded price of 20 stays.
    clickGridRow(control<StringGrid>("StringGrid1"), 1);
    QTest::mouseClick(control<QPushButton>("TSinglQtBtn"), Qt::LeftButton);
    QVERIFY(quotesDone());
    QCOMPARE(control<QLabel>("Label21")->text(), QStringLiteral("No price found for MSFT"));
    QCOMPARE(priceOf(QStringLiteral("MSFT")), 20.0);
    // It goes when the user moves to another holding.
    clickGridRow(control<StringGrid>("StringGrid1"), 0);
    QCOMPARE(control<QLabel>("Label21")->text(), QString());
}

void TestQuoteRun::quantityAndPercentRules()
{
    AppSession app;
    // AAPL is seeded with no Quantity field at all, to see what a quote makes of a blank quantity.
    QVariantMap blank = holdingRecord(kBank, QStringLiteral("AAPL"), 0, 100, 90);
    blank.remove(QStringLiteral("Quantity"));
    // PETR4 is seeded with a cost of zero and a non-zero PercentDiff and stamp, to see which of
    // them a quote changes.
    QVariantMap noCost = holdingRecord(kBank, QStringLiteral("PETR4"), 5, 40, 0);
    noCost.insert(QStringLiteral("PercentDiff"), 12.5);
    const QDateTime stamp(QDate(2024, 1, 2), QTime(3, 4, 5));
    noCost.insert(QStringLiteral("LastUpdated"), stamp);
    startOn(app, {blank, noCost});
    // Today's page needs the second suffix; the old page carries the marker.
    const QByteArray today = fixture("gf_quote_2026_fragments.html");
    m_server->answer(page("aapl:NYSE"), 200, today);
    m_server->answer(page("aapl:NASDAQ"), 200, today);
    m_server->answer(page("petr4:NYSE"), 200, fixture("gf_quote_PETR4.html"));
    QTest::mouseClick(control<QPushButton>("TQuoteBtn"), Qt::LeftButton);
    QVERIFY(quotesDone());

    const QVariantMap apple = holdingOf(Tillwick1->stores()->holdings(), kBank, QStringLiteral("AAPL"));
    QCOMPARE(apple.value(QStringLiteral("Price")).toDouble(), 311.23);
    // Compared as a QVariant, so a null or missing Quantity would not pass; the blank becomes a
    // real 0.0 and the extension 0 x 311.23 = 0.
    QCOMPARE(apple.value(QStringLiteral("Quantity")), QVariant(0.0));
    QCOMPARE(apple.value(QStringLiteral("Extension")).toDouble(), 0.0);
    QCOMPARE(apple.value(QStringLiteral("PercentDiff")).toDouble(), 0.0);
    const QVariantMap petro = holdingOf(Tillwick1->stores()->holdings(), kBank, QStringLiteral("PETR4"));
    // The price is taken, yet PercentDiff drops to 0.0 and LastUpdated keeps the seeded stamp.
    QCOMPARE(petro.value(QStringLiteral("Price")).toDouble(), 47.37);
    QCOMPARE(petro.value(QStringLiteral("PercentDiff")).toDouble(), 0.0);
    QCOMPARE(petro.value(QStringLiteral("LastUpdated")).toDateTime(), stamp);
}

// With CHKAVCST ticked, costs are averaged from the transactions before quoting. Purchases of 10
// at 10 and 10 at 20 give quantity 20 and average (100 + 200) / 20 = 15. The quote of 30 then
// gives 20 x 30 = 600.
void TestQuoteRun::averageCostsFirstWhenChosen()
{
    AppSession app;
    seedAndStart(app,
                 {{accountRecord(kBank, QStringLiteral("Bank"), QStringLiteral("A"))},
                  {holdingRecord(kBank, QStringLiteral("IBM"), 5, 10, 1)},
                  {transactionRecord(kBank, QStringLiteral("IBM"), QStringLiteral("Purchase"), 10, 10),
                   transactionRecord(kBank, QStringLiteral("IBM"), QStringLiteral("Purchase"), 10, 20)},
                  {}});
    clickAccountLine(0);
    m_server->answer(page("ibm:NYSE"), 200, markerPage("30"));
    control<QCheckBox>("CHKAVCST")->setChecked(true);
    QTest::mouseClick(control<QPushButton>("TQuoteBtn"), Qt::LeftButton);
    QVERIFY(quotesDone());
    const QVariantMap ibm = holdingOf(Tillwick1->stores()->holdings(), kBank, QStringLiteral("IBM"));
    QCOMPARE(ibm.value(QStringLiteral("Quantity")).toDouble(), 20.0); // from the transactions
    QCOMPARE(ibm.value(QStringLiteral("Price")).toDouble(), 30.0);
    QCOMPARE(ibm.value(QStringLiteral("Extension")).toDouble(), 600.0);
    // The averaging step has ended by the time the run is done.
    QCOMPARE(Tillwick1->recalculating(), false);
    TableStore *h = Tillwick1->stores()->history();
    // The newest history row carries the average cost, 15, worked out before the quote.
    h->last();
    QCOMPARE(h->value(QStringLiteral("AveCost")).toDouble(), 15.0);
}

void TestQuoteRun::quotedPricesSurviveQuitting_data()
{
    QTest::addColumn<QString>("then");
    // Two rows average costs, by the Ave Cost button after the quote or by the option before it;
    // the Save row never averages.
    QTest::newRow("Ave Cost, then quit") << "Ave Cost";
    QTest::newRow("average costs before the quote") << "option";
    QTest::newRow("Save, then quit") << "Save";
}

// Both summary views used to hold a copy of the file, and the stale one was written last.
void TestQuoteRun::quotedPricesSurviveQuitting()
{
    QFETCH(QString, then);
    AppSession app;
    seedAndStart(app,
                 {{accountRecord(kBank, QStringLiteral("Bank"), QStringLiteral("A"))},
                  {holdingRecord(kBank, QStringLiteral("IBM"), 5, 10, 1),
                   holdingRecord(kBank, QStringLiteral("MSFT"), 1, 30, 3),
                   holdingRecord(kBank, QStringLiteral("T"), 3, 20, 2)},
                  {transactionRecord(kBank, QStringLiteral("IBM"), QStringLiteral("Purchase"), 10, 10),
                   transactionRecord(kBank, QStringLiteral("IBM"), QStringLiteral("Purchase"), 10, 20),
                   transactionRecord(kBank, QStringLiteral("T"), QStringLiteral("Purchase"), 4, 5)},
                  {}});
    clickAccountLine(0);
    m_server->answer(page("ibm:NYSE"), 200, markerPage("31"));
    m_server->answer(page("msft:NYSE"), 200, markerPage("51"));
    m_server->answer(page("t:NYSE"), 200, markerPage("41"));
    // The option is ticked only for the row named "option", so it averages before quoting.
    control<QCheckBox>("CHKAVCST")->setChecked(then == QLatin1String("option"));
    QTest::mouseClick(control<QPushButton>("TQuoteBtn"), Qt::LeftButton);
    QVERIFY(quotesDone());
    if (then == QLatin1String("Ave Cost"))
        QTest::mouseClick(control<QPushButton>("TClcAveCst"), Qt::LeftButton);
    else if (then == QLatin1String("Save"))
        QTest::mouseClick(control<QPushButton>("TSaveBtn"), Qt::LeftButton);
    // Stopping writes the summary file; the checks then read it from disk, not from the program.
    app.stop();

    QMap<QString, QVariantMap> onDisk;
    for (const QVariantMap &row :
         readTable(app.dataPath(QStringLiteral("Summary.cds")), QStringLiteral("Summary.cds")))
        onDisk.insert(row.value(QStringLiteral("Symbol")).toString(), row);
    QCOMPARE(onDisk.size(), 3);
    QCOMPARE(onDisk[QStringLiteral("IBM")].value(QStringLiteral("Price")).toDouble(), 31.0);
    QCOMPARE(onDisk[QStringLiteral("MSFT")].value(QStringLiteral("Price")).toDouble(), 51.0);
    QCOMPARE(onDisk[QStringLiteral("T")].value(QStringLiteral("Price")).toDouble(), 41.0);
    // When averaged, IBM's AveCost becomes 15 from its two purchases and T's quantity 4 from its
    // one purchase. Otherwise the seeded 1.0 and 3 stay.
    const bool averaged = then != QLatin1String("Save");
    QCOMPARE(onDisk[QStringLiteral("IBM")].value(QStringLiteral("AveCost")).toDouble(),
             averaged ? 15.0 : 1.0);
    QCOMPARE(onDisk[QStringLiteral("T")].value(QStringLiteral("Quantity")).toDouble(), averaged ? 4.0 : 3.0);
}

void TestQuoteRun::stopFinishesTheHoldingInHand_data()
{
    // How many pages the program may wait on at once, set through setQuoteConcurrency.
    QTest::addColumn<int>("lookups");
    QTest::newRow("one at a time") << 1;
    QTest::newRow("six at once") << 6;
}

// STOP while C's page is coming: C is finished, the pages after it (which never answer) are given
// up, and the window does not wait for them.
void TestQuoteRun::stopFinishesTheHoldingInHand()
{
    QFETCH(int, lookups);
    AppSession app;
    QList<QVariantMap> holdings;
    // A and B answer at once, C after 300 ms, and D and E never answer; the single-letter
    // comparison puts D and E after C.
    const QStringList symbols{"A", "B", "C", "D", "E"};
    for (const QString &symbol : symbols) {
        holdings << holdingRecord(kBank, symbol, 1, 10, 10);
        LoopbackHttpServer::Route route;
        route.body = markerPage("20");
        if (symbol == QLatin1String("C"))
            route.delayMs = 300;
        else if (symbol > QLatin1String("C"))
            route.behaviour = LoopbackHttpServer::Behaviour::Silent;
        m_server->setRoute(page(symbol.toLower().toLatin1() + ":NYSE"), route);
    }
    startOn(app, holdings);
    // Set after start, just before the run it governs.
    Tillwick1->setQuoteConcurrency(lookups);
    QTest::mouseClick(control<QPushButton>("TQuoteBtn"), Qt::LeftButton);
    // B's price posted means the STOP click below lands while C's page is still on its way.
    QTRY_COMPARE(priceOf(QStringLiteral("B")), 20.0);
    QCOMPARE(control<QPushButton>("TQuoteBtn")->text(), QStringLiteral("STOP"));

    // The second click on the same button is STOP.
    QTest::mouseClick(control<QPushButton>("TQuoteBtn"), Qt::LeftButton);
    QVERIFY(quotesDone());
    for (const char *done : {"A", "B", "C"})
        QCOMPARE(priceOf(QLatin1String(done)), 20.0);
    for (const char *left : {"D", "E"})
        QCOMPARE(priceOf(QLatin1String(left)), 10.0);
    QVERIFY(control<QPushButton>("TNewBtn")->isEnabled());
    // A, B and C at 20 plus D and E still at 10 give 3 x 20 + 2 x 10 = 80.
    QVERIFY2(control<QLabel>("Label11")->text().endsWith(QStringLiteral("Running Total:   80.0000")),
             qPrintable(control<QLabel>("Label11")->text()));
    QTRY_COMPARE(m_server->waitingRequests(), 0); // the pages after it were given up
    // One lookup at a time never reaches D while C is in hand; with six at once D and E may
    // already have been asked, so only this row checks.
    if (lookups == 1)
        QVERIFY(!m_server->requestedTargets().contains(page("d:NYSE")));
    app.restart(); // the stopped run still wrote what it had
    QCOMPARE(priceOf(QStringLiteral("C")), 20.0);
    QCOMPARE(priceOf(QStringLiteral("D")), 10.0);
}

void TestQuoteRun::windowAnswersDuringARun()
{
    AppSession app;
    // IBM answers 11 after 400 ms and T never answers, so the run can only end by STOP.
    startOnSlowQuote(app, 400);
    m_server->misbehave(page("t:NYSE"), LoopbackHttpServer::Behaviour::Silent);
    QTest::mouseClick(control<QPushButton>("TQuoteBtn"), Qt::LeftButton);
    // The click came back before any answer: the run goes on from the window's own event loop.
    QCOMPARE(control<QPushButton>("TQuoteBtn")->text(), QStringLiteral("STOP"));
    QCOMPARE(priceOf(QStringLiteral("IBM")), 10.0);
    QVERIFY(!control<QPushButton>("TNewBtn")->isEnabled());
    QVERIFY(!control<QTabWidget>("TabControl1")->isEnabled());

    bool fired = false;
    // A zero-delay timer on the window fires only if its event loop keeps turning while the run
    // waits.
    QTimer::singleShot(0, Tillwick1, [&fired] { fired = true; });
    QTRY_VERIFY(fired);
    // Help opens mid-run even though the tabs are disabled.
    QTest::mouseClick(control<QPushButton>("THelpBtn"), Qt::LeftButton);
    QVERIFY(HelpWin1->isVisible());
    // The answers keep coming and are posted while the window answers.
    QTRY_COMPARE(priceOf(QStringLiteral("IBM")), 11.0);
    QCOMPARE(control<QPushButton>("TQuoteBtn")->text(), QStringLiteral("STOP"));
    // STOP must stay enabled, since T's silence would otherwise leave the run without an end.
    QVERIFY(control<QPushButton>("TQuoteBtn")->isEnabled());
    QTest::mouseClick(control<QPushButton>("TQuoteBtn"), Qt::LeftButton);
    QVERIFY(quotesDone());
    QVERIFY(control<QTabWidget>("TabControl1")->isEnabled());
}

void TestQuoteRun::quitDuringARunKeepsWhatWasPosted_data()
{
    QTest::addColumn<bool>("allQuotes");
    QTest::newRow("Quote") << false;
    QTest::newRow("All Quotes") << true;
}

void TestQuoteRun::quitDuringARunKeepsWhatWasPosted()
{
    QFETCH(bool, allQuotes);
    AppSession app;
    // Two accounts, so All Quotes would go on to account 200 and its holding Z after account 100.
    seedAndStart(app,
                 {{accountRecord(kBank, QStringLiteral("Bank"), QStringLiteral("A")),
                   accountRecord(QStringLiteral("200"), QStringLiteral("Broker"), QStringLiteral("B"))},
                  {holdingRecord(kBank, QStringLiteral("A"), 1, 10, 10),
                   holdingRecord(kBank, QStringLiteral("B"), 1, 10, 10),
                   holdingRecord(QStringLiteral("200"), QStringLiteral("Z"), 1, 10, 10)},
                  {},
                  {}});
    clickAccountLine(0);
    m_server->answer(page("a:NYSE"), 200, markerPage("20"));
    m_server->misbehave(page("b:NYSE"), LoopbackHttpServer::Behaviour::Silent);
    m_server->answer(page("z:NYSE"), 200, markerPage("30"));
    QTest::mouseClick(control<QPushButton>(allQuotes ? "TAllQtBtn" : "TQuoteBtn"), Qt::LeftButton);
    // Waits until A's price is posted and B's request is the one still waiting, so the close lands
    // mid-run.
    QTRY_COMPARE(priceOf(QStringLiteral("A")), 20.0);
    QTRY_COMPARE(m_server->waitingRequests(), 1);

    // Closing hides the window and ends the run, leaving no quote busy and dropping B's waiting
    // request.
    QTest::mouseClick(control<QPushButton>("TCloseBtn"), Qt::LeftButton);
    QVERIFY(!Tillwick1->isVisible());
    QVERIFY(!Tillwick1->quoteBusy());
    QTRY_COMPARE(m_server->waitingRequests(), 0);
    // Z's page is never asked, so closing also ended the All Quotes round, not just the current
    // account.
    QVERIFY(!m_server->requestedTargets().contains(page("z:NYSE"))); // the round ended too
    app.stop();

    const QMap<QString, QVariantMap> onDisk
            = rowsOnDiskBy(app, QStringLiteral("Summary.cds"), QStringLiteral("Symbol"));
    QCOMPARE(onDisk[QStringLiteral("A")].value(QStringLiteral("Price")).toDouble(), 20.0);
    QCOMPARE(onDisk[QStringLiteral("B")].value(QStringLiteral("Price")).toDouble(), 10.0);
    QCOMPARE(onDisk[QStringLiteral("Z")].value(QStringLiteral("Price")).toDouble(), 10.0);
    // The quit writes what was posted: A at 20 on disk, B and Z untouched, and one history row.
    QCOMPARE(readTable(app.dataPath(QStringLiteral("History.cds")), QStringLiteral("History.cds")).size(), 1);
}

// The page's answer never comes to a window that is gone.
void TestQuoteRun::windowGoesWhileASingleQuoteWaits()
{
    AppSession app;
    // IBM's answer is due 300 ms after it is asked.
    startOnSlowQuote(app, 300);
    clickGridRow(control<StringGrid>("StringGrid1"), 0);
    QTest::mouseClick(control<QPushButton>("TSinglQtBtn"), Qt::LeftButton);
    QVERIFY(Tillwick1->quoteBusy());
    QTRY_COMPARE(m_server->waitingRequests(), 1);
    app.stop();
    QTRY_COMPARE(m_server->waitingRequests(), 0);
    // Waits longer than IBM's delay, so an answer that reached the stopped program would have been
    // posted by now.
    QTest::qWait(400); // past the time the answer would have come
    app.start();
    clickAccountLine(0);
    // After a fresh start IBM still reads 10: the late answer changed nothing and was never
    // written.
    QCOMPARE(priceOf(QStringLiteral("IBM")), 10.0);
}

void TestQuoteRun::windowEndsTheRunAsItWas_data()
{
    QTest::addColumn<bool>("maximized");
    // 26 holdings cross that limit; one does not.
    QTest::addColumn<int>("holdings"); // over 25 maximizes the window during the run
    QTest::newRow("normal, few holdings") << false << 1;
    QTest::newRow("normal, many holdings") << false << 26;
    QTest::newRow("maximized by the user") << true << 1;
    QTest::newRow("maximized by the user, many holdings") << true << 26;
}

void TestQuoteRun::windowEndsTheRunAsItWas()
{
    QFETCH(bool, maximized);
    QFETCH(int, holdings);
    AppSession app;
    QList<QVariantMap> rows;
    for (int i = 0; i < holdings; ++i)
        rows << holdingRecord(kBank, QStringLiteral("S%1").arg(i), 1, 10, 10);
    startOn(app, rows);
    if (maximized)
        Tillwick1->showMaximized();
    QTest::mouseClick(control<QPushButton>("TQuoteBtn"), Qt::LeftButton);
    QVERIFY(quotesDone());
    // The window ends the run in the state it began in, whether the run maximized it or the user
    // did.
    QCOMPARE(Tillwick1->isMaximized(), maximized);
}

void TestQuoteRun::allQuotesOverThreeAccounts()
{
    AppSession app;
    const QStringList accounts{"100", "200", "300"};
    QList<QVariantMap> accountRows;
    QList<QVariantMap> holdings;
    // Account i holds 10 shares of Si, quoted at i + 2, so S0, S1 and S2 get 2, 3 and 4.
    for (int i = 0; i < accounts.size(); ++i) {
        accountRows << accountRecord(accounts[i], QStringLiteral("Account"), QString::number(i));
        const QString symbol = QStringLiteral("S") + QString::number(i);
        holdings << holdingRecord(accounts[i], symbol, 10, 1, 1);
        LoopbackHttpServer::Route route;
        route.body = markerPage(QByteArray::number(i + 2));
        // Only S2 is slowed, giving whenAsked time to read the history file while the last account
        // is still being quoted.
        route.delayMs = i == 2 ? 200 : 0;
        m_server->setRoute(page(symbol.toLower().toLatin1() + ":NYSE"), route);
    }
    seedAndStart(app, {accountRows, holdings, {}, {}});
    // While the last account is quoted, the first two runs' history is still unwritten.
    int historyOnDiskDuringLastRun = -1;
    // Reads the file on disk, not the store, when S2 is asked, so it shows what the first two
    // accounts' runs had written by then.
    whenAsked(*m_server, page("s2:NYSE"), [&app, &historyOnDiskDuringLastRun] {
        historyOnDiskDuringLastRun = int(
                readTable(app.dataPath(QStringLiteral("History.cds")), QStringLiteral("History.cds")).size());
    });
    QTest::mouseClick(control<QPushButton>("TAllQtBtn"), Qt::LeftButton);
    QVERIFY(quotesDone());

    // Zero rows then: history is written at the end of the whole round, not per account.
    QCOMPARE(historyOnDiskDuringLastRun, 0);
    // The round leaves the last account selected.
    QCOMPARE(Tillwick1->currentAccount(), QStringLiteral("300"));
    // Cleared so priceOf can find holdings of accounts other than the selected one.
    Tillwick1->stores()->holdings()->setFilter(QString());
    for (int i = 0; i < accounts.size(); ++i)
        QCOMPARE(priceOf(QStringLiteral("S") + QString::number(i), accounts[i]), double(i + 2));
    // The total covers all three accounts: 10 x 2 + 10 x 3 + 10 x 4 = 90.
    QVERIFY2(control<QLabel>("Label11")->text().endsWith(QStringLiteral("Running Total:   90.0000")),
             qPrintable(control<QLabel>("Label11")->text()));
    QCOMPARE(Tillwick1->allQuotesRunning(), false);
    app.restart();
    // After a restart there is one history row per account, written when the round ended.
    QCOMPARE(historyRows(), 3);
}

void TestQuoteRun::automaticQuoteCountsFromTheEndOfTheLastRun()
{
    AppSession app;
    startOn(app, {holdingRecord(kBank, QStringLiteral("IBM"), 1, 10, 10)});
    m_server->answer(page("ibm:NYSE"), 200, markerPage("11"));
    QDateTime now(QDate(2026, 1, 5), QTime(10, 0, 0));
    // The program reads time from this clock, so the test moves time by changing now and calls the
    // timer handler itself instead of waiting.
    Tillwick1->setClock([&now] { return now; });
    // Automatic quotes switched on with a one-minute interval.
    control<QComboBox>("CMBTIME")->setCurrentText(QStringLiteral("1 Minute"));
    control<QCheckBox>("CheckBox4")->setChecked(true);
    // The combo and checkbox take effect only when the options are applied.
    Tillwick1->options()->ApplyOptions();
    // Sets the clock to the given second past the start time, then runs one timer tick at that
    // time.
    const auto tickAt = [&now](int second) {
        now = QDateTime(QDate(2026, 1, 5), QTime(10, 0, 0)).addSecs(second);
        Tillwick1->Timer1Timer();
    };

    // The first tick only arms the count. At 60 seconds one interval has passed without being
    // exceeded, so no run; at 61 the run starts.
    tickAt(0); // arms
    tickAt(60);
    QCOMPARE(m_server->requestedTargets().size(), 0);
    tickAt(61);
    QVERIFY(quotesDone());
    QCOMPARE(m_server->requestedTargets().size(), 1);
    // Counting restarts at the first tick after the run, 70, not at 61, so 130 is too early and
    // 131 would be due.
    tickAt(70); // arms again after the run
    tickAt(130);
    QCOMPARE(m_server->requestedTargets().size(), 1);
    // At 131 the quote is due, but no run starts while names are fetched; the next tick, at 132,
    // starts it.
    Tillwick1->setRetrievingNames(true); // no run while names are fetched
    tickAt(131);
    QCOMPARE(m_server->requestedTargets().size(), 1);
    Tillwick1->setRetrievingNames(false);
    tickAt(132);
    QVERIFY(quotesDone());
    QCOMPARE(m_server->requestedTargets().size(), 2);
    QCOMPARE(priceOf(QStringLiteral("IBM")), 11.0);
}

void TestQuoteRun::singleQuote()
{
    AppSession app;
    startOn(app,
            {holdingRecord(kBank, QStringLiteral("IBM"), 2, 10, 10),
             holdingRecord(kBank, QStringLiteral("T"), 3, 20, 10),
             holdingRecord(kBank, QStringLiteral("X"), 1, 5, 10)});
    m_server->answer(page("ibm:NYSE"), 200, markerPage("0"));
    m_server->answer(page("t:NYSE"), 200, markerPage("25"));
    m_server->answer(page("x:NYSE"), 200, markerPage("inf"));

    // With no current row the single quote asks nothing.
    control<StringGrid>("StringGrid1")->setCurrentIndex({});
    QTest::mouseClick(control<QPushButton>("TSinglQtBtn"), Qt::LeftButton);
    QVERIFY(quotesDone());
    QCOMPARE(m_server->requestedTargets().size(), 0);

    clickGridRow(control<StringGrid>("StringGrid1"), 0);
    QTest::mouseClick(control<QPushButton>("TSinglQtBtn"), Qt::LeftButton);
    QVERIFY(quotesDone());
    // A zero price is refused, so IBM keeps 10.
    QCOMPARE(priceOf(QStringLiteral("IBM")), 10.0);

    clickGridRow(control<StringGrid>("StringGrid1"), 1);
    QTest::mouseClick(control<QPushButton>("TSinglQtBtn"), Qt::LeftButton);
    QVERIFY(quotesDone());
    QCOMPARE(priceOf(QStringLiteral("T")), 25.0);
    // The single quote's totals cover only the quoted holding: 3 x 20 = 60 before and 3 x 25 = 75
    // after.
    QCOMPARE(Tillwick1->totalBefore(), 60.0);
    QCOMPARE(Tillwick1->totalAfter(), 75.0);
    // Two single quotes have left two history rows, the IBM one included although its price was
    // refused.
    QCOMPARE(historyRows(), 2);

    // A page's word for infinity is no price.
    clickGridRow(control<StringGrid>("StringGrid1"), 2);
    QTest::mouseClick(control<QPushButton>("TSinglQtBtn"), Qt::LeftButton);
    QVERIFY(quotesDone());
    QCOMPARE(priceOf(QStringLiteral("X")), 5.0);
}

void TestQuoteRun::hostileServers_data()
{
    QTest::addColumn<int>("behaviour");
    QTest::addColumn<int>("status");
    // Every row but the last gives all five suffix pages the same server behaviour; -1 marks the
    // redirect loop, which is not a Behaviour value.
    QTest::newRow("500 on every suffix") << int(LoopbackHttpServer::Behaviour::Answer) << 500;
    QTest::newRow("garbage bytes") << int(LoopbackHttpServer::Behaviour::Garbage) << 200;
    QTest::newRow("50 MB body") << int(LoopbackHttpServer::Behaviour::HugeBody) << 200;
    QTest::newRow("never answers") << int(LoopbackHttpServer::Behaviour::Silent) << 200;
    QTest::newRow("a byte a second") << int(LoopbackHttpServer::Behaviour::Drip) << 200;
    QTest::newRow("redirect loop") << -1 << 302;
}

void TestQuoteRun::hostileServers()
{
    QFETCH(int, behaviour);
    QFETCH(int, status);
    AppSession app;
    startOn(app, {holdingRecord(kBank, QStringLiteral("IBM"), 2, 10, 10)});
    // Short limits, 1 s to connect and 1.5 s in all, so the silent and dripping pages end quickly
    // across all five suffixes.
    control<HttpClient>("NetHTTP1")->setConnectTimeout(1000);
    control<HttpClient>("NetHTTP1")->setTotalTimeout(1500);
    // Every suffix is routed, so the suffix walk meets the same failure on each.
    for (const char *suffix : {"NYSE", "NASDAQ", "MUTF", "NYSEARCA", "NYSEAMERICAN"}) {
        const QByteArray target = page("ibm:") + suffix;
        if (behaviour < 0) {
            // Each page redirects to itself.
            m_server->redirect(target, target);
            continue;
        }
        LoopbackHttpServer::Route route;
        route.status = status;
        route.body = markerPage("99");
        route.behaviour = LoopbackHttpServer::Behaviour(behaviour);
        // The error page carries no marker, so the 500 row cannot yield the 99 the other rows'
        // bodies hold.
        if (status == 500)
            route.body = "<html>Internal Server Error</html>";
        m_server->setRoute(target, route);
    }
    // Counts timer ticks during the run; ticks only happen while the event loop turns.
    int ticks = 0;
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, &ticker, [&ticks] { ++ticks; });
    ticker.start(20);
    QTest::mouseClick(control<QPushButton>("TQuoteBtn"), Qt::LeftButton);
    QVERIFY(quotesDone());

    QCOMPARE(priceOf(QStringLiteral("IBM")), 10.0);
    QCOMPARE(control<QPushButton>("TQuoteBtn")->text(), QStringLiteral("Quote"));
    QVERIFY(control<QTreeWidget>("TreeView1")->isEnabled());
    // For pages that hang, a tick count above zero shows the program waited without blocking its
    // event loop.
    if (behaviour == int(LoopbackHttpServer::Behaviour::Silent)
        || behaviour == int(LoopbackHttpServer::Behaviour::Drip))
        QVERIFY2(ticks > 0, "the window waited without handling its events");
}

void TestQuoteRun::untrustedCertificate()
{
    // A TLS server of the test's own, whose certificate the program is not set to trust.
    LoopbackHttpServer tls(LoopbackHttpServer::Transport::Tls);
    tls.answer(page("ibm:NYSE"), 200, markerPage("99"));
    // Set after init and before the session starts, so this test's quotes go to the TLS server
    // instead of m_server.
    qputenv("TILLWICK_QUOTE_URL", tls.baseUrl().toString().toUtf8());
    AppSession app;
    startOn(app, {holdingRecord(kBank, QStringLiteral("IBM"), 2, 10, 10)});
    QTest::mouseClick(control<QPushButton>("TQuoteBtn"), Qt::LeftButton);
    QVERIFY(quotesDone());
    QCOMPARE(priceOf(QStringLiteral("IBM")), 10.0);
    // The refused connection shows in the last response, not just in the unchanged price.
    QVERIFY(Tillwick1->lastResponse().ok == false);
}

void TestQuoteRun::holdingsMenuRefusedDuringARun_data()
{
    QTest::addColumn<QByteArray>("button");
    // T is asked only by the run over the whole account, so the single quote leaves its 20.
    QTest::addColumn<double>("tPrice"); // T is asked only by the run over the account

    QTest::newRow("quote run") << QByteArray("TQuoteBtn") << 11.0;
    QTest::newRow("single quote") << QByteArray("TSinglQtBtn") << 20.0;
}

void TestQuoteRun::holdingsMenuRefusedDuringARun()
{
    QFETCH(QByteArray, button);
    QFETCH(double, tPrice);
    AppSession app;
    // IBM's 150 ms delay keeps the run open while whenAsked acts.
    startOnSlowQuote(app, 150);
    m_server->answer(page("t:NYSE"), 200, markerPage("11"));
    clickGridRow(control<StringGrid>("StringGrid1"), 0);
    // A command grey before the quote is grey after it; the others come back.
    control<QAction>("actTotal")->setEnabled(false);
    bool locked = false;
    // On the first request of either kind, records whether the four commands are grey, then
    // triggers them all; each trigger must do nothing while the run lasts.
    whenAsked(*m_server, {}, [&locked] {
        // The commands a run refuses are grey in the menus, as their buttons are.
        locked = !control<QAction>("pmnuDelete1")->isEnabled() && !control<QAction>("pmnuAddRow")->isEnabled()
                 && !control<QAction>("pmnuDeleteAll1")->isEnabled()
                 && !control<QAction>("pmnuSortPrice")->isEnabled();
        control<QAction>("pmnuDeleteAll1")->trigger();
        control<QAction>("pmnuDelete1")->trigger();
        control<QAction>("pmnuSortPrice")->trigger();
        control<QAction>("pmnuAddRow")->trigger();
    });
    QTest::mouseClick(control<QPushButton>(button.constData()), Qt::LeftButton);
    QVERIFY(quotesDone());
    QVERIFY(locked);
    // Two rows still there means neither delete nor add row acted.
    QCOMPARE(Tillwick1->stores()->holdings()->recordCount(), 2);
    // The index is unchanged, so sort by price did not act either.
    QCOMPARE(Tillwick1->stores()->holdings()->indexFieldNames(), QStringLiteral("AccountNo;Symbol"));
    QCOMPARE(priceOf(QStringLiteral("IBM")), 11.0);
    QCOMPARE(priceOf(QStringLiteral("T")), tPrice);
    QVERIFY(!control<QAction>("actTotal")->isEnabled());
    QVERIFY(control<QAction>("pmnuDeleteAll1")->isEnabled());
    QVERIFY(control<QAction>("pmnuDelete1")->isEnabled());
    QVERIFY(control<QPushButton>("TNewBtn")->isEnabled());
}

void TestQuoteRun::names_data()
{
    // The first column chooses the name service over quote pages; the second chooses all names
    // over blank ones.
    QTest::addColumn<bool>("service");
    QTest::addColumn<bool>("allNames");
    QTest::addColumn<QStringList>("names"); // of AAPL, JPM (named "Old") afterwards
    QTest::addColumn<int>("requests");

    QTest::newRow("service, blank names only") << true << false << QStringList{"Apple Inc", "Old"} << 1;
    // All names from the service: AAPL once and JPM twice, since JPM's 500 gets one more try. JPM
    // then keeps "Old".
    QTest::newRow("service, all names") << true << true << QStringList{"Apple Inc", "Old"} << 3;
    // From quote pages, AAPL needs both suffixes and JPM one, so 3 requests as well.
    QTest::newRow("quote pages, all names")
            << false << true << QStringList{"Apple Inc", "JPMorgan Chase & Co"} << 3;
}

void TestQuoteRun::names()
{
    QFETCH(bool, service);
    QFETCH(bool, allNames);
    QFETCH(QStringList, names);
    QFETCH(int, requests);
    if (service) {
        useNameService();
    }
    QVariantMap apple = holdingRecord(kBank, QStringLiteral("AAPL"), 1, 1, 1);
    apple.insert(QStringLiteral("Name"), QString());
    QVariantMap chase = holdingRecord(kBank, QStringLiteral("JPM"), 1, 1, 1);
    chase.insert(QStringLiteral("Name"), QStringLiteral("Old"));
    AppSession app;
    startOn(app, {chase, apple});
    m_server->answer("/beta/stock/AAPL/quote", 200, fixture("iex_quote_AAPL.json"), "application/json");
    // A 500 from the service leaves JPM's old name in place.
    m_server->answer("/beta/stock/JPM/quote", 500, "{}", "application/json"); // fails twice
    const QByteArray today = fixture("gf_quote_2026_fragments.html");
    for (const char *target : {"aapl:NYSE", "aapl:NASDAQ", "jpm:NYSE"})
        m_server->answer(page(target), 200, today);

    Tillwick1->TRenameBtnClick();
    QVERIFY(ReName1->isVisible());
    (allNames ? ReName1->RDName2 : ReName1->RDName1)->setChecked(true);
    QTest::mouseClick(ReName1->OKBtn, Qt::LeftButton);
    QVERIFY(quotesDone());

    TableStore *s = Tillwick1->stores()->holdings();
    QCOMPARE(holdingOf(s, kBank, QStringLiteral("AAPL")).value(QStringLiteral("Name")).toString(), names[0]);
    QCOMPARE(holdingOf(s, kBank, QStringLiteral("JPM")).value(QStringLiteral("Name")).toString(), names[1]);
    QCOMPARE(m_server->requestedTargets().size(), requests);
    // The quote button is usable again once the names are in.
    QVERIFY(control<QPushButton>("TQuoteBtn")->isEnabled());
    QTest::mouseClick(ReName1->CloseBtn, Qt::LeftButton);
    QVERIFY(!ReName1->isVisible());
}

void TestQuoteRun::namesKeepTheGridsOrder_data()
{
    QTest::addColumn<bool>("byPrice");
    QTest::newRow("by symbol, as at start") << false;
    QTest::newRow("by price, chosen by the user") << true;
}

void TestQuoteRun::namesKeepTheGridsOrder()
{
    QFETCH(bool, byPrice);
    // Holdings are made as ZZZ, AAPL, JPM, so creation order matches neither the symbol sort nor
    // the price sort.
    useNameService();
    // Made in this order, so the order of creation differs from both sorts.
    QVariantMap zed = holdingRecord(kBank, QStringLiteral("ZZZ"), 1, 5, 1);
    QVariantMap apple = holdingRecord(kBank, QStringLiteral("AAPL"), 1, 30, 1);
    apple.insert(QStringLiteral("Name"), QString());
    QVariantMap chase = holdingRecord(kBank, QStringLiteral("JPM"), 1, 10, 1);
    AppSession app;
    startOn(app, {zed, apple, chase});
    m_server->answer("/beta/stock/AAPL/quote", 200, fixture("iex_quote_AAPL.json"), "application/json");
    // Prices 5, 10 and 30 sort as ZZZ, JPM, AAPL by price; by symbol the order is AAPL, JPM, ZZZ.
    if (byPrice)
        control<QAction>("pmnuSortPrice")->trigger();
    const auto symbols = [] {
        QStringList shown;
        for (int row = 0; row < control<StringGrid>("StringGrid1")->model()->rowCount(); ++row)
            shown << cell(control<StringGrid>("StringGrid1"), row, 3);
        return shown;
    };
    const QStringList before = symbols();
    QCOMPARE(before, byPrice ? QStringList({"ZZZ", "JPM", "AAPL"}) : QStringList({"AAPL", "JPM", "ZZZ"}));
    // Both the store's and the view's index fields are kept, to show that fetching names changes
    // neither sort.
    const QString order = Tillwick1->stores()->holdings()->indexFieldNames();
    const QString viewOrder = Tillwick1->stores()->holdingsView()->indexFieldNames();

    Tillwick1->TRenameBtnClick();
    QTest::mouseClick(ReName1->OKBtn, Qt::LeftButton);
    QVERIFY(quotesDone());
    QCOMPARE(holdingOf(Tillwick1->stores()->holdings(), kBank, QStringLiteral("AAPL"))
                     .value(QStringLiteral("Name")),
             QVariant(QStringLiteral("Apple Inc")));
    QCOMPARE(symbols(), before);
    QCOMPARE(Tillwick1->stores()->holdings()->indexFieldNames(), order);
    QCOMPARE(Tillwick1->stores()->holdingsView()->indexFieldNames(), viewOrder);
}

void TestQuoteRun::noQuotesWhileNamesAreFetched()
{
    useNameService();
    QVariantMap apple = holdingRecord(kBank, QStringLiteral("AAPL"), 1, 1, 1);
    apple.insert(QStringLiteral("Name"), QString());
    AppSession app;
    startOn(app, {apple});
    LoopbackHttpServer::Route slow;
    slow.body = fixture("iex_quote_AAPL.json");
    slow.delayMs = 150;
    // The name answer comes 150 ms late, so the quote buttons are clicked while it is pending.
    m_server->setRoute("/beta/stock/AAPL/quote", slow);
    // Fires on the name request; the clicks go through QPushButton::click, not mouse events, and
    // must start no quote.
    whenAsked(*m_server, {}, [] {
        clickGridRow(control<StringGrid>("StringGrid1"), 0);
        control<QPushButton>("TAllQtBtn")->click();
        control<QPushButton>("TSinglQtBtn")->click();
    });
    Tillwick1->TRenameBtnClick();
    QTest::mouseClick(ReName1->OKBtn, Qt::LeftButton);
    QVERIFY(quotesDone());
    // One request, the name: neither All Quotes nor the single quote reached a quote page.
    QCOMPARE(m_server->requestedTargets().size(), 1); // the name only, no quote page
    QCOMPARE(holdingOf(Tillwick1->stores()->holdings(), kBank, QStringLiteral("AAPL"))
                     .value(QStringLiteral("Name")),
             QVariant(QStringLiteral("Apple Inc")));
}

void TestQuoteRun::markersAtStart_data()
{
    QTest::addColumn<bool>("reachable");
    QTest::addColumn<QStringList>("markers");
    // From the file, the markers are the four fields the file lists between its separators, in
    // file order.
    QTest::newRow("from the marker file") << true << QStringList{"before", "\"", "fund ", "<"};
    // Unreachable: an address where the test runs no server, so the built-in markers stay.
    QTest::newRow("unreachable: defaults")
            << false << QStringList{"range-current", "\"", "data-pricehint=\"2\" value=", "\""};
}

void TestQuoteRun::markersAtStart()
{
    QFETCH(bool, reachable);
    QFETCH(QStringList, markers);
    // Set even for the unreachable row, whose marker address points elsewhere, so this route is
    // never asked there.
    m_server->answer("/download/SrchCode.ini", 200, "before@#\"@#fund @#<@#\r\n", "text/plain");
    qputenv("TILLWICK_MARKER_URL",
            reachable ? m_server->url("/download/SrchCode.ini").toString().toUtf8()
                      : QByteArray("http://127.0.0.1:9/download/SrchCode.ini"));
    AppSession app;
    // The file comes in the background; the start did not wait for it.
    const auto shown = [] {
        return Tillwick1->priceMarkers();
    };
    QTRY_COMPARE(shown(), markers);
    // The marker file is the only request the start makes.
    if (reachable)
        QCOMPARE(m_server->requestedTargets(), QList<QByteArray>{"/download/SrchCode.ini"});
}

// Creates the application object QtTest needs for widgets, then runs every private slot in order.
QTEST_MAIN(TestQuoteRun)
#include "tst_quoterun.moc"
