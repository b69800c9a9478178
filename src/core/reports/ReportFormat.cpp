#include "core/reports/ReportFormat.h"

#include "core/data/DateText.h"
#include "core/data/NumberFormat.h"

#include <cmath>
#include <cstdio>

QString FormatNumber(double value)
{
    // Rounded to at most four decimals, never cut: a figure cut short reads as a different one.
    QString text = formatNumber(value, u"#,##0.####");
    // Values no pattern holds (NaN, infinities, 1e18 and more) come back in general form.
    if (!std::isfinite(value) || std::fabs(value) >= 1e18)
        return text;
    // A value that rounds to zero can keep zeros behind the point: "0.0000" is "0.00".
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    if (!text.contains(QLatin1Char('.')))
        text += QLatin1String(".00");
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
