// The report texts and layout that need no window: FormatNumber, the date-time text, CSV fields,
// and how columns share a page.
#include "core/reports/ReportColumns.h"
#include "core/reports/ReportFormat.h"

#include <QTest>

// Checks the report pieces that work without a window: number and date text, CSV fields, column
// fitting and where a cell's text is placed.
class TestReportFormat : public QObject
{
    Q_OBJECT

private slots:
    void formatNumber_data();
    void formatNumber();
    void formatNumberWithoutAValue();
    void dateTimeText();
    void csvFields_data();
    void csvFields();
    void csvNumbers();
    void csvDates();
    void fitColumns_data();
    void fitColumns();
    void cells_data();
    void cells();
    void repeats();
};

namespace {
// Every character a tenth of an inch wide, so widths can be worked out by hand.
double tenthPerChar(QStringView text)
{
    // With it, "1,000.00" of 8 characters measures 0.8 inches.
    return 0.1 * double(text.size());
}

using Columns = std::vector<ReportColumn>;
using Widths = std::vector<double>;
using Edges = QList<QPair<double, double>>;
} // namespace

// Registered so the vectors can be columns of QTest data tables.
Q_DECLARE_METATYPE(Columns)
Q_DECLARE_METATYPE(Widths)

void TestReportFormat::formatNumber_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    // The documented examples.
    QTest::newRow("2345.5") << 2345.5 << "2,345.5";
    // Up to four decimals are shown with trailing zeros dropped, but a whole number still shows
    // two: 2345.5 gives .5 while 2345 gives .00.
    QTest::newRow("2345") << 2345.0 << "2,345.00";
    QTest::newRow("765432") << 765432.0 << "765,432.00";
    // Rounded to four decimals: .987654 becomes .9877.
    QTest::newRow("-7654321.987654") << -7654321.987654 << "-7,654,321.9877";
    QTest::newRow("-123.5") << -123.5 << "-123.5";
    QTest::newRow("0.1") << 0.1 << "0.1";
    // And around them.
    QTest::newRow("-0.25") << -0.25 << "-0.25";
    QTest::newRow("1000") << 1000.0 << "1,000.00";
    QTest::newRow("0") << 0.0 << "0.00";
    QTest::newRow("999") << 999.0 << "999.00";
    QTest::newRow("-999") << -999.0 << "-999.00";
    QTest::newRow("-100000") << -100000.0 << "-100,000.00";
    // Rounded half away from zero, never cut.
    QTest::newRow("rounds up to a whole number") << 1.99999 << "2.00";
    QTest::newRow("rounds up the fourth decimal") << 10050.00005 << "10,050.0001";
    QTest::newRow("rounds down") << 2.71828 << "2.7183";
    QTest::newRow("negative half away from zero") << -0.00005 << "-0.0001";
    // The carry runs through every digit and adds a group: 999999.99999 becomes 1,000,000.00.
    QTest::newRow("rounds up across a group") << 999999.99999 << "1,000,000.00";
    // -0.00004 rounds to zero, and zero prints without a minus sign.
    QTest::newRow("rounds to zero without a sign") << -0.00004 << "0.00";
    QTest::newRow("1234567.891") << 1234567.891 << "1,234,567.891";
    QTest::newRow("15 digits") << 123456789012345.0 << "123,456,789,012,345.00";
}

void TestReportFormat::formatNumber()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(FormatNumber(value), text);
    // The QVariant overload must give the same text as the double one.
    QCOMPARE(FormatNumber(QVariant(value)), text);
}

void TestReportFormat::formatNumberWithoutAValue()
{
    // A null variant, a null double variant and text that is no number all print as 0.00.
    QCOMPARE(FormatNumber(QVariant()), QStringLiteral("0.00"));
    QCOMPARE(FormatNumber(QVariant(QMetaType::fromType<double>())), QStringLiteral("0.00"));
    QCOMPARE(FormatNumber(QVariant(QStringLiteral("abc"))), QStringLiteral("0.00"));
}

void TestReportFormat::dateTimeText()
{
    const QLocale c(QLocale::English, QLocale::UnitedStates);
    const QDate day(2024, 3, 5);
    // At midnight only the short date is shown; at any other time the date is followed by a blank
    // and the time with seconds, 2:07:09 for 14:07:09.
    QCOMPARE(reportDateTimeText(QDateTime(day, QTime(0, 0)), c), c.toString(day, QLocale::ShortFormat));
    const QString withTime = reportDateTimeText(QDateTime(day, QTime(14, 7, 9)), c);
    QVERIFY2(withTime.startsWith(c.toString(day, QLocale::ShortFormat) + QLatin1Char(' ')),
             qPrintable(withTime));
    QVERIFY2(withTime.contains(QLatin1String("2:07:09")), qPrintable(withTime));
    // An invalid date-time gives empty text.
    QCOMPARE(reportDateTimeText(QDateTime(), c), QString());
}

void TestReportFormat::csvFields_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("field");
    QTest::newRow("plain") << "IBM"
                           << "IBM";
    QTest::newRow("empty") << ""
                           << "";
    // A comma, a quote, a line break or a blank at the end puts the field in quotes, and each
    // inner quote is doubled.
    QTest::newRow("comma") << "Smith, Jones & Co"
                           << "\"Smith, Jones & Co\"";
    QTest::newRow("quote") << "The \"Best\" Fund"
                           << "\"The \"\"Best\"\" Fund\"";
    QTest::newRow("line break") << "a\nb"
                                << "\"a\nb\"";
    QTest::newRow("blank at the end") << "abc "
                                      << "\"abc \"";
    // Non-ASCII text alone needs no quotes.
    QTest::newRow("unicode") << "Nestlé"
                             << "Nestlé";
}

void TestReportFormat::csvFields()
{
    QFETCH(QString, text);
    QFETCH(QString, field);
    QCOMPARE(csvField(text), field);
}

void TestReportFormat::csvNumbers()
{
    // CSV numbers have no group separators and no trailing zeros, and 1e20 is written in full
    // digits rather than in exponent form.
    QCOMPARE(csvNumber(QVariant(1234567.5)), QStringLiteral("1234567.5"));
    QCOMPARE(csvNumber(QVariant(0.1)), QStringLiteral("0.1"));
    QCOMPARE(csvNumber(QVariant(-2.0)), QStringLiteral("-2"));
    QCOMPARE(csvNumber(QVariant(1e20)), QStringLiteral("100000000000000000000"));
    // A null variant gives an empty field, not 0.
    QCOMPARE(csvNumber(QVariant()), QString());
    // The text of 0.1 + 0.2 must read back as the very same double, so enough digits are kept to
    // round-trip.
    QCOMPARE(QString(csvNumber(QVariant(0.1 + 0.2))).toDouble(), 0.1 + 0.2);
}

void TestReportFormat::csvDates()
{
    // Dates go out in ISO form; a null variant gives an empty field.
    QCOMPARE(csvDateTime(QVariant(QDateTime(QDate(2024, 1, 2), QTime(10, 10, 10)))),
             QStringLiteral("2024-01-02T10:10:10"));
    QCOMPARE(csvDateTime(QVariant()), QString());
}

void TestReportFormat::fitColumns_data()
{
    using Kind = ReportColumn::Kind;
    QTest::addColumn<Columns>("columns");
    QTest::addColumn<Widths>("needed");
    QTest::addColumn<double>("pageRight");
    QTest::addColumn<Edges>("edges");
    // Symbol 0.75 wide and never narrower, a name that may shrink to 0.5, two numbers 1.0 wide.
    const Columns four{
            {0.2, Kind::Text, 0.75}, {0.95, Kind::Text, 0.5}, {2.4, Kind::Number}, {3.4, Kind::Number}};
    // Needs of 0.8 + 0.08 and 0.5 + 0.08 both fit in the 1.0 each number column has, so every
    // column keeps its laid-out edges.
    QTest::newRow("everything fits: as laid out")
            << four << Widths{0, 0, 0.8, 0.5} << 4.4
            << Edges{{0.2, 0.87}, {0.95, 2.32}, {2.4, 3.32}, {3.4, 4.32}};
    // Quantity needs 1.5 + 0.08 where it has 1.0: the 0.58 comes from the name, 1.45 -> 0.87.
    QTest::newRow("a wide number takes from the name")
            << four << Widths{0, 0, 1.5, 0.5} << 4.4
            << Edges{{0.2, 0.87}, {0.95, 1.74}, {1.82, 3.32}, {3.4, 4.32}};
    // The name cannot give: price needs 0.38 of its 1.0 and gives quantity the 0.38 it lacks.
    QTest::newRow("a narrow number gives to a wide one")
            << Columns{{0.2, Kind::Text, 0.75},
                       {0.95, Kind::Text, 1.37},
                       {2.4, Kind::Number},
                       {3.4, Kind::Number}}
            << Widths{0, 0, 1.3, 0.3} << 4.4 << Edges{{0.2, 0.87}, {0.95, 2.32}, {2.4, 3.70}, {3.78, 4.32}};
    // Wanted 4.0 and 3.54; the name gives 0.87 and the 3.77 left is shared equally: 1.885 each.
    QTest::newRow("more than the page holds: shared equally")
            << four << Widths{0, 0, 3.92, 3.46} << 5.3
            << Edges{{0.2, 0.87}, {0.95, 1.45}, {1.53, 3.335}, {3.415, 5.22}};
    // Price needs 0.58 of its share of 1.885 and keeps it; quantity gets the other 3.19.
    QTest::newRow("more than the page holds: the narrow column keeps its need")
            << four << Widths{0, 0, 3.92, 0.5} << 5.3
            << Edges{{0.2, 0.87}, {0.95, 1.45}, {1.53, 4.64}, {4.72, 5.22}};
    // A date of 1.7 in a place of 1.4 at the right edge: the name gives 0.38.
    QTest::newRow("a whole text takes from the name")
            << Columns{{0.2, Kind::Text, 0.75}, {0.95, Kind::Text, 0.5}, {2.4, Kind::Whole}}
            << Widths{0, 0, 1.7} << 3.8 << Edges{{0.2, 0.87}, {0.95, 1.94}, {2.02, 3.72}};
}

void TestReportFormat::fitColumns()
{
    QFETCH(Columns, columns);
    QFETCH(Widths, needed);
    QFETCH(double, pageRight);
    QFETCH(Edges, edges);
    // The leading :: reaches the free function, which the slot of the same name would otherwise
    // hide inside the class.
    const std::vector<FittedColumn> fitted = ::fitColumns(columns, needed, pageRight);
    QCOMPARE(int(fitted.size()), int(edges.size()));
    for (int i = 0; i < edges.size(); ++i) {
        const FittedColumn &c = fitted[size_t(i)];
        // Edges come from sums of doubles, so they are compared within 1e-9.
        QVERIFY2(qAbs(c.left - edges[i].first) < 1e-9 && qAbs(c.right - edges[i].second) < 1e-9,
                 qPrintable(QStringLiteral("column %1: %2 - %3").arg(i).arg(c.left).arg(c.right)));
        // Fitting keeps each column's kind.
        QVERIFY(c.kind == columns[size_t(i)].kind);
        if (i > 0)
            QVERIFY(c.left >= fitted[size_t(i - 1)].right + kColumnGap - 1e-9);
    }
    // And the last column never runs past the page's right edge.
    QVERIFY(fitted.back().right <= pageRight);
}

void TestReportFormat::cells_data()
{
    using Kind = ReportColumn::Kind;
    // The kind travels as an int and is cast back when the column is built.
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("heading");
    QTest::addColumn<double>("left");
    QTest::addColumn<double>("right");
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("x");
    QTest::addColumn<QString>("shown");
    const int text = int(Kind::Text), number = int(Kind::Number), whole = int(Kind::Whole);
    // Numbers are right-aligned: the 0.8-wide text ends at 3.32, so x = 3.32 - 0.8 = 2.52.
    QTest::newRow("number at the right edge")
            << number << false << 2.4 << 3.32 << "1,000.00" << 2.52 << "1,000.00";
    // With room to spare the number still ends at the right edge: 3.25 - 0.8 = 2.45.
    QTest::newRow("number with room to spare")
            << number << false << 2.4 << 3.25 << "1,000.00" << 2.45 << "1,000.00";
    // Fitted to its text, the column's edges need not sum back exactly: 1.3 - (0.1 + 0.2) < 1.0.
    QTest::newRow("number as wide as its column")
            << number << false << 0.1 + 0.2 << 1.3 << "1,000.0000" << 0.3 << "1,000.0000";
    // "10,050.00" needs 0.9 in a 0.75-wide column; it is never cut, and the 0.3-wide ### sits at
    // 3.15 - 0.3 = 2.85.
    QTest::newRow("number too wide: never a part of it")
            << number << false << 2.4 << 3.15 << "10,050.00" << 2.85 << "###";
    // In a 0.25-wide column even ### (0.3) is too wide, so ## (0.2) is shown at 2.65 - 0.2 = 2.45.
    QTest::newRow("even ### too wide") << number << false << 2.4 << 2.65 << "10,050.00" << 2.45 << "##";
    QTest::newRow("text at the left edge") << text << false << 0.95 << 2.32 << "IBM Inc" << 0.95 << "IBM Inc";
    // The column is 0.79 wide: "Consol" and the ellipsis make 7 characters, 0.7, while 8 would be
    // 0.8, so the text is cut there.
    QTest::newRow("text cut to the width")
            << text << false << 0.95 << 1.74 << "Consolidated" << 0.95 << QStringLiteral("Consol\u2026");
    // A Whole column's text is never cut: 17 characters need 1.7 in a 0.7-wide column, so it shows
    // ###.
    QTest::newRow("date too wide") << whole << false << 6.3 << 7.0 << "3/5/24 2:07:09 PM" << 6.3 << "###";
    QTest::newRow("date that fits") << whole << false << 6.3 << 8.2 << "3/5/24 2:07:09 PM" << 6.3
                                    << "3/5/24 2:07:09 PM";
    // A number heading is cut like text but right-aligned: "Quan…" is 0.5 wide, placed at 2.95 -
    // 0.5 = 2.45 in a 0.55-wide column.
    QTest::newRow("number heading: right and cut")
            << number << true << 2.4 << 2.95 << "Quantity" << 2.45 << QStringLiteral("Quan\u2026");
    // 13 characters with the ellipsis measure 1.3, within the 1.37-wide column, while 14 would
    // need 1.4.
    QTest::newRow("text heading") << text << true << 0.95 << 2.32 << "Investment Name" << 0.95
                                  << QStringLiteral("Investment N\u2026");
}

void TestReportFormat::cells()
{
    QFETCH(int, kind);
    QFETCH(bool, heading);
    QFETCH(double, left);
    QFETCH(double, right);
    QFETCH(QString, text);
    QFETCH(double, x);
    QFETCH(QString, shown);
    const FittedColumn column{left, right, ReportColumn::Kind(kind)};
    const PlacedText placed
            = heading ? placeHeading(column, text, tenthPerChar) : placeCell(column, text, tenthPerChar);
    QCOMPARE(placed.text, shown);
    QVERIFY2(qAbs(placed.x - x) < 1e-9, qPrintable(QString::number(placed.x)));
    // Whatever is shown stays inside the column.
    QVERIFY(placed.x >= left - 1e-9);
    QVERIFY(placed.x + tenthPerChar(placed.text) <= right + 1e-9);
}

void TestReportFormat::repeats()
{
    // The results match the lesser of the first argument and the third over the second: 3.0 / 0.03
    // = 100 gives all 78, 3.0 / 0.05 = 60 gives 60, and a negative third gives 0.
    QCOMPARE(repeatsThatFit(78, 0.03, 3.0), 78);
    QCOMPARE(repeatsThatFit(78, 0.05, 3.0), 60);
    QCOMPARE(repeatsThatFit(78, 0.05, -1.0), 0);
}

QTEST_GUILESS_MAIN(TestReportFormat)
#include "tst_reportformat.moc"
