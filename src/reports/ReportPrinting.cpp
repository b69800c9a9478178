// The three reports: the walk over the stores (shared with the CSV export), the page layout and
// the print job around it.
#include "reports/PrntPrmt.h"

#include "app/Tillwick.h"
#include "data/TableStore.h"
#include "reports/ReportFormat.h"
#include "reports/ReportSink.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHash>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QProgressDialog>
#include <QTimer>

#include <cmath>

namespace {

// Layout inches as fixed-point ten-thousandths, so sums such as 0.25 + 0.7 are exact.
constexpr int fixed(double inches)
{
    // Rounds half away from zero: fixed(0.22) is 2200 and fixed(-0.25) is -2500, so a product such
    // as 2200.0000000000005 still lands on the whole unit.
    return int(inches * 10000 + (inches < 0 ? -0.5 : 0.5));
}
// One body line is 0.22 inch, 2200 units.
constexpr int kLineStep = fixed(0.22);

QString dashes(int count)
{
    return QString(count, QLatin1Char('-'));
}

// Where a store stood before a report moved it.
struct StoreState
{
    TableStore *store = nullptr;
    QString filter;
    QString index;
    bool filtered = true;
    // -1 means no record position was taken; restore() then leaves the position alone.
    int recNo = -1;

    // Only an open store is read; a null or closed store keeps the defaults and restore() does
    // nothing for it.
    explicit StoreState(TableStore *s)
        : store(s)
    {
        if (!store || !store->isOpen())
            return;
        filter = store->filter();
        index = store->indexFieldNames();
        filtered = store->isFiltered();
        recNo = store->recNo();
    }
    // The filter flag, the filter and the index go back before the record position, since they
    // change which rows are shown. Each one is set only where it differs, and the position only
    // while it is still below rowsShown().
    void restore() const
    {
        if (!store || !store->isOpen())
            return;
        if (store->isFiltered() != filtered)
            store->setFiltered(filtered);
        if (store->filter() != filter)
            store->setFilter(filter);
        if (store->indexFieldNames() != index)
            store->setIndexFieldNames(index);
        if (recNo >= 0 && recNo < store->rowsShown() && store->recNo() != recNo)
            store->setRecNo(recNo);
    }
};

// Field positions of a store, looked up once per report.
struct Fields
{
    // Columns are looked up by name once, so the per-row reads use plain indexes.
    int frst, account, symbol, name, quantity, price, extension, aveCost, difference, percent, lastUpdated,
            transDate, transaction;
    explicit Fields(const TableStore &s)
        : frst(s.fieldIndex(u"FrstAccountNo"))
        , account(s.fieldIndex(u"AccountNo"))
        , symbol(s.fieldIndex(u"Symbol"))
        , name(s.fieldIndex(u"Name"))
        , quantity(s.fieldIndex(u"Quantity"))
        , price(s.fieldIndex(u"Price"))
        , extension(s.fieldIndex(u"Extension"))
        , aveCost(s.fieldIndex(u"AveCost"))
        , difference(s.fieldIndex(u"Difference"))
        , percent(s.fieldIndex(u"PercentDiff"))
        , lastUpdated(s.fieldIndex(u"LastUpdated"))
        , transDate(s.fieldIndex(u"TransDateDsp"))
        , transaction(s.fieldIndex(u"Transaction"))
    {}
};

QString holdingKey(const QString &account, const QString &symbol)
{
    // The NUL separator keeps account "AB" with symbol "C" apart from account "A" with symbol
    // "BC".
    return account + QChar(0) + symbol;
}

double number(const QVariant &v)
{
    bool ok = false;
    const double d = v.toDouble(&ok);
    // Unreadable, NaN or infinite values count as 0 in every total.
    return ok && std::isfinite(d) ? d : 0.0;
}

// Each holding's records, as a filter on its account and symbol would show them: the store's rows
// in its order, grouped in one pass instead of filtering it once a holding. goOn is asked now and
// then whether to carry on.
template<typename GoOn>
QHash<QString, std::vector<int>> recordsByHolding(TableStore &detail, const Fields &d, const GoOn &goOn)
{
    QHash<QString, std::vector<int>> blocks;
    // Cleared so every row is grouped; walkReport saved the filter beforehand and puts it back
    // when the walk ends.
    if (!detail.filter().isEmpty())
        detail.setFilter(QString());
    const int rows = detail.rowsShown();
    for (int r = 0; r < rows; ++r) {
        // goOn is asked at rows 4095, 8191 and so on; false stops the grouping with what has been
        // grouped so far.
        if ((r & 4095) == 4095 && !goOn())
            break;
        // Rows are appended in ascending order, so each holding's list keeps the store's order.
        blocks[holdingKey(detail.valueAt(r, d.account).toString(), detail.valueAt(r, d.symbol).toString())]
                .push_back(r);
    }
    return blocks;
}

// A purchase or history record into the report's row; the account stays the holding's.
void readRecord(ReportRow &row, const TableStore &detail, int r, const Fields &d, TPrntPrmt1::Report report)
{
    // accountNo is not written here, so the row keeps the holding's account.
    row.frstAccountNo = detail.valueAt(r, d.frst).toString();
    row.symbol = detail.valueAt(r, d.symbol).toString();
    row.name = detail.valueAt(r, d.name).toString();
    row.numbers[0] = detail.valueAt(r, d.quantity);
    row.numbers[1] = detail.valueAt(r, d.price);
    row.numbers[2] = detail.valueAt(r, d.extension);
    if (report == TPrntPrmt1::Report::Purchase) {
        // The same row object is reused for every line, so the unused number slots are emptied
        // here rather than left over from an earlier line.
        row.numbers[3] = row.numbers[4] = row.numbers[5] = QVariant();
        row.when = detail.valueAt(r, d.transDate);
        row.transaction = detail.valueAt(r, d.transaction).toString();
    } else {
        row.numbers[3] = detail.valueAt(r, d.aveCost);
        row.numbers[4] = detail.valueAt(r, d.difference);
        row.numbers[5] = detail.valueAt(r, d.percent);
        row.when = detail.valueAt(r, d.lastUpdated);
    }
}

} // namespace

// The page painter: every line of the walk on the running print job.
class PageSink : public ReportSink
{
public:
    // Forwards each line of the walk to the print methods, so the walk itself does not depend on
    // where its lines go.
    explicit PageSink(TPrntPrmt1 *w)
        : m_w(w)
    {}
    void row(const ReportRow &row) override { m_w->printRow(row); }
    void blockEnd(double total, const QVariant &aveCost) override { m_w->printBlockEnd(total, aveCost); }
    void summaryEnd(double e, double d) override { m_w->printSummaryEnd(e, d); }

private:
    TPrntPrmt1 *m_w;
};

// Walks the holdings in ClientDataSet6's order. The summary gives one row per holding and the
// totals; the other two reports give each holding's records from their detail store, then a block
// end. Store states and the quote timer are put back whether or not the walk finished; the result
// is false after Cancel.
bool TPrntPrmt1::walkReport(Report report, ReportSink &sink)
{
    m_cancelled = false;
    TableStore *view = m_main ? m_main->ClientDataSet6 : nullptr;
    TableStore *detail = nullptr;
    if (m_main && report == Report::Purchase)
        detail = m_main->ClientDataSet2;
    else if (m_main && report == Report::History)
        detail = m_main->ClientDataSet3;
    // Taken before anything moves the stores, so restore() returns them to where the user had
    // them.
    const StoreState viewState(view);
    const StoreState detailState(detail);
    // The automatic quote must not change the stores while the report reads them.
    QTimer *timer = m_main ? m_main->Timer1 : nullptr;
    // Restarted at the end only if it was running, so a stopped timer stays stopped.
    const bool timerWasActive = timer && timer->isActive();
    if (timerWasActive)
        timer->stop();

    // A missing or closed view gives no holdings: no rows, though the progress still starts and a
    // summary still gets its closing lines.
    const int holdings = view && view->isOpen() ? view->rowsShown() : 0;
    startProgress(report, holdings);
    double extensionTotal = 0;
    double differenceTotal = 0;
    if (holdings > 0) {
        const Fields h(*view);
        const bool detailOpen = detail && detail->isOpen();
        // With the detail store closed, d is only a placeholder: blocks stays empty, every holding
        // goes the bare way, and d is never read.
        const Fields d(detailOpen ? *detail : *view);
        QHash<QString, std::vector<int>> blocks;
        if (detailOpen)
            blocks = recordsByHolding(*detail, d, [&] { return tick(0, holdings); });
        // The empty list for holdings without records, so positions can always be a reference.
        static const std::vector<int> none;
        // One row for all lines; the holding's fields and the flags below are set again for each
        // holding because readRecord and the bare case write only some of them.
        ReportRow row;
        for (int i = 0; i < holdings && !m_cancelled; ++i) {
            if (!tick(i, holdings))
                break;
            const QString account = view->valueAt(i, h.account).toString();
            row.accountNo = account;
            row.symbol = view->valueAt(i, h.symbol).toString();
            row.name = view->valueAt(i, h.name).toString();
            row.frstAccountNo = view->valueAt(i, h.frst).toString();
            row.bare = false;
            row.when = QVariant();
            row.transaction.clear();
            // Six numbers straight from the view; the totals add extension (slot 2) and difference
            // (slot 4).
            if (report == Report::Summary) {
                int k = 0;
                for (int f : {h.quantity, h.price, h.extension, h.aveCost, h.difference, h.percent})
                    row.numbers[k++] = view->valueAt(i, f);
                sink.row(row);
                extensionTotal += number(row.numbers[2]);
                differenceTotal += number(row.numbers[4]);
                continue;
            }
            // Read before the record loop because blockEnd takes the holding's own average cost,
            // and a bare holding's total is its own extension.
            const QVariant holdingExtension = view->valueAt(i, h.extension);
            const QVariant holdingAveCost = view->valueAt(i, h.aveCost);
            const auto block = blocks.constFind(holdingKey(account, row.symbol));
            const std::vector<int> &positions = block == blocks.cend() ? none : *block;
            const int records = int(positions.size());
            double total = 0;
            // A holding without records prints symbol and name only; for example, a holding worth
            // 1500 with no purchases closes its block with a total of 1500.
            if (records == 0) {
                row.bare = true;
                row.frstAccountNo.clear(); // the store has no current record
                for (QVariant &v : row.numbers)
                    v = QVariant();
                sink.row(row);
                total = number(holdingExtension);
            } else {
                for (int k = 0; k < records && !m_cancelled; ++k) {
                    // Inside a large holding, progress and Cancel are checked every 1024 records
                    // as well as at each holding.
                    if ((k & 1023) == 1023 && !tick(i, holdings))
                        break;
                    readRecord(row, *detail, positions[size_t(k)], d, report);
                    sink.row(row);
                    total += number(row.numbers[2]);
                }
            }
            // A cancelled walk gets no block end, so no closing line follows a half block.
            if (!m_cancelled)
                sink.blockEnd(total, holdingAveCost);
        }
    }
    // Runs with no holdings too, which gives an empty list its header and a zero total.
    if (report == Report::Summary && !m_cancelled)
        sink.summaryEnd(extensionTotal, differenceTotal);
    endProgress();

    // Restored even after Cancel.
    detailState.restore();
    viewState.restore();
    if (timerWasActive)
        timer->start();
    return !m_cancelled;
}

// Any earlier dialog is deleted first. The maximum is at least 1 so an empty report still has a
// valid range. Auto reset and auto close are off, so only endProgress() hides it; the dialog shows
// only after PROGRESS_DELAY. The canceled signal and wasCanceled() both lead to m_cancelled.
void TPrntPrmt1::startProgress(Report report, int holdings)
{
    m_cancelled = false;
    m_lastEvents = 0;
    delete m_progress;
    m_progress = new QProgressDialog(
            tr("Preparing the %1…").arg(reportTitle(report)), tr("Cancel"), 0, std::max(holdings, 1), this);
    m_progress->setObjectName(QStringLiteral("ReportProgress"));
    m_progress->setWindowTitle(reportTitle(report));
    m_progress->setWindowModality(Qt::ApplicationModal);
    m_progress->setMinimumDuration(PROGRESS_DELAY);
    m_progress->setAutoReset(false);
    m_progress->setAutoClose(false);
    connect(m_progress, &QProgressDialog::canceled, this, [this] { m_cancelled = true; });
    m_progress->setValue(0);
}

void TPrntPrmt1::endProgress()
{
    // Safe to call twice or without a dialog.
    if (!m_progress)
        return;
    m_progress->hide();
    delete m_progress;
    m_progress = nullptr;
}

// Between lines: now and then the progress moves and window events run, so Cancel can act.
bool TPrntPrmt1::tick(int holding, int holdings)
{
    // One clock for all reports, started on the first call and never restarted.
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    const qint64 now = clock.elapsed();
    // Events run at most every 50 ms. m_lastEvents of 0 means never, so the first call of a report
    // always runs; the stored time is at least 1, so a call at elapsed 0 is not mistaken for
    // never.
    if (m_lastEvents == 0 || now - m_lastEvents >= 50) {
        m_lastEvents = std::max<qint64>(now, 1);
        if (m_progress) {
            m_progress->setLabelText(tr("Holding %1 of %2").arg(holding + 1).arg(holdings));
            m_progress->setValue(holding);
        }
        // Lets a click on Cancel reach the dialog between lines.
        QCoreApplication::processEvents();
        if (m_progress && m_progress->wasCanceled())
            m_cancelled = true;
    }
    // Stays false once cancelled, also when the cancel came earlier.
    return !m_cancelled;
}

int TPrntPrmt1::dx(double inches) const
{
    // Inches to device pixels: at 600 pixels per inch, dx(0.95) is 570.
    return int(std::lround(inches * WkXRes));
}

int TPrntPrmt1::dy(double inches) const
{
    return int(std::lround(inches * WkYRes));
}

// Point size is units times kPointsPerFontUnit; the ascent is kept for PrintText, so every font
// change must come through here.
void TPrntPrmt1::setFontUnits(int units)
{
    // The application's sans font, narrowed where a condensed face exists, so names and numbers
    // keep to their columns.
    QFont font = QGuiApplication::font();
    font.setStretch(QFont::Condensed);
    // No shaping for scripts that need none: no "ff" ligatures, so the PDF's text reads and
    // searches as written, and drawing is quicker.
    font.setStyleStrategy(QFont::PreferNoShaping);
    font.setPointSizeF(units * kPointsPerFontUnit);
    m_painter->setFont(font);
    m_ascent = m_painter->fontMetrics().ascent();
}

void TPrntPrmt1::PrintText(int x, int y, const QString &text)
{
    // A no-op outside a print job; m_textsDrawn counts the texts drawn since printReport reset it.
    if (!m_painter)
        return;
    // The text's top-left corner at (x, y), left-aligned, not wrapped: the same as drawing it in
    // its measured rectangle aligned to the left and the top, without measuring every text.
    m_painter->drawText(x, y + m_ascent, text);
    ++m_textsDrawn;
}

// The header uses the time now, the current page number (then counts it up) and m_headerAccount,
// which printRow sets before its page break, so a page shows the account of the row that opened
// it.
void TPrntPrmt1::PrintPageHeader()
{
    if (!m_painter)
        return;
    const QDateTime now = QDateTime::currentDateTime();
    setFontUnits(MULTPLYFONT * 9);
    PrintText(dx(0.2), dy(0.2), QStringLiteral("Date"));
    PrintText(dx(0.8), dy(0.2), reportDateText(now.date()));
    PrintText(dx(0.2), dy(0.32), QStringLiteral("Time"));
    PrintText(dx(0.8), dy(0.32), reportTimeText(now.time()));
    PrintText(dx(7.0), dy(0.2), QStringLiteral("Page No."));
    PrintText(dx(7.8), dy(0.2), QString::number(PAGENO));
    ++PAGENO;
    PrintText(dx(7.0), dy(0.32), QStringLiteral("Account"));
    PrintText(dx(7.8), dy(0.32), m_headerAccount);

    setFontUnits(MULTPLYFONT * 16);
    const QString title = reportTitle(m_report);
    WkTxtWidth = m_painter->fontMetrics().horizontalAdvance(title);
    // Centred on the page width in pixels: at 600 pixels per inch the page is 4980 wide, so a
    // 1000-pixel title starts at 1990.
    PrintText(int(std::lround((PageX * WkXRes - WkTxtWidth) / 2)), dy(0.25), title);

    setFontUnits(MULTPLYFONT * 12);
    for (const ReportHeading &h : reportHeadings(m_report))
        PrintText(dx(h.x), dy(0.75), QLatin1String(h.text));
    // Doubled below: 152 dashes for the summary, 148 for purchases, 158 for history.
    int dashCount = 76;
    switch (m_report) {
    case Report::Summary:
        break;
    case Report::Purchase:
        dashCount = 74;
        break;
    case Report::History:
        dashCount = 79;
        break;
    }
    PrintText(dx(0.2), dy(0.9), dashes(dashCount * 2));
    // The body starts at 1.0 inch; after the first line step the first row sits at 1.22.
    PRINT_Y = 1.0;
}

// Built once; the summary's list is also the answer for any other value.
const std::vector<ReportHeading> &reportHeadings(TPrntPrmt1::Report report)
{
    static const std::vector<ReportHeading> summary{{"Symbol", 0.2},
                                                    {"Investment Name", 0.95},
                                                    {"Quantity", 2.4},
                                                    {"Price", 3.4},
                                                    {"Amount", 4.3},
                                                    {"Ave. Cost Amt.", 5.2},
                                                    {"Difference", 6.3},
                                                    {"Percent", 7.4}};
    static const std::vector<ReportHeading> purchase{{"Symbol", 0.2},
                                                     {"Investment Name", 0.95},
                                                     {"Quantity", 2.4},
                                                     {"Price", 3.4},
                                                     {"Amount", 4.3},
                                                     {"Transaction", 5.2},
                                                     {"Transaction Date", 6.3}};
    static const std::vector<ReportHeading> history{{"Symbol", 0.2},
                                                    {"Investment Name", 0.95},
                                                    {"Quantity", 2.4},
                                                    {"Price", 3.2},
                                                    {"Amount", 4.0},
                                                    {"Ave. Cost.", 4.8},
                                                    {"Difference", 5.5},
                                                    {"Percent", 6.2},
                                                    {"Last Updated", 7.0}};
    switch (report) {
    case TPrntPrmt1::Report::Purchase:
        return purchase;
    case TPrntPrmt1::Report::History:
        return history;
    case TPrntPrmt1::Report::Summary:
        break;
    }
    return summary;
}

// Before each printed line of the body: a new page (with its header) below 9.3 inches, then one
// line step.
void TPrntPrmt1::pageBreak()
{
    // The limit is 108000 minus 15000, 9.3 inches. printReport starts m_y at the page height, so
    // the first call of a job always opens a page; newPage() is skipped for the first one because
    // beginning the painter already gave a page.
    if (m_y > fixed(PageY) - fixed(1.5)) {
        if (m_pageStarted)
            m_printer->newPage();
        m_pageStarted = true;
        PrintPageHeader();
        m_y = fixed(PRINT_Y);
        // Back to the body size after the header's 12.
        setFontUnits(MULTPLYFONT * 11);
    }
}

void TPrntPrmt1::stepLine()
{
    m_y += kLineStep;
}

// The account is set before the page break so that a new page's header names this row's account.
void TPrntPrmt1::printRow(const ReportRow &row)
{
    m_headerAccount = row.frstAccountNo;
    pageBreak();
    stepLine();
    // Fixed-point back to inches: m_y 12200 is 1.22 inches.
    const int y = dy(m_y / 10000.0);
    // Bare rows have symbol and name only, at the heading positions.
    if (row.bare) {
        PrintText(dx(0.2), y, row.symbol);
        PrintText(dx(0.95), y, row.name);
        return;
    }
    switch (m_report) {
    case Report::Summary: {
        PrintText(dx(0.25), y, row.symbol);
        // Names are cut to fit before the Quantity column: 26, 24 and 27 characters.
        PrintText(dx(0.95), y, row.name.left(26));
        static const double xs[] = {2.45, 3.44, 4.43, 5.42, 6.41, 7.40};
        for (int k = 0; k < 6; ++k)
            PrintText(dx(xs[k]), y, FormatNumber(row.numbers[k]));
        break;
    }
    case Report::Purchase:
        PrintText(dx(0.2), y, row.symbol);
        PrintText(dx(0.95), y, row.name.left(24));
        PrintText(dx(2.4), y, FormatNumber(row.numbers[0]));
        PrintText(dx(3.4), y, FormatNumber(row.numbers[1]));
        PrintText(dx(4.4), y, FormatNumber(row.numbers[2]));
        PrintText(dx(6.3), y, reportDateTimeText(row.when.toDateTime()));
        PrintText(dx(5.2), y, row.transaction);
        break;
    case Report::History: {
        PrintText(dx(0.2), y, row.symbol);
        PrintText(dx(0.95), y, row.name.left(27));
        static const double xs[] = {2.4, 3.2, 4.0, 4.8, 5.6, 6.2};
        for (int k = 0; k < 6; ++k)
            PrintText(dx(xs[k]), y, FormatNumber(row.numbers[k]));
        PrintText(dx(6.9), y, reportDateTimeText(row.when.toDateTime()));
        break;
    }
    }
}

// The lines that close a holding's block, without a page-break test: the last line of a block is
// at most at 9.52 inches, so they stay on the 10.8-inch page.
void TPrntPrmt1::printBlockEnd(double total, const QVariant &aveCost)
{
    // The last record line is at most 9.52 inches; the purchase totals line two steps later is at
    // 9.96, still on the page, and the next row's test opens a new page.
    stepLine();
    if (m_report == Report::Purchase) {
        PrintText(dx(4.2), dy(m_y / 10000.0), dashes(78));
        stepLine();
        const int y = dy(m_y / 10000.0);
        PrintText(dx(4.3), y, FormatNumber(total));
        // The holding's average cost from the view, not a record's.
        PrintText(dx(6.0), y, QStringLiteral("Ave. Cost: ") + FormatNumber(aveCost));
    } else {
        // Only history reaches here: the summary never calls blockEnd.
        PrintText(dx(0.2), dy(m_y / 10000.0), dashes(87) + dashes(87));
    }
}

// The summary's closing lines, after a page-break test so that they stay on a page (also for an
// empty list, which then gets its header); a zero total gives a percent of 0.
void TPrntPrmt1::printSummaryEnd(double extensionTotal, double differenceTotal)
{
    // The percent is the difference over the total amount, not over cost: 1500 on 20000 gives 7.5.
    pageBreak();
    stepLine();
    PrintText(dx(4.2), dy(m_y / 10000.0), dashes(78));
    stepLine();
    const int y = dy(m_y / 10000.0);
    const double percent = extensionTotal != 0 ? differenceTotal / extensionTotal * 100 : 0.0;
    PrintText(dx(4.4), y, FormatNumber(extensionTotal));
    PrintText(dx(6.4), y, FormatNumber(differenceTotal));
    PrintText(dx(7.4), y, FormatNumber(std::isfinite(percent) ? percent : 0.0));
}

// A purchase or history report without holdings still gets its first page with its header.
void TPrntPrmt1::printEmptyReport()
{
    // Called after every completed walk; m_pageStarted is still false only if no line was printed.
    if (!m_pageStarted)
        pageBreak();
}

// Draws one report on a printer: page size 8.3 by 10.8 inches, resolution from the printer's pixel
// size, pages from 1. A cancelled walk aborts the job; the painter is ended either way and the
// pointers cleared, so later drawing calls do nothing.
bool TPrntPrmt1::printReport(Report report, QPrinter *printer)
{
    m_error.clear();
    m_cancelled = false;
    m_textsDrawn = 0;
    if (!printer) {
        m_error = tr("There is no printer.");
        return false;
    }
    if (refusedWhileEditing(false))
        return false;
    m_report = report;
    const QString title = reportTitle(report);
    printer->setDocName(title);
    QPainter painter;
    if (!painter.begin(printer)) {
        // A PDF with a file name names that file; anything else speaks of the printer.
        m_error = printer->outputFormat() == QPrinter::PdfFormat && !printer->outputFileName().isEmpty()
                          ? tr("%1 cannot be written.")
                                    .arg(QDir::toNativeSeparators(printer->outputFileName()))
                          : tr("the printer could not be started.");
        return false;
    }
    m_painter = &painter;
    m_printer = printer;
    PageX = 8.3;
    PageY = 10.8;
    // Pixels per inch of the layout page: a printer 4980 pixels wide gives 600.
    WkXRes = float(printer->width() / PageX);
    WkYRes = float(printer->height() / PageY);
    PAGENO = 1; // every report starts at page 1
    m_y = fixed(PageY);
    m_pageStarted = false;
    m_headerAccount.clear();
    setFontUnits(MULTPLYFONT * 11);

    PageSink sink(this);
    const bool completed = walkReport(report, sink);
    if (completed)
        printEmptyReport();
    else
        printer->abort();
    painter.end();
    m_painter = nullptr;
    m_printer = nullptr;
    if (!completed)
        return false;
    // Checked after end(): an error or abort of the job counts as a failure.
    if (printer->printerState() == QPrinter::Error || printer->printerState() == QPrinter::Aborted) {
        m_error = tr("the print job failed.");
        return false;
    }
    return true;
}

bool TPrntPrmt1::saveReportPdf(Report report, const QString &path)
{
    m_error.clear();
    m_cancelled = false;
    // Written beside the file and renamed into place: a failed or cancelled job leaves the old
    // file, if any, as it was and no half file.
    const QString part = path + QStringLiteral(".part");
    // A leftover from an earlier failed run is removed first.
    QFile::remove(part);
    bool ok = false;
    {
        // The printer lives in its own scope, so it is gone before the file's size is checked and
        // the file renamed.
        QPrinter pdf(QPrinter::HighResolution);
        pdf.setOutputFormat(QPrinter::PdfFormat);
        pdf.setOutputFileName(part);
        // Letter, portrait, with 0.1-inch margins.
        pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::Letter),
                                      QPageLayout::Portrait,
                                      QMarginsF(0.1, 0.1, 0.1, 0.1),
                                      QPageLayout::Inch));
        pdf.setCreator(QStringLiteral("Tillwick"));
        ok = printReport(report, &pdf);
    }
    // A finished job that wrote nothing is treated as unwritable; on failure or Cancel,
    // printReport's message (empty after Cancel) stays as it was.
    if (ok && QFileInfo(part).size() > 0) {
        QFile::remove(path);
        if (QFile::rename(part, path))
            return true;
        m_error = tr("%1 cannot be replaced.").arg(QDir::toNativeSeparators(path));
    } else if (ok) {
        m_error = tr("%1 cannot be written.").arg(QDir::toNativeSeparators(path));
    }
    // The part file never outlives a failed save.
    QFile::remove(part);
    return false;
}
