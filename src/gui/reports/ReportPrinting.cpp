// The three reports: the walk over the stores (shared with the CSV export), the page layout and
// the print job around it.
#include "gui/reports/PrntPrmt.h"

#include "core/data/Stores.h"
#include "core/data/TableStore.h"
#include "core/reports/ReportFormat.h"
#include "gui/reports/ReportSink.h"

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

// Where a store stood before a report moved it.
struct StoreState
{
    // Null for a report without that store; restore() then does nothing.
    TableStore *store = nullptr;
    QString filter;
    QString index;
    bool filtered = true;
    // -1 means no position was taken, and restore() leaves the record alone.
    int recNo = -1;

    explicit StoreState(TableStore *s)
        : store(s)
    {
        // A closed or absent store keeps the defaults, which restore() ignores because it makes
        // the same test.
        if (!store || !store->isOpen())
            return;
        filter = store->filter();
        index = store->indexFieldNames();
        filtered = store->isFiltered();
        recNo = store->recNo();
    }
    void restore() const
    {
        if (!store || !store->isOpen())
            return;
        // Each setting is written only if it differs. The record comes last because the filter and
        // index decide which rows show and in what order.
        if (store->isFiltered() != filtered)
            store->setFiltered(filtered);
        if (store->filter() != filter)
            store->setFilter(filter);
        if (store->indexFieldNames() != index)
            store->setIndexFieldNames(index);
        // A saved position outside the rows now shown is skipped. For example, recNo 40 is not set
        // when only 30 rows show.
        if (recNo >= 0 && recNo < store->rowsShown() && store->recNo() != recNo)
            store->setRecNo(recNo);
    }
};

// Field positions of a store, looked up once per report.
struct Fields
{
    int frst, account, symbol, name, quantity, price, extension, aveCost, difference, percent, lastUpdated,
            transDate, transaction;
    // Built from the detail store or, when that is closed, from the view, so d is always a valid
    // object.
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
    // The NUL separator keeps pairs apart, unless an account or symbol itself holds NUL. Account
    // "12" with symbol "3X" and account "123" with symbol "X" give different keys.
    return account + QChar(0) + symbol;
}

double number(const QVariant &v)
{
    bool ok = false;
    const double d = v.toDouble(&ok);
    // Text, null, NaN or infinite values count as 0, so one bad cell leaves the totals finite.
    return ok && std::isfinite(d) ? d : 0.0;
}

// Each holding's records, as a filter on its account and symbol would show them: the store's rows
// in its order, grouped in one pass instead of filtering it once a holding. goOn is asked now and
// then whether to carry on.
template<typename GoOn>
QHash<QString, std::vector<int>> recordsByHolding(TableStore &detail, const Fields &d, const GoOn &goOn)
{
    QHash<QString, std::vector<int>> blocks;
    // The filter is cleared so that every record is seen. walkReport puts the old filter back
    // through StoreState.
    if (!detail.filter().isEmpty())
        detail.setFilter(QString());
    const int rows = detail.rowsShown();
    for (int r = 0; r < rows; ++r) {
        // goOn is asked on every 4096th row (r = 4095, 8191, ...). Stopping leaves the blocks
        // partial, and the caller stops too because tick has set m_cancelled.
        if ((r & 4095) == 4095 && !goOn())
            break;
        // Rows are appended in the store's order, so each block lists its records as the store
        // orders them.
        blocks[holdingKey(detail.valueAt(r, d.account).toString(), detail.valueAt(r, d.symbol).toString())]
                .push_back(r);
    }
    return blocks;
}

// A purchase or history record into the report's row; the account stays the holding's.
void readRecord(ReportRow &row, const TableStore &detail, int r, const Fields &d, TPrntPrmt1::Report report)
{
    row.frstAccountNo = detail.valueAt(r, d.frst).toString();
    row.symbol = detail.valueAt(r, d.symbol).toString();
    row.name = detail.valueAt(r, d.name).toString();
    row.numbers[0] = detail.valueAt(r, d.quantity);
    row.numbers[1] = detail.valueAt(r, d.price);
    row.numbers[2] = detail.valueAt(r, d.extension);
    // A purchase record has only three figures; numbers 3 to 5 are emptied so none are left from
    // an earlier holding's row.
    if (report == TPrntPrmt1::Report::Purchase) {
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

// The page painter: every line of the walk on the running print job; or, before that, the widths
// the columns need for every line.
class PageSink : public ReportSink
{
public:
    // The mode is fixed here, and every call of the walk goes to the measuring or the printing
    // methods of m_w.
    PageSink(TPrntPrmt1 *w, bool measuring)
        : m_w(w)
        , m_measuring(measuring)
    {}
    void row(const ReportRow &row) override
    {
        if (m_measuring)
            m_w->measureRow(row);
        else
            m_w->printRow(row);
    }
    void blockEnd(std::optional<double> total, const QVariant &aveCost) override
    {
        if (m_measuring)
            m_w->measureBlockEnd(total);
        else
            m_w->printBlockEnd(total, aveCost);
    }
    void summaryEnd(double e, double d, double c) override
    {
        if (m_measuring)
            m_w->measureSummaryEnd(e, d, c);
        else
            m_w->printSummaryEnd(e, d, c);
    }

private:
    TPrntPrmt1 *m_w;
    bool m_measuring;
};

bool TPrntPrmt1::walkReport(Report report, ReportSink &sink)
{
    m_cancelled = false;
    // Without stores there is no view, no holdings and, for Summary, only a closing line of zeros.
    TableStore *view = m_stores ? m_stores->holdingsView() : nullptr;
    TableStore *detail = nullptr;
    if (m_stores && report == Report::Purchase)
        detail = m_stores->transactions();
    else if (m_stores && report == Report::History)
        detail = m_stores->history();
    const StoreState viewState(view);
    const StoreState detailState(detail);
    // The automatic quote must not change the stores while the report reads them.
    QTimer *timer = m_automaticQuote;
    const bool timerWasActive = timer && timer->isActive();
    if (timerWasActive)
        timer->stop();

    const int holdings = view && view->isOpen() ? view->rowsShown() : 0;
    // The dialog starts even for no holdings; its maximum is at least 1.
    startProgress(report, holdings);
    double extensionTotal = 0;
    double differenceTotal = 0;
    double costTotal = 0;
    if (holdings > 0) {
        const Fields h(*view);
        const bool detailOpen = detail && detail->isOpen();
        // With no open detail store the blocks stay empty, and every holding of a Purchase or
        // History report prints as a bare line.
        const Fields d(detailOpen ? *detail : *view);
        QHash<QString, std::vector<int>> blocks;
        if (detailOpen)
            blocks = recordsByHolding(*detail, d, [&] { return tick(0, holdings); });
        static const std::vector<int> none;
        // One row is reused for every line. The fields reset below keep a previous record's values
        // from showing on the next holding's line.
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
            // In the summary the totals come from the holding's own figures. Extension is number 2
            // and difference is number 4, and cost is quantity times average cost: 10 at 12.5 adds
            // 125.
            if (report == Report::Summary) {
                int k = 0;
                for (int f : {h.quantity, h.price, h.extension, h.aveCost, h.difference, h.percent})
                    row.numbers[k++] = view->valueAt(i, f);
                sink.row(row);
                extensionTotal += number(row.numbers[2]);
                differenceTotal += number(row.numbers[4]);
                costTotal += number(row.numbers[0]) * number(row.numbers[3]);
                continue;
            }
            const QVariant holdingAveCost = view->valueAt(i, h.aveCost);
            const auto block = blocks.constFind(holdingKey(account, row.symbol));
            const std::vector<int> &positions = block == blocks.cend() ? none : *block;
            const int records = int(positions.size());
            // A holding without records has no total of them to show.
            std::optional<double> total;
            // A bare row has symbol and name only; its numbers are emptied and no total is passed
            // to blockEnd.
            if (records == 0) {
                row.bare = true;
                row.frstAccountNo.clear(); // the store has no current record
                for (QVariant &v : row.numbers)
                    v = QVariant();
                sink.row(row);
            } else {
                total = 0.0;
                for (int k = 0; k < records && !m_cancelled; ++k) {
                    // Within one holding, progress is checked every 1024 records, so a very large
                    // block can still be cancelled.
                    if ((k & 1023) == 1023 && !tick(i, holdings))
                        break;
                    readRecord(row, *detail, positions[size_t(k)], d, report);
                    sink.row(row);
                    *total += number(row.numbers[2]);
                }
            }
            // A cancelled walk writes no closing lines, and a cancelled Summary gets no
            // summaryEnd.
            if (!m_cancelled)
                sink.blockEnd(total, holdingAveCost);
        }
    }
    if (report == Report::Summary && !m_cancelled)
        sink.summaryEnd(extensionTotal, differenceTotal, costTotal);
    endProgress();

    // The loops break and never return, so the stores and the timer are restored on cancel too.
    detailState.restore();
    viewState.restore();
    if (timerWasActive)
        timer->start();
    return !m_cancelled;
}

void TPrntPrmt1::startProgress(Report report, int holdings)
{
    m_cancelled = false;
    m_lastEvents = 0;
    // Any dialog left from an earlier walk is deleted before the new one is made.
    delete m_progress;
    m_progress = new QProgressDialog(
            tr("Preparing the %1…").arg(reportTitle(report)), tr("Cancel"), 0, std::max(holdings, 1), this);
    m_progress->setObjectName(QStringLiteral("ReportProgress"));
    m_progress->setWindowTitle(reportTitle(report));
    m_progress->setWindowModality(Qt::ApplicationModal);
    m_progress->setMinimumDuration(PROGRESS_DELAY);
    // Reaching the maximum neither resets nor hides the dialog; only endProgress() does.
    m_progress->setAutoReset(false);
    m_progress->setAutoClose(false);
    // Cancel only sets the flag, and the walk sees it at the next tick or loop test.
    connect(m_progress, &QProgressDialog::canceled, this, [this] { m_cancelled = true; });
    m_progress->setValue(0);
    m_progressClock.start();
    m_lastEvents = 0;
}

void TPrntPrmt1::endProgress()
{
    if (!m_progress)
        return;
    m_progress->hide();
    delete m_progress;
    m_progress = nullptr;
}

// Between lines: now and then the progress moves. Once its modal window shows, the window's events
// run, so Cancel can act; before that no other handler runs in the middle of a report.
bool TPrntPrmt1::tick(int holding, int holdings)
{
    if (!m_progress)
        return !m_cancelled;
    const qint64 now = m_progressClock.elapsed();
    // Work is limited to once every 50 ms. m_lastEvents is at least 1 after the first call, so a
    // first call at 0 ms does not leave it at 0, which would let every later call through.
    if (m_lastEvents == 0 || now - m_lastEvents >= 50) {
        m_lastEvents = std::max<qint64>(now, 1);
        m_progress->setLabelText(tr("Holding %1 of %2").arg(holding + 1).arg(holdings));
        m_progress->setValue(holding);
        // One holding's many records leave the value as it is: the window shows all the same.
        if (!m_progress->isVisible() && now >= PROGRESS_DELAY)
            m_progress->show();
        // Events run only while the dialog is visible, so Cancel works only after it has been
        // shown.
        if (m_progress->isVisible())
            QCoreApplication::processEvents();
        // Read after the events have run, so a click on Cancel during processEvents is caught on
        // this tick.
        if (m_progress && m_progress->wasCanceled())
            m_cancelled = true;
    }
    return !m_cancelled;
}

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
    // A PDF with a file name reports the file; any other printer reports the job.
    if (!painter.begin(printer)) {
        m_error = printer->outputFormat() == QPrinter::PdfFormat && !printer->outputFileName().isEmpty()
                          ? tr("%1 cannot be written.")
                                    .arg(QDir::toNativeSeparators(printer->outputFileName()))
                          : tr("the printer could not be started.");
        return false;
    }
    m_painter = &painter;
    m_printer = printer;
    // Layout is in inches of an 8.3 by 10.8 page. WkXRes is device pixels per layout inch: a
    // printer 2490 pixels wide gives 2490 / 8.3 = 300.
    PageX = 8.3;
    PageY = 10.8;
    WkXRes = float(printer->width() / PageX);
    WkYRes = float(printer->height() / PageY);
    PAGENO = 1; // every report starts at page 1
    // Two walks: the first finds how wide each column's texts are, the second prints them.
    startPages();
    PageSink measure(this, true);
    bool completed = walkReport(report, measure);
    if (completed) {
        // The columns are fitted only after every line has been measured, and only then does the
        // second walk print with them.
        fitColumnsToPage();
        PageSink sink(this, false);
        completed = walkReport(report, sink);
    }
    // After a complete walk, a report that printed no line still gets its first page with its
    // header.
    if (completed)
        printEmptyReport();
    else
        printer->abort();
    painter.end();
    m_painter = nullptr;
    m_printer = nullptr;
    if (!completed)
        return false;
    // A job can fail after the painter ends, so the printer's state is checked after end().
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
    // A .part file left from an earlier run is removed first.
    QFile::remove(part);
    bool ok = false;
    {
        // The printer lives in this block only, so it is destroyed before the file's size is read
        // and the file is renamed.
        QPrinter pdf(QPrinter::HighResolution);
        pdf.setOutputFormat(QPrinter::PdfFormat);
        pdf.setOutputFileName(part);
        // Letter is 8.5 by 11 inches; less 0.1 inch on each side, that leaves the 8.3 by 10.8
        // inches that printReport lays out.
        pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::Letter),
                                      QPageLayout::Portrait,
                                      QMarginsF(0.1, 0.1, 0.1, 0.1),
                                      QPageLayout::Inch));
        pdf.setCreator(QStringLiteral("Tillwick"));
        ok = printReport(report, &pdf);
    }
    if (ok && QFileInfo(part).size() > 0) {
        // QFile::rename does not replace an existing file, so the old file is removed first.
        QFile::remove(path);
        if (QFile::rename(part, path))
            return true;
        m_error = tr("%1 cannot be replaced.").arg(QDir::toNativeSeparators(path));
    } else if (ok) {
        // The job reported success but left an empty or missing file.
        m_error = tr("%1 cannot be written.").arg(QDir::toNativeSeparators(path));
    }
    // On any failure the partial file goes. When printReport failed, its own m_error stands.
    QFile::remove(part);
    return false;
}
