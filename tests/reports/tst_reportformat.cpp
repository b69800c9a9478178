// The report texts that need no window: FormatNumber, the date-time text, CSV fields.
#include "reports/ReportFormat.h"

#include <QTest>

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
};

void TestReportFormat::formatNumber_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    // The documented examples.
    QTest::newRow("2345.5") << 2345.5 << "2,345.5";
    QTest::newRow("2345") << 2345.0 << "2,345.00";
    QTest::newRow("765432") << 765432.0 << "765,432.00";
    QTest::newRow("-7654321.987654") << -7654321.987654 << "-7,654,321.9876";
    QTest::newRow("-123.5") << -123.5 << "-123.5";
    QTest::newRow("0.1") << 0.1 << "0.1";
    // And around them.
    QTest::newRow("-0.25") << -0.25 << "-0.25";
    QTest::newRow("1000") << 1000.0 << "1,000.00";
    QTest::newRow("0") << 0.0 << "0.00";
    QTest::newRow("999") << 999.0 << "999.00";
    QTest::newRow("-999") << -999.0 << "-999.00";
    QTest::newRow("-100000") << -100000.0 << "-100,000.00";
    QTest::newRow("cut, not rounded") << 1.99999 << "1.9999";
    QTest::newRow("1234567.891") << 1234567.891 << "1,234,567.891";
    QTest::newRow("15 digits") << 123456789012345.0 << "123,456,789,012,345.00";
}

void TestReportFormat::formatNumber()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(FormatNumber(value), text);
    QCOMPARE(FormatNumber(QVariant(value)), text);
}

void TestReportFormat::formatNumberWithoutAValue()
{
    QCOMPARE(FormatNumber(QVariant()), QStringLiteral("0.00"));
    QCOMPARE(FormatNumber(QVariant(QMetaType::fromType<double>())), QStringLiteral("0.00"));
    QCOMPARE(FormatNumber(QVariant(QStringLiteral("abc"))), QStringLiteral("0.00"));
}

void TestReportFormat::dateTimeText()
{
    const QLocale c(QLocale::English, QLocale::UnitedStates);
    const QDate day(2024, 3, 5);
    QCOMPARE(reportDateTimeText(QDateTime(day, QTime(0, 0)), c), c.toString(day, QLocale::ShortFormat));
    const QString withTime = reportDateTimeText(QDateTime(day, QTime(14, 7, 9)), c);
    QVERIFY2(withTime.startsWith(c.toString(day, QLocale::ShortFormat) + QLatin1Char(' ')),
             qPrintable(withTime));
    QVERIFY2(withTime.contains(QLatin1String("2:07:09")), qPrintable(withTime));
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
    QTest::newRow("comma") << "Smith, Jones & Co"
                           << "\"Smith, Jones & Co\"";
    QTest::newRow("quote") << "The \"Best\" Fund"
                           << "\"The \"\"Best\"\" Fund\"";
    QTest::newRow("line break") << "a\nb"
                                << "\"a\nb\"";
    QTest::newRow("blank at the end") << "abc "
                                      << "\"abc \"";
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
    QCOMPARE(csvNumber(QVariant(1234567.5)), QStringLiteral("1234567.5"));
    QCOMPARE(csvNumber(QVariant(0.1)), QStringLiteral("0.1"));
    QCOMPARE(csvNumber(QVariant(-2.0)), QStringLiteral("-2"));
    QCOMPARE(csvNumber(QVariant(1e20)), QStringLiteral("100000000000000000000"));
    QCOMPARE(csvNumber(QVariant()), QString());
    QCOMPARE(QString(csvNumber(QVariant(0.1 + 0.2))).toDouble(), 0.1 + 0.2);
}

void TestReportFormat::csvDates()
{
    QCOMPARE(csvDateTime(QVariant(QDateTime(QDate(2024, 1, 2), QTime(10, 10, 10)))),
             QStringLiteral("2024-01-02T10:10:10"));
    QCOMPARE(csvDateTime(QVariant()), QString());
}

QTEST_GUILESS_MAIN(TestReportFormat)
#include "tst_reportformat.moc"
