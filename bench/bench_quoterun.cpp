// Speed of the Quote button in the real main window: one account of 100 holdings against a quote
// site on loopback that answers every page after 100 ms, half the symbols found on the first
// exchange suffix and half on the third. The run with the default number of lookups at once and
// one at a time, and the longest the window went without handling its events meanwhile. Prints a
// table; a missed goal is reported, never treated as a failure.
//
// Usage: bench_quoterun [history rows]   (default 1000000, as bench_ledger)
#include "BenchNames.h"
#include "BenchSupport.h"
#include "LoopbackSite.h"
#include "core/data/Stores.h"
#include "gui/app/OptionsTab.h"
#include "gui/binding/StringGrid.h"
#include "support/LoopbackHttpServer.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QMetaEnum>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

namespace {

// With 100 holdings, makeQuotes reads the first word at i / 10 and the last at i % 10, so both
// indexes run 0 to 9 and each pair of words is used once.
constexpr int kHoldings = 100;
// Every route waits this long before answering, so report's one-at-a-time bound is requests × 100
// ms.
constexpr int kAnswerDelayMs = 100;
// Used twice: as GapWatch's tick, and as the own-handling time above which
// WatchedApplication::notify marks an event.
constexpr int kTickMs = 5;
constexpr double kGapGoalMs = 50;
// The one-at-a-time wall time must be at least this many times the median default run's wall time.
constexpr double kSpeedUpGoal = 4;
constexpr int kDefaultHistoryRows = 1000000;
constexpr int kDefaultRuns = 3; // the one-at-a-time run takes 20 s, so it runs once
// makeQuotes draws from this seed and writeHistory from kSeed + 1, so every launch builds the same
// holdings, prices and history.
constexpr quint32 kSeed = 20240612;

const QString kAccount = QStringLiteral("30512877");

// A holding and what the quote site says of it.
struct Quoted
{
    SeedHolding holding;
    // The price the site serves for this holding, as two-decimal text; checkRun expects it in
    // Summary.cds after a run.
    QString priceText;
    // True: the price page is found on the first suffix looked up. False: the first two suffixes
    // answer a page with no price and only the third has it.
    bool onFirstSuffix = true;
};

// Holdings and site prices are built deterministically from kSeed. QuoteSite, seed() and the
// checks all read this one list, so what is served and what is checked agree.
std::vector<Quoted> makeQuotes()
{
    QRandomGenerator rng(kSeed);
    std::vector<Quoted> quotes;
    for (int i = 0; i < kHoldings; ++i) {
        const QString first = QString::fromLatin1(kNameFirstWords[i / 10]);
        const QString last = QString::fromLatin1(kNameLastWords[i % 10]);
        Quoted q;
        q.holding.account = kAccount;
        // The symbol is the first three letters of the first word plus the first letter of the
        // last, upper-cased.
        q.holding.symbol = (first.left(3) + last.left(1)).toUpper();
        q.holding.name = first + QLatin1Char(' ') + last;
        // bounded(490) yields 0 to 489, so quantities run from 10 to 499.
        q.holding.quantity = 10 + rng.bounded(490);
        // The seeded price is between 8.00 and 248.00, rounded to cents.
        q.holding.price = std::round((8.0 + rng.generateDouble() * 240.0) * 100.0) / 100.0;
        // The average cost is 0.7 to 1.2 times the seeded price, so some holdings show a gain and
        // some a loss.
        q.holding.aveCost = std::round(q.holding.price * (0.7 + rng.generateDouble() * 0.5) * 100.0) / 100.0;
        // Today's price is within ±3% of the seeded price. The std::max below keeps the served
        // price at 0.01 or above.
        const double today = q.holding.price * (1.0 + (rng.generateDouble() - 0.5) * 0.06);
        q.priceText = QString::number(std::max(0.01, std::round(today * 100.0) / 100.0), 'f', 2);
        q.onFirstSuffix = i % 2 == 0; // the two kinds alternate through the run
        quotes.push_back(q);
    }
    return quotes;
}

// The symbol is lower-cased and the suffix appended as is. For example, symbol "ABCD" with ":NYSE"
// gives "/finance/quote/abcd:NYSE".
QByteArray pageTarget(const QString &symbol, const char *suffix)
{
    return "/finance/quote/" + symbol.toLower().toLatin1() + suffix;
}

// The price sits in the data-last-price attribute; the page without a price in QuoteSite omits
// that attribute.
QByteArray markerPage(const QString &price)
{
    return "<html><body><div class=\"q\" data-last-price=\"" + price.toLatin1()
           + "\" data-x=\"1\">quote</div></body></html>";
}

// For the 50 first-suffix and 50 third-suffix holdings, this gives 50 × 1 + 50 × 3 = 200 requests.
int expectedRequests(const std::vector<Quoted> &quotes)
{
    int n = 0;
    for (const Quoted &q : quotes)
        n += q.onFirstSuffix ? 1 : 3;
    return n;
}

// The quote site: half the symbols found on the first exchange suffix, half on the third.
class QuoteSite
{
public:
    // One Route is reused for all routes, so its body is set before each setRoute. For a
    // third-suffix symbol, the price page goes to :MUTF first, then the body is replaced with the
    // no-price page for :NYSE and :NASDAQ.
    explicit QuoteSite(const std::vector<Quoted> &quotes)
    {
        m_site.withServer([&quotes](LoopbackHttpServer &server) {
            LoopbackHttpServer::Route route;
            route.delayMs = kAnswerDelayMs;
            for (const Quoted &q : quotes) {
                const QString &symbol = q.holding.symbol;
                route.body = markerPage(q.priceText);
                if (q.onFirstSuffix) {
                    server.setRoute(pageTarget(symbol, ":NYSE"), route);
                    continue;
                }
                server.setRoute(pageTarget(symbol, ":MUTF"), route);
                route.body = "<html><body><div class=\"q\">no quote here</div></body></html>";
                server.setRoute(pageTarget(symbol, ":NYSE"), route);
                server.setRoute(pageTarget(symbol, ":NASDAQ"), route);
            }
        });
    }

    QUrl baseUrl() const { return m_site.baseUrl(); }

    // Runs under withServer, like the other accessors; run() reads it after clearRecord, so it
    // covers one run.
    QList<QByteArray> requestedTargets()
    {
        QList<QByteArray> targets;
        m_site.withServer([&targets](LoopbackHttpServer &server) { targets = server.requestedTargets(); });
        return targets;
    }

    int maxConcurrent()
    {
        int most = 0;
        m_site.withServer([&most](LoopbackHttpServer &server) { most = server.maxConcurrent(); });
        return most;
    }

    void clearRecord()
    {
        m_site.withServer([](LoopbackHttpServer &server) { server.clearRecord(); });
    }

private:
    LoopbackSite m_site;
};

// What the window was doing, by the moment: marks the program's own signals and any slow event
// leave, so a long gap between timer ticks can be matched against them afterwards.
enum class Step { HoldingEdited, HoldingPosted, HistoryAppended, HistoryPosted, GridsLaidOut, Event };

// Step::Event yields an empty string; describeGaps prints Mark::event for those instead.
QString stepText(Step step)
{
    switch (step) {
    case Step::HoldingEdited:
        return QStringLiteral("holding edited (its page was read)");
    case Step::HoldingPosted:
        return QStringLiteral("holding posted");
    case Step::HistoryAppended:
        return QStringLiteral("history row appended");
    case Step::HistoryPosted:
        return QStringLiteral("history row posted, History.cds written next");
    case Step::GridsLaidOut:
        return QStringLiteral("grids laid out (History.cds written; also at the start)");
    case Step::Event:
        break;
    }
    return {};
}

struct Mark
{
    double at = 0; // ms since the trail started
    Step step = Step::Event;
    // Filled only by WatchedApplication::notify; marks from hookTrail leave it empty.
    QString event; // Step::Event: which, and how long its own handling took
};

struct Trail
{
    bool on = false;
    QElapsedTimer clock;
    std::vector<Mark> marks;
    // Used as a stack: notify pushes 0 on entry, nested events add their total time to the top,
    // and it is popped on return.
    std::vector<double> childMs; // per event being delivered, the time of the events inside it

    double now() const { return msSince(clock); }
    // Marks are kept only while `on` is set, so store signals outside the timed part of run()
    // leave nothing.
    void mark(Step step)
    {
        if (on)
            marks.push_back({now(), step, {}});
    }
};

// Shared by notify, the hookTrail lambdas and Bench::run. run() starts its clock, switches it on
// and off, and moves its marks out.
Trail g_trail;

// Notes every event whose own handling (events inside it not counted) took longer than a tick.
class WatchedApplication : public QApplication
{
public:
    using QApplication::QApplication;

    // Measures each event's own time by subtracting the time of events delivered inside it.
    // Example: an event that takes 30 ms while nested events take 22 ms has 8 ms of its own; that
    // is over 5 ms, so it is marked.
    bool notify(QObject *receiver, QEvent *event) override
    {
        // Other threads (the quote site, Qt's HTTP thread) deliver events here too.
        if (!g_trail.on || QThread::currentThread() != thread())
            return QApplication::notify(receiver, event);
        const double start = g_trail.now();
        const QEvent::Type type = event->type();
        const char *className = receiver->metaObject()->className(); // the receiver may not outlive it
        g_trail.childMs.push_back(0);
        const bool result = QApplication::notify(receiver, event);
        const double took = g_trail.now() - start;
        // The top entry holds the summed time of nested deliveries made during this one.
        const double own = took - g_trail.childMs.back();
        g_trail.childMs.pop_back();
        // The whole time of this delivery, nested events included, counts as child time of the
        // delivery that encloses it.
        if (!g_trail.childMs.empty())
            g_trail.childMs.back() += took;
        if (own > kTickMs) {
            g_trail.marks.push_back(
                    {start,
                     Step::Event,
                     QStringLiteral("%1 event to a %2, handled in %3 ms")
                             .arg(QLatin1String(QMetaEnum::fromType<QEvent::Type>().valueToKey(type)),
                                  QLatin1String(className))
                             .arg(own, 0, 'f', 0)});
        }
        return result;
    }
};

struct RunResult
{
    double wallMs = 0;
    int requests = 0;
    // Counts extra requests: a page asked for three times adds 2.
    int repeatedTargets = 0; // a page asked for more than once
    int walksAsExpected = 0; // holdings whose pages were exactly the walk's
    int maxConcurrent = 0;
    std::map<QString, double> prices; // Summary.cds after the run
    // Stays -1 if run() returns early, which checkRun then reports as a mismatch.
    qint64 historyAdded = -1;
    std::vector<Gap> gaps;
    std::vector<Mark> marks; // in time order
    // Per holding, from the trail: the holding's post to its history row appended, and the
    // history row's post to the grids laid out after History.cds was written.
    std::vector<double> toAppend;
    std::vector<double> historyWrite;

    // Treats the first gap as the longest; describeGaps and report's "second longest" read gaps in
    // the same order.
    double worstGap() const { return gaps.empty() ? 0 : gaps.front().length(); }
};

// Pairs each holding post with the next history append, and each history post with the next grid
// layout. Resetting the start to -1 stops one post from being paired twice. Example: posted at
// 120.0 ms, appended at 121.5 ms gives 1.5 ms.
void measureSteps(RunResult &r)
{
    double posted = -1, historyPosted = -1;
    for (const Mark &m : r.marks) {
        if (m.step == Step::HoldingPosted) {
            posted = m.at;
        } else if (m.step == Step::HistoryAppended && posted >= 0) {
            r.toAppend.push_back(m.at - posted);
            posted = -1;
        } else if (m.step == Step::HistoryPosted) {
            historyPosted = m.at;
        } else if (m.step == Step::GridsLaidOut && historyPosted >= 0) {
            r.historyWrite.push_back(m.at - historyPosted);
            historyPosted = -1;
        }
    }
}

// Turns the event loop until the quote run is over.
void waitForQuoteRun()
{
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&loop] {
        // Polls rather than waiting on a signal: every millisecond it asks whether the run is
        // still busy.
        if (!Tillwick1->quoteBusy())
            loop.quit();
    });
    poll.start(1);
    // If the run ended before this point, the loop is never entered.
    if (Tillwick1->quoteBusy())
        loop.exec();
}

class Bench
{
public:
    // Both folders end in '/', so table file names are appended directly.
    Bench(const QString &root, int historyRows)
        : m_seed(root + QStringLiteral("/seed/"))
        , m_data(root + QStringLiteral("/DataFiles/"))
        , m_historyRows(historyRows)
        , m_quotes(makeQuotes())
    {}

    bool seed();
    // One quote run of the account on fresh tables; lookups 0 keeps the program's own setting.
    RunResult run(QuoteSite &site, int lookups);
    void report(const std::vector<RunResult> &many, const RunResult &one);
    const std::vector<Quoted> &quotes() const { return m_quotes; }

private:
    bool resetData();
    void hookTrail();
    std::map<QString, double> pricesOnDisk() const;
    void checkRequests(const QList<QByteArray> &targets, RunResult &r) const;
    void checkRun(const QString &name, const RunResult &r);
    void describeGaps(const QString &run, const RunResult &r);

    QString m_seed;
    QString m_data;
    int m_historyRows;
    std::vector<Quoted> m_quotes;
};

// Writes the tables once into the seed folder; each run copies them from there.
bool Bench::seed()
{
    QElapsedTimer timer;
    timer.start();
    std::vector<SeedHolding> holdings;
    for (const Quoted &q : m_quotes)
        holdings.push_back(q.holding);
    QDir().mkpath(m_seed);
    // The && chain stops at the first table that fails, and the later tables are then not written.
    const bool ok = writeAccounts(m_seed + TableFileName::Accounts,
                                  {{kAccount, "Brokerage", "Main trading account"}},
                                  holdings)
                    && writeSummary(m_seed + TableFileName::Summary, holdings)
                    && writeHistory(m_seed + TableFileName::History, holdings, m_historyRows, kSeed + 1);
    if (ok) {
        std::printf("  seeded in %.1f s: %d holdings, History.cds %s rows\n",
                    timer.nsecsElapsed() / 1e9,
                    kHoldings,
                    qPrintable(thousands(m_historyRows)));
        std::fflush(stdout);
    }
    return ok;
}

bool Bench::resetData()
{
    // QFile::copy does not overwrite an existing file, so the data folder is emptied first. This
    // also gives each run the same starting tables.
    QDir(m_data).removeRecursively();
    QDir().mkpath(m_data);
    for (const QString &name : {QString(TableFileName::Accounts),
                                QString(TableFileName::Summary),
                                QString(TableFileName::History)}) {
        if (!QFile::copy(m_seed + name, m_data + name))
            return false;
    }
    return true;
}

// Turns store state changes into trail marks. Holdings: Edit is "edited" and Browse is "posted".
// History: Insert is "appended" and Browse is "posted". It is called after startWindows, because
// the stores come from the window.
void Bench::hookTrail()
{
    TableStore *holdings = Tillwick1->stores()->holdings();
    TableStore *history = Tillwick1->stores()->history();
    QObject::connect(holdings, &TableStore::stateChanged, holdings, [](TableStore::State state) {
        if (state == TableStore::State::Edit)
            g_trail.mark(Step::HoldingEdited);
        else if (state == TableStore::State::Browse)
            g_trail.mark(Step::HoldingPosted);
    });
    QObject::connect(history, &TableStore::stateChanged, history, [](TableStore::State state) {
        if (state == TableStore::State::Insert)
            g_trail.mark(Step::HistoryAppended);
        else if (state == TableStore::State::Browse)
            g_trail.mark(Step::HistoryPosted);
    });
    // The holdings grid's headers are set again by every SetupAllGrids().
    QAbstractItemModel *grid = Tillwick1->findChild<StringGrid *>(QStringLiteral("StringGrid1"))->model();
    // A header change on this grid's model stands for "grids laid out".
    QObject::connect(
            grid, &QAbstractItemModel::headerDataChanged, grid, [] { g_trail.mark(Step::GridsLaidOut); });
}

// Reads Summary.cds through its own TableStore after the windows have stopped. If open fails, it
// returns an empty map, and checkRun then finds no holding priced.
std::map<QString, double> Bench::pricesOnDisk() const
{
    std::map<QString, double> prices;
    TableStore s(summaryFields());
    s.setFileName(m_data + TableFileName::Summary);
    if (!s.open())
        return prices;
    const int symbol = s.fieldIndex(u"Symbol"), price = s.fieldIndex(u"Price");
    for (int row = 0; row < s.rowsShown(); ++row)
        prices[s.valueAt(row, symbol).toString()] = s.valueAt(row, price).toDouble();
    return prices;
}

// A first-suffix holding must have :NYSE once and :NASDAQ never. A third-suffix holding must have
// :NYSE, :NASDAQ and :MUTF each once and :NYSEARCA never. Each holding that matches adds one, as a
// bool added to an int.
void Bench::checkRequests(const QList<QByteArray> &targets, RunResult &r) const
{
    r.requests = int(targets.size());
    QHash<QByteArray, int> asked;
    for (const QByteArray &t : targets)
        ++asked[t];
    for (int n : std::as_const(asked))
        r.repeatedTargets += n - 1;
    for (const Quoted &q : m_quotes) {
        const QString &symbol = q.holding.symbol;
        const auto once = [&asked, &symbol](const char *suffix) {
            return asked.value(pageTarget(symbol, suffix)) == 1;
        };
        const auto never = [&asked, &symbol](const char *suffix) {
            return !asked.contains(pageTarget(symbol, suffix));
        };
        r.walksAsExpected
                += q.onFirstSuffix ? once(":NYSE") && never(":NASDAQ")
                                   : once(":NYSE") && once(":NASDAQ") && once(":MUTF") && never(":NYSEARCA");
    }
}

// Order of steps: fresh tables, open the windows, wait out the history load, choose the account,
// set concurrency, hook the trail, then time the click. Prices and history are read from disk only
// after stopWindows.
RunResult Bench::run(QuoteSite &site, int lookups)
{
    RunResult r;
    if (!resetData()) {
        std::fprintf(stderr, "could not copy the seeded tables\n");
        return r;
    }
    // Counted on the fresh copy, so historyAdded is this run's rows alone.
    const qint64 historyBefore = rowsInTableFile(m_data + TableFileName::History);
    startWindows();
    // A large history is read while the window already answers; a run started in that time waits
    // once for the rest of it (bench_ledger's start-up lines measure that). The gaps measured here
    // are the run's own.
    while (Tillwick1->stores()->history()->isLoading()) {
        QThread::msleep(5);
        QCoreApplication::processEvents();
    }
    if (!chooseAccount(kAccount)) {
        std::fprintf(stderr, "could not choose account %s\n", qPrintable(kAccount));
        stopWindows();
        return r;
    }
    // Only a warning; the run still goes on and checkRun then reports the missing history rows.
    if (!Tillwick1->options()->historyOnQuote())
        std::fprintf(stderr, "history on quote is off: the run writes no history\n");
    if (lookups > 0)
        Tillwick1->setQuoteConcurrency(lookups);
    hookTrail();
    // Clears the site's record, so request counts and concurrency cover this run only.
    site.clearRecord();

    // GapWatch gets the trail's clock, so gap times and mark times share one time base. The marks
    // are cleared and the trail switched on before the watch starts and before the click.
    GapWatch watch(g_trail.clock, kTickMs);
    g_trail.marks.clear();
    g_trail.clock.start();
    g_trail.on = true;
    watch.start();
    QElapsedTimer timer;
    timer.start();
    Tillwick1->findChild<QPushButton *>(QStringLiteral("TQuoteBtn"))
            ->click(); // starts the run, which goes on from the event loop
    waitForQuoteRun();
    r.wallMs = msSince(timer);
    watch.stop();
    g_trail.on = false;
    // Gaps and marks are taken only after the watch is stopped and the trail switched off, so
    // nothing is added while they are copied.
    r.gaps = watch.gaps();
    r.marks = std::move(g_trail.marks);
    // A slow event is marked when it ends, at the time it began.
    std::stable_sort(
            r.marks.begin(), r.marks.end(), [](const Mark &a, const Mark &b) { return a.at < b.at; });
    measureSteps(r);

    // The site's record is read before stopWindows, so requests made while the windows close are
    // not counted.
    checkRequests(site.requestedTargets(), r);
    r.maxConcurrent = site.maxConcurrent();
    stopWindows();
    r.prices = pricesOnDisk();
    r.historyAdded = rowsInTableFile(m_data + TableFileName::History) - historyBefore;
    return r;
}

// The worst gaps of a run and the marks inside them.
void Bench::describeGaps(const QString &run, const RunResult &r)
{
    // At most the three longest gaps are described.
    const size_t shown = std::min<size_t>(r.gaps.size(), 3);
    for (size_t k = 0; k < shown; ++k) {
        const Gap &g = r.gaps[k];
        std::printf("\n%s, gap %zu: %.0f ms, from %.0f ms into the run (of %.0f ms); marks by then:\n",
                    qPrintable(run),
                    k + 1,
                    g.length(),
                    g.from,
                    r.wallMs);
        // Repeats of one mark are folded into one line.
        int shownMarks = 0;
        // Consecutive repeats print once but are all counted in shownMarks, so the "none" line
        // appears only for a gap with no marks at all.
        QString last;
        for (const Mark &m : r.marks) {
            // A mark exactly at either end of the gap is included.
            if (m.at < g.from || m.at > g.to)
                continue;
            const QString what = m.step == Step::Event ? m.event : stepText(m.step);
            if (what != last)
                std::printf("    +%6.1f ms  %s\n", m.at - g.from, qPrintable(what));
            last = what;
            ++shownMarks;
        }
        if (shownMarks == 0)
            std::printf(
                    "    (none: the run's own code between two event loops, or the process off the CPU)\n");
    }
}

// A holding counts as priced only if Summary.cds has its symbol and the price is within 1e-9 of
// the served text parsed as a number.
void Bench::checkRun(const QString &name, const RunResult &r)
{
    const int want = expectedRequests(m_quotes);
    int priced = 0;
    for (const Quoted &q : m_quotes) {
        const auto it = r.prices.find(q.holding.symbol);
        priced += it != r.prices.end() && std::abs(it->second - q.priceText.toDouble()) < 1e-9;
    }
    // One history record per holding is expected, so both counts must equal kHoldings.
    checkLine(priced == kHoldings && r.historyAdded == kHoldings,
              QStringLiteral("%1: %2 of %3 holdings have the site's price in Summary.cds; %4 history "
                             "records written")
                      .arg(name)
                      .arg(priced)
                      .arg(kHoldings)
                      .arg(r.historyAdded));
    checkLine(r.requests == want && r.walksAsExpected == kHoldings && r.repeatedTargets == 0,
              QStringLiteral("%1: %2 requests of %3 (%4 x 1 + %4 x 3); %5 of %6 holdings walked exactly "
                             "their suffixes; %7 pages asked twice")
                      .arg(name)
                      .arg(r.requests)
                      .arg(want)
                      .arg(kHoldings / 2)
                      .arg(r.walksAsExpected)
                      .arg(kHoldings)
                      .arg(r.repeatedTargets));
}

void Bench::report(const std::vector<RunResult> &many, const RunResult &one)
{
    const int want = expectedRequests(m_quotes);
    // 200 requests × 100 ms gives a 20000 ms bound: the time when no page is waited for alongside
    // another.
    const double bound = want * double(kAnswerDelayMs);
    std::vector<double> walls;
    QStringList wallTexts;
    int concurrent = 0;
    // many must not be empty; main always passes kDefaultRuns results.
    const RunResult *worst = &many.front();
    for (const RunResult &r : many) {
        walls.push_back(r.wallMs);
        wallTexts << QString::number(r.wallMs, 'f', 0);
        concurrent = std::max(concurrent, r.maxConcurrent);
        if (r.worstGap() > worst->worstGap())
            worst = &r;
    }
    const double wall = median(walls);
    // For example, 21000 ms one at a time against a 4000 ms median gives 5.25x, which meets the
    // goal of 4.
    const double speedUp = wall > 0 ? one.wallMs / wall : 0;
    figure(QStringLiteral("Quote run, %1 holdings, default lookups at once (median of %2)")
                   .arg(kHoldings)
                   .arg(many.size()),
           ms(wall),
           times(bound / wall));
    figure(QStringLiteral("  the runs: %1 ms").arg(wallTexts.join(QStringLiteral(", "))), {});
    figure(QStringLiteral("  most requests the site had open at once"), QString::number(concurrent));
    // Guards the division below. With 6 open at once, the floor is 20000 / 6 ≈ 3333 ms.
    if (concurrent > 0) {
        figure(QStringLiteral("  floor at that many: requests x %1 ms / %2")
                       .arg(kAnswerDelayMs)
                       .arg(concurrent),
               ms(bound / concurrent),
               times(wall / (bound / concurrent)));
    }
    figure(QStringLiteral("Quote run, one at a time"), ms(one.wallMs), times(bound / one.wallMs));
    figure(QStringLiteral("  one-at-a-time bound: %1 requests x %2 ms").arg(want).arg(kAnswerDelayMs),
           ms(bound));
    // The one-at-a-time time beyond the pure waiting, shared over the 100 holdings.
    figure(QStringLiteral("  over the bound, per holding"), ms((one.wallMs - bound) / kHoldings));
    figure(QStringLiteral("Speed-up, default to one at a time (goal: at least %1x)")
                   .arg(kSpeedUpGoal, 0, 'f', 0),
           times(speedUp),
           speedUp >= kSpeedUpGoal ? QStringLiteral("met") : QStringLiteral("MISSED"));

    // Counts the gaps over the goal and prints the longest, plus the second longest when there are
    // at least two.
    const auto gapFigures = [](const QString &name, const RunResult &r) {
        int over = 0;
        for (const Gap &g : r.gaps)
            over += g.length() > kGapGoalMs;
        figure(QStringLiteral("Longest gap between window events, %1 (goal: %2 ms at most)")
                       .arg(name)
                       .arg(kGapGoalMs, 0, 'f', 0),
               ms(r.worstGap()),
               r.worstGap() <= kGapGoalMs ? QStringLiteral("met") : QStringLiteral("MISSED"));
        figure(QStringLiteral("  gaps over %1 ms in that run").arg(kGapGoalMs, 0, 'f', 0),
               QString::number(over));
        if (r.gaps.size() > 1)
            figure(QStringLiteral("  the second longest"), ms(r.gaps[1].length()));
    };
    gapFigures(QStringLiteral("default, worst run"), *worst);
    gapFigures(QStringLiteral("one at a time"), one);

    // What each holding costs the window, from the trail of every run.
    std::vector<double> firstAppend, laterAppend, writes;
    // Collects the default runs and the one-at-a-time run, so the per-holding figures draw on
    // every run.
    std::vector<const RunResult *> all;
    for (const RunResult &r : many)
        all.push_back(&r);
    all.push_back(&one);
    for (const RunResult *r : all) {
        // A run's first append is kept apart from the rest. The empty check makes begin() + 1
        // valid.
        if (!r->toAppend.empty()) {
            firstAppend.push_back(r->toAppend.front());
            laterAppend.insert(laterAppend.end(), r->toAppend.begin() + 1, r->toAppend.end());
        }
        writes.insert(writes.end(), r->historyWrite.begin(), r->historyWrite.end());
    }
    figure(QStringLiteral("Holding posted to its history row appended, first of a run (median)"),
           ms(median(firstAppend)));
    figure(QStringLiteral("  the same, the other holdings (median)"), ms(median(laterAppend)));
    figure(QStringLiteral("History row posted to grids laid out: History.cds written, per holding (median)"),
           ms(median(writes)));
    figure(QStringLiteral("  the slowest of %1").arg(writes.size()),
           ms(writes.empty() ? 0 : *std::max_element(writes.begin(), writes.end())));
    // The median write times 100, set against the median default run's wall time.
    figure(QStringLiteral("  all of them, one run's worth (%1 holdings)").arg(kHoldings),
           ms(median(writes) * kHoldings),
           times(median(writes) * kHoldings / wall));

    for (size_t k = 0; k < many.size(); ++k)
        checkRun(QStringLiteral("default run %1").arg(k + 1), many[k]);
    checkRun(QStringLiteral("one at a time"), one);
    int same = 0;
    for (const Quoted &q : m_quotes) {
        const auto a = many.front().prices.find(q.holding.symbol);
        const auto b = one.prices.find(q.holding.symbol);
        // Prices are compared for exact equality, not within a tolerance.
        same += a != many.front().prices.end() && b != one.prices.end() && a->second == b->second;
    }
    // Comparing the whole maps also catches symbols present in only one run.
    checkLine(same == kHoldings && many.front().prices == one.prices,
              QStringLiteral("the default and the one-at-a-time run leave the same prices: %1 of %2 holdings")
                      .arg(same)
                      .arg(kHoldings));
    if (g_boxes > 0)
        checkLine(false, QStringLiteral("%1 message boxes were raised and closed (see above)").arg(g_boxes));

    // The table is printed before the gap details, which follow it.
    printTable();
    std::printf("\nRatios: a run's wall time against the one-at-a-time bound (about how many pages were "
                "waited for at once); the median run against the floor; one run's history writes against "
                "the median default run.\n");
    describeGaps(QStringLiteral("Default run, the worst"), *worst);
    describeGaps(QStringLiteral("One at a time"), one);
}

} // namespace

int main(int argc, char *argv[])
{
    prepareBenchEnvironment();
    // Created as WatchedApplication, so every event goes through the notify hook above.
    WatchedApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tillwick"));

    // A negative result means the argument was rejected; the program exits with 2.
    const int historyRows = historyRowsArgument(argc, argv, kDefaultHistoryRows, 0, "bench_quoterun");
    if (historyRows < 0)
        return 2;
    const BenchFolder dir("Quote run benchmark");
    if (!dir.isValid())
        return 1;
    guardModalBoxes(&app);
    Bench bench(dir.path(), historyRows);
    int code = 1;
    if (bench.seed()) {
        QuoteSite site(bench.quotes());
        // Set before any run, so every window opened by run() is given the loopback site's
        // address.
        qputenv("TILLWICK_QUOTE_URL", site.baseUrl().toString().toUtf8());
        std::vector<RunResult> many;
        for (int k = 0; k < kDefaultRuns; ++k) {
            // Lookups 0 keeps the program's own concurrency; the run after this loop uses 1.
            many.push_back(bench.run(site, 0));
            std::printf("  default run %d: %.0f ms\n", k + 1, many.back().wallMs);
            std::fflush(stdout);
        }
        const RunResult one = bench.run(site, 1);
        bench.report(many, one);
        // Returns 0 whenever seeding worked; checkLine outcomes do not change the exit code.
        code = 0;
    }
    return code;
}
