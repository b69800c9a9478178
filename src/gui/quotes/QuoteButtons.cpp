// The quote commands: the Quote button (STOP while a run goes), All Quotes, the automatic quote,
// the single quote and the name window.
#include "core/data/Stores.h"
#include "core/data/TableStore.h"
#include "core/quotes/HoldingFigures.h"
#include "core/quotes/HttpClient.h"
#include "core/quotes/PriceLookup.h"
#include "core/quotes/PriceText.h"
#include "core/quotes/ServiceUrls.h"
#include "gui/accounts/AccountsPane.h"
#include "gui/app/OptionsTab.h"
#include "gui/app/Tillwick.h"
#include "gui/app/Windows.h"
#include "gui/binding/StringGrid.h"
#include "gui/ledger/HistoryTab.h"
#include "gui/ledger/PurchasesTab.h"
#include "gui/quotes/GridColumns.h"
#include "gui/quotes/QuoteRun.h"
#include "gui/quotes/QuotesTab.h"
#include "gui/quotes/Rename.h"

#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTreeWidget>

// While locked, every command in the list below is greyed and its earlier enabled state is kept in
// m_commandsBeforeLock. Unlocking gives each command that state back, or enables it if no state
// was kept. A call asking for the state already in force returns at once, so the kept states are
// not overwritten.
void TTillwick1::lockForQuotes(bool locked)
{
    // The map is filled only by a locking call and emptied by the unlocking one, so its being
    // non-empty is the lock state.
    const bool isLocked = !m_commandsBeforeLock.isEmpty();
    if (locked == isLocked)
        return;
    // The commands, so their menu entries are refused with their buttons; each comes back as it
    // was before the lock.
    const QAbstractButton *const commands[] = {TNewBtn,
                                               TSaveBtn,
                                               TAddRowBtn,
                                               TDelBtn,
                                               TUpBtn,
                                               TDwnBtn,
                                               TPrintBtn,
                                               TMergeBtn,
                                               TRenameBtn,
                                               TMenuBtn,
                                               TTotalBtn,
                                               TClcAveCst,
                                               TSortBtn,
                                               TSinglQtBtn,
                                               TAllQtBtn};
    for (const QAbstractButton *button : commands) {
        QAction *action = command(button);
        if (locked) {
            m_commandsBeforeLock.insert(action, action->isEnabled());
            action->setEnabled(false);
        } else {
            action->setEnabled(m_commandsBeforeLock.value(action, true));
        }
    }
    if (!locked)
        m_commandsBeforeLock.clear();
    // These four are set with no kept state: unlocking enables them whatever they were before.
    TabControl1->setEnabled(!locked);
    m_accountsPane->tree()->setEnabled(!locked);
    m_quotes->setLocked(locked);
    m_purchases->setTransactionsReadOnly(locked);
}

// While a run exists the button is STOP: the holding in hand finishes, then the run ends through
// its end hook.
void TTillwick1::TQuoteBtnClick()
{
    if (m_quoteRun) {
        m_quoteRun->stop();
        return;
    }
    if (quoteBusy())
        return;
    quoteAccount();
}

// Each hook captures the account current at this call, so the end steps go back to the same
// account even if the tree selection moves during the run.
void TTillwick1::quoteAccount()
{
    const QString account = currentAccount();
    QuoteRun::Hooks hooks;
    hooks.begin = [this, account] {
        // All Quotes tells of every account's misses at its end.
        if (!ALLQUOTES_FLG)
            m_unpricedSymbols.clear();
        forgetUnpricedNote();
        beginQuoteRun();
        // Kept so the end hook returns the window to normal size only when it was not maximized
        // before the run.
        m_runWasMaximized = showAccountForQuotes(account);
    };
    hooks.answered = [this](const QuoteLookupResult &result) {
        keepQuoteResponse(result);
    };
    // The note is rewritten after each miss, so it lists every miss so far.
    hooks.unpriced = [this](const QString &symbol) {
        m_unpricedSymbols << symbol;
        noteUnpriced(*m_stores->holdings());
    };
    hooks.priceTaken = [this] {
        if (m_options->historyOnQuote())
            m_history->AddHistoryRecord();
    };
    hooks.end = [this, account] {
        endQuoteRun(account);
        showAccountAfterQuotes(account, m_runWasMaximized);
    };
    auto *run = new QuoteRun(*m_quotes,
                             *m_stores->holdings(),
                             m_postWriter,
                             NetHTTP1,
                             m_quoteConcurrency,
                             std::move(hooks),
                             this);
    // Set before start(): an account without holdings ends inside start(), and its finished signal
    // must then clear this pointer rather than leave it pointing at a run being deleted.
    m_quoteRun = run;
    // Done with its end steps, the run no longer holds the window busy, before a next one starts.
    connect(run, &QuoteRun::finished, this, [this] { m_quoteRun = nullptr; });
    // Connected after the clearing slot, and Qt calls slots in connection order. This means
    // m_quoteRun is already null when quoteNextAccount starts the next run.
    if (m_allQuotesNext >= 0)
        connect(run, &QuoteRun::finished, this, &TTillwick1::quoteNextAccount);
    run->start();
}

// The running total and the misses are reset once for the whole round. ALLQUOTES_FLG keeps the
// begin hook from clearing the misses between accounts.
void TTillwick1::TAllQtBtnClick()
{
    if (quoteBusy())
        return;
    m_quotes->resetRunningTotal();
    m_unpricedSymbols.clear();
    m_accountsPane->pmnuCollapseClick();
    ALLQUOTES_FLG = true;
    m_allQuotesNext = 0;
    quoteNextAccount();
}

void TTillwick1::quoteNextAccount()
{
    if (m_allQuotesNext < 0)
        return; // the round was ended
    const int line = m_allQuotesNext++;
    if (line < m_accountsPane->tree()->topLevelItemCount()) {
        m_accountsPane->selectAccountLine(line);
        quoteAccount();
        return;
    }
    m_allQuotesNext = -1;
    ALLQUOTES_FLG = false;
    // Skips the write when line is 0, meaning the tree had no lines and nothing was quoted.
    if (line > 0 && m_stores->history()->isOpen())
        m_stores->history()->write();
}

void TTillwick1::endQuotesForQuit()
{
    // Quit ends the whole All Quotes round, not only that account's run.
    const bool round = m_allQuotesNext >= 0;
    // Cleared before abandon(): the finished signal that abandon() emits then reaches
    // quoteNextAccount, which returns without starting another account.
    m_allQuotesNext = -1;
    if (m_quoteRun)
        m_quoteRun->abandon();
    if (round)
        ALLQUOTES_FLG = false;
    // The name window exists only once it has been opened; if it is retrieving, it stops.
    if (ReName1)
        ReName1->stopRetrieving();
}

// The clock label is refreshed on every tick; the automatic quote only runs when the timer option
// is on and nothing is busy.
void TTillwick1::Timer1Timer()
{
    const QDateTime now = clock();
    Label1->setText(QLocale::system().toString(now.date(), QLocale::ShortFormat) + QLatin1Char(' ')
                    + now.time().toString(QStringLiteral("HH:mm:ss")));
    if (!m_options->useTimer() || quoteBusy())
        return;
    const qint64 seconds = now.toSecsSinceEpoch();
    // A TIME_ACCUM of 0 means no start time has been taken yet. The first tick records TIME1 and
    // uses 1000 only to mark that a start time exists.
    if (TIME_ACCUM == 0) {
        TIME1 = seconds;
        TIME_ACCUM = 1000;
        return;
    }
    TIME_ACCUM = int(seconds - TIME1);
    // With an interval of 300 and TIME1 at 1000, the tick at 1301 has 301 elapsed and quotes.
    // TIME_ACCUM is then 0 and ticks return early while the run is busy, so the next interval is
    // counted from the first tick after the run.
    if (TIME_ACCUM > m_options->timerInterval()) {
        TIME1 = seconds;
        TIME_ACCUM = 0;
        quoteAccount();
    }
}

// Quotes only the grid's current row, with one PriceLookup instead of a QuoteRun. The holding's ID
// and old price are captured for the answer.
void TTillwick1::TSinglQtBtnClick()
{
    const int row = m_quotes->currentRow();
    if (row < 0 || quoteBusy())
        return;
    TableStore &s = *m_stores->holdings();
    // A row the store cannot move to quotes nothing.
    if (!s.setRecNo(row))
        return;
    m_unpricedSymbols.clear();
    forgetUnpricedNote();
    const QVariant id = s.value(QStringLiteral("ID"));
    const QString symbol = s.valueAt(row, s.fieldIndex(u"Symbol")).toString().toLower();
    const double oldPrice = numberAt(s, row, u"Price");
    m_quotes->setTotalBefore(numberAt(s, row, u"Extension"));
    SRCHMUTFD1 = lastPriceMarker();

    m_singleQuoteRunning = true;
    lockForQuotes(true);
    auto *lookup = new PriceLookup(NetHTTP1, quoteBaseUrl(), symbol, this);
    connect(lookup,
            &PriceLookup::finished,
            this,
            [this, lookup, id, oldPrice](const QuoteLookupResult &result) {
                // The lookup is deleted later because this slot runs inside its own finished
                // signal. The window is unlocked before the answer is posted.
                lookup->deleteLater();
                m_singleQuoteRunning = false;
                lockForQuotes(false);
                singleQuoteArrived(id, oldPrice, result);
            });
    lookup->start();
}

// If the holding is gone, the answer is still kept but nothing is posted or shown.
void TTillwick1::singleQuoteArrived(const QVariant &id, double oldPrice, const QuoteLookupResult &result)
{
    keepQuoteResponse(result);
    // The answer finds its holding by its ID: the user may have sorted meanwhile.
    TableStore &s = *m_stores->holdings();
    if (!s.locate(QStringLiteral("ID"), id))
        return;
    if (!foundPrice(result))
        m_unpricedSymbols << s.value(QStringLiteral("Symbol")).toString();
    if (result.found) {
        const double price = priceFromText(result.priceText, oldPrice);
        const double quantity = numberAt(s, s.recNo(), u"Quantity");
        s.edit();
        // A price that does not read as positive leaves the stored price as it was.
        if (price > 0)
            s.setValue(QStringLiteral("Price"), price);
        if (quantity * s.value(QStringLiteral("AveCost")).toDouble() == 0)
            s.setValue(QStringLiteral("PercentDiff"), 0.0);
        s.post();
        if (m_options->historyOnQuote())
            m_history->AddHistoryRecord();
    }
    // The row is the holding's current one, since posting the price may have moved it.
    m_quotes->showSingleQuote(s.recNo());
    noteUnpriced(s);
}

// With misses ABC and DEF the label reads "No price found for ABC, DEF"; with none it is left
// unchanged.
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

// The hooks tie the name window to the quote lock: while names are retrieved, Quote is disabled
// and the commands are locked. Its answers fill LRESPONSE and Memo1, which also receives the
// marker file's text.
TReName1 *TTillwick1::createNameWindow()
{
    TReName1::Hooks hooks;
    hooks.busy = [this] {
        return quoteBusy();
    };
    hooks.retrieving = [this](bool on) {
        TQuoteBtn->setEnabled(!on);
        setRetrievingNames(on);
        lockForQuotes(on);
    };
    hooks.cellText = [this](int row, int column) {
        return m_quotes->shownText(row, column);
    };
    hooks.answered = [this](const HttpResult &answer) {
        LRESPONSE = answer;
        Memo1 = QString::fromUtf8(answer.body);
    };
    return new TReName1(this, *m_stores->holdings(), m_postWriter, NetHTTP1, std::move(hooks));
}

// The window is created on the first click and reused afterwards; raise() brings it forward if it
// is already open.
void TTillwick1::TRenameBtnClick()
{
    if (!ReName1)
        ReName1 = createNameWindow();
    ReName1->show();
    ReName1->raise();
}
