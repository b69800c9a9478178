/*
 * Formats doubles by first turning them into their shortest round-tripping decimal digits and an
 * exponent, then rounding those digits half away from zero, and finally laying out the integer and
 * fraction parts with optional thousands grouping. formatNumber reads its digit counts from a
 * display pattern. formatGeneral keeps 15 significant digits and switches to scientific form
 * outside a range of exponents. formatAmount4n always shows four grouped decimals. Non-finite
 * values, and any of magnitude 1e18 or more, fall back to general form.
 */
#include "core/data/NumberFormat.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace {

// value = (negative ? -1 : 1) * 0.digits * 10^exponent; digits has no leading or trailing '0'.
// Empty digits is zero.
struct Decimal
{
    std::string digits;
    int exponent = 0;
    bool negative = false;
};

void stripTrailingZeros(Decimal &d)
{
    while (!d.digits.empty() && d.digits.back() == '0')
        d.digits.pop_back();
}

// The shortest decimal text that reads back as the same double. value must be finite.
Decimal toDecimal(double value)
{
    Decimal d;
    // The sign is kept even for -0.0, but fixedText writes "-" only when digits remain, so -0
    // prints without a sign.
    d.negative = std::signbit(value);
    if (value == 0)
        return d;
    char buf[64];
    // The shortest scientific text of 1234.5 is "1.2345e+03": the loop collects the digits
    // "12345", and the exponent becomes 3 + 1 = 4, that is 0.12345 × 10^4.
    const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific);
    const std::string text(buf, res.ptr);
    const auto e = text.find('e');
    for (std::size_t i = 0; i < e; ++i) {
        if (text[i] != '.')
            d.digits += text[i];
    }
    d.exponent = std::atoi(text.c_str() + e + 1) + 1;
    stripTrailingZeros(d);
    return d;
}

// Keep the first keep digits, rounding half away from zero.
void roundToDigits(Decimal &d, int keep)
{
    if (keep >= int(d.digits.size()))
        return;
    // A negative keep means the value lies below a tenth of the last kept unit, so it rounds to
    // zero.
    if (keep < 0) {
        d.digits.clear();
        return;
    }
    // A carry through nines lengthens the number: "999" kept to 2 digits becomes "00", a '1' is
    // put in front and the exponent rises, and stripping leaves "1". With keep 0, "6" (0.6)
    // becomes "1" with the exponent raised to 1, giving 1.
    const bool up = d.digits[keep] >= '5';
    d.digits.resize(keep);
    if (up) {
        int i = keep - 1;
        while (i >= 0 && d.digits[i] == '9')
            d.digits[i--] = '0';
        if (i >= 0) {
            ++d.digits[i];
        } else {
            d.digits.insert(d.digits.begin(), '1');
            ++d.exponent;
        }
    }
    stripTrailingZeros(d);
}

void roundToDecimals(Decimal &d, int decimals)
{
    // The exponent counts the integer digits, so the kept count is the integer digits plus the
    // decimals. For 1.005, the digits are "1005" with exponent 1; 2 decimals keeps 3 digits, and
    // the '5' rounds them up to "101", giving 1.01.
    roundToDigits(d, d.exponent + decimals);
}

QString groupThousands(const QString &integerPart)
{
    QString out;
    const int n = integerPart.size();
    for (int i = 0; i < n; ++i) {
        // Commas go in counting from the right: "1234567" becomes "1,234,567".
        if (i > 0 && (n - i) % 3 == 0)
            out += QLatin1Char(',');
        out += integerPart.at(i);
    }
    return out;
}

// d must already be rounded to at most maxDecimals decimals.
QString fixedText(const Decimal &d, int minIntegerDigits, int minDecimals, bool grouping)
{
    const int n = int(d.digits.size());
    QString integerPart;
    // An exponent of 0 or less leaves the integer part empty, so with no '0' in the pattern, 0.5
    // is written ".5".
    for (int i = 0; i < d.exponent; ++i)
        integerPart += QLatin1Char(i < n ? d.digits[i] : '0');
    while (integerPart.size() < minIntegerDigits)
        integerPart.prepend(QLatin1Char('0'));
    if (grouping)
        integerPart = groupThousands(integerPart);

    QString fraction;
    for (int i = d.exponent; i < n; ++i)
        fraction += QLatin1Char(i < 0 ? '0' : d.digits[i]);
    while (fraction.size() < minDecimals)
        fraction += QLatin1Char('0');

    QString out = d.negative && !d.digits.empty() ? QStringLiteral("-") : QString();
    out += integerPart;
    if (!fraction.isEmpty())
        out += QLatin1Char('.') + fraction;
    return out;
}

constexpr double kPatternLimit = 1e18;

} // namespace

QString formatGeneral(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    Decimal d = toDecimal(value);
    roundToDigits(d, 15);
    if (d.digits.empty())
        return QStringLiteral("0");
    // 0.0001 has exponent -3 and stays fixed as "0.0001"; 0.00001 has exponent -4 and becomes
    // "1E-5". The printed exponent is one less than the stored one because Decimal is written as
    // 0.digits.
    if (d.exponent <= 15 && d.exponent >= -3)
        return fixedText(d, 1, 0, false);

    QString out = d.negative ? QStringLiteral("-") : QString();
    out += QLatin1Char(d.digits[0]);
    if (d.digits.size() > 1)
        out += QLatin1Char('.') + QString::fromLatin1(d.digits.data() + 1, int(d.digits.size()) - 1);
    return out + QLatin1Char('E') + QString::number(d.exponent - 1);
}

QString formatNumber(double value, QStringView pattern)
{
    if (!std::isfinite(value) || std::fabs(value) >= kPatternLimit)
        return formatGeneral(value);

    // "#,###.##" gives grouping, no minimum integer digits, no minimum decimals and at most 2
    // decimals.
    const qsizetype point = pattern.indexOf(QLatin1Char('.'));
    const QStringView integerPattern = point < 0 ? pattern : pattern.left(point);
    const QStringView fractionPattern = point < 0 ? QStringView() : pattern.mid(point + 1);
    const bool grouping = integerPattern.contains(QLatin1Char(','));
    const int minIntegerDigits = int(integerPattern.count(QLatin1Char('0')));
    const int minDecimals = int(fractionPattern.count(QLatin1Char('0')));
    const int maxDecimals = minDecimals + int(fractionPattern.count(QLatin1Char('#')));

    Decimal d = toDecimal(value);
    roundToDecimals(d, maxDecimals);
    if (d.digits.empty() && minIntegerDigits == 0 && minDecimals == 0)
        return {};
    return fixedText(d, minIntegerDigits, minDecimals, grouping);
}

QString formatAmount4n(double value)
{
    if (!std::isfinite(value) || std::fabs(value) >= kPatternLimit)
        return formatGeneral(value);
    // -0.00004 rounds to no digits at 4 decimals and prints as "0.0000" with no sign.
    Decimal d = toDecimal(value);
    roundToDecimals(d, 4);
    return fixedText(d, 1, 4, true);
}
