// Speed of the ledger in the real main window, on tables of realistic size: the "Ave Cost" button
// over an account of 100 holdings with 1,000 transactions each, and one history record appended
// beside a million others. Prints a table; a slow figure is reported, never treated as a failure.
//
// Usage: bench_ledger [history rows]   (default 1000000)
#include "BenchNames.h"
#include "BenchSupport.h"
#include "core/data/Stores.h"
#include "core/data/TableStore.h"
#include "core/data/TextHelpers.h"
#include "core/ledger/AverageCost.h"
#include "gui/ledger/HistoryTab.h"
#include "gui/ledger/PurchasesTab.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

// One hundred holdings at a thousand transactions each gives the 100,000 transactions the click
// walks through, and start-up reports 100,060 once the other account's 3 × 20 are added.
constexpr int kHoldings = 100;
constexpr int kTransactionsPerHolding = 1000;
constexpr int kOtherHoldings = 3;
constexpr int kOtherTransactions = 20;
// Each click run starts the windows twice. Once it times until they answer, and once it times a
// plain start; after that it clicks once.
constexpr int kClickRuns = 5;
// Also used as the number of start-ups timed with the big history in historyAppends.
constexpr int kSplitRuns = 3;
constexpr int kSmallHistory = 1000;
// timeAppends makes one append more than this, which it does not count, so History.cds grows by 32
// rows.
constexpr int kAppendRepeats = 31;
// A fixed seed makes every run build the same holdings and prices. Both history files use this
// seed plus one.
constexpr quint32 kSeed = 20240611;

// As a string this sorts before kOtherAccount, and aveCostClick checks that the window starts on
// it.
const QString kMainAccount = QStringLiteral("30512877");
const QString kOtherAccount = QStringLiteral("61740093");

// One generated holding. It keeps the transactions it was built from, so the results the program
// writes can be checked against them.
struct Holding
{
    QString account;
    QString symbol;
    QString name;
    // The last price the generator reached, after any split has halved it.
    double price = 0; // today's
    // The quantity held just after transaction number transactions * 9 / 10. Summary.cds starts
    // with this figure, so the click has to change it.
    double seededQuantity = 0;
    double seededAveCost = 0;
    double heldQuantity = 0; // what the transactions add up to
    // Only purchases and splits count here; sells are skipped when this and highestPaid are
    // updated.
    double lowestPaid = 0;
    double highestPaid = 0;
    QList<TransactionLine> lines; // in date order, which is the order the program reads them
    // Parallel to lines, index for index. Each entry is the same day at 10:00 UTC and is written
    // as the table's date fields.
    std::vector<QDateTime> dates;
};

// A holding's life over several years: buys, smaller sales and about once a 2-for-1 split, which
// (as the program enters it) adds as many shares as are held at half the price.
Holding makeHolding(QRandomGenerator &rng,
                    const QString &account,
                    const QString &symbol,
                    const QString &name,
                    int transactions)
{
    Holding h;
    h.account = account;
    h.symbol = symbol;
    h.name = name;
    // Opening price between 8 and 248.
    double price = 8.0 + rng.generateDouble() * 240.0;
    double held = 0;
    // Every holding starts on the same day; only the random gaps between transactions differ.
    QDate day(2015, 1, 5);
    // A huge start value, so the first purchase sets the minimum. Transaction 0 is always a
    // purchase, because the split and sell cases need i > 0.
    h.lowestPaid = 1e300;
    for (int i = 0; i < transactions; ++i) {
        // Each transaction moves the day forward by 1 to 4 days.
        day = day.addDays(1 + int(rng.bounded(4))); // 1,000 of them take about seven years
        // Each step moves the price by a factor between 0.9853 and 1.0153, which drifts slightly
        // upward. The price never goes below 0.5.
        price = std::max(0.5, price * (1.0 + (rng.generateDouble() - 0.49) * 0.03));
        price = std::round(price * 100.0) / 100.0;
        TransactionLine line;
        // A roll of 0 (1 in 1000) gives a split, rolls 1 to 300 give a sell, and the rest give a
        // purchase. Both non-purchase cases need at least 2 shares held.
        const quint32 roll = rng.bounded(1000);
        if (i > 0 && held >= 2 && roll < 1) {
            // Halves the price and rounds it to cents: 123.45 × 50 = 6172.5, which rounds to 6173
            // and gives 61.73.
            price = std::round(price * 50.0) / 100.0;
            // The split's quantity equals the shares held, so the holding doubles once
            // line.quantity is added below.
            line = {QStringLiteral("Split"), held, price, day.startOfDay()};
        } else if (i > 0 && held >= 2 && roll < 301) {
            // Sells 5 to 60 shares but always leaves at least one. With 30 held and a draw of 40,
            // it sells 29.
            line = {QStringLiteral("Sell"),
                    -std::min(held - 1, double(5 + rng.bounded(56))),
                    price,
                    day.startOfDay()};
        } else {
            // Buys 10 to 199 shares.
            line = {QStringLiteral("Purchase"), double(10 + rng.bounded(190)), price, day.startOfDay()};
        }
        held += line.quantity;
        if (line.transaction != QLatin1String("Sell")) {
            h.lowestPaid = std::min(h.lowestPaid, line.price);
            h.highestPaid = std::max(h.highestPaid, line.price);
        }
        h.lines.append(line);
        h.dates.push_back(QDateTime(day, QTime(10, 0), Qt::UTC));
        // What Summary.cds says before the button: figures of some time ago.
        if (i == transactions * 9 / 10) {
            h.seededQuantity = held;
            // The seeded average is the first transaction's price, not a computed average.
            h.seededAveCost = h.lines.first().price;
        }
    }
    h.heldQuantity = held;
    h.price = price;
    return h;
}

std::vector<Holding> makeHoldings()
{
    const auto &kFirst = kNameFirstWords;
    const auto &kLast = kNameLastWords;
    QRandomGenerator rng(kSeed);
    std::vector<Holding> holdings;
    for (int i = 0; i < kHoldings; ++i) {
        // i / 10 picks the first word and i % 10 the last, so i = 37 gives first word 3 and last
        // word 7. Both name tables need at least ten entries.
        const QString first = QString::fromLatin1(kFirst[i / 10]);
        const QString last = QString::fromLatin1(kLast[i % 10]);
        // The symbol is the first three letters of the first word plus the first letter of the
        // last word, in upper case.
        holdings.push_back(makeHolding(rng,
                                       kMainAccount,
                                       (first.left(3) + last.left(1)).toUpper(),
                                       first + QLatin1Char(' ') + last,
                                       kTransactionsPerHolding));
    }
    // One entry per other-account holding, matching kOtherHoldings.
    static const char *const kFunds[][2] = {
            {"OAKB", "Oakfield Bond Fund"}, {"RVRX", "Riverside Index Fund"}, {"TMBR", "Timberline Growth"}};
    for (int i = 0; i < kOtherHoldings; ++i) {
        holdings.push_back(makeHolding(rng,
                                       kOtherAccount,
                                       QString::fromLatin1(kFunds[i][0]),
                                       QString::fromLatin1(kFunds[i][1]),
                                       kOtherTransactions));
    }
    return holdings;
}

// The holdings as the tables have them before the click.
std::vector<SeedHolding> seedHoldings(const std::vector<Holding> &holdings)
{
    std::vector<SeedHolding> seeds;
    for (const Holding &h : holdings)
        seeds.push_back({h.account, h.symbol, h.name, h.seededQuantity, h.seededAveCost, h.price});
    return seeds;
}

bool writePurchases(const QString &path, const std::vector<Holding> &holdings)
{
    // One row per transaction, holding by holding in date order. The && chain stops at the first
    // append, set or post that fails, and the lambda then returns false.
    return writeTable(path, TableFileName::Purchases, [&](TableStore &s, auto set) {
        for (const Holding &h : holdings) {
            for (qsizetype i = 0; i < h.lines.size(); ++i) {
                const TransactionLine &l = h.lines.at(i);
                const QDateTime &date = h.dates[size_t(i)];
                // Extension is quantity times price, so sell rows have a negative extension.
                if (!(s.append() && setHoldingFields(set, h) && set("Quantity", l.quantity)
                      && set("Price", l.price) && set("Extension", l.quantity * l.price)
                      && set("TransDateDsp", date) && set("Transaction", l.transaction)
                      && set("TransactionDate", FlopDate(date)) && set("LastUpdated", date) && s.post()))
                    return false;
            }
        }
        return true;
    });
}

// CPU time of the calling thread only, in milliseconds, from the POSIX per-thread clock.
double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// A part as a whole-number percentage of the whole, for example 30 of 120 gives "25%". A whole of
// zero or less gives "0%" instead of dividing.
QString share(double part, double whole)
{
    return QStringLiteral("%1%").arg(whole > 0 ? part / whole * 100 : 0, 0, 'f', 0);
}

volatile double g_sink = 0; // keeps a timed call that nothing else reads
QStringList g_summary;      // the lines printed after the table

// seed() must run first. aveCostClick then has to run before aveCostSplit and historyAppends,
// because their ratios divide by the m_clickMs, m_startMs and m_answeringMs it sets.
class Bench
{
public:
    Bench(const QString &root, int historyRows)
        : m_seed(root + QStringLiteral("/seed/"))
        , m_data(root + QStringLiteral("/DataFiles/"))
        , m_historyRows(historyRows)
    {}

    bool seed();
    void aveCostClick();
    void aveCostSplit();
    void historyAppends();

private:
    struct SplitTimes
    {
        // Milliseconds per step, summed over the 100 holdings of one run. loop leaves out read,
        // which is extra work the click does not do.
        double find = 0, filter = 0, read = 0, rule = 0, calc = 0, write = 0, loop = 0;
    };
    SplitTimes oneSplitRun();
    bool resetData(const QString &historySeed);
    // Appends one history record per repeat after one not counted; wall and CPU medians.
    std::pair<double, double> timeAppends(int historyRows);
    qint64 historyRowsOnDisk() const;
    void checkSummary();

    // Folder with the generated tables; it is written once by seed() and only copied from after
    // that.
    QString m_seed;
    // Working folder the program reads and writes. resetData rebuilds it before every start.
    QString m_data;
    int m_historyRows;
    std::vector<Holding> m_holdings;
    // The median click time. aveCostSplit divides by it, so it is still 0 if aveCostClick did not
    // run first.
    double m_clickMs = 0;
    double m_startMs = 0;     // with the small history
    double m_answeringMs = 0; // the same, until the window has painted and answers
};

QString smallHistoryName()
{
    return QStringLiteral("History-small.cds");
}

QString bigHistoryName()
{
    return QStringLiteral("History-big.cds");
}

bool Bench::seed()
{
    QElapsedTimer timer;
    timer.start();
    m_holdings = makeHoldings();
    // mkpath creates the seed folder along with any missing parents.
    QDir().mkpath(m_seed);
    const std::vector<SeedHolding> seeds = seedHoldings(m_holdings);
    // The tables are written in order and stop at the first failure. Both history files come from
    // the same holdings and seed and differ only in their row count.
    const bool ok = writeAccounts(m_seed + TableFileName::Accounts,
                                  {{kMainAccount, "Brokerage", "Main trading account"},
                                   {kOtherAccount, "Retirement", "Funds held for retirement"}},
                                  seeds)
                    && writeSummary(m_seed + TableFileName::Summary, seeds)
                    && writePurchases(m_seed + TableFileName::Purchases, m_holdings)
                    && writeHistory(m_seed + smallHistoryName(), seeds, kSmallHistory, kSeed + 1)
                    && writeHistory(m_seed + bigHistoryName(), seeds, m_historyRows, kSeed + 1);
    if (ok) {
        std::printf("  seeded in %.1f s: Purchases.cds %.1f MB, History.cds %.1f MB (%s rows)\n",
                    timer.nsecsElapsed() / 1e9,
                    QFileInfo(m_seed + TableFileName::Purchases).size() / 1e6,
                    QFileInfo(m_seed + bigHistoryName()).size() / 1e6,
                    qPrintable(thousands(m_historyRows)));
    }
    return ok;
}

bool Bench::resetData(const QString &historySeed)
{
    // The folder is emptied first because QFile::copy will not overwrite a file that already
    // exists.
    QDir(m_data).removeRecursively();
    QDir().mkpath(m_data);
    for (const QString &name : {QString(TableFileName::Accounts),
                                QString(TableFileName::Summary),
                                QString(TableFileName::Purchases)}) {
        if (!QFile::copy(m_seed + name, m_data + name))
            return false;
    }
    // Whichever history seed is chosen is copied under the program's History.cds name.
    return QFile::copy(m_seed + historySeed, m_data + TableFileName::History);
}

void Bench::aveCostClick()
{
    std::vector<double> clicks, starts, after, answering;
    for (int run = 0; run < kClickRuns; ++run) {
        // Each run starts from freshly copied tables, so earlier clicks leave no trace in the next
        // run.
        if (!resetData(smallHistoryName())) {
            std::fprintf(stderr, "could not copy the seeded tables\n");
            return;
        }
        // Times how long until the window answers, then closes it and starts again for the plain
        // start-up figure.
        answering.push_back(startUntilAnswering());
        stopWindows();
        starts.push_back(startWindows());
        if (run == 0) {
            checkLine(Tillwick1->currentAccount() == kMainAccount,
                      QStringLiteral("start account is %1, the lowest number with holdings (%2)")
                              .arg(Tillwick1->currentAccount(), kMainAccount));
        }
        if (!chooseAccount(kMainAccount)) {
            std::fprintf(stderr, "could not choose account %s\n", qPrintable(kMainAccount));
            stopWindows();
            return;
        }
        QElapsedTimer timer;
        timer.start();
        // Only the handler call itself is timed. Work it has queued runs in the processEvents
        // below and is timed separately.
        Tillwick1->purchases()->TClcAveCstClick();
        clicks.push_back(msSince(timer));
        timer.restart();
        QCoreApplication::processEvents();
        after.push_back(msSince(timer));
        // The first run's Summary.cds is checked before stopWindows, while the working tables
        // still hold what this click wrote.
        if (run == 0)
            checkSummary();
        stopWindows();
    }
    const double clickMs = median(clicks);
    figure(QStringLiteral("Start-up with %1 transactions, %2 history rows (median of %3)")
                   .arg(thousands(kHoldings * kTransactionsPerHolding + kOtherHoldings * kOtherTransactions),
                        thousands(kSmallHistory))
                   .arg(kClickRuns),
           ms(median(starts)));
    figure(QStringLiteral("Ave Cost click, %1 holdings x %2 transactions (median of %3)")
                   .arg(kHoldings)
                   .arg(thousands(kTransactionsPerHolding))
                   .arg(kClickRuns),
           ms(clickMs));
    QStringList runs;
    for (double c : clicks)
        runs << QString::number(c, 'f', 0);
    figure(QStringLiteral("  the runs: %1 ms").arg(runs.join(QStringLiteral(", "))), {});
    // Median click time spread over the 100 main-account holdings.
    figure(QStringLiteral("  per holding"), ms(clickMs / kHoldings));
    figure(QStringLiteral("  events left after the click"), ms(median(after)));
    m_clickMs = clickMs;
    m_startMs = median(starts);
    m_answeringMs = median(answering);
}

void Bench::checkSummary()
{
    // Opens the Summary.cds the click just wrote, not the seed copy.
    TableStore s(summaryFields());
    s.setFileName(m_data + TableFileName::Summary);
    if (!s.open()) {
        checkLine(false, QStringLiteral("Summary.cds could not be read: %1").arg(s.lastError()));
        return;
    }
    const int account = s.fieldIndex(u"AccountNo"), symbol = s.fieldIndex(u"Symbol"),
              quantity = s.fieldIndex(u"Quantity"), aveCost = s.fieldIndex(u"AveCost"),
              price = s.fieldIndex(u"Price"), extension = s.fieldIndex(u"Extension");
    int found = 0, changed = 0, exact = 0, inRange = 0, extensionsRight = 0, othersKept = 0;
    QString example;
    for (const Holding &h : m_holdings) {
        int row = 0;
        // Linear search for the row with this account and symbol. Reaching rowsShown() means the
        // holding is missing; it is skipped and lowers found.
        while (row < s.rowsShown()
               && !(s.valueAt(row, account).toString() == h.account
                    && s.valueAt(row, symbol).toString() == h.symbol))
            ++row;
        if (row == s.rowsShown())
            continue;
        ++found;
        const double q = s.valueAt(row, quantity).toDouble();
        const double a = s.valueAt(row, aveCost).toDouble();
        // Exact equality with the seeded figures; any rewrite that changes them counts as changed.
        const bool same = q == h.seededQuantity && a == h.seededAveCost;
        // Holdings of the other account only count towards othersKept, because the click works on
        // the chosen account alone.
        if (h.account != kMainAccount) {
            othersKept += same;
            continue;
        }
        changed += !same;
        const AverageCostResult want = averageCost(h.lines);
        // The quantity must match the transactions to 1e-6. The average must match averageCost()
        // on the same lines to a relative 1e-9.
        exact += std::abs(q - h.heldQuantity) < 1e-6
                 && std::abs(a - want.average) <= 1e-9 * std::abs(want.average);
        inRange += a >= h.lowestPaid * 0.5 && a <= h.highestPaid;
        // The stored extension must equal quantity times the stored price. The tolerance is scaled
        // by the quantity times the generated price.
        extensionsRight
                += std::abs(s.valueAt(row, extension).toDouble() - q * s.valueAt(row, price).toDouble())
                   <= 1e-6 * std::abs(q * h.price);
        // The example line is taken from the first main-account holding found.
        if (example.isEmpty()) {
            example = QStringLiteral(
                              "%1: %2 shares at an average cost of %3 (seeded %4 at %5); paid %6 to %7")
                              .arg(h.symbol)
                              .arg(q, 0, 'f', 0)
                              .arg(a, 0, 'f', 4)
                              .arg(h.seededQuantity, 0, 'f', 0)
                              .arg(h.seededAveCost, 0, 'f', 2)
                              .arg(h.lowestPaid, 0, 'f', 2)
                              .arg(h.highestPaid, 0, 'f', 2);
        }
    }
    const int total = int(m_holdings.size());
    checkLine(found == total,
              QStringLiteral("Summary.cds holds %1 of the %2 holdings").arg(found).arg(total));
    checkLine(
            changed == kHoldings,
            QStringLiteral("the click changed %1 of %2 holdings in Summary.cds").arg(changed).arg(kHoldings));
    checkLine(exact == kHoldings,
              QStringLiteral("%1 of %2 have the quantity the transactions add up to and the average "
                             "averageCost() gives them")
                      .arg(exact)
                      .arg(kHoldings));
    checkLine(inRange == kHoldings,
              QStringLiteral("%1 of %2 averages lie between half the lowest and the highest price paid "
                             "(a last split halves it)")
                      .arg(inRange)
                      .arg(kHoldings));
    checkLine(extensionsRight == kHoldings,
              QStringLiteral("%1 of %2 extensions are quantity x price").arg(extensionsRight).arg(kHoldings));
    checkLine(othersKept == kOtherHoldings,
              QStringLiteral("%1 of %2 holdings of the other account left as they were")
                      .arg(othersKept)
                      .arg(kOtherHoldings));
    if (!example.isEmpty())
        g_checks.push_back(QStringLiteral("        e.g. ") + example);
}

// The click's own loop, step by step, to see where its time goes.
Bench::SplitTimes Bench::oneSplitRun()
{
    SplitTimes t;
    if (!resetData(smallHistoryName()))
        return t;
    startWindows();
    if (!chooseAccount(kMainAccount)) {
        stopWindows();
        return t;
    }
    // The click's loop is rebuilt by hand on the window's own stores so each step can be timed
    // apart.
    TTillwick1 *w = Tillwick1;
    TableStore &holdings = *w->stores()->holdings();
    TableStore &transactions = *w->stores()->transactions();
    // Filters holdings to the current account. The account/symbol pairs are collected before the
    // loop, so the loop's own record moves do not change the list it walks.
    holdings.setFilter(accountFilter(w->currentAccount()));
    holdings.first();
    const int accountField = holdings.fieldIndex(u"AccountNo");
    const int symbolField = holdings.fieldIndex(u"Symbol");
    QList<std::pair<QString, QString>> list;
    for (int row = 0; row < holdings.rowsShown(); ++row)
        list.append({holdings.valueAt(row, accountField).toString(),
                     holdings.valueAt(row, symbolField).toString()});

    const int transaction = transactions.fieldIndex(u"Transaction");
    const int quantity = transactions.fieldIndex(u"Quantity");
    const int price = transactions.fieldIndex(u"Price");
    const int date = transactions.fieldIndex(u"TransDateDsp");
    QElapsedTimer all;
    all.start();
    w->setRecalculating(true);
    // Mirrors the click: find the holding's row, make it current, filter the transactions to it,
    // then CalcAveCost. setRecalculating is set around the loop.
    for (const auto &[account, symbol] : std::as_const(list)) {
        QElapsedTimer timer;
        timer.start();
        int row = 0;
        while (row < holdings.rowsShown()
               && !(holdings.valueAt(row, accountField).toString() == account
                    && holdings.valueAt(row, symbolField).toString() == symbol))
            ++row;
        // setRecNo makes the found row current for CalcAveCost.
        holdings.setRecNo(row);
        t.find += msSince(timer);
        timer.restart();
        transactions.setFilter(holdingFilter(account, symbol));
        transactions.first();
        t.filter += msSince(timer);
        // The rows as CalcAveCost reads them, read once more here to time that part alone.
        timer.restart();
        QList<TransactionLine> lines;
        lines.reserve(transactions.rowsShown());
        for (int r = 0; r < transactions.rowsShown(); ++r) {
            lines.append({transactions.valueAt(r, transaction).toString(),
                          transactions.valueAt(r, quantity).toDouble(),
                          transactions.valueAt(r, price).toDouble(),
                          transactions.valueAt(r, date).toDateTime()});
        }
        t.read += msSince(timer);
        timer.restart();
        w->purchases()->CalcAveCost();
        t.calc += msSince(timer);
    }
    w->setRecalculating(false);
    QElapsedTimer timer;
    timer.start();
    holdings.write();
    t.write = msSince(timer);
    // The extra read is taken out of the loop total, so loop stands for the click's work alone.
    t.loop = msSince(all) - t.read;
    stopWindows();

    // The rule alone, on the same lines.
    timer.restart();
    // The bare rule on the generated lines, with no tables or window, after the window is closed.
    // Its total goes into g_sink.
    for (const Holding &h : m_holdings) {
        if (h.account == kMainAccount)
            g_sink = g_sink + averageCost(h.lines).average;
    }
    t.rule = msSince(timer);
    return t;
}

void Bench::aveCostSplit()
{
    std::vector<SplitTimes> runs;
    for (int run = 0; run < kSplitRuns; ++run)
        runs.push_back(oneSplitRun());
    // Median of one SplitTimes field over the runs, picked by a pointer to member.
    const auto med = [&runs](double SplitTimes::*part) {
        std::vector<double> v;
        for (const SplitTimes &t : runs)
            v.push_back(t.*part);
        return median(v);
    };
    const double loop = med(&SplitTimes::loop);
    const double calc = med(&SplitTimes::calc);
    const double read = med(&SplitTimes::read);
    const double rule = med(&SplitTimes::rule);
    const auto part = [loop](const QString &what, double value) {
        figure(what, ms(value), share(value, loop));
    };
    // The ratio shows how close the hand-built loop comes to the real click.
    figure(QStringLiteral("Ave Cost, the same loop step by step (median of %1)").arg(kSplitRuns),
           ms(loop),
           times(loop / m_clickMs));
    part(QStringLiteral("  find holding + setRecNo, 100x"), med(&SplitTimes::find));
    part(QStringLiteral("  filter transactions to the holding, 100x"), med(&SplitTimes::filter));
    part(QStringLiteral("  CalcAveCost(), 100x"), calc);
    part(QStringLiteral("    of which reading 1,000 rows through valueAt (timed apart)"), read);
    part(QStringLiteral("    of which the averageCost() rule (timed apart)"), rule);
    // Whatever CalcAveCost spent beyond reading rows and the rule. This is derived, not timed.
    part(QStringLiteral("    the rest: posts, status labels and the repaints they force"),
         calc - read - rule);
    part(QStringLiteral("  write Summary.cds"), med(&SplitTimes::write));
}

qint64 Bench::historyRowsOnDisk() const
{
    return rowsInTableFile(m_data + TableFileName::History);
}

std::pair<double, double> Bench::timeAppends(int historyRows)
{
    const QString what = QStringLiteral("history records written at %1 rows").arg(thousands(historyRows));
    std::vector<double> wall, cpu;
    // i runs from 0 to kAppendRepeats, which is 32 appends. The first is left out of the medians,
    // so 31 are counted.
    for (int i = 0; i <= kAppendRepeats; ++i) {
        const double cpuStart = threadCpuMs();
        QElapsedTimer timer;
        timer.start();
        Tillwick1->history()->AddHistoryRecord();
        if (i > 0) {
            wall.push_back(msSince(timer));
            cpu.push_back(threadCpuMs() - cpuStart);
        }
        // Lets queued work from each append finish before the next one starts its timer.
        QCoreApplication::processEvents();
    }
    const qint64 onDisk = historyRowsOnDisk();
    // Every append, counted or not, must be on disk. With 1,000 rows that is 1000 + 31 + 1 = 1032.
    checkLine(onDisk == historyRows + kAppendRepeats + 1,
              QStringLiteral("%1: History.cds holds %2 rows, %3 expected")
                      .arg(what, thousands(onDisk), thousands(historyRows + kAppendRepeats + 1)));
    return {median(wall), median(cpu)};
}

void Bench::historyAppends()
{
    // The big history's rows may still be coming in when the window answers.
    std::vector<double> answering;
    // Measured before the appends, on fresh copies each time, so that the answering time is not
    // affected by earlier writes.
    for (int run = 0; run < kSplitRuns; ++run) {
        if (!resetData(bigHistoryName()))
            return;
        answering.push_back(startUntilAnswering());
        stopWindows();
    }
    const double answeringMs = median(answering);

    if (!resetData(smallHistoryName()))
        return;
    startWindows();
    if (!chooseAccount(kMainAccount)) {
        stopWindows();
        return;
    }
    // The small-history appends give the base for the big-history ratios that follow.
    const auto [smallMs, smallCpu] = timeAppends(kSmallHistory);
    stopWindows();

    if (!resetData(bigHistoryName()))
        return;
    QElapsedTimer timer;
    timer.start();
    // startWindows' own figure is kept as startMs. The wall clock around the same call is kept as
    // shownMs.
    const double startMs = startWindows();
    const double shownMs = msSince(timer);
    if (!chooseAccount(kMainAccount)) {
        stopWindows();
        return;
    }
    const auto [bigMs, bigCpu] = timeAppends(m_historyRows);
    timer.restart();
    stopWindows();
    const double stopMs = msSince(timer);

    figure(QStringLiteral("History append + write at %1 rows (median of %2)")
                   .arg(thousands(kSmallHistory))
                   .arg(kAppendRepeats),
           ms(smallMs));
    figure(QStringLiteral("History append + write at %1 rows (median of %2)")
                   .arg(thousands(m_historyRows))
                   .arg(kAppendRepeats),
           ms(bigMs),
           times(bigMs / smallMs));
    figure(QStringLiteral("  CPU time of it at %1 rows").arg(thousands(kSmallHistory)), ms(smallCpu));
    figure(QStringLiteral("  CPU time of it at %1 rows").arg(thousands(m_historyRows)),
           ms(bigCpu),
           times(bigCpu / smallCpu));
    figure(QStringLiteral("Start-up with %1 history rows (CreateWindows + show)")
                   .arg(thousands(m_historyRows)),
           ms(startMs),
           times(startMs / m_startMs));
    figure(QStringLiteral("  the same up to the first events handled"), ms(shownMs));
    figure(QStringLiteral("  shutdown (close + DestroyWindows)"), ms(stopMs));
    figure(QStringLiteral("Start until the window has painted and answers, %1 history rows (median of %2)")
                   .arg(thousands(kSmallHistory))
                   .arg(kClickRuns),
           ms(m_answeringMs));
    figure(QStringLiteral("Start until the window has painted and answers, %1 history rows (median of %2)")
                   .arg(thousands(m_historyRows))
                   .arg(kSplitRuns),
           ms(answeringMs),
           times(answeringMs / m_answeringMs));
    // The summary labels the default of 1,000,000 rows as "1M" and any other count in full.
    const QString big = m_historyRows == 1000000 ? QStringLiteral("1M") : thousands(m_historyRows);
    g_summary << QStringLiteral("start/window with %1 history: %2 ms").arg(big).arg(answeringMs, 0, 'f', 0)
              << QStringLiteral("start/window with %1 rows: %2 ms")
                         .arg(thousands(kSmallHistory))
                         .arg(m_answeringMs, 0, 'f', 0);
    // Passes only if the big-history start is within 1.5 times the small one. For example, 400 ms
    // small allows up to 600 ms.
    checkLine(answeringMs <= 1.5 * m_answeringMs,
              QStringLiteral("start with %1 history rows within 1.5x of the start with %2 (%3)")
                      .arg(thousands(m_historyRows),
                           thousands(kSmallHistory),
                           times(answeringMs / m_answeringMs)));
}

} // namespace

int main(int argc, char *argv[])
{
    // Runs before QApplication is constructed.
    prepareBenchEnvironment();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tillwick"));

    // A negative result means the argument was rejected, and main exits with 2 before anything is
    // written.
    const int historyRows = historyRowsArgument(argc, argv, 1000000, kSmallHistory, "bench_ledger");
    if (historyRows < 0)
        return 2;
    const BenchFolder dir("Ledger benchmark");
    if (!dir.isValid())
        return 1;
    // Message boxes raised during the runs are closed and counted in g_boxes. A nonzero count is
    // added as a failed check below.
    guardModalBoxes(&app);
    Bench bench(dir.path(), historyRows);
    int code = 1;
    // The code becomes 0 as soon as seeding succeeds; the checks and figures that follow do not
    // feed into it here.
    if (bench.seed()) {
        bench.aveCostClick();
        bench.aveCostSplit();
        bench.historyAppends();
        if (g_boxes > 0)
            checkLine(false,
                      QStringLiteral("%1 message boxes were raised and closed (see above)").arg(g_boxes));
        printTable();
        std::printf("\n");
        for (const QString &line : std::as_const(g_summary))
            std::printf("%s\n", qPrintable(line));
        std::printf("\nRatios: the step-by-step loop to the click, its parts to the loop; the append and the "
                    "start-up at %s history rows to the same at %s.\n",
                    qPrintable(thousands(historyRows)),
                    qPrintable(thousands(kSmallHistory)));
        code = 0;
    }
    return code;
}
