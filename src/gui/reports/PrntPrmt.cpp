/*
 * Runs the report window: three radio buttons choose the report, the spin box sets MULTPLYFONT,
 * and the buttons print, preview, save as PDF or export CSV. Every action first calls
 * refusedWhileEditing, then hands the chosen report to printReport, saveReportPdf or exportCsv. A
 * failure that was not a cancellation is shown with m_error, and OK offers a PDF instead when no
 * printer can be used or printing fails. Printer1 is made in the constructor and deleted in the
 * destructor.
 */
#include "gui/reports/PrntPrmt.h"

#include "core/data/Stores.h"
#include "core/data/TableStore.h"
#include "gui/app/Windows.h"
#include "gui/help/HelpWin.h"
#include "gui/seams/FileDialog.h"
#include "gui/seams/MessageBox.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// Sets the object name and returns the same pointer, so a widget is made and named in one
// expression.
template<typename T>
T *named(T *object, const char *name)
{
    object->setObjectName(QLatin1String(name));
    return object;
}
} // namespace

TPrntPrmt1::TPrntPrmt1(QWidget *parent, Stores *stores, QTimer *automaticQuote)
    : QDialog(parent)
    , m_stores(stores)
    , m_automaticQuote(automaticQuote)
{
    setObjectName(QStringLiteral("PrntPrmt1"));
    setWindowTitle(QStringLiteral("Print Stock Reports"));
    setWindowFlag(Qt::Tool);

    auto *outer = new QVBoxLayout(this);
    GroupBox1 = named(new QGroupBox(QStringLiteral(" Select Report to Print "), this), "GroupBox1");
    auto *radios = new QVBoxLayout(GroupBox1);
    RDPRINT1 = named(new QRadioButton(QStringLiteral("Print Stock/Fund Summary Report"), GroupBox1),
                     "RDPRINT1");
    RDPRINT2 = named(new QRadioButton(QStringLiteral("Print Purchases and Sales Report"), GroupBox1),
                     "RDPRINT2");
    RDPRINT3 = named(new QRadioButton(QStringLiteral("Print Stock/Fund History Report"), GroupBox1),
                     "RDPRINT3");
    RDPRINT1->setChecked(true);
    for (QRadioButton *r : {RDPRINT1, RDPRINT2, RDPRINT3})
        radios->addWidget(r);
    outer->addWidget(GroupBox1);

    auto *fontRow = new QHBoxLayout;
    Label18 = named(new QLabel(QStringLiteral("Select Font Size for Printout:"), this), "Label18");
    SpinBox2 = named(new QSpinBox(this), "SpinBox2");
    // The range is 2 to 7, and the default 3 matches the initial MULTPLYFONT.
    SpinBox2->setRange(2, 7);
    SpinBox2->setValue(3);
    SpinBox2->setToolTip(QStringLiteral("Select Font Size for Printouts:"));
    Label18->setBuddy(SpinBox2);
    SpinBox2->setAccessibleName(Label18->text());
    fontRow->addWidget(Label18);
    fontRow->addWidget(SpinBox2);
    fontRow->addStretch();
    outer->addLayout(fontRow);

    auto *buttons = new QGridLayout;
    OKBtn = named(new QPushButton(QStringLiteral("OK"), this), "OKBtn");
    CloseBtn = named(new QPushButton(QStringLiteral("Close"), this), "CloseBtn");
    HelpBtn = named(new QPushButton(QStringLiteral("Help"), this), "HelpBtn");
    PreviewBtn = named(new QPushButton(tr("Preview"), this), "PreviewBtn");
    PdfBtn = named(new QPushButton(tr("Save as PDF…"), this), "PdfBtn");
    CsvBtn = named(new QPushButton(tr("Export CSV…"), this), "CsvBtn");
    OKBtn->setToolTip(tr("Print the chosen report on the current printer"));
    PreviewBtn->setToolTip(tr("Show the chosen report's pages before printing"));
    PdfBtn->setToolTip(tr("Save the chosen report as a PDF file"));
    CsvBtn->setToolTip(tr("Save the chosen report's rows as a CSV file for a spreadsheet"));
    buttons->addWidget(OKBtn, 0, 0);
    buttons->addWidget(PreviewBtn, 0, 1);
    buttons->addWidget(PdfBtn, 0, 2);
    buttons->addWidget(CsvBtn, 1, 0);
    buttons->addWidget(HelpBtn, 1, 1);
    buttons->addWidget(CloseBtn, 1, 2);
    outer->addLayout(buttons);
    OKBtn->setDefault(true);

    connect(OKBtn, &QPushButton::clicked, this, &TPrntPrmt1::OKBtnClick);
    connect(CloseBtn, &QPushButton::clicked, this, &TPrntPrmt1::CloseBtnClick);
    connect(HelpBtn, &QPushButton::clicked, this, &TPrntPrmt1::HelpBtnClick);
    connect(PreviewBtn, &QPushButton::clicked, this, &TPrntPrmt1::PreviewBtnClick);
    connect(PdfBtn, &QPushButton::clicked, this, &TPrntPrmt1::PdfBtnClick);
    connect(CsvBtn, &QPushButton::clicked, this, &TPrntPrmt1::CsvBtnClick);
    // MULTPLYFONT follows every change of the spin box, not only the value read when the window
    // shows.
    connect(SpinBox2, &QSpinBox::valueChanged, this, &TPrntPrmt1::SpinBox2Change);

    // Printer1 is a plain object without a parent, so the destructor deletes it.
    Printer1 = new QPrinter(QPrinter::HighResolution);
    FormCreate();
}

TPrntPrmt1::~TPrntPrmt1()
{
    delete Printer1;
}

void TPrntPrmt1::FormCreate()
{
    // Placed 20 pixels right of and 20 above the main window; for example, a main window at y 10
    // puts this one at y 0.
    if (const QWidget *main = parentWidget())
        move(main->x() + 20, std::max(0, main->y() - 20)); // never above the screen's top
    resize(320, 240);
    PAGENO = 1;
    // The program's style sheet is set on the application, so this window has it already.
}

void TPrntPrmt1::FormShow()
{
    // The multiplier printing uses is the one the spin box shows, also after a second showing.
    MULTPLYFONT = SpinBox2->value();
}

void TPrntPrmt1::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous show events from the window system skip FormShow; only shows the program asks
    // for read the spin box again.
    if (!event->spontaneous())
        FormShow();
}

void TPrntPrmt1::SpinBox2Change()
{
    MULTPLYFONT = SpinBox2->value();
}

TPrntPrmt1::Report TPrntPrmt1::chosenReport() const
{
    // RDPRINT2 is tested before RDPRINT3, and anything else falls back to Summary.
    if (RDPRINT2->isChecked())
        return Report::Purchase;
    if (RDPRINT3->isChecked())
        return Report::History;
    return Report::Summary;
}

QString TPrntPrmt1::reportTitle(Report report)
{
    switch (report) {
    case Report::Purchase:
        return QStringLiteral("Stock Purchase Report");
    case Report::History:
        return QStringLiteral("Stock History Report");
    // Summary leaves the switch so the final return covers it along with any value outside the
    // enum.
    case Report::Summary:
        break;
    }
    return QStringLiteral("Stock Summary Report");
}

bool TPrntPrmt1::PrintSummaryReport()
{
    return printReport(Report::Summary, Printer1);
}

bool TPrntPrmt1::PrintPurchaseReport()
{
    return printReport(Report::Purchase, Printer1);
}

bool TPrntPrmt1::PrintHistoryReport()
{
    return printReport(Report::History, Printer1);
}

bool TPrntPrmt1::refusedWhileEditing(bool tell)
{
    // Without stores there is nothing to check, so it never refuses.
    if (!m_stores)
        return false;
    for (TableStore *store :
         {m_stores->holdings(), m_stores->transactions(), m_stores->history(), m_stores->holdingsView()}) {
        if (!store)
            continue;
        const TableStore::State state = store->state();
        if (state == TableStore::State::Edit || state == TableStore::State::Insert) {
            // m_error is set even when tell is false, so a caller can still read lastError.
            m_error = tr("a holding or transaction is being entered; save or cancel it first.");
            if (tell)
                MessageBox::warning(this,
                                    tr("Print Stock Reports"),
                                    tr("A holding or transaction is being entered in the main window. Save "
                                       "or cancel it first, then print the report."));
            return true;
        }
    }
    return false;
}

void TPrntPrmt1::OKBtnClick()
{
    if (refusedWhileEditing(true))
        return;
    // A print queue that appeared since the window was made becomes the current printer.
    if (Printer1->outputFormat() == QPrinter::PdfFormat && Printer1->outputFileName().isEmpty()) {
        const QPrinterInfo info = QPrinterInfo::defaultPrinter();
        if (!info.isNull())
            Printer1->setPrinterName(info.printerName());
    }
    // A native printer needs to be valid and named; a PDF printer needs a file name. For example,
    // a PDF printer without a file and no default queue counts as no queue.
    const bool noQueue = Printer1->outputFormat() == QPrinter::NativeFormat
                                 ? (!Printer1->isValid() || Printer1->printerName().isEmpty())
                                 : Printer1->outputFileName().isEmpty();
    if (noQueue) {
        offerPdfInstead(tr("No printer is available on this computer."));
        return;
    }
    // The radio buttons share one group box and are exclusive, so one report runs; a false result
    // skips the rest.
    bool ok = true;
    if (RDPRINT1->isChecked())
        ok = PrintSummaryReport();
    if (ok && RDPRINT2->isChecked())
        ok = PrintPurchaseReport();
    if (ok && RDPRINT3->isChecked())
        ok = PrintHistoryReport();
    // A cancelled job shows nothing.
    if (!ok && !m_cancelled)
        offerPdfInstead(tr("The report could not be printed: %1").arg(m_error));
}

bool TPrntPrmt1::offerPdfInstead(const QString &why)
{
    const auto answer
            = MessageBox::question(this,
                                   tr("Print Stock Reports"),
                                   why + QLatin1Char('\n') + tr("Save the report as a PDF file instead?"));
    // Any answer other than Yes declines the PDF.
    if (answer != QMessageBox::Yes)
        return false;
    // PdfBtnClick checks again for editing and asks for a file; true is returned even if the user
    // then cancels that dialog.
    PdfBtnClick();
    return true;
}

void TPrntPrmt1::CloseBtnClick()
{
    // Hiding keeps the window and its choices, so the Print button can show the same one again.
    hide();
}

void TPrntPrmt1::HelpBtnClick()
{
    THelpWin1::showHelp(THelpWin1::ReportsSection);
}

void TPrntPrmt1::PreviewBtnClick()
{
    if (refusedWhileEditing(true))
        return;
    const Report report = chosenReport();
    // The preview draws on Printer1 and runs modally; each paintRequested runs printReport again
    // on the printer it is given.
    QPrintPreviewDialog preview(Printer1, this);
    preview.setObjectName(QStringLiteral("ReportPreview"));
    preview.setWindowTitle(reportTitle(report));
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, [this, report](QPrinter *printer) {
        if (!printReport(report, printer) && !m_cancelled)
            MessageBox::warning(
                    this, tr("Print Stock Reports"), tr("The report could not be shown: %1").arg(m_error));
    });
    preview.exec();
}

QString TPrntPrmt1::askFileName(const QString &caption, const QString &filter, const QString &suffix)
{
    // Starts in the home folder; an empty name means the dialog was cancelled and is passed back
    // unchanged.
    QString name = FileDialog::getSaveFileName(this, caption, QDir::homePath(), filter);
    if (name.isEmpty())
        return name;
    // A suffix is added only when none was typed: "report" becomes "report.pdf", while
    // "report.txt" is kept as is.
    if (QFileInfo(name).suffix().isEmpty())
        name += QLatin1Char('.') + suffix;
    return name;
}

void TPrntPrmt1::saveChosenReport(const QString &caption,
                                  const QString &filter,
                                  const QString &suffix,
                                  bool (TPrntPrmt1::*save)(Report, const QString &))
{
    if (refusedWhileEditing(true))
        return;
    const Report report = chosenReport();
    // The caption's %1 is the report title, as in "Save Stock Summary Report as PDF".
    const QString name = askFileName(caption.arg(reportTitle(report)), filter, suffix);
    if (name.isEmpty())
        return;
    // save is called through the member pointer; the message shows the path with the platform's
    // separators.
    if (!(this->*save)(report, name) && !m_cancelled)
        MessageBox::warning(
                this,
                tr("Print Stock Reports"),
                tr("The report could not be saved as %1: %2").arg(QDir::toNativeSeparators(name), m_error));
}

void TPrntPrmt1::PdfBtnClick()
{
    saveChosenReport(
            tr("Save %1 as PDF"), tr("PDF files (*.pdf)"), QStringLiteral("pdf"), &TPrntPrmt1::saveReportPdf);
}

void TPrntPrmt1::CsvBtnClick()
{
    saveChosenReport(
            tr("Export %1 as CSV"), tr("CSV files (*.csv)"), QStringLiteral("csv"), &TPrntPrmt1::exportCsv);
}
