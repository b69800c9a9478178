// The walk through the exchange suffixes, the prefetching of a run and the name lookups.
#include "core/quotes/NameLookup.h"
#include "core/quotes/PriceLookup.h"
#include "core/quotes/QuotePrefetcher.h"
#include "core/quotes/ServiceUrls.h"
#include "support/Awaited.h"
#include "support/LoopbackHttpServer.h"

#include <QFile>
#include <QNetworkProxy>
#include <QTest>
#include <QTimer>

#include <algorithm>

using Behaviour = LoopbackHttpServer::Behaviour;

namespace {

// Tests price lookups, a prefetcher and name lookups against a loopback HTTP server whose routes
// come from holdings(), a table of per-symbol pages keyed by exchange suffix, installed by serve()
// with an optional delay. lookupPrice and lookupName start one lookup and take the result of its
// finished signal through awaited, falling back to a fixed result when none comes. The walk rows
// check which suffixes were requested and in what order. The prefetcher tests first run the same
// symbols one at a time as a baseline, then compare the prefetched results, their order and the
// concurrency against it. The last test sets environment variables and checks the base URLs
// derived from them.
QByteArray fixture(const char *name)
{
    // The directory comes from a compile-time macro; a missing fixture stops the whole run through
    // qFatal instead of failing one row.
    QFile file(QStringLiteral(TILLWICK_FIXTURES_DIR "/") + QString::fromLatin1(name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", name);
    return file.readAll();
}

// Has no last-price marker, so a lookup reading it moves on to the next suffix, as msft's NYSE
// page shows.
const QByteArray kNoQuote = "<html><title>Google Finance</title><body>No quote here</body></html>";

QByteArray markerPage(const QByteArray &price)
{
    // The price sits in double quotes, the only form the marker reader takes; data-tz is left
    // unquoted on purpose of shape only.
    return "<div data-exchange=\"X\" data-last-price=\"" + price + "\" data-tz=0></div>";
}

QByteArray quotePath(const QByteArray &symbol, const QByteArray &suffix)
{
    // The suffix is appended straight to the symbol, e.g. "msft" and ":NASDAQ" give
    // "/finance/quote/msft:NASDAQ", which is what the server records as the target.
    return "/finance/quote/" + symbol + suffix;
}

// One holding's pages, by suffix; a suffix without a page answers 404.
struct Pages
{
    QByteArray symbol;
    // Listed in walk order; a symbol with an empty list, like "gone", has no route at all.
    QList<std::pair<QByteArray, LoopbackHttpServer::Route>> routes;
};

// Only status and body are set; status defaults to 200.
LoopbackHttpServer::Route page(const QByteArray &body, int status = 200)
{
    LoopbackHttpServer::Route route;
    route.status = status;
    route.body = body;
    return route;
}

// Sets only the misbehaviour (Garbage, Silent) and no body.
LoopbackHttpServer::Route hostile(Behaviour behaviour)
{
    LoopbackHttpServer::Route route;
    route.behaviour = behaviour;
    return route;
}

QList<Pages> holdings()
{
    // One fixture serves both aapl's pages and jpm's, so the data-array reader must pick the entry
    // by symbol and exchange.
    const QByteArray fragments = fixture("gf_quote_2026_fragments.html");
    // vfiax's price "1234567890.5" is twelve characters, longer than the ten the marker window
    // reads, so that row is found with empty price text.
    return {
            {"msft", {{":NYSE", page(kNoQuote)}, {":NASDAQ", page(markerPage("412.50"))}}},
            {"gone", {}},
            {"ge", {{":NYSE", page(markerPage("2,345.67"))}}},
            {"broken", {{":NYSE", hostile(Behaviour::Garbage)}, {":NASDAQ", page(markerPage("1"))}}},
            {"oops", {{":NYSE", page("<html>Internal</html>", 500)}, {":NASDAQ", page(markerPage("7"))}}},
            {"vfiax",
             {{":NYSE", page(kNoQuote)},
              {":NASDAQ", page(kNoQuote)},
              {":MUTF", page(markerPage("1234567890.5"))}}},
            {"none",
             {{":NYSE", page(kNoQuote)},
              {":NASDAQ", page(kNoQuote)},
              {":MUTF", page(kNoQuote)},
              {":NYSEARCA", page(kNoQuote)},
              {":NYSEAMERICAN", page(kNoQuote)}}},
            {"spy",
             {{":NYSE", page(kNoQuote)},
              {":NASDAQ", page(kNoQuote)},
              {":MUTF", page(kNoQuote)},
              {":NYSEARCA", page(markerPage("512.3"))}}},
            {"aapl", {{":NYSE", page(fragments)}, {":NASDAQ", page(fragments)}}},
            {"jpm", {{":NYSE", page(fragments)}}},
            {"petr4", {{":NYSE", page(fixture("gf_quote_PETR4.html"))}}},
    };
}

void serve(LoopbackHttpServer &server, const QList<Pages> &all, int delayMs = 0)
{
    for (const Pages &pages : all) {
        // The structured binding copies each pair, so setting delayMs changes only the copy handed
        // to the server, not the caller's list.
        for (auto [suffix, route] : pages.routes) {
            route.delayMs = delayMs;
            server.setRoute(quotePath(pages.symbol, suffix), route);
        }
    }
}

// Qt itself resends a request whose connection broke; for the walk that is still one request.
QByteArrayList distinctInOrder(QByteArrayList targets)
{
    // std::unique drops only adjacent repeats, e.g. {a,a,b,a} gives {a,b,a}; a retry right after
    // its request collapses, while callers wanting every duplicate gone sort first.
    targets.erase(std::unique(targets.begin(), targets.end()), targets.end());
    return targets;
}

QuoteLookupResult lookupPrice(HttpClient &http, const QUrl &base, const QString &symbolLower)
{
    // The lookup lives on this frame, so the result must be awaited here before the function
    // returns.
    PriceLookup lookup(&http, base, symbolLower);
    lookup.start();
    return awaited(&lookup, &PriceLookup::finished).value_or(QuoteLookupResult());
}

NameLookupResult lookupName(HttpClient &http, const QString &symbol, const NameSource &source)
{
    NameLookup lookup(&http, source);
    lookup.start(symbol);
    // A lookup that never finishes yields this fixed result rather than an empty optional, so the
    // row's comparisons still run.
    return awaited(&lookup, &NameLookup::finished).value_or(NameLookupResult{true, std::nullopt, -1, {}});
}

// The results a prefetcher hands out, in the order it hands them out.
struct Handed
{
    // Indexes in emission order; results is kept parallel to it.
    QList<int> order;
    QList<QuoteLookupResult> results;
    // Highest lookupsInFlight seen at any resultReady, so it is a lower bound of the true peak;
    // the server's maxConcurrent checks the other side.
    int mostInFlight = 0;
};

void collect(QuotePrefetcher &prefetcher, Handed &handed)
{
    // The prefetcher is the context object, so the connection ends with it; handed must outlive
    // the prefetcher.
    QObject::connect(&prefetcher,
                     &QuotePrefetcher::resultReady,
                     &prefetcher,
                     [&prefetcher, &handed](int index, const QuoteLookupResult &result) {
                         handed.order << index;
                         handed.results << result;
                         handed.mostInFlight = std::max(handed.mostInFlight, prefetcher.lookupsInFlight());
                     });
}

// upTo(3) gives {0, 1, 2}, the order expected when each index arrives once.
QList<int> upTo(qsizetype count)
{
    QList<int> indexes;
    for (int i = 0; i < count; ++i)
        indexes << i;
    return indexes;
}

} // namespace

// Qt Test runs these slots in declared order and feeds each _data slot's rows to the slot of the
// same name.
class TestPriceLookup : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void walk_data();
    void walk();
    void redirectedPage();
    void symbolIsOnePathSegment();
    void prefetcherMatchesSingleLookups();
    void resultsComeInTheRunsOrder();
    void cancelDropsEverything();
    void nameFromService_data();
    void nameFromService();
    void nameFromQuotePages_data();
    void nameFromQuotePages();
    void garbledAddressSendsNothing();
};

void TestPriceLookup::initTestCase()
{
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
}

void TestPriceLookup::walk_data()
{
    QTest::addColumn<QByteArray>("symbol");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("priceText");
    QTest::addColumn<QByteArrayList>("suffixes");

    // msft's NYSE page has no marker, so the walk asks NASDAQ and stops there.
    QTest::newRow("on NASDAQ") << QByteArray("msft") << true << "412.50"
                               << QByteArrayList{":NYSE", ":NASDAQ"};
    // gone has no routes; the 404 on NYSE stops the walk before NASDAQ.
    QTest::newRow("404 ends the walk") << QByteArray("gone") << false << "" << QByteArrayList{":NYSE"};
    QTest::newRow("first page") << QByteArray("ge") << true << "2,345.67" << QByteArrayList{":NYSE"};
    // Garbage on NYSE counts as a transport failure and stops the walk, though NASDAQ has a price.
    QTest::newRow("transport failure ends the walk")
            << QByteArray("broken") << false << "" << QByteArrayList{":NYSE"};
    QTest::newRow("error page is searched, then moved past")
            << QByteArray("oops") << true << "7" << QByteArrayList{":NYSE", ":NASDAQ"};
    // The marker is found, which stops the walk at MUTF even with empty price text.
    QTest::newRow("marker with a price too long")
            << QByteArray("vfiax") << true << "" << QByteArrayList{":NYSE", ":NASDAQ", ":MUTF"};
    QTest::newRow("fourth suffix") << QByteArray("spy") << true << "512.3"
                                   << QByteArrayList{":NYSE", ":NASDAQ", ":MUTF", ":NYSEARCA"};
    // All five suffixes lack a quote; the walk ends after the fifth.
    QTest::newRow("nowhere") << QByteArray("none") << false << ""
                             << QByteArrayList{":NYSE", ":NASDAQ", ":MUTF", ":NYSEARCA", ":NYSEAMERICAN"};
    // aapl's shared page has no NYSE entry in the data array, so NASDAQ is asked next.
    QTest::newRow("data array, exchange of the suffix")
            << QByteArray("aapl") << true << "311.23" << QByteArrayList{":NYSE", ":NASDAQ"};
    QTest::newRow("data array, wrapped exchange")
            << QByteArray("jpm") << true << "310.89" << QByteArrayList{":NYSE"};
    QTest::newRow("marker before data array")
            << QByteArray("petr4") << true << "47.37" << QByteArrayList{":NYSE"};
}

void TestPriceLookup::walk()
{
    QFETCH(QByteArray, symbol);
    QFETCH(bool, found);
    QFETCH(QString, priceText);
    QFETCH(QByteArrayList, suffixes);
    LoopbackHttpServer server;
    QVERIFY(server.isListening());
    serve(server, holdings());
    HttpClient http;
    // Bounds each row at five seconds.
    http.setTotalTimeout(5000);

    const QuoteLookupResult result = lookupPrice(http, server.baseUrl(), QString::fromLatin1(symbol));
    QCOMPARE(result.found, found);
    QCOMPARE(result.priceText, priceText);
    // requests counts one per suffix; the recorded targets are collapsed first because a resent
    // request shows up twice.
    QCOMPARE(result.requests, suffixes.size());
    QByteArrayList expected;
    for (const QByteArray &suffix : suffixes)
        expected << quotePath(symbol, suffix);
    QCOMPARE(distinctInOrder(server.requestedTargets()), expected);
    // Holds for every row; an ok last reply must also have left a body.
    QCOMPARE(result.lastBody, result.last.body);
    if (result.last.ok)
        QVERIFY(!result.lastBody.isEmpty());
}

void TestPriceLookup::redirectedPage()
{
    LoopbackHttpServer server;
    // A redirect is followed inside one request, and finalUrl records where it landed.
    server.redirect("/finance/quote/msft:NYSE", "/finance/beta/msft:NYSE");
    server.answer("/finance/beta/msft:NYSE", 200, markerPage("99.5"));
    HttpClient http;
    const QuoteLookupResult result = lookupPrice(http, server.baseUrl(), QStringLiteral("msft"));
    QVERIFY(result.found);
    QCOMPARE(result.priceText, QStringLiteral("99.5"));
    QCOMPARE(result.requests, 1);
    QCOMPARE(result.last.finalUrl.path(), QStringLiteral("/finance/beta/msft:NYSE"));
}

void TestPriceLookup::symbolIsOnePathSegment()
{
    LoopbackHttpServer server;
    HttpClient http;
    // Slash, space, caret and question mark are percent-encoded so the symbol stays one path
    // segment; the server has no routes and only the first target is checked.
    lookupPrice(http, server.baseUrl(), QStringLiteral("bf/b ^x?"));
    QCOMPARE(server.requestedTargets().value(0), QByteArray("/finance/quote/bf%2Fb%20%5Ex%3F:NYSE"));

    // Port 9 is only used to build URLs, nothing is sent; the /mirror/ prefix of the base path is
    // kept.
    const QUrl prefixed(QStringLiteral("http://127.0.0.1:9/mirror/"));
    QCOMPARE(quotePageUrl(prefixed, QStringLiteral("aapl"), QStringLiteral(":NASDAQ")).toString(),
             QStringLiteral("http://127.0.0.1:9/mirror/finance/quote/aapl:NASDAQ"));
    // The ampersand in the token becomes %26 so it cannot start a second query parameter.
    QCOMPARE(nameRequestUrl(prefixed, QStringLiteral("BRK.B"), QStringLiteral("pk_a&b")).toEncoded(),
             QByteArray("http://127.0.0.1:9/mirror/beta/stock/BRK.B/quote?token=pk_a%26b"));
}

void TestPriceLookup::prefetcherMatchesSingleLookups()
{
    const QList<Pages> all = holdings();
    QStringList symbols;
    for (const Pages &pages : all)
        symbols << QString::fromLatin1(pages.symbol);
    // Doubling gives 22 symbols, and every target is requested twice per run.
    symbols << symbols; // the same symbol twice in a run is fine too

    LoopbackHttpServer server;
    serve(server, all);
    HttpClient http;
    http.setTotalTimeout(10000);
    QList<QuoteLookupResult> single;
    // Sequential lookups without delay form the baseline each prefetched result must match.
    for (const QString &symbol : symbols)
        single << lookupPrice(http, server.baseUrl(), symbol);
    const QByteArrayList singleTargets = server.requestedTargets();
    // Clears the record so the later target comparison sees only the prefetch run.
    server.clearRecord();
    // 100 ms answers let lookups overlap.
    serve(server, all, 100); // slow answers, so lookups overlap

    constexpr int kLookups = 3;
    QuotePrefetcher prefetcher(&http, server.baseUrl());
    prefetcher.setMaxLookups(kLookups);
    Handed handed;
    collect(prefetcher, handed);
    prefetcher.start(symbols);
    // resultReady is never emitted synchronously from start().
    QVERIFY(handed.order.isEmpty()); // never from inside start()
    QTRY_VERIFY_WITH_TIMEOUT(prefetcher.isDone(), 30000);
    // Each index exactly once and ascending, however the lookups finished.
    QCOMPARE(handed.order, upTo(symbols.size())); // each once, in order
    for (int i = 0; i < symbols.size(); ++i) {
        const QuoteLookupResult &result = handed.results.at(i);
        QCOMPARE(result.found, single.at(i).found);
        QCOMPARE(result.priceText, single.at(i).priceText);
        QCOMPARE(result.requests, single.at(i).requests);
        QCOMPARE(result.lastBody, single.at(i).lastBody);
    }
    QVERIFY(handed.mostInFlight <= kLookups);
    QByteArrayList sortedSingle = singleTargets;
    QByteArrayList sortedPrefetched = server.requestedTargets();
    std::sort(sortedSingle.begin(), sortedSingle.end());
    std::sort(sortedPrefetched.begin(), sortedPrefetched.end());
    // Sorting before collapsing removes every duplicate, so the two runs are compared as sets of
    // distinct targets, regardless of order or retries.
    QCOMPARE(distinctInOrder(sortedPrefetched), distinctInOrder(sortedSingle));
    QVERIFY(server.maxConcurrent() <= kLookups);
    // Proves the run overlapped lookups; with one at a time the order check would be trivial.
    QVERIFY(server.maxConcurrent() > 1);
}

// The first page is the slowest: the ones after it wait for it, so holdings are posted in order.
void TestPriceLookup::resultsComeInTheRunsOrder()
{
    LoopbackHttpServer server;
    LoopbackHttpServer::Route slow;
    slow.body = markerPage("1");
    slow.delayMs = 300;
    // a answers after 300 ms, b and c at once.
    server.setRoute(quotePath("a", ":NYSE"), slow);
    server.answer(quotePath("b", ":NYSE"), 200, markerPage("2"));
    server.answer(quotePath("c", ":NYSE"), 200, markerPage("3"));
    HttpClient http;
    QuotePrefetcher prefetcher(&http, server.baseUrl());
    Handed handed;
    // Stays -1 unless index 0 is delivered.
    int answeredBeforeTheFirst = -1;
    int turns = 0;
    // A zero-interval timer fires once per event-loop pass, so turns counts passes.
    QTimer everyTurn; // of the event loop
    connect(&everyTurn, &QTimer::timeout, this, [&turns] { ++turns; });
    everyTurn.start(0);
    QList<int> turnOfEach;
    connect(&prefetcher, &QuotePrefetcher::resultReady, this, [&](int index) {
        if (index == 0)
            answeredBeforeTheFirst = int(server.requests().size()) - server.waitingRequests();
        turnOfEach << turns;
    });
    collect(prefetcher, handed);
    prefetcher.start({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    QTRY_VERIFY(prefetcher.isDone());
    QCOMPARE(handed.order, upTo(3));
    QCOMPARE(answeredBeforeTheFirst, 3); // b and c were in, and waited
    // One a turn, so the window handles its events between two holdings.
    QVERIFY2(turnOfEach.at(0) < turnOfEach.at(1) && turnOfEach.at(1) < turnOfEach.at(2),
             qPrintable(QString::number(turnOfEach.at(1) - turnOfEach.at(0))));
    QCOMPARE(handed.results.at(0).priceText, QStringLiteral("1"));
    QCOMPARE(handed.results.at(2).priceText, QStringLiteral("3"));
}

void TestPriceLookup::cancelDropsEverything()
{
    LoopbackHttpServer server;
    // Silent routes never answer, and the 60 s timeout means only cancel can end these requests.
    server.misbehave(quotePath("a", ":NYSE"), Behaviour::Silent);
    server.misbehave(quotePath("b", ":NYSE"), Behaviour::Silent);
    server.misbehave(quotePath("c", ":NYSE"), Behaviour::Silent);
    HttpClient http;
    http.setTotalTimeout(60000);
    QuotePrefetcher prefetcher(&http, server.baseUrl());
    Handed handed;
    collect(prefetcher, handed);
    prefetcher.start({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    // All three lookups start inside start(), so the default limit allows at least three.
    QCOMPARE(prefetcher.lookupsInFlight(), 3);
    QTRY_COMPARE(server.requests().size(), 3);

    // STOP pressed while the run waits for its first holding: the pages are given up at once.
    prefetcher.cancel();
    // Counts drop to zero at once, before any event loop pass.
    QCOMPARE(prefetcher.lookupsInFlight(), 0);
    QCOMPARE(http.requestsInFlight(), 0);
    QVERIFY(prefetcher.isDone());
    QTRY_COMPARE(server.waitingRequests(), 0); // the connections were closed
    // A cancelled run delivers no result at all.
    QVERIFY(handed.order.isEmpty());
    // Cancelling sends no further request.
    QCOMPARE(server.requests().size(), 3);
}

void TestPriceLookup::nameFromService_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("failed");
    QTest::addColumn<bool>("hasName");
    QTest::addColumn<QString>("name");

    QTest::newRow("answer") << 200 << fixture("iex_quote_AAPL.json") << false << true << "Apple Inc";
    // A 200 without companyName is not a failure but leaves no name.
    QTest::newRow("no companyName") << 200 << QByteArray(R"({"symbol":"AAPL"})") << false << false << "";
    QTest::newRow("not found") << 404 << QByteArray("Unknown symbol") << true << false << "";
    // On a 500 the body's companyName is ignored.
    QTest::newRow("server error") << 500 << QByteArray(R"({"companyName":"Error Inc"})") << true << false
                                  << "";
    // A cut or garbled answer leaves the name as it is.
    const QByteArray whole = fixture("iex_quote_AAPL.json");
    // Cuts three characters into the name, leaving an unterminated JSON string.
    QTest::newRow("cut in the name") << 200 << whole.left(whole.indexOf("Apple Inc") + 3) << false << false
                                     << "";
    // The explicit length of 16 keeps the embedded zero byte, which the char-pointer constructor
    // would stop at.
    QTest::newRow("garbled") << 200 << QByteArray("\xff\x00{\"companyName\":", 16) << false << false << "";
}

void TestPriceLookup::nameFromService()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, failed);
    QFETCH(bool, hasName);
    QFETCH(QString, name);
    LoopbackHttpServer server;
    server.answer("/beta/stock/AAPL/quote", status, body, "application/json");
    HttpClient http;
    // Service base, token and quote-page base; the quote-page base on port 9 is never reached in
    // these rows.
    const NameSource source{
            server.baseUrl(), QStringLiteral("pk_0123"), QUrl(QStringLiteral("http://127.0.0.1:9"))};

    // The blanks around the symbol are trimmed, as the recorded target shows.
    const NameLookupResult result = lookupName(http, QStringLiteral("  AAPL "), source);
    QCOMPARE(result.failed, failed);
    QCOMPARE(result.name.has_value(), hasName);
    QCOMPARE(result.name.value_or(QString()), name);
    QCOMPARE(result.requests, 1);
    // One request in every row: even a 404 or 500 does not fall back to the quote pages.
    QCOMPARE(server.requestedTargets(), QByteArrayList{"/beta/stock/AAPL/quote?token=pk_0123"});
}

void TestPriceLookup::nameFromQuotePages_data()
{
    QTest::addColumn<QString>("symbol");
    QTest::addColumn<bool>("failed");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("requests");

    QTest::newRow("data array") << "JPM" << false << "JPMorgan Chase & Co" << 1;
    // aapl's NYSE page lacks its entry, so a second request goes to NASDAQ.
    QTest::newRow("next exchange") << "AAPL" << false << "Apple Inc" << 2;
    // A 404 ends the lookup with no name yet not failed.
    QTest::newRow("404 ends it") << "gone" << false << "" << 1;
    // A transport failure sets failed.
    QTest::newRow("failure ends it") << "broken" << true << "" << 1;
}

void TestPriceLookup::nameFromQuotePages()
{
    QFETCH(QString, symbol);
    QFETCH(bool, failed);
    QFETCH(QString, name);
    QFETCH(int, requests);
    LoopbackHttpServer server;
    serve(server, holdings());
    HttpClient http;
    // No service URL or token, so the name must come from the quote pages.
    const NameSource source{QUrl(), QString(), server.baseUrl()};

    const NameLookupResult result = lookupName(http, symbol, source);
    QCOMPARE(result.failed, failed);
    QCOMPARE(result.name.value_or(QString()), name);
    QCOMPARE(result.requests, requests);
}

void TestPriceLookup::garbledAddressSendsNothing()
{
    // A mistyped address must not fall back to the public host.
    qputenv("TILLWICK_QUOTE_URL", "127.0.0.1:9");
    // Without a scheme the address gives an empty base.
    QVERIFY(quoteBaseUrl().isEmpty());
    qputenv("TILLWICK_MARKER_URL", "::not a url");
    QVERIFY(markerUrl().isEmpty());
    qputenv("TILLWICK_QUOTE_URL", "http://127.0.0.1:9");
    QCOMPARE(quoteBaseUrl(), QUrl(QStringLiteral("http://127.0.0.1:9")));
    qunsetenv("TILLWICK_MARKER_URL");
    // Unset gives an empty marker URL as well.
    QVERIFY(markerUrl().isEmpty());
    HttpClient http;
    // With an empty base nothing is requested and the result is not found.
    QVERIFY(!lookupPrice(http, QUrl(), QStringLiteral("aapl")).found);
}

QTEST_GUILESS_MAIN(TestPriceLookup)
#include "tst_pricelookup.moc"
