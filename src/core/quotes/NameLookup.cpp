/*
 * Finds a company name for a symbol in one of two ways, chosen by NameSource. With a service
 * configured, it makes one GET to it and reads the JSON with companyNameFromJson. Otherwise it
 * runs a PriceLookup walk over the quote pages, with a page reader that looks for the name instead
 * of the price. Either path ends in serviceAnswered or pagesWalked, which builds one
 * NameLookupResult and emits finished().
 */
#include "core/quotes/NameLookup.h"

#include "core/quotes/HttpClient.h"
#include "core/quotes/PriceLookup.h"
#include "core/quotes/PriceText.h"
#include "core/quotes/ServiceUrls.h"

#include <QTimer>

NameSource NameSource::fromEnvironment()
{
    return {nameServiceUrl(), nameServiceToken(), quoteBaseUrl()};
}

NameLookup::NameLookup(HttpClient *http, const NameSource &source, QObject *parent)
    : QObject(parent)
    , m_http(http)
    , m_source(source)
{}

void NameLookup::start(const QString &symbol)
{
    cancel();
    const QString trimmed = symbol.trimmed();
    if (m_source.service.isValid() && !m_source.service.isEmpty()) {
        if (!m_http) {
            // Without a client, the lookup still ends on a later turn, as not failed, with no name
            // and no request counted.
            QTimer::singleShot(0, this, [this] { emit finished({true, std::nullopt, 0, {}}); });
            return;
        }
        m_request = m_http->start(nameRequestUrl(m_source.service, trimmed, m_source.token));
        connect(m_request, &HttpRequest::finished, this, &NameLookup::serviceAnswered);
        return;
    }
    // Only the page walk lowercases the symbol; the service gets the trimmed symbol with its case
    // kept.
    const QString symbolLower = trimmed.toLower();
    m_walk = new PriceLookup(m_http, m_source.quoteBase, symbolLower, this);
    m_walk->setPageReader(
            [symbolLower](const QString &page, const QString &exchange) -> std::optional<QString> {
                const QString name = nameFromQuotePage(page, symbolLower, exchange);
                return name.isEmpty() ? std::nullopt : std::optional<QString>(name);
            });
    connect(m_walk, &PriceLookup::finished, this, &NameLookup::pagesWalked);
    m_walk->start();
}

void NameLookup::cancel()
{
    if (m_request) {
        m_request->disconnect(this);
        m_request->abort();
    }
    m_request = nullptr;
    if (m_walk) {
        m_walk->cancel();
        m_walk->deleteLater();
        m_walk = nullptr;
    }
}

void NameLookup::serviceAnswered(const HttpResult &answer)
{
    m_request = nullptr;
    NameLookupResult result;
    result.requests = 1;
    result.last = answer;
    result.failed = !answer.ok || answer.status < 200 || answer.status > 299;
    if (!result.failed)
        result.name = companyNameFromJson(answer.body);
    emit finished(result);
}

void NameLookup::pagesWalked(const QuoteLookupResult &walked)
{
    m_walk->deleteLater();
    m_walk = nullptr;
    NameLookupResult result;
    result.requests = walked.requests;
    result.last = walked.last;
    // A 404, or a walk through every suffix without a name, ends on an ok answer and so does not
    // count as failed. Only a transport failure, or a missing client (whose default last answer is
    // not ok), makes it true.
    result.failed = !walked.last.ok;
    if (walked.found)
        result.name = walked.priceText;
    emit finished(result);
}
