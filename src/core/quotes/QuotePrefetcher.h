#pragma once

#include "core/quotes/PriceLookup.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <QUrl>

// Runs the price lookups of a quote run ahead of it, a few at once, and hands the results out in
// the run's order, so a holding is posted only after the ones before it. Each lookup is the same
// walk a single lookup does.
class QuotePrefetcher : public QObject
{
    Q_OBJECT

public:
    QuotePrefetcher(HttpClient *http, const QUrl &base, QObject *parent = nullptr);
    ~QuotePrefetcher() override;

    // At most this many lookups at once. Results may wait up to twice as far ahead of the one
    // handed out next, so a slow walk at the front does not leave the other slots idle.
    void setMaxLookups(int lookups);
    // Connections to the quote host; above 6 they would only queue inside Qt.
    void setMaxPerHost(int connections);
    int concurrency() const;

    // Starts over with the symbols of a run, in the order the run takes them. Their results come
    // through resultReady(), in that order, each once, never from inside start().
    void start(const QStringList &symbolsLower);
    // Drops everything prefetched or in flight: no result comes after it.
    void cancel();
    // STOP: the result handed out next still comes; everything after it is dropped or never asked.
    void finishOnlyTheNext();
    int lookupsInFlight() const { return int(m_running.size()); }
    // Every symbol's result has been handed out.
    bool isDone() const { return m_first >= m_symbols.size(); }

signals:
    void resultReady(int index, const QuoteLookupResult &result);

private:
    void pump();
    void lookupDone(int index, const QuoteLookupResult &result);
    void queueHandOut();
    void handOut();

    HttpClient *m_http;
    QUrl m_base;
    QStringList m_symbols;
    int m_maxLookups = 6;
    int m_maxPerHost = 6;
    int m_next = 0;  // the next index to start
    int m_first = 0; // the index handed out next
    QHash<int, PriceLookup *> m_running;
    QHash<int, QuoteLookupResult> m_ready;
    QTimer m_handOut;
};
