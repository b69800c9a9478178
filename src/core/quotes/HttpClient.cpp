/*
 * Starts GET requests through one network access manager and keeps weak pointers to the
 * HttpRequest objects it makes. These pointers let it abort them all, count the unfinished ones,
 * or cut them off when it is destroyed. For an address it cannot send to, start hands back a
 * request that fails on the next event-loop turn. Otherwise it sends the request with the headers,
 * a redirect cap and a copy of the current limits.
 */
#include "core/quotes/HttpClient.h"

#include <QNetworkAccessManager>
#include <QNetworkRequest>

namespace {

// Quote pages answer a plain client differently from a browser.
constexpr char kUserAgent[] = "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) "
                              "Chrome/124.0.0.0 Safari/537.36";
constexpr char kAccept[] = "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8";
constexpr char kAcceptLanguage[] = "en-US,en;q=0.9";
constexpr int kMaxRedirects = 10;

} // namespace

HttpClient::HttpClient(QObject *parent)
    : QObject(parent)
    , m_manager(new QNetworkAccessManager(this))
{}

HttpClient::~HttpClient()
{
    // The replies end before their manager goes. Their owners are going too (the client lives as
    // long as its window), so nobody is told.
    for (const QPointer<HttpRequest> &request : std::as_const(m_requests)) {
        // A request that finished has deleted itself, and its QPointer then reads null.
        if (request) {
            // Disconnecting first keeps the finished() that abort() emits from reaching receivers
            // that are being destroyed too.
            request->disconnect();
            request->abort();
        }
    }
}

HttpRequest *HttpClient::start(const QUrl &url)
{
    // Pointers to deleted requests are pruned here, so the list does not grow with every request
    // ever made.
    m_requests.removeIf([](const QPointer<HttpRequest> &request) { return request.isNull(); });
    const QString scheme = url.scheme();
    HttpRequest *request = nullptr;
    if (!url.isValid() || url.host().isEmpty()
        || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        request = new HttpRequest(url, tr("Invalid address \"%1\"").arg(url.toString()), this);
    } else {
        QNetworkRequest networkRequest(url);
        // This policy follows redirects, except one that goes from https to http.
        networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                                    QNetworkRequest::NoLessSafeRedirectPolicy);
        networkRequest.setMaximumRedirectsAllowed(kMaxRedirects);
        networkRequest.setHeader(QNetworkRequest::UserAgentHeader, QByteArray(kUserAgent));
        networkRequest.setRawHeader("Accept", kAccept);
        networkRequest.setRawHeader("Accept-Language", kAcceptLanguage);
        request = new HttpRequest(m_manager->get(networkRequest), m_limits, this);
    }
    m_requests.append(request);
    return request;
}

void HttpClient::abort()
{
    // The loop walks a copy, because aborting emits finished(), and its receivers may call
    // start(), which appends to m_requests.
    const QList<QPointer<HttpRequest>> requests = m_requests;
    for (const QPointer<HttpRequest> &request : requests) {
        if (request)
            request->abort();
    }
}

int HttpClient::requestsInFlight() const
{
    int count = 0;
    for (const QPointer<HttpRequest> &request : m_requests) {
        if (request && !request->isFinished())
            ++count;
    }
    return count;
}
