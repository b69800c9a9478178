#pragma once

#include "core/reports/ReportColumns.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>
#include <vector>

class QGroupBox;
class QLabel;
class QPainter;
class QPrinter;
class QProgressDialog;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTimer;
class Stores;
class ReportSink;
struct CellTexts;
struct ReportRow;

// The report window "Print Stock Reports": prints one of three reports of the holdings the main
// window's second summary view shows, previews it, saves it as PDF or exports its rows
// as CSV. It owns the printer it prints to, so a caller can point that printer at a PDF file.
class TPrntPrmt1 : public QDialog
{
    Q_OBJECT

public:
    enum class Report { Summary, Purchase, History };

    // Reports on the stores; the automatic quote's timer waits while a report reads them.
    TPrntPrmt1(QWidget *parent, Stores *stores, QTimer *automaticQuote);
    ~TPrntPrmt1() override;

    QGroupBox *GroupBox1 = nullptr;
    QRadioButton *RDPRINT1 = nullptr;
    QRadioButton *RDPRINT2 = nullptr;
    QRadioButton *RDPRINT3 = nullptr;
    QLabel *Label18 = nullptr;
    QSpinBox *SpinBox2 = nullptr;
    QPushButton *OKBtn = nullptr;
    QPushButton *CloseBtn = nullptr;
    QPushButton *HelpBtn = nullptr;
    QPushButton *PreviewBtn = nullptr;
    QPushButton *PdfBtn = nullptr;
    QPushButton *CsvBtn = nullptr;

    // The current printer: OK prints here with no dialog. With no print queue it is Qt's PDF
    // printer without a file, which OK takes for "no printer".
    QPrinter *Printer1 = nullptr;

    // Printing state.
    int PAGENO = 1;
    int MULTPLYFONT = 3;
    double PRINT_Y = 1.0;
    double PageX = 8.3;
    double PageY = 10.8;
    float WkXRes = 0;
    float WkYRes = 0;
    double WkTxtWidth = 0;
    // Kept for the window's known fields; no report reads them.
    int NOCOLUMNS = 0;
    int NOROWS = 0;
    int NOHSPACE = 0;
    int NOVSPACE = 0;
    QVariant WkTxtHeight;

    // How long a report runs before its progress window shows (ms).
    int PROGRESS_DELAY = 700;

    // The canvas font size unit: one unit is a quarter point, so the body text at the default
    // multiplier (3 x 11 = 33 units) is 8.25 pt and fits the 0.22-inch (15.84 pt) line step.
    static constexpr double kPointsPerFontUnit = 0.25;

    // The report the radio buttons choose.
    Report chosenReport() const;
    static QString reportTitle(Report report);

    // One report as one job on printer (begin, pages, end). False when the printer could not be
    // started, the job failed or the user cancelled it (wasCancelled() tells which).
    bool printReport(Report report, QPrinter *printer);
    // The report into a PDF file (Letter paper), written beside it and renamed into place.
    bool saveReportPdf(Report report, const QString &path);
    // The report's rows as CSV (RFC 4180, UTF-8), written safely; false when it failed or was
    // cancelled, leaving no file behind.
    bool exportCsv(Report report, const QString &path);
    bool wasCancelled() const { return m_cancelled; }
    QString lastError() const { return m_error; }
    // Texts drawn by the last job, for benchmarks.
    qint64 textsDrawn() const { return m_textsDrawn; }

    // Printing operations on the job running now.
    void PrintPageHeader();
    void PrintText(int x, int y, const QString &text);
    // The three reports on the current printer, as OK runs them.
    bool PrintSummaryReport();
    bool PrintPurchaseReport();
    bool PrintHistoryReport();

public slots:
    void FormCreate();
    void FormShow();
    void OKBtnClick();
    void CloseBtnClick();
    void HelpBtnClick();
    void SpinBox2Change();
    void PreviewBtnClick();
    void PdfBtnClick();
    void CsvBtnClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    friend class PageSink;
    // Walks the holdings of the second summary view and, for the purchase and history reports,
    // each holding's records, handing every line to sink; the stores' filters, orders and
    // current rows are as before when it returns. False when cancelled.
    bool walkReport(Report report, ReportSink &sink);
    bool tick(int holding, int holdings);
    void startProgress(Report report, int holdings);
    void endProgress();

    // Page layout of the running job.
    int dx(double inches) const;
    int dy(double inches) const;
    void setFontUnits(int units);
    TextWidth textWidthAt(int units) const;
    double lineHeightAt(int units) const; // in layout inches
    void pageBreak();
    void stepLine();
    void printPlaced(const PlacedText &placed, int y);
    void printLabelled(double x, double valueX, double y, const QString &label, const QString &value);
    void printDashes(double x, double y, int count, const TextWidth &width);
    void printRow(const ReportRow &row);
    void printBlockEnd(std::optional<double> total, const QVariant &aveCost);
    void printSummaryEnd(double extensionTotal, double differenceTotal, double costTotal);
    void printEmptyReport();
    // The texts of a line of data, one a column.
    std::vector<QString> rowCells(const ReportRow &row);
    // The first walk: how wide the texts of each column are at the chosen font size; then the
    // columns fitted to the page.
    void startPages();
    void needWidth(size_t column, const QString &text);
    void measureRow(const ReportRow &row);
    void measureBlockEnd(std::optional<double> total);
    void measureSummaryEnd(double extensionTotal, double differenceTotal, double costTotal);
    void fitColumnsToPage();

    bool offerPdfInstead(const QString &why);
    // A holding or transaction being entered in the main window would be posted by the report's
    // filters: the report waits until it is saved or cancelled. True (after telling the user,
    // when tell is set) while one is.
    bool refusedWhileEditing(bool tell);
    // Asks for a file through the file dialog and saves the chosen report there with save.
    void saveChosenReport(const QString &caption,
                          const QString &filter,
                          const QString &suffix,
                          bool (TPrntPrmt1::*save)(Report, const QString &));
    QString askFileName(const QString &caption, const QString &filter, const QString &suffix);

    Stores *m_stores;
    QTimer *m_automaticQuote;
    Report m_report = Report::Summary;
    QPainter *m_painter = nullptr;
    QPrinter *m_printer = nullptr;
    int m_y = 0; // the running line position in ten-thousandths of a layout inch
    bool m_pageStarted = false;
    QString m_headerAccount;
    int m_ascent = 0;
    std::vector<double> m_neededWidths;
    std::vector<FittedColumn> m_columns;
    TextWidth m_bodyWidth, m_headingWidth, m_headerWidth;
    std::shared_ptr<CellTexts> m_cellTexts;
    qint64 m_textsDrawn = 0;
    bool m_cancelled = false;
    QString m_error;
    QProgressDialog *m_progress = nullptr;
    QElapsedTimer m_progressClock; // since the report started
    qint64 m_lastEvents = 0;
};
