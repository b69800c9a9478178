// Speed and memory of the printed reports in the real windows: the history report of 100,000
// history rows over 100 holdings and the summary report of 1,000 holdings, each into a PDF file,
// against a minimal loop that draws as many texts with QPainter into a QPdfWriter (no store work);
// and the CSV export of the 100,000 rows.
#include "BenchNames.h"
#include "BenchSupport.h"

#include "core/reports/ReportFormat.h"
#include "gui/reports/PrntPrmt.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

namespace {

const QString kHistoryAccount = QStringLiteral("100");
const QString kSummaryAccount = QStringLiteral("200");
constexpr int kRuns = 3;

// Resident and peak resident memory of this process, in MB; the peak is reset first.
double statusMB(const char *field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return -1;
}

void resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

struct Run
{
    double ms = 0;
    double peakGrowthMB = 0;
    double rssAfterMB = 0;
};

template<typename F>
Run measure(F &&f)
{
    QCoreApplication::processEvents();
    const double before = statusMB("VmRSS:");
    resetPeak();
    QElapsedTimer t;
    t.start();
    f();
    Run r;
    r.ms = msSince(t);
    r.peakGrowthMB = statusMB("VmHWM:") - before;
    r.rssAfterMB = statusMB("VmRSS:") - before;
    return r;
}

// The baseline: texts drawn one by one at the report's places, lines of `perLine` texts, 38 lines
// a page, into a QPdfWriter on the same page, in the same font; the texts made beforehand.
void baseline(const QString &path, qint64 texts, int perLine)
{
    std::vector<QString> lineTexts;
    for (int i = 0; i < 97 * perLine; ++i) {
        const int k = i % perLine;
        lineTexts.push_back(k == 0   ? QStringLiteral("SYM%1").arg(i % 97)
                            : k == 1 ? QStringLiteral("Northwind Technologies Ltd")
                                     : FormatNumber(1234.5 + i * 3.0625));
    }
    QPdfWriter pdf(path);
    pdf.setResolution(1200);
    pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::Letter),
                                  QPageLayout::Portrait,
                                  QMarginsF(0.1, 0.1, 0.1, 0.1),
                                  QPageLayout::Inch));
    QPainter p(&pdf);
    QFont font = QGuiApplication::font();
    font.setStretch(QFont::Condensed);
    font.setStyleStrategy(QFont::PreferNoShaping);
    font.setPointSizeF(8.25);
    p.setFont(font);
    const double xres = pdf.width() / 8.3, yres = pdf.height() / 10.8;
    const int ascent = p.fontMetrics().ascent();
    qint64 drawn = 0;
    int line = 0;
    while (drawn < texts) {
        if (line == 38) {
            pdf.newPage();
            line = 0;
        }
        const int y = int(std::lround((1.0 + 0.22 * ++line) * yres)) + ascent;
        for (int k = 0; k < perLine && drawn < texts; ++k, ++drawn)
            p.drawText(int(std::lround((0.2 + 0.8 * k) * xres)),
                       y,
                       lineTexts[size_t(drawn % qint64(lineTexts.size()))]);
    }
    p.end();
}

void compare(const char *what, TPrntPrmt1::Report report, int perLine, const QString &folder)
{
    const QString file = folder + QStringLiteral("/report.pdf");
    const QString baseFile = folder + QStringLiteral("/baseline.pdf");
    const auto print = [&] {
        if (!PrntPrmt1->saveReportPdf(report, file))
            std::fprintf(stderr, "report failed: %s\n", qPrintable(PrntPrmt1->lastError()));
    };
    // A first run of each, cold: it counts the texts, and its peak growth is the one-time cost.
    const Run coldReport = measure(print);
    const qint64 texts = PrntPrmt1->textsDrawn();
    const qint64 reportBytes = QFileInfo(file).size();
    const Run coldBase = measure([&] { baseline(baseFile, texts, perLine); });
    // Then in turns; a run that kept anything per page would grow past what the runs before freed.
    std::vector<double> reportMs, baseMs;
    double reportPeak = 0, basePeak = 0;
    for (int run = 0; run < kRuns; ++run) {
        const Run b = measure([&] { baseline(baseFile, texts, perLine); });
        const Run r = measure(print);
        baseMs.push_back(b.ms);
        reportMs.push_back(r.ms);
        basePeak = std::max(basePeak, b.peakGrowthMB);
        reportPeak = std::max(reportPeak, r.peakGrowthMB);
    }
    const double r = median(reportMs), b = median(baseMs);
    figure(QStringLiteral("%1 report to PDF (%2 texts, %3 MB)")
                   .arg(QLatin1String(what), thousands(texts))
                   .arg(reportBytes / 1e6, 0, 'f', 1),
           ms(r),
           times(r / b));
    figure(QStringLiteral("  baseline: as many texts into a QPdfWriter"), ms(b));
    figure(QStringLiteral("  peak memory growth, first run: report / baseline"),
           QStringLiteral("%1 MB").arg(coldReport.peakGrowthMB, 0, 'f', 1),
           QStringLiteral("%1 MB").arg(coldBase.peakGrowthMB, 0, 'f', 1));
    figure(QStringLiteral("  peak memory growth, later runs: report / baseline"),
           QStringLiteral("%1 MB").arg(reportPeak, 0, 'f', 1),
           QStringLiteral("%1 MB").arg(basePeak, 0, 'f', 1));
    checkLine(r <= 1.3 * b,
              QStringLiteral("%1 report within 1.3x of the baseline (%2)")
                      .arg(QLatin1String(what), times(r / b)));
    checkLine(reportPeak <= basePeak + 5,
              QStringLiteral("%1 report's later runs grow memory no more than the baseline's (+5 MB)")
                      .arg(QLatin1String(what)));
}

} // namespace

int main(int argc, char *argv[])
{
    prepareBenchEnvironment();
    QApplication app(argc, argv);
    const int historyRows = historyRowsArgument(argc, argv, 100000, 1000, "bench_reports");
    if (historyRows < 0)
        return 2;
    BenchFolder dir("bench_reports");
    if (!dir.isValid())
        return 1;
    const QString data = dir.path() + QStringLiteral("/DataFiles/");
    QDir().mkpath(data);

    std::vector<SeedHolding> historyHoldings, summaryHoldings, all;
    for (int i = 0; i < 1100; ++i) {
        SeedHolding h;
        h.account = i < 100 ? kHistoryAccount : kSummaryAccount;
        h.symbol = QStringLiteral("S%1").arg(i, 4, 10, QLatin1Char('0'));
        h.name = QStringLiteral("%1 %2").arg(QLatin1String(kNameFirstWords[i % 10]),
                                             QLatin1String(kNameLastWords[(i / 10) % 10]));
        h.quantity = 10 + i % 37;
        h.aveCost = 20 + (i % 53) * 1.75;
        h.price = h.aveCost * (0.8 + (i % 11) * 0.04);
        (i < 100 ? historyHoldings : summaryHoldings).push_back(h);
        all.push_back(h);
    }
    QElapsedTimer seedTimer;
    seedTimer.start();
    if (!(writeAccounts(data + TableFileName::Accounts,
                        {{kHistoryAccount, "History", "100 holdings"},
                         {kSummaryAccount, "Summary", "1,000 holdings"}},
                        all)
          && writeSummary(data + TableFileName::Summary, all)
          && writeHistory(data + TableFileName::History, historyHoldings, historyRows, 7)))
        return 1;
    std::printf("  seeded in %.1f s: %s history rows over 100 holdings, 1,000 holdings in another account\n",
                seedTimer.nsecsElapsed() / 1e9,
                qPrintable(thousands(historyRows)));

    startWindows();
    guardModalBoxes(&app);
    PrntPrmt1->PROGRESS_DELAY = 1000000; // no progress window in the figures
    const QString out = dir.path();

    if (!chooseAccount(kHistoryAccount))
        return 1;
    // A second argument "csv" times the CSV export alone (for a profiler).
    const bool csvOnly = argc > 2 && qstrcmp(argv[2], "csv") == 0;
    if (!csvOnly)
        compare("History", TPrntPrmt1::Report::History, 9, out);

    std::vector<double> csvMs;
    qint64 csvBytes = 0;
    for (int run = 0; run < kRuns; ++run) {
        const QString file = out + QStringLiteral("/history.csv");
        csvMs.push_back(measure([&] { PrntPrmt1->exportCsv(TPrntPrmt1::Report::History, file); }).ms);
        csvBytes = QFileInfo(file).size();
    }
    figure(QStringLiteral("CSV export of the history report (%1 MB)").arg(csvBytes / 1e6, 0, 'f', 1),
           ms(median(csvMs)));
    checkLine(median(csvMs) <= 1000,
              QStringLiteral("CSV export of %1 rows within 1 s").arg(thousands(historyRows)));

    if (!csvOnly && !chooseAccount(kSummaryAccount))
        return 1;
    if (!csvOnly)
        compare("Summary", TPrntPrmt1::Report::Summary, 8, out);

    stopWindows();
    printTable();
    return 0;
}
