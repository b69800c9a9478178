// Quote runs: one account (the Quote button and the automatic quote), all accounts, one holding.
#include "core/data/NumberFormat.h"
#include "core/data/PostWriter.h"
#include "core/data/TableStore.h"
#include "core/data/TextHelpers.h"
#include "core/quotes/HoldingFigures.h"
#include "core/quotes/HttpClient.h"
#include "core/quotes/PriceLookup.h"
#include "core/quotes/PriceText.h"
#include "core/quotes/QuotePrefetcher.h"
#include "core/quotes/ServiceUrls.h"
#include "gui/app/Tillwick.h"
#include "gui/app/Windows.h"
#include "gui/binding/StringGrid.h"
#include "gui/quotes/GridColumns.h"
#include "gui/quotes/Rename.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMediaPlayer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QStatusBar>
#include <QTabWidget>
#include <QTreeWidget>
#include <QUrl>

namespace {

struct ShownHoldings
{
    QList<QVariant> ids;
    QStringList symbols; // lower case, as the quote pages are asked for them
    QStringList shown;   // as the grid shows them
};

ShownHoldings shownHoldings(const TableStore &s)
{
    ShownHoldings holdings;
    const int idField = s.fieldIndex(u"ID");
    const int symbolField = s.fieldIndex(u"Symbol");
    for (int row = 0; row < s.rowsShown(); ++row) {
        holdings.ids << s.valueAt(row, idField);
        const QString symbol = s.valueAt(row, symbolField).toString();
        holdings.symbols << symbol.toLower();
        holdings.shown << symbol;
    }
    return holdings;
}

void keepResponse(TTillwick1 *w, const QuoteLookupResult &result)
{
    w->LRESPONSE = result.last;
    w->Memo12 = QString::fromUtf8(result.lastBody);
}

// Whether the lookup gave a price a holding takes: a page that settled it with a number above 0.
bool foundPrice(const QuoteLookupResult &result)
{
    return result.found && priceNumber(result.priceText).value_or(0) > 0;
}
} // namespace

void TTillwick1::setQuoteControlsEnabled(bool enabled)
{
    for (QWidget *w : {static_cast<QWidget *>(TNewBtn),
                       static_cast<QWidget *>(TSaveBtn),
                       static_cast<QWidget *>(TAddRowBtn),
                       static_cast<QWidget *>(TDelBtn),
                       static_cast<QWidget *>(TUpBtn),
                       static_cast<QWidget *>(TDwnBtn),
                       static_cast<QWidget *>(TPrintBtn),
                       static_cast<QWidget *>(TMergeBtn),
                       static_cast<QWidget *>(TRenameBtn),
                       static_cast<QWidget *>(TMenuBtn),
                       static_cast<QWidget *>(TTotalBtn),
                       static_cast<QWidget *>(TClcAveCst),
                       static_cast<QWidget *>(TSortBtn),
                       static_cast<QWidget *>(TSinglQtBtn),
                       static_cast<QWidget *>(TAllQtBtn),
                       static_cast<QWidget *>(TabControl1),
                       static_cast<QWidget *>(TreeView1)})
        w->setEnabled(enabled);
}

bool TTillwick1::refusedDuringQuoteRun()
{
    if (!m_quoteRunning)
        return false;
    StatusBar1->showMessage(tr("The holdings cannot be changed while quotes are retrieved."), 4000);
    return true;
}

void TTillwick1::TQuoteBtnClick()
{
    if (m_quoteRunning) {
        CANCEL_FLG = true;
        return;
    }
    if (m_singleQuoteRunning || m_retrievingNames)
        return;
    quoteAccount();
}

void TTillwick1::quoteAccount()
{
    const QScopedValueRollback running(m_quoteRunning, true);
    // Every holding is posted as its price comes; the run writes them once at its end.
    const PostWriter::Batch batch(m_postWriter);
    const QString account = CURRENT_ACCOUNT;
    // All Quotes tells of every account's misses at its end.
    if (!ALLQUOTES_FLG)
        m_unpricedSymbols.clear();
    forgetUnpricedNote();
    beginQuoteRun();
    const bool wasMaximized = showAccountForQuotes(account);
    quoteShownHoldings();
    endQuoteRun(account);
    showAccountAfterQuotes(account, wasMaximized);
}

void TTillwick1::beginQuoteRun()
{
    WKTRANSACTION = QStringLiteral("Chart");
    SRCHMUTFD1 = lastPriceMarker();
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    m_busyAction->setVisible(true);
    StringGrid1->setReadOnly(true);
    StringGrid2->setReadOnly(true);
    CANCEL_FLG = false;
    TQuoteBtn->setText(QStringLiteral("STOP"));
    setQuoteControlsEnabled(false);
}

bool TTillwick1::showAccountForQuotes(const QString &account)
{
    WKTOTAL1 = WKTOTAL2 = 0;
    // A long list gets the whole screen for the run; the window then goes back as the user had it.
    const bool wasMaximized = isMaximized();
    if (StringGrid1->model()->rowCount() > 25)
        showMaximized();
    QGuiApplication::processEvents();

    TableStore &s = *ClientDataSet1;
    s.setFilter(accountFilter(account));
    s.first();
    if (CHKAVCST->isChecked())
        CalcAccountAveCosts();
    SKIP_FLG = false;
    SetupAllGrids();
    s.first();
    for (QLabel *label : {Label5, Label10, Label11, Label20})
        label->show();
    return wasMaximized;
}

void TTillwick1::quoteShownHoldings()
{
    TableStore &s = *ClientDataSet1;
    // The holdings are taken first: posting a new price may reorder them (sorted by price).
    const auto [ids, symbols, shownSymbols] = shownHoldings(s);
    QuotePrefetcher prefetcher(NetHTTP1, quoteBaseUrl());
    if (m_quoteConcurrency > 1) {
        prefetcher.setMaxLookups(m_quoteConcurrency);
        prefetcher.start(symbols);
    }

    double accountDifference = 0;
    for (int i = 0; i < ids.size(); ++i) {
        if (!s.locate(QStringLiteral("ID"), ids[i]))
            continue;
        int row = s.recNo();
        StringGrid1->scrollTo(StringGrid1->model()->index(row, HoldingColumn::Symbol),
                              QAbstractItemView::PositionAtTop);
        const double oldPrice = numberAt(s, row, u"Price");
        const double oldExtension = numberAt(s, row, u"Extension");
        WKTOTAL1 += oldExtension;

        // One at a time the walk starts only now; otherwise the next pages are already coming.
        const QuoteLookupResult result = m_quoteConcurrency > 1
                                                 ? prefetcher.take(i)
                                                 : lookupPrice(*NetHTTP1, quoteBaseUrl(), symbols[i]);
        keepResponse(this, result);
        // Events ran while waiting: find the holding again.
        if (!s.locate(QStringLiteral("ID"), ids[i]))
            continue;
        row = s.recNo();
        if (!foundPrice(result)) {
            m_unpricedSymbols << shownSymbols[i];
            noteUnpriced(*ClientDataSet1);
        }
        if (result.found && !result.priceText.isEmpty()) {
            const QuotedHolding quote = postQuotedPrice(row, result.priceText, oldPrice, oldExtension);
            row = s.recNo();
            accountDifference += quote.change;
            if (RDHIST2->isChecked())
                AddHistoryRecord();
            showQuotedHolding(row, symbols[i], quote.change, accountDifference);
        }
        WKTOTAL2 += numberAt(s, row, u"Extension");
        QGuiApplication::processEvents();
        if (CANCEL_FLG) {
            CANCEL_FLG = false;
            break;
        }
    }
    prefetcher.cancel();
}

QuotedHolding
TTillwick1::postQuotedPrice(int row, const QString &priceText, double oldPrice, double oldExtension)
{
    TableStore &s = *ClientDataSet1;
    const double quantity = numberAt(s, row, u"Quantity");
    const QuotedHolding quote = quotedHolding(priceText, oldPrice, oldExtension, quantity);
    s.edit();
    s.setValue(QStringLiteral("Price"), quote.price);
    if (quantity * s.value(QStringLiteral("AveCost")).toDouble() == 0)
        s.setValue(QStringLiteral("PercentDiff"), 0.0);
    s.post();
    return quote;
}

// The status bar tells of the holding just quoted as its line in the grid shows it.
void TTillwick1::showQuotedHolding(int row, const QString &symbol, double change, double accountDifference)
{
    const auto text = [this, row](int column) {
        return StringGrid1->shownText(row, column);
    };
    Label5->setText(QStringLiteral(" ") + symbol + QStringLiteral(" - ") + text(HoldingColumn::Name));
    Label10->setText(QStringLiteral("Quote Total: ") + text(HoldingColumn::Quantity) + QStringLiteral(" x ")
                     + text(HoldingColumn::Price) + QStringLiteral(" = ") + text(HoldingColumn::Extension));
    Label11->setText(QStringLiteral(" Quote Total Difference: ") + text(HoldingColumn::Extension)
                     + QStringLiteral(" - ") + text(HoldingColumn::Quantity) + QStringLiteral(" x ")
                     + text(HoldingColumn::AveCost).left(8) + QStringLiteral(" = ")
                     + text(HoldingColumn::Difference).left(8)
                     + QStringLiteral("              Difference Since Last Quote:  ")
                     + formatAmount4n(change));
    Label20->setText(QStringLiteral(" Account Total Difference: ") + formatAmount4n(accountDifference));
}

void TTillwick1::endQuoteRun(const QString &account)
{
    CalcAccountTotals(account);
    WKTOTAL4 += WKTOTAL3;
    Label11->setText(Label11->text() + QStringLiteral("              Running Total:   ")
                     + formatAmount4n(WKTOTAL4));
    Label11->repaint();

    QGuiApplication::restoreOverrideCursor();
    TQuoteBtn->setText(QStringLiteral("Quote"));
    TQuoteBtn->setEnabled(true);
    setQuoteControlsEnabled(true);
    m_busyAction->setVisible(ClientDataSet3->isLoading());
    Label20->hide();

    ClientDataSet1->write();
    QGuiApplication::processEvents();
}

void TTillwick1::showAccountAfterQuotes(const QString &account, bool wasMaximized)
{
    TableStore &s = *ClientDataSet1;
    BuildAccountTree();
    s.setFilter(QString());
    AddHoldingLines();
    CURRENT_ACCOUNT = account;
    s.setFilter(accountFilter(account));
    StringGrid1Click();
    // Moving to the holding cleared the notes of the run: the misses stay told.
    noteUnpriced(s);
    chartFollowsHistory();

    if (CHKAUDIOPLY->isChecked() && !Edit4->text().isEmpty()) {
        MediaPlayer1->setSource(QUrl::fromLocalFile(Edit4->text()));
        MediaPlayer1->play();
    }

    StringGrid1->setReadOnly(false);
    StringGrid2->setReadOnly(false);
    if (isMaximized() && !wasMaximized)
        showNormal();
}

void TTillwick1::TSinglQtBtnClick()
{
    const int row = StringGrid1->currentIndex().row();
    if (row < 0 || m_quoteRunning || m_singleQuoteRunning || m_retrievingNames)
        return;
    const QScopedValueRollback running(m_singleQuoteRunning, true);
    TableStore &s = *ClientDataSet1;
    if (!s.setRecNo(row))
        return;
    m_unpricedSymbols.clear();
    forgetUnpricedNote();
    const QVariant id = s.value(QStringLiteral("ID"));
    const QString symbol = s.valueAt(row, s.fieldIndex(u"Symbol")).toString().toLower();
    const double oldPrice = numberAt(s, row, u"Price");
    WKTOTAL1 = numberAt(s, row, u"Extension");
    SRCHMUTFD1 = lastPriceMarker();

    const QuoteLookupResult result = lookupPrice(*NetHTTP1, quoteBaseUrl(), symbol);
    keepResponse(this, result);
    // Events ran while waiting: find the holding again.
    if (!s.locate(QStringLiteral("ID"), id))
        return;
    if (!foundPrice(result))
        m_unpricedSymbols << s.value(QStringLiteral("Symbol")).toString();
    if (result.found) {
        const double price = priceFromText(result.priceText, oldPrice);
        const double quantity = numberAt(s, s.recNo(), u"Quantity");
        s.edit();
        if (price > 0)
            s.setValue(QStringLiteral("Price"), price);
        if (quantity * s.value(QStringLiteral("AveCost")).toDouble() == 0)
            s.setValue(QStringLiteral("PercentDiff"), 0.0);
        s.post();
        if (RDHIST2->isChecked())
            AddHistoryRecord();
    }
    const int at = s.recNo();
    const auto text = [this, at](int column) {
        return StringGrid1->shownText(at, column);
    };
    WKTOTAL2 = numberAt(s, at, u"Extension");
    Label5->setText(text(HoldingColumn::Symbol) + QStringLiteral(" - ") + text(HoldingColumn::Name));
    Label10->setText(text(HoldingColumn::Quantity) + QStringLiteral(" x ") + text(HoldingColumn::Price)
                     + QStringLiteral(" = ") + text(HoldingColumn::Extension));
    Label11->setText(text(HoldingColumn::Extension) + QStringLiteral(" - ") + text(HoldingColumn::Quantity)
                     + QStringLiteral(" x ") + text(HoldingColumn::AveCost).left(8) + QStringLiteral(" = ")
                     + text(HoldingColumn::Difference).left(8));
    QGuiApplication::processEvents();
    CalcAccountTotals(CURRENT_ACCOUNT);
    noteUnpriced(s);
    StringGrid1->setReadOnly(false);
    StringGrid2->setReadOnly(false);
}

void TTillwick1::noteUnpriced(const TableStore &store)
{
    if (m_unpricedSymbols.isEmpty())
        return;
    m_unpricedNote = tr("No price found for %1").arg(m_unpricedSymbols.join(QStringLiteral(", ")));
    noteStatus(Label21, m_unpricedNote, store);
}

void TTillwick1::forgetUnpricedNote()
{
    // A new quote tells afresh; a note of another kind stays.
    if (!m_unpricedNote.isEmpty() && Label21->text() == m_unpricedNote)
        Label21->clear();
    m_unpricedNote.clear();
}

void TTillwick1::TAllQtBtnClick()
{
    if (m_quoteRunning || m_singleQuoteRunning || m_retrievingNames)
        return;
    WKTOTAL4 = 0;
    m_unpricedSymbols.clear();
    TreeView1->collapseAll();
    const QScopedValueRollback allQuotes(ALLQUOTES_FLG, true);
    const int accounts = TreeView1->topLevelItemCount();
    for (int k = 0; k < accounts && k < TreeView1->topLevelItemCount(); ++k) {
        // Quit during a run ends the whole round, not only that account's run.
        if (!isVisible())
            break;
        selectAccountLine(k);
        quoteAccount();
    }
    ALLQUOTES_FLG = false;
    if (accounts > 0 && ClientDataSet3->isOpen())
        ClientDataSet3->write();
}

void TTillwick1::Timer1Timer()
{
    const QDateTime now = clock();
    Label1->setText(QLocale::system().toString(now.date(), QLocale::ShortFormat) + QLatin1Char(' ')
                    + now.time().toString(QStringLiteral("HH:mm:ss")));
    if (!USE_TIMER_FLG || m_quoteRunning || m_singleQuoteRunning || m_retrievingNames)
        return;
    const qint64 seconds = now.toSecsSinceEpoch();
    if (TIME_ACCUM == 0) {
        TIME1 = seconds;
        TIME_ACCUM = 1000;
        return;
    }
    TIME_ACCUM = int(seconds - TIME1);
    if (TIME_ACCUM > TIMER_INTERVAL) {
        TIME1 = seconds;
        TIME_ACCUM = 0;
        quoteAccount();
    }
}

void TTillwick1::TRenameBtnClick()
{
    if (!RENMPRMPT_FLG)
        ReName1 = new TReName1(this);
    ReName1->show();
    ReName1->raise();
}
