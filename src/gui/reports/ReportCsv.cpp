// Export CSV: the chosen report's lines of data as rows of a CSV file (RFC 4180, UTF-8).
#include "gui/reports/PrntPrmt.h"

#include "core/reports/ReportFormat.h"
#include "gui/reports/ReportSink.h"

#include <QDir>
#include <QSaveFile>

namespace {

class CsvSink : public ReportSink
{
public:
    // The first line is the heading line: "Account" and then the report's own headings. Purchase
    // gives 8 fields, Summary 9 and History 10, the same counts that row() writes.
    CsvSink(QSaveFile &file, TPrntPrmt1::Report report)
        : m_file(file)
        , m_report(report)
    {
        // The report's own columns, after the holding's account.
        m_line = QStringLiteral("Account");
        for (const ReportHeading &h : reportHeadings(report))
            m_line += QLatin1Char(',') + QLatin1String(h.text);
        end();
    }

    // Fields are the account, symbol and name, then 3 numbers for Purchase or 6 otherwise, then
    // the transaction (Purchase only), then the date and time (not in Summary). Each field but the
    // last is followed by a comma, so Summary cuts its trailing comma.
    void row(const ReportRow &row) override
    {
        m_line.clear();
        add(row.accountNo);
        add(row.symbol);
        add(row.name);
        const int numbers = m_report == TPrntPrmt1::Report::Purchase ? 3 : 6;
        for (int k = 0; k < numbers; ++k)
            m_line += csvNumber(row.numbers[k]) + QLatin1Char(',');
        if (m_report == TPrntPrmt1::Report::Purchase)
            add(row.transaction);
        if (m_report != TPrntPrmt1::Report::Summary)
            m_line += csvDateTime(row.when);
        else
            m_line.chop(1);
        end();
    }
    // Totals of blocks and of the summary are printed only; the CSV holds data lines alone.
    void blockEnd(std::optional<double>, const QVariant &) override {}
    void summaryEnd(double, double, double) override {}

    bool flush()
    {
        // m_failed never clears, so once a write comes up short every later flush also returns
        // false.
        if (!m_buffer.isEmpty() && m_file.write(m_buffer) != m_buffer.size())
            m_failed = true;
        m_buffer.clear();
        return !m_failed;
    }

private:
    void add(const QString &text) { m_line += csvField(text) + QLatin1Char(','); }
    void end()
    {
        m_line += QLatin1String("\r\n");
        m_buffer += m_line.toUtf8();
        // Lines collect in memory and go to the file in writes of about 1 MiB (1 << 20 bytes).
        if (m_buffer.size() >= (1 << 20))
            flush();
    }

    QSaveFile &m_file;
    TPrntPrmt1::Report m_report;
    QString m_line;
    QByteArray m_buffer;
    bool m_failed = false;
};

} // namespace

bool TPrntPrmt1::exportCsv(Report report, const QString &path)
{
    m_error.clear();
    m_cancelled = false;
    if (refusedWhileEditing(false))
        return false;
    // QSaveFile writes beside the target and replaces it only on commit(), so a cancelled or
    // failed export leaves any old file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        m_error = file.errorString();
        return false;
    }
    CsvSink sink(file, report);
    const bool completed = walkReport(report, sink);
    if (!completed) {
        file.cancelWriting();
        return false;
    }
    // flush() runs first because the buffer may still hold the last lines. If it fails, commit()
    // is skipped.
    if (!sink.flush() || !file.commit()) {
        m_error = file.errorString();
        // errorString() can be empty when only the sink's write fell short.
        if (m_error.isEmpty())
            m_error = tr("%1 cannot be written.").arg(QDir::toNativeSeparators(path));
        file.cancelWriting();
        return false;
    }
    return true;
}
