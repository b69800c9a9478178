// A quote run over one account, driven by its answers.
#include "gui/quotes/QuoteRun.h"

#include "core/data/TableStore.h"
#include "core/data/TextHelpers.h"
#include "core/quotes/HoldingFigures.h"
#include "core/quotes/PriceText.h"
#include "core/quotes/QuotePrefetcher.h"
#include "core/quotes/ServiceUrls.h"
#include "gui/quotes/QuotesTab.h"

QuoteRun::QuoteRun(QuotesTab &tab,
                   TableStore &holdings,
                   PostWriter *postWriter,
                   HttpClient *http,
                   int concurrency,
                   Hooks hooks,
                   QObject *parent)
    : QObject(parent)
    , m_tab(tab)
    , m_holdings(holdings)
    , m_postWriter(postWriter)
    , m_hooks(std::move(hooks))
    , m_prefetcher(new QuotePrefetcher(http, quoteBaseUrl(), this))
{
    m_prefetcher->setMaxLookups(concurrency);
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
    m_batch.emplace(m_postWriter);
    m_hooks.begin();

    const TableStore &s = m_holdings;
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
    if (m_holdings.locate(QStringLiteral("ID"), m_ids.at(index)))
        m_tab.scrollToRow(m_holdings.recNo());
}

void QuoteRun::priceArrived(int index, const QuoteLookupResult &result)
{
    TableStore &s = m_holdings;
    m_hooks.answered(result);
    // The answer finds its holding by its ID: an earlier post may have moved it in the grid.
    if (s.locate(QStringLiteral("ID"), m_ids.at(index))) {
        int row = s.recNo();
        const double oldPrice = numberAt(s, row, u"Price");
        const double oldExtension = numberAt(s, row, u"Extension");
        if (!foundPrice(result))
            m_hooks.unpriced(m_shown.at(index));
        if (result.found && !result.priceText.isEmpty()) {
            const QuotedHolding quote = m_tab.postQuotedPrice(row, result.priceText, oldPrice, oldExtension);
            row = s.recNo();
            m_accountDifference += quote.change;
            m_hooks.priceTaken();
            m_tab.showQuotedHolding(row, m_symbols.at(index), quote.change, m_accountDifference);
        }
        m_tab.addToTotals(oldExtension, numberAt(s, row, u"Extension"));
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
    m_hooks.end();
    m_batch.reset();
    emit finished();
    deleteLater();
}
