#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QVariant>

// Text forms of the printed reports and of their CSV export; no widget needed.

// The number text of every numeric column of the reports: grouped by threes with ",", "." as the
// point, rounded half away from zero to at most four decimals, trailing zeros dropped, and ".00"
// for a whole number. 2345.5 -> "2,345.5", 2345 -> "2,345.00", -7654321.987654 -> "-7,654,321.9877",
// 1.99999 -> "2.00".
QString FormatNumber(double value);
// A field without a value prints as 0.00.
QString FormatNumber(const QVariant &value);

// The reports' date-time text: the locale's short date, and when the time of day is not midnight
// a blank and its long time form (without a time-zone name). An invalid date-time gives "".
QString reportDateTimeText(const QDateTime &dateTime, const QLocale &locale = QLocale::system());
QString reportDateText(const QDate &date, const QLocale &locale = QLocale::system());
QString reportTimeText(const QTime &time, const QLocale &locale = QLocale::system());

// CSV (RFC 4180): a field in double quotes when it holds a comma, a quote, a line break or a
// leading or trailing blank, with every quote inside doubled.
QString csvField(const QString &text);
// A number as data: no grouping, "." as the point, the shortest text that reads back to the same
// double; a null value is an empty field.
QString csvNumber(const QVariant &value);
// A date-time as ISO 8601 (2024-01-02T10:10:10); a null or invalid value is an empty field.
QString csvDateTime(const QVariant &value);
