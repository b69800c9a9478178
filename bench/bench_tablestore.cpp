// Speed and memory of the table store on a history table of realistic size and content, set
// against SQLite's own cost of reading the same file. Prints a table; a missed goal is reported,
// never treated as a failure.
//
// Usage: bench_tablestore [rows]   (default 1000000)
#include "BenchNames.h"
#include "core/data/DateText.h"
#include "core/data/Layouts.h"
#include "core/data/TableFile.h"
#include "core/data/TableStore.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <malloc.h>
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace {

// Five accounts of ten symbols each give 50 holdings, and each quote run writes one row per
// holding, so 1,000 rows are 20 runs.
constexpr int kAccounts = 5;
constexpr int kSymbolsPerAccount = 10;
constexpr int kHoldings = kAccounts * kSymbolsPerAccount;
// The small table is the baseline for the append measurements, so that the cost at the large size
// can be given as a multiple of it.
constexpr int kSmallRows = 1000;
// All repeat counts are odd, so median() returns one measured sample rather than an average of
// two.
constexpr int kAppendRepeats = 31;
constexpr int kFilterRepeats = 9;
constexpr int kLoadRepeats = 3;
// A fixed seed makes the holdings the same in every run and in the child processes; generate()
// draws its price walk from kSeed + 1 so that it is a separate but still repeatable stream.
constexpr quint32 kSeed = 20240429;

// One position in one account; price moves during generation while aveCost stays at its starting
// value.
struct Holding
{
    QString frstAccount;
    QString account;
    QString symbol;
    QString name;
    double quantity = 0;
    double aveCost = 0;
    double price = 0;
};

// Builds the holdings in the same order and with the same values each time. kNameFirstWords must
// hold at least kSymbolsPerAccount entries. Each symbol is the first three letters of its word
// plus 'A' for account 0, 'B' for account 1 and so on, upper-cased, so the same word gives a
// different symbol in each account. Account numbers step by 7919: account 2 is 44201705 + 15838 =
// 44217543.
std::vector<Holding> makeHoldings()
{
    const auto &kFirst = kNameFirstWords;
    static const char *const kLast[]
            = {"Industries Inc.", "Holdings Corp.", "Technologies Ltd.", "Energy Co.", "Financial Group"};
    QRandomGenerator rng(kSeed);
    std::vector<Holding> holdings;
    for (int a = 0; a < kAccounts; ++a) {
        for (int s = 0; s < kSymbolsPerAccount; ++s) {
            Holding h;
            h.frstAccount = QStringLiteral("44201705");
            h.account = QString::number(44201705 + a * 7919);
            const QString first = QString::fromLatin1(kFirst[s]);
            h.symbol = (first.left(3) + QLatin1Char(char('A' + a))).toUpper();
            h.name = first + QLatin1Char(' ') + QString::fromLatin1(kLast[a]);
            // bounded(400) yields 0 to 399, so quantities run from 50 to 2045 in steps of five.
            h.quantity = 5.0 * (10 + rng.bounded(400));
            if (s % 4 == 3) // mutual funds hold fractional shares
                h.quantity = std::round(h.quantity * 1000.0 / 7.0) / 1000.0;
            // Cost lies between 5 and 305, rounded to cents.
            h.aveCost = std::round((5.0 + rng.generateDouble() * 300.0) * 100.0) / 100.0;
            // Price starts at cost, so Difference is zero until generation moves the price.
            h.price = h.aveCost;
            holdings.push_back(h);
        }
    }
    return holdings;
}

// Field indices are looked up by name once per store, so appending a row costs no name lookups.
struct HistoryColumns
{
    explicit HistoryColumns(const TableStore &s)
        : frstAccountNo(s.fieldIndex(u"FrstAccountNo"))
        , accountNo(s.fieldIndex(u"AccountNo"))
        , symbol(s.fieldIndex(u"Symbol"))
        , name(s.fieldIndex(u"Name"))
        , quantity(s.fieldIndex(u"Quantity"))
        , price(s.fieldIndex(u"Price"))
        , extension(s.fieldIndex(u"Extension"))
        , aveCost(s.fieldIndex(u"AveCost"))
        , difference(s.fieldIndex(u"Difference"))
        , percentDiff(s.fieldIndex(u"PercentDiff"))
        , lastUpdated(s.fieldIndex(u"LastUpdated"))
        , tranType(s.fieldIndex(u"TranType"))
        , dateCreated(s.fieldIndex(u"DateCreated"))
    {}
    int frstAccountNo, accountNo, symbol, name, quantity, price, extension, aveCost, difference, percentDiff,
            lastUpdated, tranType, dateCreated;
};

// One history row for a quote of h taken at msecs.
bool appendQuote(
        TableStore &store, const HistoryColumns &c, const Holding &h, qint64 msecs, const QString &dateText)
{
    // Extension is market value and Difference the gain over cost. PercentDiff falls back to 0
    // when cost is zero, to avoid dividing by zero.
    const double extension = h.quantity * h.price;
    const double cost = h.quantity * h.aveCost;
    const double difference = extension - cost;
    // The && chain stops at the first call that returns false, and that false is returned; callers
    // then print store.lastError(). LastUpdated keeps the exact millisecond, while DateCreated
    // takes the text passed in, which generate() shares among all rows of the same second.
    return store.append() && store.setValue(c.frstAccountNo, h.frstAccount)
           && store.setValue(c.accountNo, h.account) && store.setValue(c.symbol, h.symbol)
           && store.setValue(c.name, h.name) && store.setValue(c.quantity, h.quantity)
           && store.setValue(c.price, h.price) && store.setValue(c.extension, extension)
           && store.setValue(c.aveCost, h.aveCost) && store.setValue(c.difference, difference)
           && store.setValue(c.percentDiff, cost != 0 ? difference / cost * 100.0 : 0.0)
           && store.setValue(c.lastUpdated, QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC))
           && store.setValue(c.tranType, QStringLiteral("Quote")) && store.setValue(c.dateCreated, dateText)
           && store.post();
}

// Start of each quote run: every five minutes of a trading day (9:30 to 16:00), weekdays only.
class QuoteClock
{
public:
    // The first call returns 9:30 on the starting day. Slot 78 is 9:30 + 78 × 300 s = 16:00; the
    // next call moves to the next day, skipping Saturday (6) and Sunday (7), and starts again at
    // slot 0.
    qint64 next()
    {
        if (m_slot == kSlotsPerDay) {
            m_slot = 0;
            do
                m_day = m_day.addDays(1);
            while (m_day.dayOfWeek() > 5);
        }
        // The post-increment means the slot just used is the one timed, and the counter already
        // points at the next slot.
        const QTime at = QTime(9, 30).addSecs(300 * m_slot++);
        return QDateTime(m_day, at, Qt::UTC).toMSecsSinceEpoch();
    }

private:
    static constexpr int kSlotsPerDay = 79;
    QDate m_day{2023, 5, 1};
    int m_slot = 0;
};

// Runs in a child process, so that nothing of it is resident while the parent measures memory.
int generate(const QString &path, int rows)
{
    // The timer also covers building the holdings and writing the file, so the printed time is the
    // whole generation.
    QElapsedTimer timer;
    timer.start();
    std::vector<Holding> holdings = makeHoldings();
    QRandomGenerator rng(kSeed + 1);
    TableStore store(historyFields());
    // The column indices below are looked up only after the data set has been created.
    if (!store.createDataSet()) {
        std::fprintf(stderr, "createDataSet: %s\n", qPrintable(store.lastError()));
        return 1;
    }
    const HistoryColumns c(store);
    QuoteClock clock;
    qint64 lastSecond = -1;
    QString dateText;
    int distinctTexts = 0;
    // The outer loop takes one clock slot per run, and the inner loop stops at rows, so the total
    // is exact even when rows is not a multiple of 50. For 120 rows the runs write 50, 50 and 20.
    for (int row = 0; row < rows;) {
        const qint64 runStart = clock.next();
        for (int k = 0; k < kHoldings && row < rows; ++k, ++row) {
            Holding &h = holdings[k];
            // Each quote moves the price by less than 0.2% either way, rounded to cents and never
            // below 0.01.
            h.price = std::max(
                    0.01, std::round(h.price * (1.0 + (rng.generateDouble() - 0.5) * 0.004) * 100.0) / 100.0);
            // Quotes of one run come in over about two seconds.
            const qint64 msecs = runStart + 40 * k + rng.bounded(30);
            // Times only increase, so a new second is seen once. FlopDate runs once per second
            // rather than once per row, and distinctTexts counts the distinct DateCreated values.
            if (msecs / 1000 != lastSecond) {
                lastSecond = msecs / 1000;
                dateText = FlopDate(QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC));
                ++distinctTexts;
            }
            if (!appendQuote(store, c, h, msecs, dateText)) {
                std::fprintf(stderr, "append: %s\n", qPrintable(store.lastError()));
                return 1;
            }
        }
    }
    // The whole table is written in a single call, after every row has been appended.
    if (!store.writeTo(path)) {
        std::fprintf(stderr, "writeTo: %s\n", qPrintable(store.lastError()));
        return 1;
    }
    std::printf(
            "  generated %d rows in %.1f s: %d holdings over %d accounts, %d distinct DateCreated texts\n",
            rows,
            timer.nsecsElapsed() / 1e9,
            kHoldings,
            kAccounts,
            distinctTexts);
    return 0;
}

// Converts nanoseconds to fractional milliseconds, keeping precision below one millisecond.
double msSince(const QElapsedTimer &timer)
{
    return timer.nsecsElapsed() / 1e6;
}

// The vector is taken by value, so sorting leaves the caller's samples in the order measured.
// Empty input gives 0. For an even count the two middle values are averaged: {1, 3, 5, 7} gives 4.
double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Reads the kB figure from the VmRSS line of /proc/self/status, which exists on Linux. It returns
// -1 if the file cannot be opened or has no such line.
qint64 vmRssKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// Reads and discards the file in 1 MiB pieces, so that its pages are in the cache before the timed
// SQLite scans. The loop ends at end of file or on a read error.
void readWholeFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return;
    std::vector<char> buffer(1 << 20);
    while (f.read(buffer.data(), qint64(buffer.size())) > 0) {
    }
}

// SQLite's floor: every row and every column of the table, with nothing done to the values.
struct Scan
{
    // The sums exist so that every value read is used. keys adds rowids and the columns that are
    // neither text nor number.
    qint64 rows = 0;
    qint64 keys = 0;
    qint64 textBytes = 0;
    double numbers = 0;
};

// Runs SELECT rowid, "field", ... FROM rows ORDER BY rowid, with each field name in double quotes.
// If the open or the prepare fails, the scan is returned with 0 rows, which the caller reports as
// a row-count mismatch.
Scan sqliteScan(const QString &path, const FieldList &fields, int flags = SQLITE_OPEN_READONLY)
{
    Scan scan;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, flags, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "sqlite3_open_v2: %s\n", sqlite3_errmsg(db));
        sqlite3_close(db);
        return scan;
    }
    std::string sql = "SELECT rowid";
    for (const FieldDef &f : fields)
        sql += ", \"" + f.name.toStdString() + '"';
    sql += " FROM rows ORDER BY rowid";
    sqlite3_stmt *s = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), int(sql.size()), &s, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "sqlite3_prepare_v2: %s\n", sqlite3_errmsg(db));
        sqlite3_close(db);
        return scan;
    }
    // Result column 0 is the rowid, so field f is read from column f + 1.
    const int n = int(fields.size());
    while (sqlite3_step(s) == SQLITE_ROW) {
        ++scan.rows;
        scan.keys += sqlite3_column_int64(s, 0);
        for (int f = 0; f < n; ++f) {
            const int col = f + 1;
            switch (fields.at(f).type) {
            case FieldType::Text: {
                const unsigned char *text = sqlite3_column_text(s, col);
                // Adding the first byte makes the scan touch the text itself, not only its length;
                // a NULL value adds nothing.
                scan.textBytes += sqlite3_column_bytes(s, col) + (text ? text[0] : 0);
                break;
            }
            case FieldType::Number:
                scan.numbers += sqlite3_column_double(s, col);
                break;
            // Every other field type is read as a 64-bit integer.
            default:
                scan.keys += sqlite3_column_int64(s, col);
            }
        }
    }
    sqlite3_finalize(s);
    sqlite3_close(db);
    return scan;
}

// Returns -1 when opening, preparing or stepping fails. Finalizing a null statement and closing a
// null handle are harmless in SQLite, so one cleanup path serves every outcome.
qint64 countRows(const QString &path)
{
    sqlite3 *db = nullptr;
    qint64 count = -1;
    sqlite3_stmt *s = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK
        && sqlite3_prepare_v2(db, "SELECT count(*) FROM rows", -1, &s, nullptr) == SQLITE_OK
        && sqlite3_step(s) == SQLITE_ROW)
        count = sqlite3_column_int64(s, 0);
    sqlite3_finalize(s);
    sqlite3_close(db);
    return count;
}

// One line of the printed table; a line without a verdict is for information only.
struct Line
{
    QString measure;
    QString value;
    QString ratio;
    QString goal;
    // Only atMost() and atLeast() set 0 or 1; info() leaves -1, and the Result column is then
    // printed empty.
    int verdict = -1; // -1 none, 0 missed, 1 met
};

// Lines are printed in the order they are added, so the table follows the order of the
// measurements.
std::vector<Line> g_lines;

QString ms(double v)
{
    // Values of 100 ms or more drop their decimals: 123.4 prints "123 ms" and 4.567 prints "4.57
    // ms".
    return v >= 100 ? QStringLiteral("%1 ms").arg(v, 0, 'f', 0) : QStringLiteral("%1 ms").arg(v, 0, 'f', 2);
}

QString times(double v)
{
    // 12.3 prints "12x" and 0.756 prints "0.76x".
    return QStringLiteral("%1x").arg(v, 0, 'f', v >= 10 ? 0 : 2);
}

void info(const QString &measure, const QString &value, const QString &ratio = {})
{
    g_lines.push_back({measure, value, ratio, QStringLiteral("-"), -1});
}

void atMost(const QString &measure,
            const QString &value,
            const QString &ratio,
            double got,
            double goal,
            const QString &goalText)
{
    // The goal is inclusive: a value equal to it passes.
    g_lines.push_back({measure, value, ratio, goalText, got <= goal ? 1 : 0});
}

void atLeast(const QString &measure,
             const QString &value,
             const QString &ratio,
             double got,
             double goal,
             const QString &goalText)
{
    g_lines.push_back({measure, value, ratio, goalText, got >= goal ? 1 : 0});
}

void printTable()
{
    // The first column is at least as wide as its "Measure" heading of seven characters.
    int width = 7;
    for (const Line &l : g_lines)
        width = std::max(width, int(l.measure.size()));
    const auto row
            = [&](const QString &a, const QString &b, const QString &c, const QString &d, const QString &e) {
                  std::printf("%-*s  %12s  %9s  %10s  %s\n",
                              width,
                              qPrintable(a),
                              qPrintable(b),
                              qPrintable(c),
                              qPrintable(d),
                              qPrintable(e));
              };
    std::printf("\n");
    row(QStringLiteral("Measure"),
        QStringLiteral("Value"),
        QStringLiteral("Ratio"),
        QStringLiteral("Goal"),
        QStringLiteral("Result"));
    // The fixed columns and their separators take width + 39 characters; the other 12 cover the
    // Result column.
    std::printf("%s\n", QByteArray(width + 51, '-').constData());
    for (const Line &l : g_lines) {
        row(l.measure,
            l.value,
            l.ratio,
            l.goal,
            l.verdict < 0 ? QString() : (l.verdict ? QStringLiteral("PASS") : QStringLiteral("MISS")));
    }
}

// Returns ok unchanged, so it can sit inside an && chain while still printing which step failed
// and the store's last error.
bool check(bool ok, const TableStore &store, const char *what)
{
    if (!ok)
        std::fprintf(stderr, "%s failed: %s\n", what, qPrintable(store.lastError()));
    return ok;
}

struct Loaded
{
    // The store is held through a pointer, so it can be freed at a chosen point and so a Loaded
    // can be reassigned.
    std::unique_ptr<TableStore> store;
    double openMs = 0;
    double indexMs = 0;
};

// A store of its own reads the file even while another store has it open.
Loaded load(const QString &path, bool shared = true)
{
    Loaded l;
    QElapsedTimer timer;
    timer.start();
    l.store = std::make_unique<TableStore>(historyFields());
    l.store->setShared(shared);
    l.store->setFileName(path);
    check(l.store->open(), *l.store, "open");
    l.openMs = msSince(timer);
    timer.restart();
    check(l.store->setIndexFieldNames(QStringLiteral("AccountNo;Symbol")), *l.store, "setIndexFieldNames");
    l.indexMs = msSince(timer);
    return l;
}

// Process CPU time counts every thread, so work spread over cores adds up rather than overlapping.
double cpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Append, set fields, post and write to the store's own file: medians of wall and CPU time.
struct AppendTimes
{
    std::vector<double> wall;
    std::vector<double> cpu;
};

// The column lookup and the date text are prepared before the timers start, so only append, post
// and write are measured. One sample is recorded even on failure, and write is skipped if the
// append fails.
bool appendAndWrite(TableStore &store, const Holding &h, qint64 msecs, AppendTimes &out)
{
    const HistoryColumns c(store);
    const QString text = FlopDate(QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC));
    const double cpuStart = cpuMs();
    QElapsedTimer timer;
    timer.start();
    const bool ok = check(appendQuote(store, c, h, msecs, text), store, "append")
                    && check(store.write(), store, "write");
    out.wall.push_back(msSince(timer));
    out.cpu.push_back(cpuMs() - cpuStart);
    return ok;
}

// Inserts a comma every three digits from the right: 1000000 becomes "1,000,000".
QString thousands(qint64 n)
{
    QString s = QString::number(n);
    for (int at = int(s.size()) - 3; at > 0; at -= 3)
        s.insert(at, QLatin1Char(','));
    return s;
}

int runBenchmark(int rows)
{
    // The temporary folder and every file in it are removed when the function returns.
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "no temporary folder: %s\n", qPrintable(dir.errorString()));
        return 1;
    }
    const QString bigPath = dir.filePath(QStringLiteral("History.cds"));
    const QString smallPath = dir.filePath(QStringLiteral("HistorySmall.cds"));
    const QString backupPath = dir.filePath(QStringLiteral("HistoryBackup.cds"));
    const QString N = thousands(rows);

    std::printf("Table store benchmark: %s history rows in %s\n", qPrintable(N), qPrintable(dir.path()));
    // The child processes share stdout, so the parent's buffered heading is flushed first to keep
    // it above their output.
    std::fflush(stdout);
    const QString self = QCoreApplication::applicationFilePath();
    // Generation runs in child processes of this same program, so none of its memory counts in
    // this process's resident size.
    for (const auto &[path, count] : {std::pair{bigPath, rows}, std::pair{smallPath, kSmallRows}}) {
        if (QProcess::execute(self, {QStringLiteral("--generate"), path, QString::number(count)}) != 0) {
            std::fprintf(stderr, "generating %s failed\n", qPrintable(path));
            return 1;
        }
    }
    std::printf("  file size %.1f MB (%.0f bytes/row)\n",
                QFileInfo(bigPath).size() / 1e6,
                double(QFileInfo(bigPath).size()) / rows);

    // 1. SQLite's floor, on a warm page cache.
    const FieldList fields = historyFields();
    // The file is read once first, so that even the first timed scan finds it in the page cache.
    readWholeFile(bigPath);
    std::vector<double> scans, scansNoMutex;
    // Each round times one scan with SQLite's default threading mode and one with NOMUTEX, so both
    // medians come from the same conditions.
    for (int i = 0; i < kLoadRepeats; ++i) {
        QElapsedTimer timer;
        timer.start();
        const Scan scan = sqliteScan(bigPath, fields);
        scans.push_back(msSince(timer));
        if (scan.rows != rows)
            std::fprintf(stderr, "SQLite read %lld rows, expected %d\n", scan.rows, rows);
        timer.restart();
        sqliteScan(bigPath, fields, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX);
        scansNoMutex.push_back(msSince(timer));
    }
    // floorMs is the denominator of every load and index ratio below.
    const double floorMs = median(scans);
    info(QStringLiteral("SQLite floor: step + read every column, %1 rows").arg(N), ms(floorMs));
    // Without the per-call connection mutex of SQLite's default serialized mode.
    info(QStringLiteral("  the same, opened with SQLITE_OPEN_NOMUTEX"),
         ms(median(scansNoMutex)),
         times(median(scansNoMutex) / floorMs));

    // 2 and 3. Open and index; resident memory of the first store, with nothing else alive.
    malloc_trim(0);
    // The heap is trimmed first, so memory freed by the scans does not hide in the baseline.
    // rssAfter - rssBefore then measures store a alone.
    const qint64 rssBefore = vmRssKb();
    Loaded a = load(bigPath);
    const qint64 rssAfter = vmRssKb();
    // A second trim gives back heap memory that open and index freed but still held, leaving the
    // live data.
    malloc_trim(0);
    const qint64 rssTrimmed = vmRssKb();
    if (a.store->recordCount() != rows)
        std::fprintf(stderr, "store holds %d rows, expected %d\n", a.store->recordCount(), rows);

    // A second store on the loaded file, as the two summary views or the archive window have.
    std::unique_ptr<TableStore> second = std::make_unique<TableStore>(historyFields());
    second->setFileName(bigPath);
    second->setIndexFieldNames(QStringLiteral("AccountNo;Symbol"));
    double secondOpenMs = 0;
    {
        QElapsedTimer timer;
        timer.start();
        check(second->open(), *second, "open a second store");
        secondOpenMs = msSince(timer);
    }
    // Store a is still alive, so this figure covers both stores.
    const qint64 rssTwo = vmRssKb();
    if (second->recordCount() != rows)
        std::fprintf(stderr, "the second store shows %d rows, expected %d\n", second->recordCount(), rows);

    // Store a supplies the first sample and the loop adds kLoadRepeats - 1 more. Each assignment
    // to b frees the store from the previous round.
    std::vector<double> opens{a.openMs}, indexes{a.indexMs}, totals{a.openMs + a.indexMs};
    // b's last store stays open until the whole rewrite of section 6.
    Loaded b; // kept open for the whole rewrite below
    for (int i = 1; i < kLoadRepeats; ++i) {
        b = load(bigPath, false);
        opens.push_back(b.openMs);
        indexes.push_back(b.indexMs);
        totals.push_back(b.openMs + b.indexMs);
    }
    info(QStringLiteral("Store open() (read the file)"), ms(median(opens)), times(median(opens) / floorMs));
    info(QStringLiteral("Store setIndexFieldNames(AccountNo;Symbol)"),
         ms(median(indexes)),
         times(median(indexes) / floorMs));
    const double loadRatio = median(totals) / floorMs;
    // The floor is one connection on one core; the store reads a large file on every core.
    info(QStringLiteral("  connections reading at once (one per core)"),
         QString::number(QFileInfo(bigPath).size() >= TableFile::kParallelReadBytes
                                 ? QThread::idealThreadCount()
                                 : 1));
    atMost(QStringLiteral("Store open + index, to SQLite floor"),
           ms(median(totals)),
           times(loadRatio),
           loadRatio,
           0.8,
           QStringLiteral("<= 0.8x"));

    // The kB increase is converted to bytes per row: 120,000 kB over 1,000,000 rows is 122.9
    // B/row.
    const double perRow = double(rssAfter - rssBefore) * 1024.0 / rows;
    atMost(QStringLiteral("Resident memory after open + index"),
           QStringLiteral("%1 B/row").arg(perRow, 0, 'f', 1),
           {},
           perRow,
           150,
           QStringLiteral("<= 150 B"));
    info(QStringLiteral("  the same after malloc_trim (live data only)"),
         QStringLiteral("%1 B/row").arg(double(rssTrimmed - rssBefore) * 1024.0 / rows, 0, 'f', 1));
    const double perRowTwo = double(rssTwo - rssBefore) * 1024.0 / rows;
    atMost(QStringLiteral("Resident memory with the table open in two stores"),
           QStringLiteral("%1 B/row").arg(perRowTwo, 0, 'f', 1),
           {},
           perRowTwo,
           150,
           QStringLiteral("<= 150 B"));
    atMost(QStringLiteral("Open a second store on the loaded table"),
           ms(secondOpenMs),
           {},
           secondOpenMs,
           5,
           QStringLiteral("<= 5 ms"));

    // 4. Append one row and write, small table and big table.
    std::vector<Holding> holdings = makeHoldings();
    // Appended rows start at a fixed time and step by five minutes, so every run appends the same
    // rows.
    const qint64 appendStart = QDateTime(QDate(2024, 6, 3), QTime(10, 0), Qt::UTC).toMSecsSinceEpoch();
    // Taken in turns, so that both sizes see the same disk.
    Loaded small = load(smallPath);
    AppendTimes smallTimes, bigTimes;
    for (int i = 0; i < kAppendRepeats; ++i) {
        // Holdings are used in turn, index i mod 50.
        const Holding &h = holdings[size_t(i) % holdings.size()];
        const qint64 msecs = appendStart + qint64(i) * 300000;
        if (!appendAndWrite(*small.store, h, msecs, smallTimes)
            || !appendAndWrite(*a.store, h, msecs, bigTimes))
            break;
    }
    // The small store is freed here because no later step uses it.
    small.store.reset();
    const double smallMs = median(smallTimes.wall);
    const double bigMs = median(bigTimes.wall);
    // A ratio near 1 means the cost of an append does not grow with the size of the table.
    const double appendRatio = bigMs / smallMs;
    info(QStringLiteral("Append + write at %1 rows (median of %2)")
                 .arg(thousands(kSmallRows))
                 .arg(kAppendRepeats),
         ms(smallMs));
    atMost(QStringLiteral("Append + write at %1 rows (median of %2)").arg(N).arg(kAppendRepeats),
           ms(bigMs),
           times(appendRatio),
           appendRatio,
           1.5,
           QStringLiteral("<= 1.5x"));
    info(QStringLiteral("  CPU time of it at %1 rows").arg(thousands(kSmallRows)),
         ms(median(smallTimes.cpu)));
    info(QStringLiteral("  CPU time of it at %1 rows").arg(N),
         ms(median(bigTimes.cpu)),
         times(median(bigTimes.cpu) / median(smallTimes.cpu)));

    // 5. A post through one store while another shows one holding of the same rows.
    {
        // Holding 3 is symbol 3 of account 0, one of the holdings with fractional quantities.
        const Holding &h = holdings[3];
        check(second->setFilter(
                      QStringLiteral("[AccountNo] = '%1' AND [Symbol] = '%2'").arg(h.account, h.symbol)),
              *second,
              "setFilter");
        const int before = second->recordCount();
        const HistoryColumns c(*a.store);
        std::vector<double> posts;
        for (int i = 0; i < kAppendRepeats; ++i) {
            // Offsets continue after those of section 4, so these quotes do not share times with
            // the earlier appends.
            const qint64 msecs = appendStart + qint64(kAppendRepeats + i) * 300000;
            const QString text = FlopDate(QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC));
            QElapsedTimer timer;
            timer.start();
            // Only append and post are timed; the rows are written once, after the loop.
            if (!check(appendQuote(*a.store, c, h, msecs, text), *a.store, "append"))
                break;
            posts.push_back(msSince(timer));
        }
        // The filtered second store must show each new row of its holding: the count before plus
        // one per recorded post.
        if (second->recordCount() != before + int(posts.size()))
            std::fprintf(stderr,
                         "the second store shows %d rows, expected %d\n",
                         second->recordCount(),
                         before + int(posts.size()));
        atMost(QStringLiteral("Append + post, another store filtered to the holding (median of %1)")
                       .arg(kAppendRepeats),
               ms(median(posts)),
               {},
               median(posts),
               1,
               QStringLiteral("<= 1 ms"));
        check(a.store->write(), *a.store, "write");
    }
    // The second store is freed before the whole writes, so they run with only stores a and b
    // open.
    second.reset();

    // 6. Whole writes: a backup, and the own file replaced by the rows of another.
    {
        QElapsedTimer timer;
        timer.start();
        check(a.store->writeTo(backupPath), *a.store, "writeTo");
        const double backupMs = msSince(timer);
        // The ratio is to a single append + write at full size; the goal asks a whole write to
        // cost at least 100 times as much.
        atLeast(QStringLiteral("Whole write to a new file (writeTo)"),
                ms(backupMs),
                times(backupMs / bigMs),
                backupMs / bigMs,
                100,
                QStringLiteral(">= 100x"));
    }
    {
        // b reads the backup's rows and then writes them over its own file, bigPath; countRows()
        // checks that the file holds what b holds.
        check(b.store->loadFrom(backupPath), *b.store, "loadFrom");
        QElapsedTimer timer;
        timer.start();
        check(b.store->write(), *b.store, "write");
        const double wholeMs = msSince(timer);
        const qint64 inFile = countRows(bigPath);
        if (inFile != b.store->recordCount())
            std::fprintf(stderr,
                         "file holds %lld rows after the whole write, the store %d\n",
                         inFile,
                         b.store->recordCount());
        atLeast(QStringLiteral("Whole rewrite of own file (rows from another file)"),
                ms(wholeMs),
                times(wholeMs / bigMs),
                wholeMs / bigMs,
                100,
                QStringLiteral(">= 100x"));
    }
    b.store.reset();

    // 7. Filter to one holding.
    TableStore &store = *a.store;
    std::vector<double> filters;
    int shown = 0;
    for (int i = 0; i < kFilterRepeats; ++i) {
        // Steps of seven give holdings 0, 7, 14, 21, 28, 35, 42, 49 and then 56 mod 50 = 6.
        const Holding &h = holdings[size_t(i * 7) % holdings.size()];
        const QString text
                = QStringLiteral("[AccountNo] = '%1' AND [Symbol] = '%2'").arg(h.account, h.symbol);
        QElapsedTimer timer;
        timer.start();
        check(store.setFilter(text), store, "setFilter");
        filters.push_back(msSince(timer));
        // Only the count from the last filter is kept for the label.
        shown = store.recordCount();
    }
    const double filterMs = median(filters);
    atMost(QStringLiteral("Filter to one holding (%1 rows shown, median of %2)")
                   .arg(thousands(shown))
                   .arg(kFilterRepeats),
           ms(filterMs),
           {},
           filterMs,
           20,
           QStringLiteral("<= 20 ms"));
    {
        QElapsedTimer timer;
        timer.start();
        // An empty filter text clears the filter.
        check(store.setFilter(QString()), store, "setFilter");
        info(QStringLiteral("Clear the filter"), ms(msSince(timer)));
    }

    // 8. Index order changes on the whole table.
    for (const QString &order :
         {QStringLiteral("AccountNo;Symbol;DateCreated"), QStringLiteral("AccountNo;Symbol")}) {
        QElapsedTimer timer;
        timer.start();
        check(store.setIndexFieldNames(order), store, "setIndexFieldNames");
        const double t = msSince(timer);
        info(QStringLiteral("Index order to %1").arg(order), ms(t), times(t / floorMs));
    }

    printTable();
    std::printf("\nload/floor: %.2fx\n", loadRatio);
    std::printf("\nRatios of load and index lines are to the SQLite floor; whole writes to the append at %s "
                "rows.\n",
                qPrintable(N));
    // Missed goals show only as MISS in the table; the exit code is 0.
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Exactly three arguments after the program name, the first being --generate, select the child
    // mode started by runBenchmark().
    if (args.size() == 4 && args.at(1) == QLatin1String("--generate"))
        return generate(args.at(2), args.at(3).toInt());
    int rows = 1000000;
    if (args.size() >= 2) {
        bool ok = false;
        rows = args.at(1).toInt(&ok);
        // Fewer rows than kHoldings are rejected, so the table holds at least one full quote run;
        // bad usage exits with 2.
        if (!ok || rows < kHoldings) {
            std::fprintf(stderr, "usage: bench_tablestore [rows]\n");
            return 2;
        }
    }
    return runBenchmark(rows);
}
