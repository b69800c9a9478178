// Quote pages as the server sends them: the price and the name read out of any bytes.
#include "FuzzInput.h"
#include "FuzzTargets.h"

#include "core/quotes/PriceLookup.h"
#include "core/quotes/PriceText.h"
#include "core/quotes/SearchCodes.h"

#include <cmath>

namespace {

struct Holding
{
    const char *symbol;
    const char *exchange;
};

// The holdings of the seed pages, and one with no page.
const Holding kHoldings[] = {{"aapl", "NASDAQ"}, {"jpm", "NYSE"}, {"petr4", "BVMF"}, {"ibm", "NYSE"}};

struct Page
{
    QString text;
    QString symbol;
    QString exchange;
};

// The first byte picks the holding; the page is read as the lookup reads it.
Page pageOf(const uint8_t *data, size_t size)
{
    FuzzInput in(data, size);
    const Holding &h = kHoldings[in.byte() % std::size(kHoldings)];
    return {QString::fromUtf8(in.rest()), QString::fromLatin1(h.symbol), QString::fromLatin1(h.exchange)};
}

} // namespace

int fuzzQuotePrice(const uint8_t *data, size_t size)
{
    const Page page = pageOf(data, size);
    const std::optional<QString> text = readPriceFromPage(page.text, page.symbol, page.exchange);
    const SearchCodes markers = defaultSearchCodes();
    priceTextAfterMarker(page.text, markers.SRCHSTCK1);
    priceTextAfterMarker(page.text, markers.SRCHMUTFD1);
    if (!text)
        return 0;
    // Whatever the page says, a holding's price stays a number the totals can add up.
    const double price = priceFromText(*text, 1.0);
    FUZZ_CHECK(std::isfinite(price), *text);
    if (const std::optional<double> number = priceNumber(*text))
        FUZZ_CHECK(std::isfinite(*number), *text);
    return 0;
}

int fuzzQuoteName(const uint8_t *data, size_t size)
{
    const Page page = pageOf(data, size);
    const QString name = nameFromQuotePage(page.text, page.symbol, page.exchange);
    FUZZ_CHECK(name == name.trimmed(), name);
    return 0;
}

int fuzzMarkers(const uint8_t *data, size_t size)
{
    // The marker file is read as text, as its fetch gives it.
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const SearchCodes markers = parseSearchCodes(text);
    for (const QString &field :
         {markers.SRCHSTCK1, markers.SRCHSTCK2, markers.SRCHMUTFD1, markers.SRCHMUTFD2}) {
        FUZZ_CHECK(!field.contains(QLatin1String("@#")), field);
        priceTextAfterMarker(text, field);
    }
    return 0;
}

int fuzzNameJson(const uint8_t *data, size_t size)
{
    const QByteArray body(reinterpret_cast<const char *>(data), qsizetype(size));
    if (const std::optional<QString> name = companyNameFromJson(body))
        FUZZ_CHECK(*name == name->trimmed(), *name);
    return 0;
}
