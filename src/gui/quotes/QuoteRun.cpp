// A quote run over one account: the run object, driven by its answers, and the window's steps it
// takes at its start, for each holding and at its end.
#include "gui/quotes/QuoteRun.h"

#include "core/data/NumberFormat.h"
#include "core/data/Stores.h"
#include "core/data/TableStore.h"
#include "core/data/TextHelpers.h"
#include "core/quotes/HoldingFigures.h"
#include "core/quotes/HttpClient.h"
#include "core/quotes/PriceText.h"
#include "core/quotes/QuotePrefetcher.h"
#include "core/quotes/ServiceUrls.h"
#include "gui/accounts/AccountsPane.h"
#include "gui/app/OptionsTab.h"
#include "gui/app/Tillwick.h"
#include "gui/binding/StringGrid.h"
#include "gui/ledger/GraphsTab.h"
#include "gui/ledger/HistoryTab.h"
#include "gui/ledger/PurchasesTab.h"
#include "gui/quotes/GridColumns.h"

#include <QAction>
#include <QGuiApplication>
#include <QLabel>
#include <QMediaPlayer>
#include <QPushButton>
#include <QUrl>

void TTillwick1::keepQuoteResponse(const QuoteLookupResult &result)
{
    LRESPONSE = result.last;
    Memo12 = QString::fromUtf8(result.lastBody);
}

QuoteRun::QuoteRun(TTillwick1 *window)
    : QObject(window)
    , m_window(window)
    , m_prefetcher(new QuotePrefetcher(window->NetHTTP1, quoteBaseUrl(), this))
{
    m_prefetcher->setMaxLookups(window->m_quoteConcurrency);
    connect(m_prefetcher, &QuotePrefetcher::resultReady, this, &QuoteRun::priceArrived);
    m_endSoon.setSingleShot(true);
    m_endSoon.setInterval(0);
    connect(&m_endSoon, &QTimer::timeout, this, &QuoteRun::end);
}

QuoteRun::~QuoteRun()
{
    // Gone with its window, the run tells nobody: only what it holds is let go.
    m_prefetcher->cancel();
}

void QuoteRun::start()
{
    TTillwick1 *w = m_window;
    m_batch.emplace(w->postWriter());
    m_account = w->currentAccount();
    // All Quotes tells of every account's misses at its end.
    if (!w->ALLQUOTES_FLG)
        w->m_unpricedSymbols.clear();
    w->forgetUnpricedNote();
    w->beginQuoteRun();
    m_wasMaximized = w->showAccountForQuotes(m_account);

    const TableStore &s = *w->m_stores->holdings();
    const int idField = s.fieldIndex(u"ID");
    const int symbolField = s.fieldIndex(u"Symbol");
    for (int row = 0; row < s.rowsShown(); ++row) {
        m_ids << s.valueAt(row, idField);
        const QString symbol = s.valueAt(row, symbolField).toString();
        m_symbols << symbol.toLower();
        m_shown << symbol;
    }
    if (m_ids.isEmpty()) {
        end();
        return;
    }
    showHolding(0);
    m_prefetcher->start(m_symbols);
}

void QuoteRun::stop()
{
    m_stopping = true;
    m_prefetcher->finishOnlyTheNext();
}

void QuoteRun::abandon()
{
    end();
}

void QuoteRun::showHolding(int index)
{
    TableStore &s = *m_window->m_stores->holdings();
    if (s.locate(QStringLiteral("ID"), m_ids.at(index)))
        m_window->StringGrid1->scrollTo(
                m_window->StringGrid1->model()->index(s.recNo(), HoldingColumn::Symbol),
                QAbstractItemView::PositionAtTop);
}

void QuoteRun::priceArrived(int index, const QuoteLookupResult &result)
{
    TTillwick1 *w = m_window;
    TableStore &s = *w->m_stores->holdings();
    w->keepQuoteResponse(result);
    // The answer finds its holding by its ID: an earlier post may have moved it in the grid.
    if (s.locate(QStringLiteral("ID"), m_ids.at(index))) {
        int row = s.recNo();
        const double oldPrice = numberAt(s, row, u"Price");
        const double oldExtension = numberAt(s, row, u"Extension");
        w->WKTOTAL1 += oldExtension;
        if (!foundPrice(result)) {
            w->m_unpricedSymbols << m_shown.at(index);
            w->noteUnpriced(s);
        }
        if (result.found && !result.priceText.isEmpty()) {
            const QuotedHolding quote = w->postQuotedPrice(row, result.priceText, oldPrice, oldExtension);
            row = s.recNo();
            m_accountDifference += quote.change;
            if (w->options()->historyOnQuote())
                w->m_history->AddHistoryRecord();
            w->showQuotedHolding(row, m_symbols.at(index), quote.change, m_accountDifference);
        }
        w->WKTOTAL2 += numberAt(s, row, u"Extension");
    }
    // The end steps come on a turn of the event loop of their own, after what this holding showed.
    if (m_stopping || m_prefetcher->isDone())
        m_endSoon.start();
    else
        showHolding(index + 1);
}

void QuoteRun::end()
{
    if (m_ended)
        return;
    m_ended = true;
    m_prefetcher->cancel();
    TTillwick1 *w = m_window;
    w->endQuoteRun(m_account);
    w->showAccountAfterQuotes(m_account, m_wasMaximized);
    m_batch.reset();
    w->m_quoteRun = nullptr;
    emit finished();
    deleteLater();
}

void TTillwick1::beginQuoteRun()
{
    m_purchases->markChart();
    SRCHMUTFD1 = lastPriceMarker();
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    m_busyAction->setVisible(true);
    StringGrid1->setReadOnly(true);
    m_purchases->setTransactionsReadOnly(true);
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

    TableStore &s = *m_stores->holdings();
    s.setFilter(accountFilter(account));
    s.first();
    if (m_options->averageCostOnQuote())
        m_purchases->CalcAccountAveCosts();
    SKIP_FLG = false;
    SetupAllGrids();
    s.first();
    for (QLabel *label : {Label5, Label10, Label11, Label20})
        label->show();
    return wasMaximized;
}

QuotedHolding
TTillwick1::postQuotedPrice(int row, const QString &priceText, double oldPrice, double oldExtension)
{
    TableStore &s = *m_stores->holdings();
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
    m_busyAction->setVisible(m_stores->history()->isLoading());
    Label20->hide();

    m_stores->holdings()->write();
}

void TTillwick1::showAccountAfterQuotes(const QString &account, bool wasMaximized)
{
    TableStore &s = *m_stores->holdings();
    m_accountsPane->BuildAccountTree();
    s.setFilter(QString());
    AddHoldingLines();
    m_accountsPane->setCurrentAccount(account);
    s.setFilter(accountFilter(account));
    StringGrid1Click();
    // Moving to the holding cleared the notes of the run: the misses stay told.
    noteUnpriced(s);
    m_graphs->chartFollowsHistory();

    if (const QString audio = m_options->audioToPlay(); !audio.isEmpty()) {
        MediaPlayer1->setSource(QUrl::fromLocalFile(audio));
        MediaPlayer1->play();
    }

    StringGrid1->setReadOnly(false);
    m_purchases->setTransactionsReadOnly(false);
    if (isMaximized() && !wasMaximized)
        showNormal();
}
