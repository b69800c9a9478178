// The three printed reports, read back from PDF files (poppler-utils), their CSV export, and the
// faults they must not have: no printer, empty lists, page numbers, the multiplier, stores left
// as they were.
#include "core/data/Stores.h"
#include "core/data/TableStore.h"
#include "core/reports/ReportFormat.h"
#include "gui/app/OptionsTab.h"
#include "gui/app/Tillwick.h"
#include "gui/app/Windows.h"
#include "gui/binding/StringGrid.h"
#include "gui/reports/PrntPrmt.h"
#include "gui/seams/FileDialog.h"
#include "gui/seams/MessageBox.h"
#include "support/AppSession.h"
#include "support/Records.h"
#include "support/WindowDriver.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QPageLayout>
#include <QPageSize>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {
using Report = TPrntPrmt1::Report;

// Account number of the default account that seed adds and of every holding made by holding().
const QString kAcc = QStringLiteral("100");
// Longer than any report's name column, so checkPage can check exactly how many of its characters
// are printed.
const QString kLong = QStringLiteral("Consolidated Widget Holdings Group International");
const QString kOther = QStringLiteral("Unrecorded Holdings Trust of America Fund");

// Makes a holding of account kAcc, adding a Name only when one is given and the percent gain over
// cost: 10 at 150 with an average cost of 100 gives (1500 - 1000) / 1000 * 100 = 50.
QVariantMap
holding(const QString &symbol, double quantity, double price, double aveCost, const QString &name = {})
{
    QVariantMap row = holdingRecord(kAcc, symbol, quantity, price, aveCost);
    if (!name.isEmpty())
        row.insert(QStringLiteral("Name"), name);
    const double cost = quantity * aveCost;
    // With zero quantity or cost no PercentDiff is stored, so nothing is divided by zero here.
    if (cost != 0)
        row.insert(QStringLiteral("PercentDiff"), (quantity * price - cost) / cost * 100);
    return row;
}

// Runs a tool and returns its standard output; a timeout after 60 seconds or a non-zero exit is
// only logged, so the caller gets whatever output there was.
QString run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        qWarning() << program << args << p.readAllStandardError();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Text of the PDF from pdftotext -layout, which keeps the columns in their places on each line;
// page 0 means every page, any other number just that page.
QString pdfText(const QString &pdf, int page = 0)
{
    QStringList args{QStringLiteral("-layout")};
    if (page > 0)
        args << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l")
             << QString::number(page);
    return run(QStringLiteral("pdftotext"), args << pdf << QStringLiteral("-"));
}

// Page count from the Pages line of pdfinfo, or -1 when that line is missing.
int pdfPages(const QString &pdf)
{
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)"))
                                              .match(run(QStringLiteral("pdfinfo"), {pdf}));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// One word from pdftotext -bbox: its text, its height, the page it is on counted from 1, and its
// left, top and right edges in PDF points.
struct Word
{
    QString text;
    double height;
    int page;
    double xMin, yMin, xMax;
};

QList<Word> pdfWords(const QString &pdf)
{
    const QString html
            = run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    QList<Word> words;
    int page = 0;
    // The pattern matches either the start of a page, which only advances the page count, or one
    // word with its four coordinates.
    static const QRegularExpression re(
            QStringLiteral("<page |<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" "
                           "yMax=\"([\\d.]+)\">([^<]*)</word>"));
    for (auto it = re.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.captured(0).startsWith(QLatin1String("<page"))) {
            ++page;
            continue;
        }
        // The height is yMax - yMin; yMax itself is not kept.
        words.append({m.captured(5),
                      m.captured(4).toDouble() - m.captured(2).toDouble(),
                      page,
                      m.captured(1).toDouble(),
                      m.captured(2).toDouble(),
                      m.captured(3).toDouble()});
    }
    return words;
}

// First word exactly equal to text, or null; the pointer points into words and is only good while
// that list lives.
const Word *wordOf(const QList<Word> &words, const QString &text)
{
    for (const Word &w : words) {
        if (w.text == text)
            return &w;
    }
    return nullptr;
}

// The words below the dashes under the column headings of each page, line by line from left to
// right.
QList<QList<Word>> bodyLines(const QList<Word> &words)
{
    // Keyed by page and rounded top, so lines come out page by page, top to bottom.
    QMap<QPair<int, int>, QList<Word>> lines;
    QHash<int, double> headings;
    for (const Word &w : words) {
        // On each page the body starts at the lowest edge of the topmost run of dashes; a page
        // without dashes keeps 1e9 and gives no lines.
        if (w.text.startsWith(QLatin1String("----------")))
            headings.insert(w.page, std::min(headings.value(w.page, 1e9), w.yMin + w.height));
    }
    for (const Word &w : words) {
        if (w.yMin > headings.value(w.page, 1e9))
            lines[{w.page, int(std::lround(w.yMin))}].append(w);
    }
    QList<QList<Word>> sorted;
    for (QList<Word> line : std::as_const(lines)) {
        std::sort(line.begin(), line.end(), [](const Word &a, const Word &b) { return a.xMin < b.xMin; });
        sorted << line;
    }
    return sorted;
}

// Height of the first word starting with text, or -1 when there is none; a word cut with an
// ellipsis still matches its start.
double heightOf(const QList<Word> &words, const QString &text)
{
    for (const Word &w : words) {
        if (w.text.startsWith(text))
            return w.height;
    }
    return -1;
}

// Lengths of the runs of at least ten dashes, in order.
QList<int> dashRuns(const QString &text)
{
    QList<int> runs;
    static const QRegularExpression re(QStringLiteral("-{10,}"));
    for (auto it = re.globalMatch(text); it.hasNext();)
        runs << int(it.next().capturedLength());
    return runs;
}

// Each number that follows "Page No." in the text, in order.
QList<int> pageNumbers(const QString &text)
{
    QList<int> numbers;
    static const QRegularExpression re(QStringLiteral("Page No\\.\\s+(\\d+)"));
    for (auto it = re.globalMatch(text); it.hasNext();)
        numbers << it.next().captured(1).toInt();
    return numbers;
}

// What every report's page shows: its title and headings, the long name cut to cut characters,
// page number 1 and its lines of dashes.
void checkPage(const QString &text,
               const QString &title,
               const QStringList &headings,
               int cut,
               const QList<int> &dashes)
{
    QVERIFY2(text.contains(title), qPrintable(text));
    const QStringList common{"Date",
                             "Time",
                             "Page No.",
                             "Account",
                             "Symbol",
                             "Investment Name",
                             "Quantity",
                             "Price",
                             "Amount"};
    // Every common heading and each of the report's own must appear.
    for (const QString &h : common + headings)
        QVERIFY2(text.contains(h), qPrintable(h));
    QCOMPARE(pageNumbers(text), QList<int>{1});
    // The long name must be cut at exactly cut characters: its first cut are printed but not its
    // first cut + 1.
    QVERIFY(text.contains(kLong.left(cut)));
    QVERIFY(!text.contains(kLong.left(cut + 1)));
    QCOMPARE(dashRuns(text), dashes);
}

void openReportWindow()
{
    // Opens the report window through the main window's print button, as a user would.
    QTest::mouseClick(control<QPushButton>("TPrintBtn"), Qt::LeftButton);
    QVERIFY(PrntPrmt1->isVisible());
}

// Radio button of each report; Summary, and any value not listed, selects RDPRINT1.
QRadioButton *radioOf(Report report)
{
    switch (report) {
    case Report::Purchase:
        return PrntPrmt1->RDPRINT2;
    case Report::History:
        return PrntPrmt1->RDPRINT3;
    case Report::Summary:
        break;
    }
    return PrntPrmt1->RDPRINT1;
}

// Points the window's printer at a PDF file and presses OK, as on a desktop with a printer.
QString printToPdf(Report report, const QString &name)
{
    const QString path = QDir::current().filePath(name);
    QPrinter *p = PrntPrmt1->Printer1;
    p->setOutputFormat(QPrinter::PdfFormat);
    p->setOutputFileName(path);
    // A fixed Letter page with 0.1-inch margins, so the 612-point page width checked later holds
    // on any machine.
    p->setPageLayout(QPageLayout(QPageSize(QPageSize::Letter),
                                 QPageLayout::Portrait,
                                 QMarginsF(0.1, 0.1, 0.1, 0.1),
                                 QPageLayout::Inch));
    radioOf(report)->setChecked(true);
    QTest::mouseClick(PrntPrmt1->OKBtn, Qt::LeftButton);
    return path;
}

// RFC 4180 records of a CSV text.
QList<QStringList> parseCsv(const QByteArray &bytes)
{
    const QString text = QString::fromUtf8(bytes);
    QList<QStringList> records;
    QStringList record;
    QString field;
    bool quoted = false;
    // Inside quotes a doubled quote adds one quote and a lone one ends the quoting; outside, a
    // comma ends a field and CRLF ends a record, while a lone CR or LF stays in the field.
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == QLatin1Char('"')) {
                if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"')) {
                    field += c;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char(',')) {
            record << field;
            field.clear();
        } else if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n')) {
            record << field;
            field.clear();
            records << record;
            record.clear();
            ++i;
        } else {
            field += c;
        }
    }
    // A last record is kept only when it has text, so a file ending in CRLF adds no empty record.
    if (!field.isEmpty() || !record.isEmpty())
        records << (record << field);
    return records;
}

// Selects the report, queues path as the file dialog's answer, presses the CSV button and parses
// what was written; an empty list when no file can be opened.
QList<QStringList> exportCsv(Report report, const QString &name)
{
    const QString path = QDir::current().filePath(name);
    radioOf(report)->setChecked(true);
    FileDialog::setNextFileName(path);
    QTest::mouseClick(PrntPrmt1->CsvBtn, Qt::LeftButton);
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return parseCsv(f.readAll());
}

// Filter, index fields, current record and rows shown of a store, joined with | so one compare
// checks all four.
QString storeState(const TableStore *s)
{
    return QStringLiteral("%1|%2|%3|%4")
            .arg(s->filter(), s->indexFieldNames())
            .arg(s->recNo())
            .arg(s->rowsShown());
}
} // namespace

// Drives the running program's report window and checks the PDFs it prints, read back with
// pdftotext and pdfinfo, and the CSV files it exports.
class TestReports : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void printButtonAndMenuShowTheWindow();
    void summaryReport();
    void purchaseReport();
    void historyReport();
    void pageBreakAfter38HoldingsAndPageNumbersPerReport();
    void closingLinesAfterAFullPage();
    void fontMultiplier();
    void numbersStandApartAtEveryFontSize();
    void multiplierShownIsTheOneUsed();
    void noPrinterOffersPdf();
    void failedJobIsTold();
    void emptyAccountAndZeroTotal();
    void fieldsWithoutValues();
    void storesAreLeftAsTheyWere();
    void csvExportOfEachReport();
    void waitsForAnEntryBeingMade();
    void sameSymbolInTwoAccounts();
    void csvFailedWriteLeavesNoFile();
    void cancelLeavesNoFile();
    void previewShowsThePages();
    void renderPictures();

private:
    // Starts the program on the seeded data with its first account line selected and the report
    // window open.
    void seed(AppSession &app, const Seed &seed);
};

void TestReports::init()
{
    // Clears the queued message box answer and file name before each test, so nothing left by one
    // test answers another's dialogs.
    MessageBox::setNextAnswer(QMessageBox::NoButton);
    FileDialog::setNextFileName(QString());
}

void TestReports::seed(AppSession &app, const Seed &seed)
{
    Seed s = seed;
    // A seed without accounts gets one account of number kAcc, which every holding() record uses.
    if (s.accounts.isEmpty())
        s.accounts = {accountRecord(kAcc, QStringLiteral("Broker"), QStringLiteral("Main"))};
    seedAndStart(app, s);
    // The first account line is clicked before the report window opens, as the print command needs
    // holdings to work on.
    clickAccountLine(0);
    openReportWindow();
}

void TestReports::printButtonAndMenuShowTheWindow()
{
    AppSession app;
    QVERIFY(PrntPrmt1); // made at start, shown on request
    QVERIFY(!PrntPrmt1->isVisible());
    // The button and the menu entry are one command: with no holdings to print neither works.
    QVERIFY(!control<QPushButton>("TPrintBtn")->isEnabled());
    QVERIFY(!control<QAction>("pmnuPrint")->isEnabled());
    seedAndStart(app,
                 {{accountRecord(kAcc, QStringLiteral("Broker"), QStringLiteral("Main"))},
                  {holding(QStringLiteral("IBM"), 10, 150, 100)},
                  {},
                  {}});
    clickAccountLine(0);
    QVERIFY(control<QAction>("pmnuPrint")->isEnabled());
    control<QAction>("pmnuPrint")->trigger();
    QVERIFY(PrntPrmt1->isVisible());
    QCOMPARE(PrntPrmt1->windowTitle(), QStringLiteral("Print Stock Reports"));
    QVERIFY(PrntPrmt1->RDPRINT1->isChecked());
    // The font multiplier runs from 2 to 7 and starts at 3.
    QCOMPARE(PrntPrmt1->SpinBox2->minimum(), 2);
    QCOMPARE(PrntPrmt1->SpinBox2->maximum(), 7);
    QCOMPARE(PrntPrmt1->SpinBox2->value(), 3);
    for (const char *name : {"OKBtn", "CloseBtn", "HelpBtn", "PreviewBtn", "PdfBtn", "CsvBtn"})
        QVERIFY2(PrntPrmt1->findChild<QPushButton *>(QLatin1String(name)), name);
    // Closing only hides the window; the button shows the same one again.
    QTest::mouseClick(PrntPrmt1->CloseBtn, Qt::LeftButton);
    QVERIFY(!PrntPrmt1->isVisible());
    QTest::mouseClick(control<QPushButton>("TPrintBtn"), Qt::LeftButton);
    QVERIFY(PrntPrmt1->isVisible());
}

void TestReports::summaryReport()
{
    AppSession app;
    seed(app,
         {{},
          {holding(QStringLiteral("IBM"), 10, 150, 100, kLong),
           holding(QStringLiteral("MSFT"), 5, 300.5, 310)},
          {},
          {}});
    const QString pdf = printToPdf(Report::Summary, QStringLiteral("summary.pdf"));
    QCOMPARE(pdfPages(pdf), 1);
    const QString text = pdfText(pdf);
    // The long name is cut to 26 characters, and the dash runs are 152 under the headings and 78
    // over the totals.
    checkPage(text, "Stock Summary Report", {"Ave. Cost Amt.", "Difference", "Percent"}, 26, {152, 78});
    // IBM: 10 x 150 = 1,500.00 against a cost of 1,000, a difference of 500.00 and 50.00 percent;
    // MSFT: 5 x 300.5 = 1,502.5 against 5 x 310 = 1,550, so -47.5.
    for (const char *n :
         {"1,500.00", "150.00", "10.00", "500.00", "50.00", "300.5", "1,502.5", "310.00", "-47.5"})
        QVERIFY2(text.contains(QLatin1String(n)), n);
    // Totals: extension, difference and percent of the cost, 452.5 / (10 x 100 + 5 x 310).
    QVERIFY(text.contains(QLatin1String("3,002.5")));
    QVERIFY(text.contains(QLatin1String("452.5")));
    QVERIFY(text.contains(QLatin1String("17.7451")));
}

void TestReports::purchaseReport()
{
    AppSession app;
    // A time of day and a midnight, as midnight prints as a date with no time.
    const QDateTime noon(QDate(2024, 3, 5), QTime(12, 30, 15));
    const QDateTime midnight(QDate(2024, 4, 6), QTime(0, 0));
    seed(app,
         {{},
          {holding(QStringLiteral("IBM"), 12, 150, 101, kLong),
           holding(QStringLiteral("NONE"), 4, 25.75, 20, kOther)},
          {[&] {
               // Only the first transaction carries the long name.
               QVariantMap t = transactionRecord(
                       kAcc, QStringLiteral("IBM"), QStringLiteral("Purchase"), 10, 100, noon);
               t.insert(QStringLiteral("Name"), kLong);
               return t;
           }(),
           transactionRecord(kAcc, QStringLiteral("IBM"), QStringLiteral("Purchase"), 2, 105.25, midnight)},
          {}});
    const QString pdf = printToPdf(Report::Purchase, QStringLiteral("purchase.pdf"));
    const QString text = pdfText(pdf);
    // Dashes under the header and over IBM's total; none for NONE, which has no total.
    checkPage(text, "Stock Purchase Report", {"Transaction", "Transaction Date"}, 24, {148, 78});
    // 1,000.00 is 10 x 100 and 210.5 is 2 x 105.25, which add up to the 1,210.5 block total.
    QVERIFY(text.contains(QLatin1String("1,000.00")));
    QVERIFY(text.contains(QLatin1String("210.5")));
    QVERIFY(text.contains(QLatin1String("Purchase")));
    QVERIFY2(text.contains(reportDateTimeText(noon)), qPrintable(reportDateTimeText(noon)));
    QVERIFY(text.contains(reportDateTimeText(midnight)));
    // The midnight date must not be followed by a time such as 12:00.
    QVERIFY(!text.contains(reportDateTimeText(midnight) + QLatin1String(" 12")));
    // IBM's block: its transactions' total and its average cost.
    QVERIFY(text.contains(QLatin1String("1,210.5")));
    QVERIFY(text.contains(QLatin1String("Ave. Cost: 101.00")));
    // NONE has no transactions: its whole name and its average cost, and no total made up from
    // its own extension of 4 x 25.75 = 103.
    QVERIFY(text.contains(kOther));
    QVERIFY(text.contains(QLatin1String("Ave. Cost: 20.00")));
    QVERIFY(!text.contains(QLatin1String("103.00")));
}

void TestReports::historyReport()
{
    AppSession app;
    // Two history records of IBM, only the first with a last-updated time.
    QVariantMap h1 = historyRecord(kAcc, QStringLiteral("IBM"), 3, 150);
    h1.insert(QStringLiteral("Name"), kLong);
    h1.insert(QStringLiteral("LastUpdated"), QDateTime(QDate(2024, 1, 2), QTime(10, 10, 10)));
    QVariantMap h2 = historyRecord(kAcc, QStringLiteral("IBM"), 3, 160.125);
    h2.insert(QStringLiteral("Name"), kLong);
    seed(app,
         {{},
          {holding(QStringLiteral("IBM"), 3, 160, 150, kLong),
           holding(QStringLiteral("NONE"), 1, 1, 1, kOther)},
          {},
          {h1, h2}});
    const QString pdf = printToPdf(Report::History, QStringLiteral("history.pdf"));
    const QString text = pdfText(pdf);
    checkPage(text,
              "Stock History Report",
              {"Ave. Cost.", "Difference", "Percent", "Last Updated"},
              27,
              {158, 174, 174});
    // 480.375 is 3 x 160.125.
    QVERIFY(text.contains(QLatin1String("160.125")));
    QVERIFY(text.contains(QLatin1String("480.375")));
    QVERIFY(text.contains(reportDateTimeText(QDateTime(QDate(2024, 1, 2), QTime(10, 10, 10)))));
    QVERIFY(text.contains(kOther));
}

void TestReports::pageBreakAfter38HoldingsAndPageNumbersPerReport()
{
    AppSession app;
    QList<QVariantMap> rows;
    for (int i = 1; i <= 39; ++i)
        rows << holding(QStringLiteral("S%1").arg(i, 2, 10, QLatin1Char('0')), i, 2, 1);
    seed(app, {{}, rows, {}, {}});
    const QString pdf = printToPdf(Report::Summary, QStringLiteral("summary39.pdf"));
    QCOMPARE(pdfPages(pdf), 2);
    const QString one = pdfText(pdf, 1);
    const QString two = pdfText(pdf, 2);
    // Lines that start with a symbol (the names hold the symbols too).
    static const QRegularExpression symbol(QStringLiteral("^ *S\\d\\d "),
                                           QRegularExpression::MultilineOption);
    QCOMPARE(int(one.count(symbol)), 38);
    QVERIFY(one.contains(QLatin1String("S38")));
    QVERIFY(!one.contains(QLatin1String("S39")));
    QCOMPARE(int(two.count(symbol)), 1);
    QVERIFY(two.contains(QLatin1String("S39")));
    QCOMPARE(pageNumbers(one), QList<int>{1});
    QCOMPARE(pageNumbers(two), QList<int>{2});
    // The second page repeats the title and the headings.
    QVERIFY(two.contains(QLatin1String("Stock Summary Report")));
    QVERIFY(two.contains(QLatin1String("Investment Name")));
    QVERIFY(two.contains(QLatin1String("Account")));
    // The closing lines are on the last page, below its holding.
    QCOMPARE(dashRuns(two), (QList<int>{152, 78}));

    // A second report in the same showing starts at page 1 again.
    const QString history = printToPdf(Report::History, QStringLiteral("history39.pdf"));
    QCOMPARE(pageNumbers(pdfText(history, 1)), QList<int>{1});
}

void TestReports::closingLinesAfterAFullPage()
{
    // 38 holdings fill the first page; the closing lines go to a page of their own, with its header.
    AppSession app;
    QList<QVariantMap> rows;
    for (int i = 1; i <= 38; ++i)
        rows << holding(QStringLiteral("S%1").arg(i, 2, 10, QLatin1Char('0')), i, 2, 1);
    seed(app, {{}, rows, {}, {}});
    static const QRegularExpression symbol(QStringLiteral("^ *S\\d\\d "),
                                           QRegularExpression::MultilineOption);
    const QString full = printToPdf(Report::Summary, QStringLiteral("summary38.pdf"));
    QCOMPARE(pdfPages(full), 2);
    QCOMPARE(int(pdfText(full, 1).count(symbol)), 38);
    // The holdings fill page 1, so page 2 holds only the closing dash runs and carries page number
    // 2.
    QCOMPARE(dashRuns(pdfText(full, 2)), (QList<int>{152, 78}));
    QCOMPARE(pageNumbers(pdfText(full, 2)), QList<int>{2});
}

void TestReports::fontMultiplier()
{
    AppSession app;
    seed(app, {{}, {holding(QStringLiteral("IBM"), 10, 150, 100)}, {}, {}});
    QHash<int, QList<Word>> words;
    // Prints the summary at three multipliers, checking that each value set in the spin box
    // reaches MULTPLYFONT.
    for (int m : {2, 3, 7}) {
        PrntPrmt1->SpinBox2->setValue(m);
        QCOMPARE(PrntPrmt1->MULTPLYFONT, m);
        words[m] = pdfWords(printToPdf(Report::Summary, QStringLiteral("font%1.pdf").arg(m)));
    }
    // Heights of a header word (9), a heading (12) and a body word (11) at each multiplier.
    for (int m : {2, 3, 7}) {
        const double header = heightOf(words[m], QStringLiteral("Date"));
        // A heading short enough to stand whole in its column at every size.
        const double heading = heightOf(words[m], QStringLiteral("Price"));
        const double body = heightOf(words[m], QStringLiteral("IBM"));
        QVERIFY2(header > 0 && heading > 0 && body > 0, qPrintable(QString::number(m)));
        // Word heights follow the font units, so body over header must be near 11 / 9 and heading
        // over body near 12 / 11, within 0.06.
        QVERIFY2(qAbs(body / header - 11.0 / 9) < 0.06,
                 qPrintable(QStringLiteral("%1 %2").arg(body).arg(header)));
        QVERIFY2(qAbs(heading / body - 12.0 / 11) < 0.06,
                 qPrintable(QStringLiteral("%1 %2").arg(heading).arg(body)));
    }
    // 63 and 77 units at 7, 18 and 22 at 2: the same ratio of 3.5 for both.
    const double ratioHeader
            = heightOf(words[7], QStringLiteral("Date")) / heightOf(words[2], QStringLiteral("Date"));
    const double ratioBody
            = heightOf(words[7], QStringLiteral("IBM")) / heightOf(words[2], QStringLiteral("IBM"));
    QVERIFY2(qAbs(ratioHeader - 3.5) < 0.1, qPrintable(QString::number(ratioHeader)));
    QVERIFY2(qAbs(ratioBody - 3.5) < 0.1, qPrintable(QString::number(ratioBody)));
    // The default body text is about 8 points and fits the 0.22-inch (15.84-point) line step.
    const double body3 = heightOf(words[3], QStringLiteral("IBM"));
    QVERIFY2(body3 > 6 && body3 < 15.84, qPrintable(QString::number(body3)));
    // 3 x 11 units at kPointsPerFontUnit make the 8.25-point default body text.
    QCOMPARE(3 * 11 * TPrntPrmt1::kPointsPerFontUnit, 8.25);
}

void TestReports::numbersStandApartAtEveryFontSize()
{
    // Wide figures: 10,050 x 1,234.5678 = 12,407,406.39, less 10,050 x 1,000.25 = 10,052,512.50,
    // is 2,354,893.89; beside a holding of a few units and one of huge figures.
    AppSession app;
    QList<QVariantMap> holdings{holding(QStringLiteral("IBM"), 10050, 1234.5678, 1000.25, kLong),
                                holding(QStringLiteral("MSFT"), 5, 300.5, 310),
                                holding(QStringLiteral("HUGE"), 123456789, 9999.9999, 1.99999, kOther)};
    QList<QVariantMap> transactions;
    QList<QVariantMap> history;
    for (int k = 0; k < 3; ++k) {
        transactions << transactionRecord(kAcc,
                                          QStringLiteral("IBM"),
                                          QStringLiteral("Purchase"),
                                          3350,
                                          1000.25,
                                          QDateTime(QDate(2024, 12, 20 + k), QTime(23, 59, 58)));
        // Three history records of IBM at prices 1,234.5678, 1,235.5678 and 1,236.5678, with their
        // difference and percent worked from them.
        QVariantMap h = historyRecord(kAcc, QStringLiteral("IBM"), 10050, 1234.5678 + k);
        h.insert(QStringLiteral("AveCost"), 1000.25);
        h.insert(QStringLiteral("Difference"), 10050 * (234.3178 + k));
        h.insert(QStringLiteral("PercentDiff"), 10050 * (234.3178 + k) / 10052512.5 * 100);
        h.insert(QStringLiteral("LastUpdated"), QDateTime(QDate(2024, 12, 20 + k), QTime(23, 59, 58)));
        history << h;
    }
    seed(app, {{}, holdings, transactions, history});

    // A figure as printed, or ### where the page cannot hold it; never two run together.
    static const QRegularExpression figure(QStringLiteral("^(-?\\d{1,3}(,\\d{3})*\\.\\d{1,4}|#{1,3})$"));
    // Taken as a figure: a minus or digit followed later by a point, or anything starting with #;
    // the check below skips dates and times.
    static const QRegularExpression looksLikeAFigure(QStringLiteral("^(-?\\d.*\\.|#)"));
    // Sizes 4, 7 and 2, each through all three reports.
    for (int size : {4, 7, 2}) {
        PrntPrmt1->SpinBox2->setValue(size);
        for (Report r : {Report::Summary, Report::Purchase, Report::History}) {
            const QString what = QStringLiteral("size %1, report %2").arg(size).arg(int(r));
            const QList<Word> words
                    = pdfWords(printToPdf(r, QStringLiteral("apart%1-%2.pdf").arg(size).arg(int(r))));
            const QList<QList<Word>> lines = bodyLines(words);
            // The body must have at least four lines for the checks to mean anything.
            QVERIFY2(lines.size() >= 4, qPrintable(what));
            int figures = 0;
            for (const QList<Word> &line : lines) {
                for (int i = 0; i < line.size(); ++i) {
                    const Word &w = line[i];
                    // Every figure has a point; dates and times have "/" and ":"; names and symbols
                    // start with a letter.
                    if (looksLikeAFigure.match(w.text).hasMatch() && !w.text.contains(QLatin1Char('/'))
                        && !w.text.contains(QLatin1Char(':'))) {
                        QVERIFY2(figure.match(w.text).hasMatch(),
                                 qPrintable(what + QStringLiteral(": ") + w.text));
                        ++figures;
                    }
                    // 612 points is the width of the Letter page set by printToPdf.
                    QVERIFY2(w.xMax <= 612, qPrintable(what + QStringLiteral(": off the page: ") + w.text));
                    // Words on a line are sorted by left edge, so each must start at or after the
                    // previous one's right end.
                    if (i > 0)
                        QVERIFY2(line[i - 1].xMax <= w.xMin,
                                 qPrintable(what + QStringLiteral(": ") + line[i - 1].text
                                            + QStringLiteral(" runs into ") + w.text));
                }
            }
            // At least six figures checked per report and size.
            QVERIFY2(figures >= 6, qPrintable(what));
            if (size == 2) {
                // Small enough for every figure to show whole, rounded to four decimals.
                for (const Word &w : words)
                    QVERIFY2(!w.text.startsWith(QLatin1Char('#')),
                             qPrintable(what + QStringLiteral(": ") + w.text));
                if (r == Report::Summary) {
                    // 2.00 is 1.99999 rounded and 123,456,789.00 the huge quantity.
                    for (const char *n : {"10,050.00",
                                          "1,234.5678",
                                          "12,407,406.39",
                                          "1,000.25",
                                          "2,354,893.89",
                                          "2.00",
                                          "123,456,789.00"})
                        QVERIFY2(wordOf(words, QLatin1String(n)), n);
                    // Right-aligned: the quantities end where their column ends.
                    const Word *wide = wordOf(words, QStringLiteral("10,050.00"));
                    const Word *narrow = wordOf(words, QStringLiteral("5.00"));
                    QVERIFY(wide && narrow);
                    // Within half a point.
                    QVERIFY2(qAbs(wide->xMax - narrow->xMax) < 0.5,
                             qPrintable(QStringLiteral("%1 %2").arg(wide->xMax).arg(narrow->xMax)));
                }
            }
        }
    }
}

void TestReports::multiplierShownIsTheOneUsed()
{
    AppSession app;
    seed(app, {{}, {holding(QStringLiteral("IBM"), 10, 150, 100)}, {}, {}});
    PrntPrmt1->SpinBox2->setValue(6);
    QCOMPARE(PrntPrmt1->MULTPLYFONT, 6);
    // Closing and reopening must keep the multiplier, and the spin box must show the value in use.
    QTest::mouseClick(PrntPrmt1->CloseBtn, Qt::LeftButton);
    openReportWindow();
    QCOMPARE(PrntPrmt1->SpinBox2->value(), PrntPrmt1->MULTPLYFONT);
    QCOMPARE(PrntPrmt1->MULTPLYFONT, 6);
}

void TestReports::noPrinterOffersPdf()
{
    // Only this case needs a machine without a print queue.
    if (!QPrinterInfo::availablePrinters().isEmpty())
        QSKIP("this machine has a print queue");
    AppSession app;
    seed(app, {{}, {holding(QStringLiteral("IBM"), 10, 150, 100)}, {}, {}});
    // No: nothing is written, and the user was told.
    MessageBox::setNextAnswer(QMessageBox::No);
    QTest::mouseClick(PrntPrmt1->OKBtn, Qt::LeftButton);
    QVERIFY2(MessageBox::lastText().contains(QLatin1String("No printer is available")),
             qPrintable(MessageBox::lastText()));
    QVERIFY2(MessageBox::lastText().contains(QLatin1String("PDF")), qPrintable(MessageBox::lastText()));
    // Yes: the report goes into the PDF file chosen.
    const QString path = QDir::current().filePath(QStringLiteral("instead"));
    MessageBox::setNextAnswer(QMessageBox::Yes);
    FileDialog::setNextFileName(path);
    QTest::mouseClick(PrntPrmt1->OKBtn, Qt::LeftButton);
    QVERIFY(QFile::exists(path + QStringLiteral(".pdf")));
    QVERIFY(!QFile::exists(path + QStringLiteral(".pdf.part")));
    QVERIFY(pdfText(path + QStringLiteral(".pdf")).contains(QLatin1String("Stock Summary Report")));
    // A PDF that cannot be written is told.
    MessageBox::setNextAnswer(QMessageBox::NoButton);
    // A folder that does not exist, so the PDF cannot be written.
    FileDialog::setNextFileName(QDir::current().filePath(QStringLiteral("no/such/folder/r.pdf")));
    MessageBox::setNextAnswer(QMessageBox::Ok);
    QTest::mouseClick(PrntPrmt1->PdfBtn, Qt::LeftButton);
    QVERIFY2(MessageBox::lastText().contains(QLatin1String("could not be saved")),
             qPrintable(MessageBox::lastText()));
}

void TestReports::failedJobIsTold()
{
    AppSession app;
    seed(app, {{}, {holding(QStringLiteral("IBM"), 10, 150, 100)}, {}, {}});
    // A printer that cannot take the job: its output cannot be opened.
    PrntPrmt1->Printer1->setOutputFormat(QPrinter::PdfFormat);
    PrntPrmt1->Printer1->setOutputFileName(
            QDir::current().filePath(QStringLiteral("no/such/folder/job.pdf")));
    // No is queued for the question asked; the last message must tell of the failure and mention
    // PDF.
    MessageBox::setNextAnswer(QMessageBox::No);
    QTest::mouseClick(PrntPrmt1->OKBtn, Qt::LeftButton);
    QVERIFY2(MessageBox::lastText().contains(QLatin1String("could not be printed")),
             qPrintable(MessageBox::lastText()));
    QVERIFY2(MessageBox::lastText().contains(QLatin1String("PDF")), qPrintable(MessageBox::lastText()));
}

void TestReports::emptyAccountAndZeroTotal()
{
    AppSession app;
    // An account with no holdings, transactions or history.
    seed(app, {{accountRecord(kAcc, QStringLiteral("Empty"), QStringLiteral("E"))}, {}, {}, {}});
    const QString summary = printToPdf(Report::Summary, QStringLiteral("empty.pdf"));
    QCOMPARE(pdfPages(summary), 1);
    QString text = pdfText(summary);
    QVERIFY(text.contains(QLatin1String("Stock Summary Report")));
    QCOMPARE(pageNumbers(text), QList<int>{1});
    QCOMPARE(dashRuns(text), (QList<int>{152, 78}));
    // The text holds 0.00 exactly three times.
    QCOMPARE(int(text.count(QLatin1String("0.00"))), 3);
    for (Report r : {Report::Purchase, Report::History}) {
        // The other two reports of the empty account each print one page numbered 1.
        const QString pdf = printToPdf(r, QStringLiteral("empty%1.pdf").arg(int(r)));
        QCOMPARE(pdfPages(pdf), 1);
        QCOMPARE(pageNumbers(pdfText(pdf)), QList<int>{1});
    }

    // Holdings whose extensions add up to 0: the percent prints 0.
    QTest::mouseClick(PrntPrmt1->CloseBtn, Qt::LeftButton);
    // Quantity 0 makes the cost 0, so holding() stores no PercentDiff and the total percent has a
    // zero cost; the page must show neither NaN nor infinity.
    seed(app, {{}, {holding(QStringLiteral("ZERO"), 0, 10, 5)}, {}, {}});
    text = pdfText(printToPdf(Report::Summary, QStringLiteral("zero.pdf")));
    QVERIFY2(!text.contains(QLatin1String("NAN"), Qt::CaseInsensitive), qPrintable(text));
    QVERIFY(!text.contains(QLatin1String("INF"), Qt::CaseInsensitive));
    QVERIFY(text.contains(QLatin1String("ZERO")));
}

void TestReports::fieldsWithoutValues()
{
    AppSession app;
    // Only the account keys and the symbol: every other field has no value.
    const QVariantMap bare{{QStringLiteral("FrstAccountNo"), kAcc},
                           {QStringLiteral("AccountNo"), kAcc},
                           {QStringLiteral("Symbol"), QStringLiteral("NULLS")}};
    QVariantMap history = bare;
    history.insert(QStringLiteral("TranType"), QStringLiteral("Chart"));
    seed(app, {{}, {bare}, {bare}, {history}});
    for (Report r : {Report::Summary, Report::Purchase, Report::History}) {
        const QString text = pdfText(printToPdf(r, QStringLiteral("nulls%1.pdf").arg(int(r))));
        QVERIFY2(text.contains(QLatin1String("NULLS")), qPrintable(text));
        QVERIFY2(text.contains(QLatin1String("0.00")), qPrintable(text));
    }
    const QList<QStringList> csv = exportCsv(Report::Summary, QStringLiteral("nulls.csv"));
    // The heading and one row whose six fields after account, symbol and name are all empty.
    QCOMPARE(csv.size(), 2);
    QCOMPARE(csv.at(1).mid(3), QStringList(6, QString()));
}

void TestReports::storesAreLeftAsTheyWere()
{
    AppSession app;
    seed(app,
         {{},
          {holding(QStringLiteral("AAA"), 1, 2, 1),
           holding(QStringLiteral("BBB"), 1, 2, 1),
           holding(QStringLiteral("CCC"), 1, 2, 1)},
          {transactionRecord(kAcc, QStringLiteral("BBB"), QStringLiteral("Purchase"), 1, 1),
           transactionRecord(kAcc, QStringLiteral("BBB"), QStringLiteral("Purchase"), 2, 1),
           transactionRecord(kAcc, QStringLiteral("CCC"), QStringLiteral("Purchase"), 3, 1)},
          {historyRecord(kAcc, QStringLiteral("BBB"), 1, 2),
           historyRecord(kAcc, QStringLiteral("BBB"), 1, 3),
           historyRecord(kAcc, QStringLiteral("AAA"), 1, 3)}});
    // Selects rows in two grids and moves the history store to record 1, so there is state the
    // reports could disturb.
    control<QTabWidget>("TabControl1")->setCurrentWidget(control<QWidget>("TabItem2"));
    clickGridRow(control<StringGrid>("StringGrid4"), 1);
    clickGridRow(control<StringGrid>("StringGrid2"), 1);
    TableStore *s2 = Tillwick1->stores()->transactions();
    TableStore *s3 = Tillwick1->stores()->history();
    TableStore *s6 = Tillwick1->stores()->holdingsView();
    s3->setRecNo(1);
    const QString before2 = storeState(s2), before3 = storeState(s3), before6 = storeState(s6);
    QCOMPARE(s2->recNo(), 1);
    // After each print and each export all three stores must be as before, and the grid keeps its
    // selected row.
    for (Report r : {Report::Summary, Report::Purchase, Report::History}) {
        printToPdf(r, QStringLiteral("restore%1.pdf").arg(int(r)));
        QCOMPARE(storeState(s2), before2);
        QCOMPARE(storeState(s3), before3);
        QCOMPARE(storeState(s6), before6);
        exportCsv(r, QStringLiteral("restore%1.csv").arg(int(r)));
        QCOMPARE(storeState(s2), before2);
        QCOMPARE(storeState(s3), before3);
        QCOMPARE(storeState(s6), before6);
    }
    QCOMPARE(control<StringGrid>("StringGrid2")->currentIndex().row(), 1);
}

void TestReports::csvExportOfEachReport()
{
    AppSession app;
    const QString comma = QStringLiteral("Smith, Jones & Co");
    const QString quote = QStringLiteral("The \"Best\" Fund, Inc");
    QVariantMap t1 = transactionRecord(kAcc,
                                       QStringLiteral("SJC"),
                                       QStringLiteral("Purchase"),
                                       10,
                                       12.5,
                                       QDateTime(QDate(2024, 2, 3), QTime(9, 8, 7)));
    t1.insert(QStringLiteral("Name"), comma);
    QVariantMap h1 = historyRecord(kAcc, QStringLiteral("SJC"), 10, 13.25);
    h1.insert(QStringLiteral("Name"), comma);
    h1.insert(QStringLiteral("LastUpdated"), QDateTime(QDate(2024, 2, 4), QTime(16, 0, 1)));
    seed(app,
         {{},
          {holding(QStringLiteral("SJC"), 10, 13.25, 12.5, comma),
           holding(QStringLiteral("BEST"), 2, 0.1, 0.2, quote)},
          {t1},
          {h1}});

    QList<QStringList> rows = exportCsv(Report::Summary, QStringLiteral("summary.csv"));
    QCOMPARE(rows.size(), 3);
    // The braced lists hold commas, so each is wrapped in parentheses to pass as one macro
    // argument.
    QCOMPARE(rows.at(0),
             (QStringList{"Account",
                          "Symbol",
                          "Investment Name",
                          "Quantity",
                          "Price",
                          "Amount",
                          "Ave. Cost Amt.",
                          "Difference",
                          "Percent"}));
    // In the view's order (AccountNo;Symbol): BEST, SJC.
    QCOMPARE(rows.at(1).mid(0, 7), (QStringList{kAcc, "BEST", quote, "2", "0.1", "0.2", "0.2"}));
    // The field after the amount holds the average cost itself, 12.5, not 10 x 12.5.
    QCOMPARE(rows.at(2).mid(0, 7), (QStringList{kAcc, "SJC", comma, "10", "13.25", "132.5", "12.5"}));
    // The difference, 10 x 13.25 - 10 x 12.5 = 7.5, is compared as a number.
    QCOMPARE(rows.at(2).at(7).toDouble(), 132.5 - 125);

    rows = exportCsv(Report::Purchase, QStringLiteral("purchase.csv"));
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows.at(0),
             (QStringList{"Account",
                          "Symbol",
                          "Investment Name",
                          "Quantity",
                          "Price",
                          "Amount",
                          "Transaction",
                          "Transaction Date"}));
    QCOMPARE(rows.at(1), (QStringList{kAcc, "BEST", quote, "", "", "", "", ""})); // no transactions
    QCOMPARE(rows.at(2),
             (QStringList{kAcc, "SJC", comma, "10", "12.5", "125", "Purchase", "2024-02-03T09:08:07"}));

    rows = exportCsv(Report::History, QStringLiteral("history.csv"));
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows.at(0).last(), QStringLiteral("Last Updated"));
    QCOMPARE(rows.at(1).mid(0, 3), (QStringList{kAcc, "BEST", quote}));
    QCOMPARE(rows.at(2),
             (QStringList{
                     kAcc, "SJC", comma, "10", "13.25", "132.5", "13.25", "0", "", "2024-02-04T16:00:01"}));

    // Bytes: UTF-8, CRLF, quotes doubled.
    QFile f(QDir::current().filePath(QStringLiteral("summary.csv")));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // Quotes are doubled in the bytes written, not only in the parsed fields.
    QVERIFY(bytes.contains("\"The \"\"Best\"\" Fund, Inc\""));
    // Records end with CRLF.
    QVERIFY(bytes.contains("\r\n"));
    QVERIFY(!bytes.startsWith("\xEF\xBB\xBF"));
}

void TestReports::sameSymbolInTwoAccounts()
{
    // With every account's holdings shown, each block has its own account's records only.
    AppSession app;
    const QString other = QStringLiteral("200");
    seed(app,
         {{accountRecord(kAcc, QStringLiteral("Broker"), QStringLiteral("A")),
           accountRecord(other, QStringLiteral("Bank"), QStringLiteral("B"))},
          {holding(QStringLiteral("IBM"), 10, 150, 100),
           holdingRecord(other, QStringLiteral("IBM"), 7, 150, 90)},
          {transactionRecord(kAcc, QStringLiteral("IBM"), QStringLiteral("Purchase"), 10, 100),
           transactionRecord(other, QStringLiteral("IBM"), QStringLiteral("Purchase"), 7, 90),
           transactionRecord(other, QStringLiteral("IBM"), QStringLiteral("Sale"), 1, 95)},
          {}});
    // Showing every account's holdings puts both IBM lines in the view.
    control<QCheckBox>("CheckBox5")->setChecked(true);
    Tillwick1->options()->ApplyDisplayAll();
    QCOMPARE(Tillwick1->stores()->holdingsView()->rowsShown(), 2);
    const QList<QStringList> rows = exportCsv(Report::Purchase, QStringLiteral("two.csv"));
    QCOMPARE(rows.size(), 4);
    // One row per transaction under its own account: one for 100 and two for 200.
    QCOMPARE(rows.at(1).mid(0, 4), (QStringList{kAcc, "IBM", "IBM Inc", "10"}));
    QCOMPARE(rows.at(2).mid(0, 4), (QStringList{other, "IBM", "IBM Inc", "7"}));
    QCOMPARE(rows.at(3).mid(0, 4), (QStringList{other, "IBM", "IBM Inc", "1"}));
    const QString text = pdfText(printToPdf(Report::Purchase, QStringLiteral("two.pdf")));
    QVERIFY2(text.contains(QLatin1String("Ave. Cost: 100.00")), qPrintable(text));
    QVERIFY(text.contains(QLatin1String("Ave. Cost: 90.00")));
    QVERIFY(text.contains(QLatin1String("725.00"))); // 630 + 95 in the second block
}

void TestReports::waitsForAnEntryBeingMade()
{
    AppSession app;
    seed(app, {{}, {holding(QStringLiteral("IBM"), 10, 150, 100)}, {}, {}});
    TableStore *s2 = Tillwick1->stores()->transactions();
    // Leaves a new transaction being entered in the transactions store.
    QVERIFY(s2->append());
    const int before = s2->recordCount();
    const QString path = QDir::current().filePath(QStringLiteral("busy.csv"));
    FileDialog::setNextFileName(path);
    MessageBox::setNextAnswer(QMessageBox::Ok);
    QTest::mouseClick(PrntPrmt1->CsvBtn, Qt::LeftButton);
    QVERIFY2(MessageBox::lastText().contains(QLatin1String("being entered")),
             qPrintable(MessageBox::lastText()));
    QVERIFY(!QFile::exists(path));
    QCOMPARE(s2->state(), TableStore::State::Insert); // not posted behind the user's back
    QCOMPARE(s2->recordCount(), before);
    // Called directly, the export also refuses while the entry is open, and works once it is
    // cancelled.
    QVERIFY(!PrntPrmt1->exportCsv(Report::Summary, path));
    s2->cancel();
    QVERIFY(PrntPrmt1->exportCsv(Report::Summary, path));
}

void TestReports::csvFailedWriteLeavesNoFile()
{
    AppSession app;
    seed(app, {{}, {holding(QStringLiteral("IBM"), 10, 150, 100)}, {}, {}});
    // A path whose folder does not exist.
    const QString path = QDir::current().filePath(QStringLiteral("missing/folder/out.csv"));
    FileDialog::setNextFileName(path);
    MessageBox::setNextAnswer(QMessageBox::Ok);
    QTest::mouseClick(PrntPrmt1->CsvBtn, Qt::LeftButton);
    QVERIFY2(MessageBox::lastText().contains(QLatin1String("could not be saved")),
             qPrintable(MessageBox::lastText()));
    QVERIFY(!QFile::exists(path));
    // Cancel in the file dialog: nothing happens.
    FileDialog::setNextFileName(QString());
    QTest::mouseClick(PrntPrmt1->CsvBtn, Qt::LeftButton);
    // After both tries the working folder holds no .csv file.
    QVERIFY(QDir::current().entryList({QStringLiteral("*.csv")}).isEmpty());
}

void TestReports::cancelLeavesNoFile()
{
    AppSession app;
    QList<QVariantMap> rows;
    // 60 holdings, enough for the export to run long enough for the cancel to land.
    for (int i = 0; i < 60; ++i)
        rows << holding(QStringLiteral("C%1").arg(i), 1, 1, 1);
    seed(app, {{}, rows, {}, {}});
    PrntPrmt1->PROGRESS_DELAY = 0; // the progress window shows at once, with its Cancel
    // A zero-delay timer fires only when the event loop runs, so the cancel is pressed while the
    // export is under way with its progress window up.
    const auto cancelSoon = [] {
        QTimer::singleShot(0, [] {
            auto *progress = PrntPrmt1->findChild<QProgressDialog *>();
            QVERIFY(progress);
            progress->cancel();
        });
    };
    const QString csv = QDir::current().filePath(QStringLiteral("cancelled.csv"));
    cancelSoon();
    // A cancelled export returns false, reports the cancel and leaves no file.
    QVERIFY(!PrntPrmt1->exportCsv(Report::Summary, csv));
    QVERIFY(PrntPrmt1->wasCancelled());
    QVERIFY(!QFile::exists(csv));
    const QString pdf = QDir::current().filePath(QStringLiteral("cancelled.pdf"));
    cancelSoon();
    QVERIFY(!PrntPrmt1->saveReportPdf(Report::Summary, pdf));
    QVERIFY(PrntPrmt1->wasCancelled());
    QVERIFY(!QFile::exists(pdf));
    // A cancelled PDF leaves no .part file either.
    QVERIFY(!QFile::exists(pdf + QStringLiteral(".part")));
    // Without a cancel the same report is whole.
    QVERIFY(PrntPrmt1->exportCsv(Report::Summary, csv));
    QFile f(csv);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // 61 records: the heading and one per holding.
    QCOMPARE(parseCsv(f.readAll()).size(), 61);
}

void TestReports::previewShowsThePages()
{
    AppSession app;
    QList<QVariantMap> rows;
    for (int i = 1; i <= 39; ++i)
        rows << holding(QStringLiteral("P%1").arg(i), i, 2, 1);
    seed(app, {{}, rows, {}, {}});
    // -1 until a preview with pages has been seen.
    int pages = -1;
    QString title;
    // The click returns only once the preview is closed, so a timer checks every 50 ms for a
    // visible preview, takes its page count and title once pages are laid out, and closes it.
    auto *poll = new QTimer(this);
    connect(poll, &QTimer::timeout, this, [&] {
        for (QPrintPreviewDialog *dialog : PrntPrmt1->findChildren<QPrintPreviewDialog *>()) {
            if (!dialog->isVisible())
                continue;
            auto *widget = dialog->findChild<QPrintPreviewWidget *>();
            if (!widget || widget->pageCount() == 0)
                return;
            pages = widget->pageCount();
            title = dialog->windowTitle();
            poll->stop();
            dialog->reject();
        }
    });
    poll->start(50);
    QTest::mouseClick(PrntPrmt1->PreviewBtn, Qt::LeftButton);
    delete poll;
    // 39 holdings need two pages.
    QCOMPARE(pages, 2);
    QCOMPARE(title, QStringLiteral("Stock Summary Report"));
}

// Pictures of each report for a person to look at: TILLWICK_REPORT_PICTURES names a folder.
void TestReports::renderPictures()
{
    const QString folder = qEnvironmentVariable("TILLWICK_REPORT_PICTURES");
    if (folder.isEmpty())
        QSKIP("set TILLWICK_REPORT_PICTURES to a folder to get the pages as pictures");
    AppSession app;
    QList<QVariantMap> holdings, transactions, history;
    // Long names, and names with a comma and a quote, to see cutting and quoting.
    const QStringList names{QStringLiteral("International Business Machines Corporation"),
                            QStringLiteral("Microsoft Corp"),
                            QStringLiteral("Vanguard Total Stock Market Index Fund Admiral Shares"),
                            QStringLiteral("Smith, Jones & Co"),
                            QStringLiteral("The \"Best\" Fund, Inc")};
    const QStringList symbols{"IBM", "MSFT", "VTSAX", "SJC", "BEST"};
    for (int i = 0; i < names.size(); ++i) {
        holdings << holding(symbols[i], 10 * (i + 1) + 0.5, 100 + 37.25 * i, 90 + 40 * i, names[i]);
        // The third holding gets no transactions.
        if (i != 2) {
            for (int k = 0; k < 3; ++k) {
                QVariantMap t
                        = transactionRecord(kAcc,
                                            symbols[i],
                                            k == 2 ? QStringLiteral("Sale") : QStringLiteral("Purchase"),
                                            5 + k,
                                            95 + 3.5 * k,
                                            QDateTime(QDate(2024, 1 + k, 3 + i), QTime(k ? 10 + k : 0, 15)));
                t.insert(QStringLiteral("Name"), names[i]);
                transactions << t;
            }
        }
        // Twelve history records for each holding, the price rising by 1.125 each time.
        for (int k = 0; k < 12; ++k) {
            QVariantMap h = historyRecord(kAcc, symbols[i], 10 * (i + 1) + 0.5, 100 + 37.25 * i + k * 1.125);
            h.insert(QStringLiteral("Name"), names[i]);
            h.insert(QStringLiteral("LastUpdated"), QDateTime(QDate(2024, 5, 1 + k), QTime(16, 0, 0)));
            history << h;
        }
    }
    // Wide figures, which take room from the names.
    holdings << holding(
            QStringLiteral("BRK.A"), 10050, 612345.5, 598765.4321, QStringLiteral("Berkshire Hathaway"));
    transactions << transactionRecord(kAcc,
                                      QStringLiteral("BRK.A"),
                                      QStringLiteral("Purchase"),
                                      10050,
                                      598765.4321,
                                      QDateTime(QDate(2024, 12, 30), QTime(23, 59, 59)));
    seed(app, {{}, holdings, transactions, history});
    QDir().mkpath(folder);
    // The data too, so the program can be started on it: (cd folder && tillwick).
    QVERIFY(Tillwick1->stores()->holdings()->write());
    QDir().mkpath(folder + QStringLiteral("/DataFiles"));
    for (const char *file : {"Accounts.cds", "Summary.cds", "Purchases.cds", "History.cds"}) {
        const QString to = folder + QStringLiteral("/DataFiles/") + QLatin1String(file);
        // QFile::copy does not overwrite, so any older file is removed first.
        QFile::remove(to);
        QVERIFY(QFile::copy(app.dataPath(QLatin1String(file)), to));
    }
    // TILLWICK_REPORT_FONT: the font-size multiplier (2 to 7) of the pictures.
    if (const int m = qEnvironmentVariableIntValue("TILLWICK_REPORT_FONT"))
        PrntPrmt1->SpinBox2->setValue(m);
    for (Report r : {Report::Summary, Report::Purchase, Report::History})
        QVERIFY(PrntPrmt1->saveReportPdf(r,
                                         QDir(folder).filePath(QStringLiteral("report%1.pdf").arg(int(r)))));
}

QTEST_MAIN(TestReports)
#include "tst_reports.moc"
