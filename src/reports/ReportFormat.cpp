#include "reports/ReportFormat.h"

#include "data/DateText.h"
#include "data/NumberFormat.h"

#include <cmath>
#include <cstdio>

QString FormatNumber(double value)
{
    // Step 1: the general form (15 significant digits, exponent form for very large or very
    // small magnitudes, which the later steps treat as plain text).
    QString text = formatGeneral(value);
    // Step 2: at most four characters behind the point, cut; or ".00".
    int point = int(text.indexOf(QLatin1Char('.')));
    if (point >= 0) {
        text.truncate(point + 1 + 4);
    } else {
        point = int(text.size());
        text += QLatin1String(".00");
    }
    // Step 3: groups of three left of the point; none at the front or after a leading "-".
    const int start = text.startsWith(QLatin1Char('-')) ? 1 : 0;
    for (int at = point - 3; at > start; at -= 3)
        text.insert(at, QLatin1Char(','));
    return text;
}

QString FormatNumber(const QVariant &value)
{
    if (value.isNull() || !value.isValid())
        return FormatNumber(0.0);
    bool ok = false;
    const double d = value.toDouble(&ok);
    return FormatNumber(ok ? d : 0.0);
}

QString reportDateText(const QDate &date, const QLocale &locale)
{
    return date.isValid() ? locale.toString(date, QLocale::ShortFormat) : QString();
}

QString reportTimeText(const QTime &time, const QLocale &locale)
{
    return time.isValid() ? locale.toString(time, longTimeFormatWithoutZone(locale)) : QString();
}

QString reportDateTimeText(const QDateTime &dateTime, const QLocale &locale)
{
    if (!dateTime.isValid())
        return {};
    QString text = reportDateText(dateTime.date(), locale);
    if (dateTime.time() != QTime(0, 0))
        text += QLatin1Char(' ') + reportTimeText(dateTime.time(), locale);
    return text;
}

QString csvField(const QString &text)
{
    bool quote = !text.isEmpty() && (text.front().isSpace() || text.back().isSpace());
    for (const QChar c : text) {
        if (c == QLatin1Char(',') || c == QLatin1Char('"') || c == QLatin1Char('\n')
            || c == QLatin1Char('\r')) {
            quote = true;
            break;
        }
    }
    if (!quote)
        return text;
    QString out = text;
    out.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + out + QLatin1Char('"');
}

QString csvNumber(const QVariant &value)
{
    if (value.isNull() || !value.isValid())
        return {};
    bool ok = false;
    const double d = value.toDouble(&ok);
    if (!ok || !std::isfinite(d))
        return {};
    return QString::number(d, 'f', QLocale::FloatingPointShortest);
}

QString csvDateTime(const QVariant &value)
{
    if (value.isNull() || !value.isValid())
        return {};
    const QDateTime dt = value.toDateTime();
    if (!dt.isValid())
        return {};
    // By hand: a format string would be parsed again for every row of a large export.
    const QDate d = dt.date();
    const QTime t = dt.time();
    char text[32];
    std::snprintf(text,
                  sizeof text,
                  "%04d-%02d-%02dT%02d:%02d:%02d",
                  d.year(),
                  d.month(),
                  d.day(),
                  t.hour(),
                  t.minute(),
                  t.second());
    return QString::fromLatin1(text);
}
