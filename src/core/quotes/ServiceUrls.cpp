/*
 * Builds the service URLs from environment variables; only the quote host has a built-in fallback.
 * urlFromEnvironment reads and checks a value. withPath joins a base's own path prefix with an
 * encoded tail and drops the base's query and fragment. quotePageUrl and nameRequestUrl are built
 * on withPath, so an invalid or hostless base yields an invalid URL rather than a request to some
 * other place.
 */
#include "core/quotes/ServiceUrls.h"

#include <QtGlobal>

namespace {

QUrl urlFromEnvironment(const char *name, const QString &fallback = {})
{
    const QString text = qEnvironmentVariable(name).trimmed();
    if (text.isEmpty())
        return fallback.isEmpty() ? QUrl() : QUrl(fallback);
    // StrictMode makes a value that is not a well-formed URL invalid instead of correcting it.
    const QUrl url(text, QUrl::StrictMode);
    // A relative or garbled value must not fall back to the public host: nothing is sent instead.
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        return QUrl();
    return url;
}

// The base's own path without a trailing "/", encoded, so a base may carry a prefix.
QString basePath(const QUrl &base)
{
    QString path = base.path(QUrl::FullyEncoded);
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

QUrl withPath(const QUrl &base, const QString &encodedTail)
{
    if (!base.isValid() || base.host().isEmpty())
        return QUrl();
    QUrl url = base.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment);
    // Both the base path (read FullyEncoded) and the tail are already percent-encoded, so
    // TolerantMode keeps their escapes as they are.
    url.setPath(basePath(base) + encodedTail, QUrl::TolerantMode);
    return url;
}

QString segment(const QString &text)
{
    // Everything but letters, digits and "-._~" is escaped. A "/" in a symbol becomes "%2F" and
    // cannot add a path level.
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

} // namespace

QUrl quoteBaseUrl()
{
    return urlFromEnvironment("TILLWICK_QUOTE_URL", QStringLiteral("https://www.google.com"));
}

QUrl markerUrl()
{
    return urlFromEnvironment("TILLWICK_MARKER_URL");
}

QUrl nameServiceUrl()
{
    return urlFromEnvironment("TILLWICK_NAME_URL");
}

QString nameServiceToken()
{
    return qEnvironmentVariable("TILLWICK_NAME_TOKEN").trimmed();
}

const QStringList &exchangeSuffixes()
{
    static const QStringList suffixes{QStringLiteral(":NYSE"),
                                      QStringLiteral(":NASDAQ"),
                                      QStringLiteral(":MUTF"),
                                      QStringLiteral(":NYSEARCA"),
                                      QStringLiteral(":NYSEAMERICAN")};
    // The list is built once, on the first call, and the same reference is returned each time.
    return suffixes;
}

QString exchangeOfSuffix(const QString &suffix)
{
    const qsizetype colon = suffix.indexOf(QLatin1Char(':'));
    // A suffix without a colon comes back unchanged.
    return colon < 0 ? suffix : suffix.mid(colon + 1);
}

QUrl quotePageUrl(const QUrl &base, const QString &symbolLower, const QString &suffix)
{
    // The ":" of the suffix stays literal; it is legal inside a path segment.
    return withPath(base, QStringLiteral("/finance/quote/") + segment(symbolLower) + suffix);
}

QUrl nameRequestUrl(const QUrl &base, const QString &symbol, const QString &token)
{
    QUrl url = withPath(base, QStringLiteral("/beta/stock/") + segment(symbol) + QStringLiteral("/quote"));
    // The query is set only on a valid URL. The token is percent-encoded, so an "&" or "=" in it
    // cannot add query items.
    if (url.isValid())
        url.setQuery(QStringLiteral("token=") + segment(token), QUrl::TolerantMode);
    return url;
}
