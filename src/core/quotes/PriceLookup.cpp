/*
 * Walks one symbol's quote pages, one exchange suffix per request, in the order exchangeSuffixes
 * gives, until the page reader settles the lookup or a failure ends it. start resets the result
 * and the suffix index, then sends the first request. Each answer arrives in pageArrived, which
 * either finishes or asks for the next suffix. finish records the outcome and emits finished().
 * cancel clears m_running, so a late answer or queued callback is ignored.
 */
#include "core/quotes/PriceLookup.h"

#include "core/quotes/PriceText.h"
#include "core/quotes/ServiceUrls.h"

#include <QTimer>

bool foundPrice(const QuoteLookupResult &result)
{
    // Price text that is empty, unreadable or 0 fails the > 0 test through value_or(0), so such a
    // lookup takes no price even though it was found.
    return result.found && priceNumber(result.priceText).value_or(0) > 0;
}

std::optional<QString>
readPriceFromPage(const QString &page, const QString &symbolLower, const QString &exchange)
{
    bool markerFound = false;
    const QString text = priceTextAfterMarker(page, lastPriceMarker(), &markerFound);
    // A marker with no quoted text close after it still settles the page, with an empty price.
    if (markerFound)
        return text;
    return priceFromDataArray(page, symbolLower, exchange);
}

PriceLookup::PriceLookup(HttpClient *http, const QUrl &base, const QString &symbolLower, QObject *parent)
    : QObject(parent)
    , m_http(http)
    , m_base(base)
    , m_symbol(symbolLower)
{
    m_reader = [symbol = m_symbol](const QString &page, const QString &exchange) {
        return readPriceFromPage(page, symbol, exchange);
    };
}

void PriceLookup::start()
{
    if (m_running)
        return;
    m_running = true;
    m_suffix = 0;
    m_result = {};
    requestPage();
}

void PriceLookup::cancel()
{
    m_running = false;
    if (m_request) {
        m_request->disconnect(this);
        m_request->abort();
    }
}

void PriceLookup::requestPage()
{
    if (!m_http) {
        // Told on the next turn, as an answer would be.
        QTimer::singleShot(0, this, [this] {
            if (m_running)
                finish(false, {});
        });
        return;
    }
    const QString suffix = exchangeSuffixes().at(m_suffix);
    ++m_result.requests;
    m_request = m_http->start(quotePageUrl(m_base, m_symbol, suffix));
    connect(m_request, &HttpRequest::finished, this, &PriceLookup::pageArrived);
}

void PriceLookup::pageArrived(const HttpResult &answer)
{
    // The request deletes itself after emitting finished(), so the pointer is dropped before
    // anything else.
    m_request = nullptr;
    if (!m_running)
        return;
    m_result.last = answer;
    m_result.lastBody = answer.body;
    if (!answer.ok || answer.status == 404) {
        finish(false, {});
        return;
    }
    const QString exchange = exchangeOfSuffix(exchangeSuffixes().at(m_suffix));
    if (const std::optional<QString> text = m_reader(QString::fromUtf8(answer.body), exchange)) {
        finish(true, *text);
        return;
    }
    if (++m_suffix < exchangeSuffixes().size())
        requestPage();
    else
        finish(false, {});
}

void PriceLookup::finish(bool found, const QString &text)
{
    m_running = false;
    m_result.found = found;
    m_result.priceText = text;
    emit finished(m_result);
}
