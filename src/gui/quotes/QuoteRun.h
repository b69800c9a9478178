#pragma once

#include "core/data/PostWriter.h"
#include "core/quotes/PriceLookup.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <QVariant>

#include <functional>
#include <optional>

class HttpClient;
class QuotePrefetcher;
class QuotesTab;
class TableStore;

// One quote run over the current account, driven by its answers: it asks for the prices of the
// holdings the grid shows, a few pages ahead, and posts each as its answer comes, in the grid's
// order. The window keeps handling its events meanwhile. After its end steps it emits finished()
// and deletes itself.
class QuoteRun : public QObject
{
    Q_OBJECT

public:
    // What the run asks of the window around it.
    struct Hooks
    {
        std::function<void()> begin; // the window's start steps: the account shown for the run
        std::function<void(const QuoteLookupResult &)> answered; // each answer, kept for a look
        std::function<void(const QString &symbol)> unpriced;     // a page without a price
        std::function<void()> priceTaken;                        // a price was posted
        std::function<void()> end; // the window's end steps, after the last answer or a stop
    };

    QuoteRun(QuotesTab &tab,
             TableStore &holdings,
             PostWriter *postWriter,
             HttpClient *http,
             int concurrency,
             Hooks hooks,
             QObject *parent);
    ~QuoteRun() override;

    // The start steps and the first requests; an account without holdings ends at once.
    void start();
    // STOP: the holding in hand is finished when its answer comes, then the run ends with its
    // end steps and the requests still in flight are given up.
    void stop();
    // Quit: gives up every request now and ends with the end steps.
    void abandon();

signals:
    void finished();

private:
    void priceArrived(int index, const QuoteLookupResult &result);
    void showHolding(int index); // the one whose answer is awaited
    void end();

    QuotesTab &m_tab;
    TableStore &m_holdings;
    PostWriter *m_postWriter;
    Hooks m_hooks;
    QuotePrefetcher *m_prefetcher;
    // Every holding is posted as its price comes; the run writes them once at its end.
    std::optional<PostWriter::Batch> m_batch;
    // Taken at the start: posting a new price may reorder the holdings (sorted by price).
    QList<QVariant> m_ids;
    QStringList m_symbols; // lower case, as the quote pages are asked for them
    QStringList m_shown;   // as the grid shows them
    double m_accountDifference = 0;
    QTimer m_endSoon;
    bool m_ended = false;
    bool m_stopping = false;
};
