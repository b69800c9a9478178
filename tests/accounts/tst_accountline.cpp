/*
 * Table-driven check of splitAccountLine, which cuts an account line of the form number, name and
 * description joined by " - " and reports whether it found a number and whether it found both
 * other parts; each row gives a line and the five results expected of it.
 */
#include "core/data/AccountLine.h"

#include <QTest>

class TestAccountLine : public QObject
{
    Q_OBJECT

private slots:
    void split_data();
    void split();
};

void TestAccountLine::split_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("hasNumber");
    QTest::addColumn<bool>("hasNameAndDescription");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("description");

    QTest::newRow("whole line") << "100 - Bank - Savings" << true << true << "100"
                                << "Bank"
                                << "Savings";
    QTest::newRow("placeholder") << "New Account" << false << false << ""
                                 << ""
                                 << "";
    // The start account is found by this name, so a line without a description still has one.
    QTest::newRow("no description") << "100 - Bank" << true << false << "100"
                                    << "Bank"
                                    << "";
    // The blanks around an empty name still make two separators, so the name comes back empty
    // while both flags still hold.
    QTest::newRow("empty name") << "100 -  - Savings" << true << true << "100"
                                << ""
                                << "Savings";
    // Only the first two separators split the line; any later " - " stays inside the description.
    QTest::newRow("separator in description") << "7 - Bank - A - B" << true << true << "7"
                                              << "Bank"
                                              << "A - B";
    // A hyphen with no blank on either side is not a separator, so it stays inside the number or
    // the name.
    QTest::newRow("dash without blanks") << "A-1 - Bank-X - D" << true << true << "A-1"
                                         << "Bank-X"
                                         << "D";
}

void TestAccountLine::split()
{
    QFETCH(QString, line);
    const AccountLineParts parts = splitAccountLine(line);
    QTEST(parts.hasNumber, "hasNumber");
    QTEST(parts.hasNameAndDescription, "hasNameAndDescription");
    QTEST(parts.number, "number");
    QTEST(parts.name, "name");
    QTEST(parts.description, "description");
}

QTEST_GUILESS_MAIN(TestAccountLine)
#include "tst_accountline.moc"
