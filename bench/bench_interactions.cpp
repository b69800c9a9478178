// How long the real main window keeps a user waiting on a large portfolio: 10 accounts of 100
// holdings, 100 transactions and 1,000 daily history records a holding. Every interaction goes
// through the window's controls as a user's clicks and keys would, and is timed from the input
// until the window is idle again: two turns of the event loop in a row with nothing of the
// window's to handle. Beside it, the longest the event loop went without a turn meanwhile, from
// the ticks of a 5 ms timer. Prints one line an interaction; a missed goal is reported, never
// treated as a failure.
//
// Usage: bench_interactions   (TILLWICK_BENCH_SCALE=0.1 keeps a tenth of the transactions and history
// of each holding, for a quick try)
#include "BenchNames.h"
#include "BenchSupport.h"
#include "LoopbackSite.h"
#include "core/data/Stores.h"
#include "core/ledger/AverageCost.h"
#include "gui/app/Tillwick.h"
#include "gui/app/Windows.h"
#include "gui/binding/StringGrid.h"
#include "gui/ledger/HistArch.h"
#include "gui/ledger/SelectDate.h"
#include "gui/reports/PrntPrmt.h"
#include "support/LoopbackHttpServer.h"
#include "support/WindowDriver.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QEventLoop>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>

#include <QtCharts/QChart>
#include <QtCharts/QChartView>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <functional>
#include <vector>

namespace {

// Ten accounts of a hundred holdings make 1,000 holdings. At full scale that seeds 100,000
// transactions and 1,000,000 history rows; scaled() shrinks both under TILLWICK_BENCH_SCALE.
constexpr int kAccounts = 10;
constexpr int kHoldingsPerAccount = 100;
constexpr int kTransactionsPerHolding = 100;
// seed() passes a runsPerDay of 1 to writeHistory, so each holding gets one history row per
// weekday. The 1,000 rows of a holding therefore span 1,000 weekdays from kHistoryStart.
constexpr int kHistoryPerHolding = 1000;
// The archive window draws a bar for every record it shows: a thousand take it half a minute.
constexpr int kArchivePerHolding = 2;
// Every interaction is measured this many times; printResults shows the median and the worst of
// them.
constexpr int kRuns = 5;
// This is the goal an Interaction gets unless it names another. The whole-account graph drawing
// and Ave Cost get kWholeAccountGoalMs instead.
constexpr double kGoalMs = 50;
constexpr double kWholeAccountGoalMs = 100;
// The first pages of a quote run come late, so the run's start is seen apart from its answers;
// the rest come at once, so a stop waits on no page.
constexpr int kLatePages = 12;
// answerQuotes gives this delay to the routes of the first kLatePages symbols of a run.
constexpr int kLateMs = 250;
// quoteRuns presses Stop once the site has recorded this many requests, unless the run has already
// ended. The count is larger than kLatePages, so the late pages have been asked for by then.
constexpr int kRequestsBeforeStop = 30;
// makePortfolio seeds its generator with kSeed, and the two history tables get kSeed + 1 and kSeed
// + 2. Every run therefore builds the same holdings, transactions and price paths.
constexpr quint32 kSeed = 20240613;
// The history table's first weekday. seed() counts forward from it to m_lastHistoryDay, which the
// date range and new purchases are based on.
const QDate kHistoryStart(2021, 3, 1);
const QDate kArchiveStart(2020, 6, 1);

// Each row gives account a's name and description in makePortfolio; the array is sized by
// kAccounts, so every account has one row.
const char *const kAccountNames[kAccounts][2] = {{"Brokerage", "Main trading account"},
                                                 {"Retirement", "Funds held for retirement"},
                                                 {"Joint", "Held with a spouse"},
                                                 {"Education", "Saved for tuition"},
                                                 {"Trust", "Family trust"},
                                                 {"Margin", "Borrowing account"},
                                                 {"Roth", "Tax-free growth"},
                                                 {"Savings", "Long-term savings"},
                                                 {"Pension", "Former employer's plan"},
                                                 {"Trading", "Short-term trades"}};

// The share of each holding's transactions, history and archive kept; 1 unless the environment
// asks for less.
double dataScale()
{
    // The scale comes from TILLWICK_BENCH_SCALE. A missing or empty variable gives 1. A value that
    // does not parse, or lies outside (0, 1], prints a note and also gives 1. For example, "0.1"
    // gives 0.1.
    const QByteArray text = qgetenv("TILLWICK_BENCH_SCALE");
    if (text.isEmpty())
        return 1;
    bool ok = false;
    const double scale = text.toDouble(&ok);
    if (ok && scale > 0 && scale <= 1)
        return scale;
    std::fprintf(stderr, "TILLWICK_BENCH_SCALE must lie in (0, 1]; full size it is\n");
    return 1;
}

int scaled(int count, double scale)
{
    // Rounds to the nearest whole count, with a floor of 2. For example, 1000 at 0.1 gives 100,
    // and 100 at 0.001 gives 0.1, which rounds to 0 and becomes 2.
    return std::max(2, int(std::lround(count * scale)));
}

// Events the window handles, and when it last finished one; the benchmark's own timers do not
// count.
struct WorkWatch
{
    // Started in main right after the application. The interaction times, the GapWatch gaps and
    // lastEnd are all measured on this one clock.
    QElapsedTimer clock;
    // The number of window events handled since waitUntilIdle last reset it.
    int events = 0;
    // When the latest window event finished, in ms on clock. measure takes the end of an
    // interaction from it.
    double lastEnd = 0;
    // Receivers whose events are neither counted nor stamped: the idle probe, each GapWatch timer
    // and the application's guard timers. Without them, the benchmark's own ticks would never let
    // a turn be quiet.
    QSet<const QObject *> own;

    double now() const { return msSince(clock); }
};

// Shared by WatchedApplication::notify, waitUntilIdle and measure.
WorkWatch g_work;

// A QApplication whose notify counts every event delivered on the main thread to a receiver
// outside g_work.own, and notes when it finished.
class WatchedApplication : public QApplication
{
public:
    using QApplication::QApplication;

    // The count and stamp come after the base notify returns, so lastEnd marks the end of the
    // handling. Events sent while one is being handled pass through here too, each stamping its
    // own end.
    bool notify(QObject *receiver, QEvent *event) override
    {
        // The quote site and Qt's network thread deliver events too: they are not the window's.
        if (QThread::currentThread() != thread() || g_work.own.contains(receiver))
            return QApplication::notify(receiver, event);
        const bool result = QApplication::notify(receiver, event);
        ++g_work.events;
        g_work.lastEnd = g_work.now();
        return result;
    }
};

// Turns the event loop until two turns in a row handle nothing of the window's; a zero timer
// fires only once the events posted before it are handled. With over, also until that holds.
void waitUntilIdle(const std::function<bool()> &over = {})
{
    // A local loop that turns until the probe's handler quits it. The probe is single-shot and
    // restarted on each firing, so each firing marks one turn.
    QEventLoop loop;
    QTimer probe;
    probe.setSingleShot(true);
    g_work.own.insert(&probe);
    int quietTurns = 0;
    // A turn is quiet when no window event was counted since the previous firing. For example,
    // counts of 3, 0, 0 give quietTurns of 0, 1, 2, and the loop quits on the third firing if
    // over() also holds.
    QObject::connect(&probe, &QTimer::timeout, &loop, [&] {
        quietTurns = g_work.events == 0 ? quietTurns + 1 : 0;
        g_work.events = 0;
        // over() is asked on every turn. While it is false, the probe waits 1 ms instead of 0, but
        // quietTurns still counts.
        const bool done = !over || over();
        if (quietTurns >= 2 && done)
            loop.quit();
        else
            probe.start(done ? 0 : 1); // waiting on the network need not spin
    });
    // The count is reset before the first probe, so events handled before the call cannot make the
    // first turn look busy.
    g_work.events = 0;
    probe.start(0);
    loop.exec();
    // The probe dies on return. Leaving its address in own could exempt a later object that
    // happens to be allocated at the same address.
    g_work.own.remove(&probe);
}

// Turns the event loop for a while, whatever happens in it.
void turnFor(int ms)
{
    // Turns events for ms whether or not anything happens. quoteRuns uses it in 1 ms steps while
    // it polls the site's request count.
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// ms is the length of one interaction; waitMs is the longest interval between GapWatch ticks
// during it.
struct Sample
{
    double ms = 0;
    double waitMs = 0;
};

// One input, from the moment it is given until the window is idle again (and over holds). What
// came before is not counted unless the window is working on its own meanwhile, as in a quote run.
enum class Before { Settle, Working };

// Settle first waits for quiet, so earlier work is not timed. Working skips that wait, because a
// quote run keeps the window busy on its own. The result is the later of the input's return and
// the end of the last window event, minus the start. For example, an input returning at 3 ms with
// its last event ending at 41 ms gives 41 ms, even though waitUntilIdle returns later.
Sample measure(const std::function<void()> &input,
               const std::function<bool()> &over = {},
               Before before = Before::Settle)
{
    if (before == Before::Settle)
        waitUntilIdle();
    // The gap watch runs on g_work.clock, the same clock as start. Its timer goes into own, so its
    // ticks neither move lastEnd nor break a quiet turn.
    GapWatch gaps(g_work.clock);
    g_work.own.insert(gaps.timer());
    const double start = g_work.now();
    // Resetting lastEnd to start keeps an event that finished before the input from counting.
    g_work.lastEnd = start;
    gaps.start();
    input();
    const double inputDone = g_work.now();
    waitUntilIdle(over);
    gaps.stop();
    g_work.own.remove(gaps.timer());
    // Taking the later of the two counts in full an input whose work all runs inside input() with
    // no window event after it.
    return {std::max(inputDone, g_work.lastEnd) - start, gaps.longest()};
}

// One named measure, collecting a time and a longest wait for each run.
struct Interaction
{
    QString name;
    double goalMs = kGoalMs;
    std::vector<double> times;
    std::vector<double> waits;

    double worst() const { return times.empty() ? 0 : *std::max_element(times.begin(), times.end()); }
    double longestWait() const { return waits.empty() ? 0 : *std::max_element(waits.begin(), waits.end()); }
    // A miss is judged on the worst run, not the median.
    bool missed() const { return worst() > goalMs; }
};

// interaction() hands out references into this container that callers keep across later calls;
// drawGraphs holds three at once.
std::deque<Interaction> g_results; // stays where it is as more are added

// Returns the entry of that name, appending one if there is none. goalMs counts only when the
// entry is created. switchTabs asks by name on every run, so all five runs of a tab gather in one
// entry.
Interaction &interaction(const QString &name, double goalMs = kGoalMs)
{
    for (Interaction &i : g_results) {
        if (i.name == name)
            return i;
    }
    g_results.push_back({name, goalMs, {}, {}});
    return g_results.back();
}

// Counted by expect and printed by main after the run.
int g_surprises = 0;

// A benchmark that did not do what it timed would time nothing: it is said, not hidden.
void expect(bool good, const QString &what)
{
    if (good)
        return;
    ++g_surprises;
    std::fprintf(stderr, "not as expected: %s\n", qPrintable(what));
}

void record(Interaction &into, const Sample &sample)
{
    // The two vectors grow together, one element per run, so each time stays beside its wait.
    into.times.push_back(sample.ms);
    into.waits.push_back(sample.waitMs);
}

void click(QWidget *widget)
{
    // QTest clicks at the widget's centre when no position is given.
    QTest::mouseClick(widget, Qt::LeftButton);
}

void typeInto(const char *box, const QString &text)
{
    // Selecting all first makes the typed text replace whatever the box held.
    auto *edit = control<QLineEdit>(box);
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

// The whole portfolio as the tables hold it before the window starts.
struct Portfolio
{
    // accounts, holdings and transactions are filled in one pass by makePortfolio. transactions[k]
    // belongs to holdings[k], and writeTransactions relies on that pairing.
    std::vector<SeedAccount> accounts;
    std::vector<SeedHolding> holdings;
    std::vector<QList<TransactionLine>> transactions; // each holding's, in date order
};

// Purchases and sales every few days, a sale never more than is held; the holding's quantity and
// average cost are what its transactions come to.
QList<TransactionLine> makeTransactions(QRandomGenerator &rng, SeedHolding &h, int count)
{
    // The opening price is half to all of the holding's price. Each step moves 3 to 12 days on and
    // drifts the price by -1.92% to +2.08%, rounded to cents with a floor of 0.50. Purchases are
    // of 10 to 99 shares.
    QList<TransactionLine> lines;
    double price = h.price * (0.5 + rng.generateDouble() * 0.5);
    double held = 0;
    QDate day(2019, 1, 2);
    for (int i = 0; i < count; ++i) {
        day = day.addDays(3 + int(rng.bounded(10)));
        price = std::max(0.5,
                         std::round(price * (1.0 + (rng.generateDouble() - 0.48) * 0.04) * 100.0) / 100.0);
        const QDateTime date(day, QTime(0, 0));
        // Once at least 2 are held, one step in four is a sale of min(held - 1, 5 to 44). For
        // example, with 7 held a sale takes at most 6, so at least one share always stays.
        if (held >= 2 && rng.bounded(4) == 0)
            lines.append(
                    {QStringLiteral("Sell"), -std::min(held - 1, double(5 + rng.bounded(40))), price, date});
        else
            lines.append({QStringLiteral("Purchase"), double(10 + rng.bounded(90)), price, date});
        // Sales carry negative quantities, so this running sum is what is held.
        held += lines.last().quantity;
    }
    // h is changed here, so makePortfolio must call this before it pushes h.
    const AverageCostResult lots = averageCost(lines);
    h.quantity = lots.quantity;
    h.aveCost = lots.average;
    return lines;
}

Portfolio makePortfolio(int transactionsPerHolding)
{
    QRandomGenerator rng(kSeed);
    Portfolio p;
    for (int a = 0; a < kAccounts; ++a) {
        // Each account's number is derived from its index a, so the numbers differ from account to
        // account.
        const QString number = QString::number(31020400 + 1111 * a);
        p.accounts.push_back({number, kAccountNames[a][0], kAccountNames[a][1]});
        for (int i = 0; i < kHoldingsPerAccount; ++i) {
            // Holding i takes its first word from i / 10 and its last word from i % 10. The names
            // and symbols depend only on i, so the same symbols recur in every account.
            const QString first = QString::fromLatin1(kNameFirstWords[i / 10]);
            const QString last = QString::fromLatin1(kNameLastWords[i % 10]);
            SeedHolding h;
            h.account = number;
            h.symbol = (first.left(3) + last.left(1)).toUpper();
            h.name = first + QLatin1Char(' ') + last;
            // The price lies between 8 and 248, rounded to cents.
            h.price = std::round((8.0 + rng.generateDouble() * 240.0) * 100.0) / 100.0;
            p.transactions.push_back(makeTransactions(rng, h, transactionsPerHolding));
            p.holdings.push_back(h);
        }
    }
    return p;
}

bool writeTransactions(const QString &path, const Portfolio &p)
{
    return writeTable(path, TableFileName::Purchases, [&](TableStore &s, auto set) {
        for (size_t k = 0; k < p.holdings.size(); ++k) {
            for (const TransactionLine &l : p.transactions[k]) {
                // Each transaction is written with its holding's account, symbol and name.
                // Extension is quantity × price, so it is negative for sales. TransDateDsp keeps
                // the date itself, and TransactionDate keeps FlopDate of it.
                if (!(s.append() && setHoldingFields(set, p.holdings[k]) && set("Transaction", l.transaction)
                      && set("Quantity", l.quantity) && set("Price", l.price)
                      && set("Extension", l.quantity * l.price) && set("TransDateDsp", l.date)
                      && set("TransactionDate", FlopDate(l.date)) && set("LastUpdated", l.date) && s.post()))
                    return false;
            }
        }
        return true;
    });
}

// Every symbol's page on its first exchange, the first kLatePages of the run late.
void answerQuotes(LoopbackSite &site, const QStringList &symbolsInRunOrder)
{
    // Runs on the server's thread and blocks until done. symbolsInRunOrder is captured by
    // reference, which holds because the call waits.
    site.withServer([&symbolsInRunOrder](LoopbackHttpServer &server) {
        for (qsizetype i = 0; i < symbolsInRunOrder.size(); ++i) {
            LoopbackHttpServer::Route route;
            // Only the first kLatePages routes are delayed, so the run's start and its answers can
            // be told apart.
            route.delayMs = i < kLatePages ? kLateMs : 0;
            // The price is 20.00 plus i % 50. The first symbol is always answered at 20.00, which
            // quoteRuns checks afterwards.
            route.body = "<html><body><div class=\"q\" data-last-price=\""
                         + QByteArray::number(20.0 + double(i % 50), 'f', 2)
                         + "\" data-x=\"1\">quote</div></body></html>";
            server.setRoute("/finance/quote/" + symbolsInRunOrder[i].toLower().toLatin1() + ":NYSE", route);
        }
        // Clearing the record makes requestsTo count only this run's requests.
        server.clearRecord();
    });
}

qsizetype requestsTo(LoopbackSite &site)
{
    qsizetype n = 0;
    // Reads the count on the server's thread and waits for it, so n is set by the time it is
    // returned.
    site.withServer([&n](LoopbackHttpServer &server) { n = server.requestedTargets().size(); });
    return n;
}

class Bench
{
public:
    // m_portfolio is built from m_transactionsPerHolding. This works only because the fields are
    // declared in this order, so keep the two in that order.
    explicit Bench(double scale)
        : m_scale(scale)
        , m_transactionsPerHolding(scaled(kTransactionsPerHolding, scale))
        , m_historyPerHolding(scaled(kHistoryPerHolding, scale))
        , m_portfolio(makePortfolio(m_transactionsPerHolding))
    {}

    bool seed(const QString &folder);
    bool start();
    void run(LoopbackSite &site);
    void stop() { stopWindows(); }

private:
    void chooseAccount(int account);
    void showTab(const char *page);
    void chooseAccounts();
    void chooseHoldings();
    void switchTabs();
    void drawGraphs();
    void aveCost();
    void savePurchases();
    void addHoldings();
    void openReportWindow();
    void queryArchive();
    void quoteRuns(LoopbackSite &site);

    double m_scale;
    int m_transactionsPerHolding;
    int m_historyPerHolding;
    Portfolio m_portfolio;
    // The last weekday in the history table, set by seed(). drawGraphs picks its date range from
    // it, and savePurchases its purchase dates.
    QDate m_lastHistoryDay;
};

bool Bench::seed(const QString &folder)
{
    QElapsedTimer timer;
    timer.start();
    const QString data = folder + QStringLiteral("/DataFiles/");
    QDir().mkpath(data);
    const std::vector<SeedHolding> &holdings = m_portfolio.holdings;
    const int holdingCount = int(holdings.size());
    // The && chain stops at the first table that fails to write. The archive gets
    // kArchivePerHolding rows per holding, one run per weekday from kArchiveStart.
    const bool ok = writeAccounts(data + TableFileName::Accounts, m_portfolio.accounts, holdings)
                    && writeSummary(data + TableFileName::Summary, holdings)
                    && writeTransactions(data + TableFileName::Purchases, m_portfolio)
                    && writeHistory(data + TableFileName::History,
                                    holdings,
                                    holdingCount * m_historyPerHolding,
                                    kSeed + 1,
                                    1,
                                    kHistoryStart)
                    && writeHistory(data + TableFileName::HistoryArcv,
                                    holdings,
                                    holdingCount * kArchivePerHolding,
                                    kSeed + 2,
                                    1,
                                    kArchiveStart);
    if (!ok)
        return false;
    m_lastHistoryDay = kHistoryStart;
    // Steps forward the same way writeHistory does, skipping dayOfWeek 6 and 7. A holding's 1,000
    // rows make 999 steps from kHistoryStart.
    for (int day = 1; day < m_historyPerHolding; ++day) {
        do
            m_lastHistoryDay = m_lastHistoryDay.addDays(1);
        while (m_lastHistoryDay.dayOfWeek() > 5);
    }
    std::printf("  seeded in %.1f s: %d accounts, %s holdings, %s transactions, %s history rows to %s, %s "
                "archived (scale %g)\n",
                timer.nsecsElapsed() / 1e9,
                kAccounts,
                qPrintable(thousands(holdingCount)),
                qPrintable(thousands(qint64(holdingCount) * m_transactionsPerHolding)),
                qPrintable(thousands(qint64(holdingCount) * m_historyPerHolding)),
                qPrintable(m_lastHistoryDay.toString(Qt::ISODate)),
                qPrintable(thousands(qint64(holdingCount) * kArchivePerHolding)),
                m_scale);
    std::fflush(stdout);
    return true;
}

bool Bench::start()
{
    QElapsedTimer timer;
    timer.start();
    startWindows();
    // startWindows leaves Tillwick1 null if the windows were not created, and this is how that is
    // caught.
    if (!Tillwick1) {
        std::fprintf(stderr, "the window did not start\n");
        return false;
    }
    // The history is read in the background; what is measured here comes after it.
    while (Tillwick1->stores()->history()->isLoading()) {
        QThread::msleep(5);
        QCoreApplication::processEvents();
    }
    waitUntilIdle();
    std::printf("  window started and its history read in %.1f s\n", timer.nsecsElapsed() / 1e9);
    std::fflush(stdout);
    return true;
}

void Bench::chooseAccount(int account)
{
    // The line is found by the account's number, so the account index refers to
    // m_portfolio.accounts.
    clickAccountLine(
            Tillwick1->accountsPane()->FindAccountLine(m_portfolio.accounts[size_t(account)].number));
    waitUntilIdle();
}

void Bench::showTab(const char *page)
{
    auto *tabs = control<QTabWidget>("TabControl1");
    const int index = tabs->indexOf(control<QWidget>(page));
    // Clicks the centre of the tab's own rectangle on the tab bar, as a user would, instead of
    // setting the current index.
    QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(index).center());
}

void Bench::chooseAccounts()
{
    showTab("TabItem1");
    Interaction &line = interaction(QStringLiteral("choose an account (its tree line)"));
    for (int run = 0; run < kRuns; ++run) {
        // Consecutive runs choose accounts 1 to 5 in turn, so from the second run on every click
        // changes the account. The line is looked up before measure, so the lookup is not timed.
        const QString &account = m_portfolio.accounts[size_t((run + 1) % kAccounts)].number;
        const int target = Tillwick1->accountsPane()->FindAccountLine(account);
        record(line, measure([target] { clickAccountLine(target); }));
        expect(Tillwick1->currentAccount() == account,
               QStringLiteral("a click on its line chose account %1, not %2")
                       .arg(Tillwick1->currentAccount(), account));
    }
}

void Bench::chooseHoldings()
{
    chooseAccount(0);
    const struct
    {
        const char *page;
        const char *grid;
        const char *name;
    } grids[] = {{"TabItem1", "StringGrid1", "choose a holding, Quotes tab"},
                 {"TabItem2", "StringGrid4", "choose a holding, Purchases tab (its transactions)"},
                 {"TabItem4", "StringGrid5", "choose a holding, History tab (its history)"}};
    for (const auto &g : grids) {
        showTab(g.page);
        waitUntilIdle();
        auto *grid = control<StringGrid>(g.grid);
        Interaction &into = interaction(QString::fromLatin1(g.name));
        const int rows = grid->model()->rowCount();
        expect(rows > 0, QStringLiteral("%1 shows no holding").arg(QLatin1String(g.grid)));
        for (int run = 0; run < kRuns; ++run) {
            // For example, 100 rows give rows 3, 20, 37, 54 and 71. max(1, rows) keeps the modulo
            // from dividing by zero when the grid is empty.
            const int row = (run * 17 + 3) % std::max(1, rows);
            record(into, measure([grid, row] { clickGridRow(grid, row); }));
        }
    }
    showTab("TabItem1");
}

void Bench::switchTabs()
{
    auto *tabs = control<QTabWidget>("TabControl1");
    const char *const pages[] = {"TabItem2", "TabItem3", "TabItem4", "TabItem5", "TabItem1"};
    for (int run = 0; run < kRuns; ++run) {
        for (const char *page : pages) {
            // Each entry is named after the tab's text. Every page in the list differs from the
            // one before it, so each click really switches tabs.
            const QString name = QStringLiteral("switch to the %1 tab")
                                         .arg(tabs->tabText(tabs->indexOf(control<QWidget>(page))));
            record(interaction(name), measure([this, page] { showTab(page); }));
        }
    }
}

void Bench::drawGraphs()
{
    Interaction &all
            = interaction(QStringLiteral("Graphs: whole account, its first drawing"), kWholeAccountGoalMs);
    Interaction &one = interaction(QStringLiteral("Graphs: one holding"));
    Interaction &range = interaction(QStringLiteral("Graphs: a holding over a year (date range OK)"));
    for (int run = 0; run < kRuns; ++run) {
        showTab("TabItem1");
        // run % kAccounts gives each run a different account, which is why the whole-account graph
        // counts as its first drawing.
        chooseAccount(run % kAccounts);
        showTab("TabItem3");
        waitUntilIdle();
        record(all, measure([] { control<QAction>("pmnuAll")->trigger(); }));
        expect(control<QChartView>("Chart1")->chart()->series().size() >= kHoldingsPerAccount,
               QStringLiteral("the whole account drew %1 lines")
                       .arg(control<QChartView>("Chart1")->chart()->series().size()));
        record(one, measure([] { control<QAction>("pmnuCurrent")->trigger(); }));
        control<QAction>("pmnuHistFilter")->trigger();
        waitUntilIdle();
        // The range covers a year that ends on the last history day and starts on the day after
        // the same date a year earlier.
        SelectDate1->Calendar1->setSelectedDate(m_lastHistoryDay.addYears(-1).addDays(1));
        SelectDate1->Calendar2->setSelectedDate(m_lastHistoryDay);
        record(range, measure([] { click(SelectDate1->OKBtn); }));
        click(SelectDate1->CloseBtn);
    }
    showTab("TabItem1");
}

void Bench::aveCost()
{
    showTab("TabItem2");
    Interaction &into
            = interaction(QStringLiteral("Ave Cost over an account of %1 holdings").arg(kHoldingsPerAccount),
                          kWholeAccountGoalMs);
    for (int run = 0; run < kRuns; ++run) {
        // Runs take accounts 2 to 6, one per run.
        chooseAccount(2 + run);
        record(into, measure([] { click(control<QPushButton>("TClcAveCst")); }));
    }
    showTab("TabItem1");
}

void Bench::savePurchases()
{
    chooseAccount(1);
    showTab("TabItem2");
    Interaction &added = interaction(QStringLiteral("Purchases: Add Row (a new transaction)"));
    Interaction &saved = interaction(QStringLiteral("Purchases: Save a purchase (average cost, history)"));
    auto *grid = control<StringGrid>("StringGrid4");
    const QString purchases = QStringLiteral("DataFiles/") + TableFileName::Purchases;
    const qint64 before = rowsInTableFile(purchases);
    for (int run = 0; run < kRuns; ++run) {
        // Rows 5, 15, 25, 35 and 45 are selected in turn before Add Row.
        clickGridRow(grid, 10 * run + 5);
        waitUntilIdle();
        record(added, measure([] { click(control<QPushButton>("TAddRowBtn")); }));
        control<QAction>("pmnuPurchase")->trigger();
        typeInto("Edit5", QString::number(10 + run));
        // Prices run from 42.10 to 42.14. Each purchase date falls run + 1 days after the last
        // history day.
        typeInto("Edit6", QStringLiteral("42.%1").arg(run + 10));
        QTest::mouseDClick(control<QLineEdit>("Edit7"), Qt::LeftButton);
        control<QCalendarWidget>("Calendar1")->setSelectedDate(m_lastHistoryDay.addDays(run + 1));
        click(control<QPushButton>("CalOKBtn"));
        record(saved, measure([] { click(control<QPushButton>("TSaveBtn")); }));
        click(control<QPushButton>("CanPurBtn"));
    }
    // The count is read from the file through SQLite, so it shows what reached the disk and not
    // only what the window holds.
    expect(rowsInTableFile(purchases) == before + kRuns,
           QStringLiteral("%1 transactions written after %2 saved purchases, %3 before")
                   .arg(rowsInTableFile(purchases))
                   .arg(kRuns)
                   .arg(before));
    showTab("TabItem1");
}

void Bench::addHoldings()
{
    showTab("TabItem1");
    chooseAccount(kAccounts - 1);
    Interaction &added = interaction(QStringLiteral("Quotes: Add Row (a new holding)"));
    Interaction &saved = interaction(QStringLiteral("Quotes: Save the new holding"));
    // The holdings store's record count is compared before and after the five saves.
    const int before = Tillwick1->stores()->holdings()->recordCount();
    for (int run = 0; run < kRuns; ++run) {
        record(added, measure([] { click(control<QPushButton>("TAddRowBtn")); }));
        typeInto("Edit8", QStringLiteral("NEW%1").arg(run));
        typeInto("Edit9", QStringLiteral("Newcomer %1 Inc.").arg(run));
        typeInto("Edit10", QStringLiteral("100"));
        record(saved, measure([] { click(control<QPushButton>("TSaveBtn")); }));
        click(control<QPushButton>("QuoteInputExitBtn"));
    }
    expect(Tillwick1->stores()->holdings()->recordCount() == before + kRuns,
           QStringLiteral("the account shows %1 holdings after %2 were added to %3")
                   .arg(Tillwick1->stores()->holdings()->recordCount())
                   .arg(kRuns)
                   .arg(before));
}

void Bench::openReportWindow()
{
    Interaction &into = interaction(QStringLiteral("Print: open the report window"));
    for (int run = 0; run < kRuns; ++run) {
        record(into, measure([] { click(control<QPushButton>("TPrintBtn")); }));
        click(PrntPrmt1->CloseBtn);
    }
}

void Bench::queryArchive()
{
    Interaction &opened = interaction(QStringLiteral("Archived: open the window (its first query)"));
    Interaction &queried = interaction(QStringLiteral("Archived: run a query"));
    for (int run = 0; run < kRuns; ++run) {
        record(opened, measure([] { click(control<QPushButton>("TArchiveBtn")); }));
        HistArch1->CMBFIELDFLT->setCurrentText(QStringLiteral("Symbol"));
        HistArch1->CMBOPR->setCurrentText(QStringLiteral("="));
        HistArch1->CMBLGOP->setCurrentText(QStringLiteral("OR"));
        // Rows 0, 7, 14, 21 and 28 all belong to the first account. Those symbols recur in every
        // account, and the archive holds kArchivePerHolding rows for each holding.
        HistArch1->Edit1->setText(m_portfolio.holdings[size_t(run * 7)].symbol);
        record(queried, measure([] { click(HistArch1->TQueryBtn); }));
        expect(HistArch1->StringGrid1->model()->rowCount() > 0,
               QStringLiteral("the archive query found nothing"));
        click(HistArch1->TCloseBtn);
    }
}

void Bench::quoteRuns(LoopbackSite &site)
{
    showTab("TabItem1");
    chooseAccount(3);
    // Replaces the unreachable address prepareBenchEnvironment set with the loopback site's
    // address.
    qputenv("TILLWICK_QUOTE_URL", site.baseUrl().toString().toUtf8());
    Interaction &started = interaction(QStringLiteral("quote run: Quote (its start)"));
    Interaction &stopped = interaction(QStringLiteral("quote run: Stop, until the run has ended"));
    auto *quote = control<QPushButton>("TQuoteBtn");
    for (int run = 0; run < kRuns; ++run) {
        // The run takes the holdings in the order the grid shows them.
        const TableStore &holdings = *Tillwick1->stores()->holdings();
        // The symbols are read again on every run, in the order the grid shows them, so the routes
        // match the run's order.
        QStringList symbols;
        for (int row = 0; row < holdings.rowsShown(); ++row)
            symbols << holdings.valueAt(row, holdings.fieldIndex(u"Symbol")).toString();
        answerQuotes(site, symbols);
        record(started, measure([quote] { click(quote); }));
        // If the run finishes before enough requests arrive, the loop ends and that run records no
        // Stop sample.
        while (Tillwick1->quoteBusy() && requestsTo(site) < kRequestsBeforeStop)
            turnFor(1);
        if (!Tillwick1->quoteBusy()) {
            std::fprintf(stderr, "quote run %d ended before Stop\n", run + 1);
            continue;
        }
        // The Stop press is timed with Working and an over of !quoteBusy, so it lasts until the
        // run has ended.
        record(stopped,
               measure([quote] { click(quote); }, [] { return !Tillwick1->quoteBusy(); }, Before::Working));
        double price = 0;
        for (int row = 0; row < holdings.rowsShown(); ++row) {
            if (holdings.valueAt(row, holdings.fieldIndex(u"Symbol")).toString() == symbols.first())
                price = holdings.valueAt(row, holdings.fieldIndex(u"Price")).toDouble();
        }
        expect(price == 20.0,
               QStringLiteral("%1 is priced %2 after the run, not at the site's 20.00")
                       .arg(symbols.first())
                       .arg(price));
    }
}

void Bench::run(LoopbackSite &site)
{
    // savePurchases and addHoldings write to the tables, so the interactions after them see the
    // extra rows.
    chooseAccounts();
    chooseHoldings();
    switchTabs();
    drawGraphs();
    aveCost();
    savePurchases();
    addHoldings();
    openReportWindow();
    queryArchive();
    quoteRuns(site);
}

QString figureMs(double v)
{
    // For example, 153.4 prints as "153" and 12.34 as "12.3".
    return QString::number(v, 'f', v >= 100 ? 0 : 1);
}

void printResults()
{
    // The width starts at 11, the length of "interaction", and widens to the longest name.
    int width = 11;
    for (const Interaction &i : g_results)
        width = std::max(width, int(i.name.size()));
    std::printf("\n%-*s  %9s  %9s  %15s  %7s\n",
                width,
                "interaction",
                "median ms",
                "worst ms",
                "longest wait ms",
                "goal ms");
    int missed = 0;
    for (const Interaction &i : g_results) {
        // Counts every entry that missed its own goal.
        missed += i.missed();
        std::printf("%-*s  %9s  %9s  %15s  %7.0f  %s\n",
                    width,
                    qPrintable(i.name),
                    qPrintable(figureMs(median(i.times))),
                    qPrintable(figureMs(i.worst())),
                    qPrintable(figureMs(i.longestWait())),
                    i.goalMs,
                    i.missed() ? "MISS" : "PASS");
    }
    std::printf("interactions over 50 ms: %d\n", missed);
}

} // namespace

int main(int argc, char *argv[])
{
    // Runs before the application exists, because the platform variable is read when the
    // application is created.
    prepareBenchEnvironment();
    WatchedApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tillwick"));
    g_work.clock.start();

    QElapsedTimer total;
    total.start();
    // The temporary folder stays the current directory until main returns, so the program's
    // ./DataFiles/ is created inside it.
    const BenchFolder dir("Interactions benchmark");
    if (!dir.isValid())
        return 1;
    guardModalBoxes(&app);
    // Every QTimer child of the application, the modal guard among them, goes into own, so the
    // guard's 100 ms ticks do not count as window work.
    for (const QTimer *guard : app.findChildren<QTimer *>())
        g_work.own.insert(guard);
    Bench bench(dataScale());
    if (!bench.seed(dir.path()) || !bench.start())
        return 1;
    {
        // The site lives in this block so that its server and thread stop after the windows are
        // closed.
        LoopbackSite site;
        bench.run(site);
        bench.stop();
    }
    std::printf("  %d runs of each; ran in %.0f s in all; %d windows closed unanswered, %d surprises "
                "(both told above)\n",
                kRuns,
                total.nsecsElapsed() / 1e9,
                g_boxes,
                g_surprises);
    printResults();
    // Returns 0 even when goals are missed or surprises occurred; those are only printed.
    return 0;
}
