#pragma once

#include "core/quotes/HttpRequest.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <optional>

class HttpClient;
class PriceLookup;
struct QuoteLookupResult;

// Where names come from: the name service when one is configured, else the quote pages.
struct NameSource
{
    QUrl service;
    QString token;
    QUrl quoteBase;

    static NameSource fromEnvironment();
};

struct NameLookupResult
{
    bool failed = false;         // no usable answer; the caller may ask once more
    std::optional<QString> name; // nullopt leaves the holding's name as it is
    int requests = 0;
    HttpResult last;
};

// The name for a symbol (blanks around it are dropped, its case is kept for the service). From
// the service: one GET, an answer outside 2xx counting as a failure. From the quote pages: the
// suffix walk, ending at a failure or a 404 like a price lookup.
class NameLookup : public QObject
{
    Q_OBJECT

public:
    NameLookup(HttpClient *http, const NameSource &source, QObject *parent = nullptr);

    // Drops a lookup still going; the end comes through finished(), never from inside start().
    void start(const QString &symbol);
    // Stops the lookup; finished() is not emitted.
    void cancel();

signals:
    void finished(const NameLookupResult &result);

private:
    void serviceAnswered(const HttpResult &answer);
    void pagesWalked(const QuoteLookupResult &walked);

    QPointer<HttpClient> m_http;
    NameSource m_source;
    QPointer<HttpRequest> m_request;
    PriceLookup *m_walk = nullptr;
};
