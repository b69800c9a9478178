#pragma once

#include "core/data/PostWriter.h"
#include "core/quotes/PriceLookup.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <QVariant>

#include <optional>

class QuotePrefetcher;
class TTillwick1;

// One quote run over the current account, driven by its answers: it asks for the prices of the
// holdings the grid shows, a few pages ahead, and posts each as its answer comes, in the grid's
// order. The window keeps handling its events meanwhile. After its end steps it emits finished()
// and deletes itself.
class QuoteRun : public QObject
{
    Q_OBJECT

public:
    explicit QuoteRun(TTillwick1 *window);
    ~QuoteRun() override;

    // The window's start steps and the first requests; an account without holdings ends at once.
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

    TTillwick1 *m_window;
    QuotePrefetcher *m_prefetcher;
    // Every holding is posted as its price comes; the run writes them once at its end.
    std::optional<PostWriter::Batch> m_batch;
    QString m_account;
    bool m_wasMaximized = false;
    // Taken at the start: posting a new price may reorder the holdings (sorted by price).
    QList<QVariant> m_ids;
    QStringList m_symbols; // lower case, as the quote pages are asked for them
    QStringList m_shown;   // as the grid shows them
    double m_accountDifference = 0;
    QTimer m_endSoon;
    bool m_ended = false;
    bool m_stopping = false;
};
