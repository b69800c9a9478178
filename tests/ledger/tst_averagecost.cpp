// The lot rule on a holding's transactions: figures worked out by hand.
#include "core/ledger/AverageCost.h"

#include <QTest>

using Lines = QList<TransactionLine>;
Q_DECLARE_METATYPE(Lines)

namespace {
QDateTime day(int n)
{
    return QDateTime(QDate(2024, 1, 1).addDays(n), QTime(10, 0), Qt::UTC);
}

// Dated one day apart in the order written, unless a day is given.
TransactionLine buy(double quantity, double price, int onDay = -1)
{
    return {QStringLiteral("Purchase"), quantity, price, onDay < 0 ? QDateTime() : day(onDay)};
}

TransactionLine sell(double quantity, double price, int onDay = -1)
{
    return {QStringLiteral("Sell"), -quantity, price, onDay < 0 ? QDateTime() : day(onDay)};
}

// The program stores a split at half the holding's price; the rule never reads that price.
TransactionLine split(double quantity, int onDay = -1)
{
    return {QStringLiteral("Split"), quantity, 123.45, onDay < 0 ? QDateTime() : day(onDay)};
}

Lines dated(Lines lines)
{
    for (int i = 0; i < lines.size(); ++i) {
        if (!lines[i].date.isValid())
            lines[i].date = day(i);
    }
    return lines;
}
} // namespace

class TestAverageCost : public QObject
{
    Q_OBJECT

private slots:
    void lots_data();
    void lots();
    void manyTransactions();
};

void TestAverageCost::lots_data()
{
    QTest::addColumn<Lines>("lines");
    QTest::addColumn<double>("quantity");
    QTest::addColumn<double>("average");
    QTest::addColumn<double>("realisedGain");

    QTest::newRow("no transactions") << Lines{} << 0.0 << 0.0 << 0.0;
    // 70 @ 10 + 50 @ 16 = 1,500 for 120; the 30 sold at 20 cost 300.
    QTest::newRow("sale within the first lot")
            << dated({buy(100, 10), buy(50, 16), sell(30, 20)}) << 120.0 << 12.5 << 300.0;
    // The second sale takes from what the first left of the same lot: 80 @ 10.
    QTest::newRow("two sales from one lot")
            << dated({buy(100, 10), sell(10, 12), sell(10, 8)}) << 80.0 << 10.0 << 0.0;
    // 120 sold: all 100 @ 10 and 20 of the 50 @ 16 (cost 1,320), at 15: gain 480. Left 30 @ 16.
    QTest::newRow("sale across two lots")
            << dated({buy(100, 10), buy(50, 16), sell(120, 15)}) << 30.0 << 16.0 << 480.0;
    // Sales of 30 and 20 leave 50 of the 100 @ 10.
    QTest::newRow("second sale has no purchase of its own")
            << dated({buy(100, 10), sell(30, 20), sell(20, 20)}) << 50.0 << 10.0 << 500.0;
    QTest::newRow("everything sold") << dated({buy(100, 10), buy(50, 16), sell(150, 20)}) << 0.0 << 0.0
                                     << 1200.0;
    QTest::newRow("sold out and bought again")
            << dated({buy(100, 10), sell(100, 11), buy(40, 7)}) << 40.0 << 7.0 << 100.0;
    // 200 at a cost of 1,000, then 50 @ 6: 1,300 for 250.
    QTest::newRow("split, then a purchase")
            << dated({buy(100, 10), split(100), buy(50, 6)}) << 250.0 << 5.2 << 0.0;
    QTest::newRow("split as the last record") << dated({buy(100, 10), split(100)}) << 200.0 << 5.0 << 0.0;
    // 80 held at an average of 87.5 (7,000); a 2-for-1 split adds 80 more at no cost.
    QTest::newRow("two-for-one split of 80")
            << dated({buy(50, 98), buy(30, 70), split(80)}) << 160.0 << 43.75 << 0.0;
    QTest::newRow("three-for-one split") << dated({buy(100, 9), split(200)}) << 300.0 << 3.0 << 0.0;
    // Every lot doubles: 200 @ 5 and 100 @ 8; the sale of 250 takes all of the first and 50 of
    // the second (1,000 + 400) at 10: gain 1,100; left 50 @ 8.
    QTest::newRow("split spread over the lots before a sale")
            << dated({buy(100, 10), buy(50, 16), split(150), sell(250, 10)}) << 50.0 << 8.0 << 1100.0;
    // 50 @ 10 left after the sale, doubled to 100 @ 5.
    QTest::newRow("split after a sale")
            << dated({buy(100, 10), sell(50, 12), split(50)}) << 100.0 << 5.0 << 100.0;
    QTest::newRow("one-for-two reverse split") << dated({buy(100, 10), split(-50)}) << 50.0 << 20.0 << 0.0;
    QTest::newRow("split with nothing held costs nothing") << dated({split(10)}) << 10.0 << 0.0 << 0.0;
    // Thirds of a share leave no crumbs that would make a lot of their own.
    QTest::newRow("partial lots in thirds")
            << dated({buy(1, 3), buy(2, 6), sell(1.0 / 3, 3), sell(1.0 / 3, 3), sell(1.0 / 3, 3)}) << 2.0
            << 6.0 << 0.0;
    // Listed as the table shows them, but dated otherwise: the purchase of day 0 comes first.
    QTest::newRow("walked in date order")
            << Lines{sell(30, 20, 2), buy(50, 16, 1), buy(100, 10, 0)} << 120.0 << 12.5 << 300.0;
    QTest::newRow("undated lines come first") << Lines{buy(50, 16, 1), buy(100, 10)} << 150.0 << 12.0 << 0.0;
    QTest::newRow("same moment keeps the given order")
            << Lines{buy(100, 10, 0), buy(100, 20, 0), sell(100, 20, 0)} << 100.0 << 20.0 << 1000.0;
    // Nothing known of the 20 sold beyond the holding: no gain, no cost.
    QTest::newRow("sale beyond the holding") << dated({buy(10, 5), sell(30, 7)}) << -20.0 << 0.0 << 20.0;
    QTest::newRow("other kinds ignored")
            << dated({buy(10, 5), {QStringLiteral("Chart"), 99, 99, {}}}) << 10.0 << 5.0 << 0.0;
}

void TestAverageCost::lots()
{
    QFETCH(Lines, lines);
    QFETCH(double, quantity);
    QFETCH(double, average);
    QFETCH(double, realisedGain);
    const AverageCostResult result = averageCost(lines);
    QCOMPARE(result.quantity + 1, quantity + 1); // fuzzy compare, also near zero
    QCOMPARE(result.average + 1, average + 1);
    QCOMPARE(result.realisedGain + 1, realisedGain + 1);
}

void TestAverageCost::manyTransactions()
{
    // 6,000 purchases of one share at 1, 2, …, 6,000, then 4,000 sales of one share at 10,000,
    // listed newest first. Each sale takes the oldest share left, so the 2,000 left are those
    // bought at 4,001 to 6,000, and the shares sold cost 1 + … + 4,000 = 8,002,000.
    Lines lines;
    for (int i = 0; i < 6000; ++i)
        lines.prepend(buy(1, i + 1, i));
    for (int i = 0; i < 4000; ++i)
        lines.prepend(sell(1, 10000, 6000 + i));
    const AverageCostResult result = averageCost(lines);
    QCOMPARE(result.quantity, 2000.0);
    QCOMPARE(result.average, 5000.5);
    QCOMPARE(result.realisedGain, 40000000.0 - 8002000.0);
}

QTEST_GUILESS_MAIN(TestAverageCost)
#include "tst_averagecost.moc"
