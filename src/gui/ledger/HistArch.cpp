/*
 * A dialog over the history archive with its own store, which is opened each time the dialog shows
 * and closed when it closes or is destroyed. The toolbar builds a query one line at a time in
 * Memo1 from a field, an operator, a value and AND or OR. Go joins the lines into one filter,
 * applies it and redraws the value lines and bars from the records it leaves. The navigator moves
 * through those records or reapplies the filter, and the delete buttons remove the current record
 * or every shown one and write the file at once.
 */
#include "gui/ledger/HistArch.h"

#include "core/data/DataFiles.h"
#include "core/data/Layouts.h"
#include "core/data/TableStore.h"
#include "core/data/TextHelpers.h"
#include "core/ledger/ChartData.h"
#include "gui/app/WidgetHelpers.h"
#include "gui/app/Windows.h"
#include "gui/binding/StringGrid.h"
#include "gui/help/HelpWin.h"
#include "gui/ledger/ChartView.h"
#include "gui/quotes/GridColumns.h"
#include "gui/seams/MessageBox.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>
#include <QtCharts/QBarSeries>
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>

namespace {
// A null hint leaves the button without a tooltip.
QPushButton *button(const char *caption, const char *hint, QWidget *parent, const char *name)
{
    auto *b = named(new QPushButton(QString::fromLatin1(caption), parent), name);
    if (hint)
        b->setToolTip(QString::fromLatin1(hint));
    return b;
}

// The list is editable, so a value not in items can be typed; a null hint leaves it without a
// tooltip.
QComboBox *editableList(const QStringList &items, const char *hint, QWidget *parent, const char *name)
{
    auto *list = named(new QComboBox(parent), name);
    list->setEditable(true);
    list->addItems(items);
    if (hint)
        list->setToolTip(QString::fromLatin1(hint));
    return list;
}

} // namespace

THistArch1::THistArch1(QWidget *parent, const DataPaths &paths)
    : QDialog(parent)
    , m_paths(paths)
{
    setObjectName(QStringLiteral("HistArch1"));
    setWindowTitle(QStringLiteral("History Archive"));
    resize(1145, 633);

    // The store is the dialog's child, laid out as history records and set case-insensitive. Its
    // file is opened only when the dialog shows.
    ClientDataSet8 = new TableStore(historyFields(), this);
    ClientDataSet8->setObjectName(QStringLiteral("ClientDataSet8"));
    ClientDataSet8->setCaseInsensitive(true);

    auto *layout = new QVBoxLayout(this);
    auto *bar = new QWidget(this);
    createToolBar(bar);
    layout->addWidget(bar);

    auto *split = new QSplitter(Qt::Horizontal, this);
    StringGrid1 = named(new StringGrid(split), "StringGrid1");
    StringGrid1->setAccessibleName(tr("Archived history"));
    StringGrid1->setReadOnly(true);
    StringGrid1->setRowSelection(true);
    auto *right = new QWidget(split);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    auto *queryHead = new QHBoxLayout;
    Label3 = named(new QLabel(QStringLiteral("Query Selection "), right), "Label3");
    CleQrySelBtn = button("Clear", "Clear Query Selection", right, "CleQrySelBtn");
    queryHead->addWidget(Label3);
    queryHead->addStretch();
    queryHead->addWidget(CleQrySelBtn);
    rightLayout->addLayout(queryHead);
    Memo1 = named(new QPlainTextEdit(right), "Memo1");
    Memo1->setAccessibleName(Label3->text().trimmed());
    Memo1->setMaximumHeight(90);
    rightLayout->addWidget(Memo1);
    Chart1 = makeChartView(right, "Chart1", QStringLiteral("Stock Value vs. Date"));
    Chart1->chart()->setBackgroundBrush(QColor(0xF5, 0xF5, 0xF5));
    Chart3 = makeChartView(right, "Chart3", QStringLiteral("Stock Amounts"));
    rightLayout->addWidget(Chart1, 1);
    rightLayout->addWidget(Chart3, 1);
    split->addWidget(StringGrid1);
    split->addWidget(right);
    split->setSizes({620, 525});
    layout->addWidget(split, 1);

    // The grid is bound only once the layout holds it, and FormCreate runs last, after every
    // widget exists.
    StringGrid1->setStore(ClientDataSet8, QStringLiteral("ClientDataSet8"));
    connect(TQueryBtn, &QPushButton::clicked, this, &THistArch1::TQueryBtnClick);
    connect(CleQrySelBtn, &QPushButton::clicked, this, &THistArch1::CleQrySelBtnClick);
    connect(TDelBtn, &QPushButton::clicked, this, &THistArch1::TDelBtnClick);
    connect(TDelAllBtn, &QPushButton::clicked, this, &THistArch1::TDelAllBtnClick);
    connect(THelpBtn, &QPushButton::clicked, this, &THistArch1::THelpBtnClick);
    connect(TCloseBtn, &QPushButton::clicked, this, &THistArch1::TCloseBtnClick);
    FormCreate();
}

// The store still exists here, because it is a child deleted after this body runs. FormClose's
// isOpen check makes a second close after closeEvent do nothing.
THistArch1::~THistArch1()
{
    FormClose();
}

namespace {
// The navigator's moves: plain functions, which a button's handler holds more simply than members.
void toFirst(TableStore &s)
{
    s.first();
}
void toPrior(TableStore &s)
{
    s.prior();
}
void toNext(TableStore &s)
{
    s.next();
}
void toLast(TableStore &s)
{
    s.last();
}
} // namespace

void THistArch1::createToolBar(QWidget *bar)
{
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    BindNavigator1 = named(new QWidget(bar), "BindNavigator1");
    auto *navigator = new QHBoxLayout(BindNavigator1);
    navigator->setContentsMargins(0, 0, 0, 0);
    navigator->setSpacing(2);
    struct Step
    {
        const char *caption;
        const char *hint;
        void (*move)(TableStore &); // none: refresh
    };
    for (const Step &step : {Step{"\u00ab", "First record", toFirst},
                             Step{"\u2039", "Prior record", toPrior},
                             Step{"\u203a", "Next record", toNext},
                             Step{"\u00bb", "Last record", toLast},
                             Step{"\u21bb", "Refresh", nullptr}}) {
        auto *b = new QPushButton(QString::fromUtf8(step.caption), BindNavigator1);
        b->setToolTip(tr(step.hint));
        b->setAccessibleName(tr(step.hint));
        b->setFixedWidth(34);
        // The function pointer is copied into the lambda, because step ends with the loop.
        const auto move = step.move;
        connect(b, &QPushButton::clicked, this, [this, move] {
            // Every navigator button does nothing while the archive is closed. Refresh sets the
            // same filter again, so the shown records are worked out afresh.
            if (!ClientDataSet8->isOpen())
                return;
            if (move)
                move(*ClientDataSet8);
            else
                ClientDataSet8->setFilter(ClientDataSet8->filter());
        });
        navigator->addWidget(b);
    }
    row->addWidget(BindNavigator1);
    CMBFIELDFLT = editableList({}, "Select Field to Select Values", bar, "CMBFIELDFLT");
    CMBFIELDFLT->setMinimumWidth(130);
    CMBOPR = editableList({QStringLiteral("="),
                           QStringLiteral("<="),
                           QStringLiteral(">="),
                           QStringLiteral("<"),
                           QStringLiteral(">"),
                           QStringLiteral("<>")},
                          "Select Operator to Select Values in Field       ",
                          bar,
                          "CMBOPR");
    // The operator list starts on the = entry.
    CMBOPR->setCurrentIndex(0);
    Edit1 = named(new QLineEdit(bar), "Edit1");
    Edit1->setToolTip(QStringLiteral("Value to use to select records in Field on Left"));
    Edit1->setAccessibleName(tr("Value"));
    CMBLGOP = editableList({QStringLiteral("AND"), QStringLiteral("OR")}, nullptr, bar, "CMBLGOP");
    // New query lines join with OR unless the user picks AND.
    CMBLGOP->setCurrentIndex(1);
    TQueryBtn = button("Go", "Filter Table by Criteria on the left", bar, "TQueryBtn");
    TDelBtn = button("Delete", "Remove Current Row", bar, "TDelBtn");
    TDelAllBtn = button("Delete All", "Delete all Archived History", bar, "TDelAllBtn");
    THelpBtn = button("Help", nullptr, bar, "THelpBtn");
    TCloseBtn = button("Close", nullptr, bar, "TCloseBtn");
    for (QWidget *w : QWidgetList{CMBFIELDFLT, CMBOPR, Edit1, CMBLGOP, TQueryBtn, TDelBtn, TDelAllBtn})
        row->addWidget(w);
    row->addStretch();
    row->addWidget(THelpBtn);
    row->addWidget(TCloseBtn);
}

void THistArch1::FormCreate()
{
    // The program's style sheet is set on the application, so this window has it already.
}

void THistArch1::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

void THistArch1::closeEvent(QCloseEvent *event)
{
    FormClose();
    QDialog::closeEvent(event);
}

// Opens or creates the archive file; on failure it warns with the store's error and returns false.
// Otherwise it moves to the last record, applies the history order and clears any filter.
bool THistArch1::OpenArchive()
{
    TableStore &a = *ClientDataSet8;
    if (!openOrCreateTable(a, m_paths.tablePath(TableFileName::HistoryArcv))) {
        MessageBox::warning(this, windowTitle(), a.lastError());
        return false;
    }
    a.last();
    a.setIndexFieldNames(historyOrder());
    a.setFilter(QString());
    return true;
}

void THistArch1::FormShow()
{
    if (!OpenArchive())
        return;
    TableStore &a = *ClientDataSet8;
    StringGrid1->hideColumn(HoldingColumn::ID);
    for (int column = HoldingColumn::ID + 1; column < StringGrid1->columnCount(); ++column)
        StringGrid1->setColumnWidth(column, 160);
    // The blocker keeps the refill from emitting the combo's change signals until FormShow
    // returns.
    const QSignalBlocker block(CMBFIELDFLT);
    CMBFIELDFLT->clear();
    for (const FieldDef &field : a.fields())
        CMBFIELDFLT->addItem(field.name);
    // Selects the field at HoldingColumn::AccountNo's position in the store's field order.
    CMBFIELDFLT->setCurrentIndex(HoldingColumn::AccountNo);
    // The value is the account of the record current after OpenArchive, or empty if no record is
    // current.
    Edit1->setText(a.recNo() >= 0 ? a.value(QStringLiteral("AccountNo")).toString() : QString());
    // Each showing starts a fresh query: lines kept from an earlier showing would join this one
    // without an operator between them, a filter nobody could apply.
    Memo1->clear();
    // The seed line has no logical operator. TQueryBtnClick then finds the memo not empty and adds
    // a second line with the operator from the list; with CMBLGOP on OR, the filter is the seed
    // line followed by an OR line on the same field and value.
    addQueryLine(false, QStringLiteral(" = "));
    TQueryBtnClick();
}

// Builds one line: the logical operator and a space when withOperator is set, then the trimmed
// field name in brackets, the operator, and the trimmed value as quotedFilterValue renders it. For
// example, AND, Symbol and >= give "AND [Symbol] >= " followed by the value.
void THistArch1::addQueryLine(bool withOperator, const QString &op)
{
    const QString line = (withOperator ? CMBLGOP->currentText() + QLatin1Char(' ') : QString())
                         + QLatin1Char('[') + CMBFIELDFLT->currentText().trimmed() + QStringLiteral("] ") + op
                         + QLatin1Char(' ') + quotedFilterValue(Edit1->text().trimmed());
    Memo1->appendPlainText(line);
}

void THistArch1::TQueryBtnClick()
{
    // Nothing happens when no field is chosen or typed.
    if (CMBFIELDFLT->currentIndex() < 0 && CMBFIELDFLT->currentText().trimmed().isEmpty())
        return;
    TableStore &a = *ClientDataSet8;
    if (!a.isOpen() && !OpenArchive())
        return;
    // An empty value drops the filter entirely, leaving the memo and the charts as they are.
    if (Edit1->text().isEmpty()) {
        a.setFilter(QString());
        return;
    }
    const bool first = Memo1->toPlainText().isEmpty();
    addQueryLine(!first, CMBOPR->currentText().trimmed());
    // Lines are joined with nothing between them; each line after the first starts with its own
    // AND or OR.
    const QString filter = Memo1->toPlainText().split(QLatin1Char('\n')).join(QString());
    // When the filter is rejected, the new line stays in the memo and the charts keep their last
    // drawing.
    if (!a.setFilter(filter)) {
        MessageBox::warning(this, windowTitle(), a.lastError());
        return;
    }
    a.first();
    // Fresh series on each run keep ArchChartSetup's additions from piling up. They also give it a
    // line series and a bar series at index 0.
    Chart1->chart()->removeAllSeries();
    Chart3->chart()->removeAllSeries();
    Chart1->chart()->addSeries(new QLineSeries);
    Chart3->chart()->addSeries(new QBarSeries);
    ArchChartSetup();
}

// The title and series 0 come from the first shown record; series 0 gets a name and colour but no
// points. Each group then gets a new series, the first three a fixed colour and the rest the
// chart's own.
void THistArch1::ArchChartSetup()
{
    TableStore &a = *ClientDataSet8;
    QChart *values = Chart1->chart();
    for (QAbstractSeries *series : values->series())
        static_cast<QLineSeries *>(series)->clear();
    // With no shown records, the lines are left empty under the old title.
    if (a.rowsShown() == 0)
        return;
    a.first();
    values->setTitle(QStringLiteral("Stock Value vs. Date - ")
                     + a.value(QStringLiteral("AccountNo")).toString());
    auto *zero = static_cast<QLineSeries *>(values->series().value(0));
    if (!zero) {
        zero = new QLineSeries;
        values->addSeries(zero);
    }
    zero->setName(a.value(QStringLiteral("Symbol")).toString());
    zero->setColor(QColor::fromRgba(0xFF2323AC));

    const QList<ValuePoint> records = shownValuePoints(a);
    const QList<ValueLine> groups = valueLines(records);
    const QRgb colours[] = {0xFF00FFFF, 0xFFFF0000, 0xFFADFF2F};
    for (int g = 0; g < groups.size(); ++g) {
        auto *series = new QLineSeries;
        values->addSeries(series);
        if (g < 3)
            series->setColor(QColor::fromRgba(colours[g]));
        series->setName(groups[g].symbol);
        series->replace(groups[g].points);
    }
    // Series 0 ends up named for the last group's symbol, unlike the loop's per-group names.
    zero->setName(QStringLiteral("Stock Value vs. Date for - ") + groups.last().symbol);
    fitLineAxes(values, groups);

    // A bar a record, in the order shown.
    if (auto *bars = static_cast<QBarSeries *>(Chart3->chart()->series().value(0)))
        showBars(Chart3->chart(), bars, records);
}

// Clears only the query text; the filter in force stays until Go runs again.
void THistArch1::CleQrySelBtnClick()
{
    Memo1->clear();
}

void THistArch1::writeArchive()
{
    ClientDataSet8->write();
}

// Needs an open store with a current shown record and a Yes answer. The record is then removed and
// the file written at once.
void THistArch1::TDelBtnClick()
{
    TableStore &a = *ClientDataSet8;
    // Any shown record can go: the one the user selected.
    if (!a.isOpen() || a.rowsShown() == 0 || a.recNo() < 0)
        return;
    if (MessageBox::warning(this,
                            windowTitle(),
                            QStringLiteral("Do You want to Delete Record ?"),
                            QMessageBox::Yes | QMessageBox::No)
        != QMessageBox::Yes)
        return;
    a.remove();
    writeArchive(); // a deletion is kept even if the program ends with the window open
}

void THistArch1::TDelAllBtnClick()
{
    TableStore &a = *ClientDataSet8;
    if (!a.isOpen() || a.rowsShown() == 0)
        return;
    if (MessageBox::warning(this,
                            windowTitle(),
                            QStringLiteral("Do You want to Delete All History Records  Showing ?"),
                            QMessageBox::Yes | QMessageBox::No)
        != QMessageBox::Yes)
        return;
    // Removes only the records the current filter shows, then writes, so any record filtered out
    // stays archived.
    a.removeShown();
    writeArchive();
    MessageBox::warning(this, windowTitle(), QStringLiteral("History File Cleared."), QMessageBox::Ok);
}

void THistArch1::THelpBtnClick()
{
    THelpWin1::showHelp();
}

void THistArch1::TCloseBtnClick()
{
    close();
}

// Closing the store on each close lets the next showing reopen it from the file.
void THistArch1::FormClose()
{
    if (ClientDataSet8 && ClientDataSet8->isOpen())
        ClientDataSet8->close();
}
