#include "core/quotes/QuotePrefetcher.h"

#include <QPointer>

#include <algorithm>
#include <utility>

namespace {

// Qt opens at most six HTTP/1.1 connections to one host.
constexpr int kQtConnectionsPerHost = 6;

} // namespace

QuotePrefetcher::QuotePrefetcher(HttpClient *http, const QUrl &base, QObject *parent)
    : QObject(parent)
    , m_http(http)
    , m_base(base)
{
    m_handOut.setSingleShot(true);
    m_handOut.setInterval(0);
    connect(&m_handOut, &QTimer::timeout, this, &QuotePrefetcher::handOut);
}

QuotePrefetcher::~QuotePrefetcher()
{
    cancel();
}

void QuotePrefetcher::setMaxLookups(int lookups)
{
    m_maxLookups = std::max(1, lookups);
}

void QuotePrefetcher::setMaxPerHost(int connections)
{
    m_maxPerHost = std::clamp(connections, 1, kQtConnectionsPerHost);
}

int QuotePrefetcher::concurrency() const
{
    // Every lookup of a run goes to the one quote host and holds one request at a time.
    return std::min(m_maxLookups, m_maxPerHost);
}

void QuotePrefetcher::start(const QStringList &symbolsLower)
{
    cancel();
    m_symbols = symbolsLower;
    m_next = 0;
    m_first = 0;
    pump();
}

void QuotePrefetcher::cancel()
{
    const QHash<int, PriceLookup *> running = std::exchange(m_running, {});
    for (PriceLookup *lookup : running) {
        lookup->cancel();
        lookup->deleteLater();
    }
    m_ready.clear();
    m_first = m_next = int(m_symbols.size());
}

void QuotePrefetcher::finishOnlyTheNext()
{
    if (isDone())
        return;
    const int last = m_first;
    for (auto it = m_running.begin(); it != m_running.end();) {
        if (it.key() > last) {
            it.value()->cancel();
            it.value()->deleteLater();
            it = m_running.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = m_ready.begin(); it != m_ready.end();)
        it = it.key() > last ? m_ready.erase(it) : std::next(it);
    m_symbols = m_symbols.mid(0, last + 1);
    m_next = std::min(m_next, int(m_symbols.size()));
}

void QuotePrefetcher::pump()
{
    while (m_next < m_symbols.size() && int(m_running.size()) < concurrency()
           && m_next < m_first + 2 * concurrency()) {
        const int index = m_next++;
        auto *lookup = new PriceLookup(m_http, m_base, m_symbols.at(index), this);
        m_running.insert(index, lookup);
        connect(lookup, &PriceLookup::finished, this, [this, index](const QuoteLookupResult &result) {
            lookupDone(index, result);
        });
        lookup->start();
    }
}

void QuotePrefetcher::lookupDone(int index, const QuoteLookupResult &result)
{
    if (PriceLookup *lookup = m_running.take(index))
        lookup->deleteLater();
    m_ready.insert(index, result);
    queueHandOut();
    pump();
}

// One result a turn of the event loop, from a timer: answers that come together are handed out
// one by one, so the window handles its events between two holdings.
void QuotePrefetcher::queueHandOut()
{
    if (!m_handOut.isActive() && m_ready.contains(m_first))
        m_handOut.start();
}

void QuotePrefetcher::handOut()
{
    if (!m_ready.contains(m_first))
        return;
    const QPointer<QuotePrefetcher> alive(this);
    const int next = m_first++;
    emit resultReady(next, m_ready.take(next));
    if (!alive)
        return; // a receiver may cancel, or start over, too
    queueHandOut();
    pump();
}
