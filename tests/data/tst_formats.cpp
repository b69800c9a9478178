/*
 * Tests the text helpers: number formatting by digit pattern, general 15-digit text, fixed
 * four-decimal amounts, compact and regional date text, one-based substring and character search,
 * comma removal and quoted filter expressions. Each check is a Qt Test data-driven pair: the _data
 * slot adds named rows of inputs and expected text, and QTest then runs the matching slot once per
 * row, fetching the columns by name. The date checks also pin how compact date strings compare.
 * This fixes what the filter bounds built at the end of the file can select.
 */
#include "core/data/DateText.h"
#include "core/data/NumberFormat.h"
#include "core/data/TextHelpers.h"

#include <QTest>

#include <limits>

namespace {
// Digit patterns: '#' places are optional, so a zero integer part gives no leading zero, and a ','
// turns on thousands grouping. The grouped and wide patterns differ only by one extra group, and
// the rows expect identical output from both.
const QString kGrouped = QStringLiteral("#,###,###,###.####");
const QString kWide = QStringLiteral("###,###,###,###.####");
// No comma here, so values in these two patterns are never grouped; only the number of decimal
// places differs.
const QString kPercent2 = QStringLiteral("###.##");
const QString kPercent3 = QStringLiteral("###.###");
// constexpr works because numeric_limits quiet_NaN and infinity are constexpr; the rows expect the
// upper-case texts NAN and INF, with a sign for negative infinity.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
} // namespace

// Each x_data slot must sit next to a slot x of the same name. QTest pairs them by name, and a
// slot without _data runs once with no rows.
class TestFormats : public QObject
{
    Q_OBJECT

private slots:
    void patterns_data();
    void patterns();
    void general_data();
    void general();
    void amount4n_data();
    void amount4n();
    void flopDate_data();
    void flopDate();
    void flopDateOrdersOnlyByDate();
    void regionalDateText();
    void inStr_data();
    void inStr();
    void lastCharPos_data();
    void lastCharPos();
    void removeCommas_data();
    void removeCommas();
    void filters_data();
    void filters();
};

void TestFormats::patterns_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("expected");

    // Zero and anything that rounds to zero at four places give empty text, and the sign of a
    // negative is dropped then too.
    QTest::newRow("zero is empty") << 0.0 << kGrouped << "";
    QTest::newRow("negative zero is empty") << -0.0 << kWide << "";
    QTest::newRow("rounds to zero is empty") << 0.00004 << kGrouped << "";
    QTest::newRow("negative rounds to zero is empty") << -0.00004 << kGrouped << "";
    QTest::newRow("no leading zero") << 0.5 << kPercent2 << ".5";
    // Halves round away from zero: 0.00005 at four places becomes .0001, and the negative mirror
    // becomes -.0001.
    QTest::newRow("half away up") << 0.00005 << kGrouped << ".0001";
    QTest::newRow("half away negative") << -0.00005 << kGrouped << "-.0001";
    QTest::newRow("four decimals") << 1234567.891234 << kGrouped << "1,234,567.8912";
    QTest::newRow("wide pattern") << 1234567.891234 << kWide << "1,234,567.8912";
    QTest::newRow("decimal half rounds up") << 1234567.89125 << kGrouped << "1,234,567.8913";
    // The double nearest 2.675 lies just below it, so rounding the binary value would give 2.67.
    // Expecting 2.68 means rounding works on the shortest decimal text of the double.
    QTest::newRow("shortest text rounds") << 2.675 << kPercent2 << "2.68";
    // 0.125 is exact in binary, a true tie; expecting .13 rules out rounding half to even.
    QTest::newRow("binary tie") << 0.125 << kPercent2 << ".13";
    // Rounding 999.99995 to four places carries to 1000. Grouping is applied after the carry, and
    // the zero decimals and the point are dropped, giving 1,000.
    QTest::newRow("carry into grouping") << 999.99995 << kGrouped << "1,000";
    QTest::newRow("integer has no point") << 1500.0 << kGrouped << "1,500";
    QTest::newRow("trailing zeros dropped") << 12.5 << kGrouped << "12.5";
    QTest::newRow("negative grouped") << -1234.5 << kGrouped << "-1,234.5";
    // A value with more integer digits than the pattern has places still prints every digit,
    // grouped in threes.
    QTest::newRow("more digits than places") << 123456789012345.5 << kGrouped << "123,456,789,012,345.5";
    QTest::newRow("percent no grouping") << 12345.678 << kPercent2 << "12345.68";
    QTest::newRow("percent three") << -12.3456 << kPercent3 << "-12.346";
    // Beyond the range the pattern handles, output falls back to upper-case exponent text with no
    // '+' or leading zeros.
    QTest::newRow("huge falls back") << 1e20 << kGrouped << "1E20";
    QTest::newRow("nan") << kNaN << kGrouped << "NAN";
    QTest::newRow("-inf") << -kInf << kPercent3 << "-INF";
}

void TestFormats::patterns()
{
    QFETCH(double, value);
    QFETCH(QString, pattern);
    QFETCH(QString, expected);
    // formatNumber is a free function taking the value and the pattern text; nothing is kept
    // between rows.
    QCOMPARE(formatNumber(value, pattern), expected);
}

void TestFormats::general_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");

    // 0.1 + 0.2 is 0.30000000000000004 as a double; at 15 significant digits the noise vanishes
    // and the text is 0.3.
    QTest::newRow("binary noise") << 0.1 + 0.2 << "0.3";
    QTest::newRow("plain") << 1234.5 << "1234.5";
    QTest::newRow("zero") << 0.0 << "0";
    // Negative zero prints as plain 0, with no sign.
    QTest::newRow("negative zero") << -0.0 << "0";
    QTest::newRow("negative") << -2.5 << "-2.5";
    QTest::newRow("15 digits") << 1.0 / 3 << "0.333333333333333";
    // Fifteen integer digits still print in fixed form, while 1e15, the first 16-digit integer,
    // switches to exponent form.
    QTest::newRow("15 integer digits") << 123456789012345.0 << "123456789012345";
    QTest::newRow("16 integer digits") << 1e15 << "1E15";
    QTest::newRow("huge") << 1.5e20 << "1.5E20";
    // 0.0001 stays fixed but 0.00001 goes to exponent form, so the switch to exponent form falls
    // between those two magnitudes.
    QTest::newRow("small fixed") << 0.0001 << "0.0001";
    QTest::newRow("small scientific") << -0.00001 << "-1E-5";
    QTest::newRow("nan") << kNaN << "NAN";
    QTest::newRow("inf") << kInf << "INF";
}

void TestFormats::general()
{
    QFETCH(double, value);
    QFETCH(QString, expected);
    QCOMPARE(formatGeneral(value), expected);
}

void TestFormats::amount4n_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");

    // Unlike the '#' patterns, amounts always have a leading zero and exactly four decimals,
    // padded with zeros.
    QTest::newRow("status-bar amount") << 2345.5 << "2,345.5000";
    QTest::newRow("grouped") << 1234.5 << "1,234.5000";
    QTest::newRow("zero") << 0.0 << "0.0000";
    QTest::newRow("negative") << -12.34 << "-12.3400";
    QTest::newRow("leading zero") << 0.5 << "0.5000";
    // -0.00001 rounds to zero and is printed unsigned, matching the empty-result rows of patterns.
    QTest::newRow("negative rounds to zero") << -0.00001 << "0.0000";
    QTest::newRow("rounding") << -1234567.89125 << "-1,234,567.8913";
    QTest::newRow("huge falls back") << 1e20 << "1E20";
}

void TestFormats::amount4n()
{
    QFETCH(double, value);
    QFETCH(QString, expected);
    QCOMPARE(formatAmount4n(value), expected);
}

void TestFormats::flopDate_data()
{
    QTest::addColumn<QDateTime>("dateTime");
    QTest::addColumn<QString>("expected");

    // The expected text is yyyyMMdd followed by hour, minute and second without zero padding. For
    // 9:05:03 that gives 9, 5 and 3, so the time part is 953.
    QTest::newRow("morning") << QDateTime(QDate(2024, 4, 29), QTime(9, 5, 3)) << "20240429953";
    // 10:00:00 gives 10, 0 and 0, a time part of 1000. The string length therefore varies with the
    // time.
    QTest::newRow("ten o'clock") << QDateTime(QDate(2024, 4, 29), QTime(10, 0, 0)) << "202404291000";
    QTest::newRow("midnight") << QDateTime(QDate(2024, 1, 5), QTime(0, 0, 0)) << "20240105000";
    // Two-digit hour, minute and second give the longest text, fourteen characters.
    QTest::newRow("longest") << QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59)) << "20241231235959";
    // A null QDateTime gives empty text rather than a date.
    QTest::newRow("null") << QDateTime() << "";
}

void TestFormats::flopDate()
{
    QFETCH(QDateTime, dateTime);
    QFETCH(QString, expected);
    QCOMPARE(FlopDate(dateTime), expected);
}

void TestFormats::flopDateOrdersOnlyByDate()
{
    const QString nine = FlopDate(QDateTime(QDate(2024, 4, 29), QTime(9, 5, 3)));
    const QString ten = FlopDate(QDateTime(QDate(2024, 4, 29), QTime(10, 0, 0)));
    // Because the time parts are unpadded, strings of one day compare by text, not by time:
    // "10..." is less than "9..." since '1' < '9'. Only the date prefix orders correctly.
    QVERIFY(ten < nine);
    // A row made on the bound's day is greater than the bound, so "<=" excludes it.
    QVERIFY(FlopDate(QDateTime(QDate(2024, 1, 31), QTime(10, 30))) > QStringLiteral("20240131"));
}

void TestFormats::regionalDateText()
{
    const QDateTime dt(QDate(2024, 4, 29), QTime(9, 5, 3));
    const QString us = ::regionalDateText(dt, QLocale(QLocale::English, QLocale::UnitedStates));
    // For English in the United States the expected form is a short date with a two-digit year, an
    // unpadded hour, seconds, and AM or PM at the end.
    QVERIFY2(us.startsWith(QStringLiteral("4/29/24 9:05:03")), qPrintable(us));
    QVERIFY2(us.endsWith(QStringLiteral("AM")), qPrintable(us)); // no time zone after the time
    // German uses dots, a two-digit year and a zero-padded 24-hour clock.
    QCOMPARE(::regionalDateText(dt, QLocale(QLocale::German, QLocale::Germany)),
             QStringLiteral("29.04.24 09:05:03"));
    // Every locale Qt knows must keep the text within 20 characters.
    for (const QLocale &locale :
         QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory))
        QVERIFY(::regionalDateText(dt, locale).size() <= 20);
    // The locale argument has a default, and a null date-time gives an empty string there too.
    QCOMPARE(::regionalDateText(QDateTime()), QString());
}

void TestFormats::inStr_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("sub");
    QTest::addColumn<int>("expected");

    // Both the start and the result are one-based: "bc" in "abcabc" is found at 2. A start of 3
    // skips that hit and finds 5.
    QTest::newRow("first") << 1 << "abcabc"
                           << "bc" << 2;
    QTest::newRow("at or after start") << 3 << "abcabc"
                                       << "bc" << 5;
    // The start position itself is searched, so a match beginning exactly at start is returned.
    QTest::newRow("at start") << 5 << "abcabc"
                              << "bc" << 5;
    QTest::newRow("last char") << 6 << "abcabc"
                               << "c" << 6;
    // Not found returns 0, not -1.
    QTest::newRow("absent") << 1 << "abcabc"
                            << "x" << 0;
    QTest::newRow("absent after start") << 4 << "abcxbc"
                                        << "x" << 4;
    QTest::newRow("sub longer") << 1 << "ab"
                                << "abc" << 0;
    // A start past the last character returns 0 rather than failing.
    QTest::newRow("past end") << 7 << "abcabc"
                              << "c" << 0;
    QTest::newRow("far past end") << 1000 << "abc"
                                  << "c" << 0;
    // Starts of zero or below search from the first character: "a" from 0 is at 1, and "b" from -5
    // is at 2.
    QTest::newRow("zero start") << 0 << "abc"
                                << "a" << 1;
    QTest::newRow("negative start") << -5 << "abc"
                                    << "b" << 2;
    // An empty substring counts as not found and returns 0.
    QTest::newRow("empty sub") << 1 << "abc"
                               << "" << 0;
    QTest::newRow("empty text") << 1 << ""
                                << "a" << 0;
    // The search is case-sensitive.
    QTest::newRow("case counts") << 1 << "data-last-price="
                                 << "PRICE" << 0;
}

void TestFormats::inStr()
{
    QFETCH(int, start);
    QFETCH(QString, text);
    QFETCH(QString, sub);
    QFETCH(int, expected);
    QCOMPARE(InStr(start, text, sub), expected);
}

void TestFormats::lastCharPos_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QChar>("c");
    QTest::addColumn<int>("expected");

    // The result is one-based: the last '/' sits at zero-based index 8, so 9 is expected. Absence
    // gives -1, unlike InStr's 0.
    QTest::newRow("last of several") << "/home/me/Backup.d" << QChar('/') << 9;
    QTest::newRow("only char") << "/" << QChar('/') << 1;
    QTest::newRow("absent") << "Backup.d" << QChar('/') << -1;
    QTest::newRow("empty") << "" << QChar('/') << -1;
}

void TestFormats::lastCharPos()
{
    QFETCH(QString, text);
    QFETCH(QChar, c);
    QFETCH(int, expected);
    QCOMPARE(LastCharPos(text, c), expected);
}

void TestFormats::removeCommas_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("grouped") << "1,234,567.8912"
                             << "1234567.8912";
    QTest::newRow("only commas") << ",,,"
                                 << "";
    QTest::newRow("none") << "-.5"
                          << "-.5";
    QTest::newRow("empty") << ""
                           << "";
}

void TestFormats::removeCommas()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(RemoveCommas(text), expected);
}

void TestFormats::filters_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("expected");

    // The filters are built while the rows are made; the filters slot only compares the finished
    // text.
    QTest::newRow("quote plain") << quotedFilterValue("ABC") << "'ABC'";
    // Values go in single quotes, and each apostrophe inside is doubled.
    QTest::newRow("quote apostrophe") << quotedFilterValue("O'Hara") << "'O''Hara'";
    // Two apostrophes double to four, and the enclosing pair makes six.
    QTest::newRow("quote only apostrophes") << quotedFilterValue("''") << "''''''";
    QTest::newRow("quote empty") << quotedFilterValue("") << "''";
    QTest::newRow("account") << accountFilter("O'Hara") << "[AccountNo] = 'O''Hara'";
    QTest::newRow("holding") << holdingFilter("A1", "BRK'B") << "[AccountNo] = 'A1' AND [Symbol] = 'BRK''B'";
    // The date bounds compare as text with >= and <=. As flopDateOrdersOnlyByDate shows, rows
    // created on the upper bound's day sort above it.
    QTest::newRow("range") << holdingRangeFilter("A1", "MSFT", "20240101", "20240131")
                           << "[AccountNo] = 'A1' AND [Symbol] = 'MSFT' AND [DateCreated] >= '20240101' AND "
                              "[DateCreated] <= '20240131'";
}

void TestFormats::filters()
{
    QFETCH(QString, filter);
    QFETCH(QString, expected);
    QCOMPARE(filter, expected);
}

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TestFormats)
#include "tst_formats.moc"
