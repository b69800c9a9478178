// Figures of holdings worked out from field values: one holding, one quote, an account's sums.
#include "core/data/Layouts.h"
#include "core/data/TableStore.h"
#include "core/quotes/HoldingFigures.h"

#include <QTest>

class TestHoldingFigures : public QObject
{
    Q_OBJECT

private slots:
    void holding_data();
    void holding();
    void joined_data();
    void joined();
    void quote_data();
    void quote();
    void totals_data();
    void totals();
    void nullFieldsCountAsZero();
};

void TestHoldingFigures::holding_data()
{
    QTest::addColumn<double>("quantity");
    QTest::addColumn<double>("price");
    QTest::addColumn<double>("aveCost");
    QTest::addColumn<double>("extension");
    QTest::addColumn<double>("cost");
    QTest::addColumn<double>("difference");
    QTest::addColumn<double>("percent"); // of the cost

    QTest::newRow("gain") << 10.0 << 12.5 << 10.0 << 125.0 << 100.0 << 25.0 << 25.0;
    QTest::newRow("loss") << 4.0 << 2.0 << 3.0 << 8.0 << 12.0 << -4.0 << -4.0 / 12.0 * 100;
    QTest::newRow("all sold") << 0.0 << 50.0 << 20.0 << 0.0 << 0.0 << 0.0 << 0.0;
    QTest::newRow("nothing paid") << 5.0 << 3.0 << 0.0 << 15.0 << 0.0 << 15.0 << 0.0;
    QTest::newRow("no price yet") << 5.0 << 0.0 << 2.0 << 0.0 << 10.0 << -10.0 << -100.0;
    QTest::newRow("short position") << -2.0 << 10.0 << 8.0 << -20.0 << -16.0 << -4.0 << 25.0;
}

void TestHoldingFigures::holding()
{
    QFETCH(double, quantity);
    QFETCH(double, price);
    QFETCH(double, aveCost);
    const HoldingFigures f = holdingFigures(quantity, price, aveCost);
    QTEST(f.extension, "extension");
    QTEST(f.cost, "cost");
    QTEST(f.difference, "difference");
    QTEST(f.percent, "percent");
}

void TestHoldingFigures::joined_data()
{
    QTest::addColumn<double>("firstQuantity");
    QTest::addColumn<double>("firstCost");
    QTest::addColumn<double>("secondQuantity");
    QTest::addColumn<double>("secondCost");
    QTest::addColumn<double>("quantity");
    QTest::addColumn<double>("aveCost");

    // 30 @ 11 and 10 @ 15: 330 + 150 = 480 for 40.
    QTest::newRow("weighted") << 30.0 << 11.0 << 10.0 << 15.0 << 40.0 << 12.0;
    QTest::newRow("same cost") << 10.0 << 15.0 << 10.0 << 15.0 << 20.0 << 15.0;
    QTest::newRow("first holds nothing") << 0.0 << 9.0 << 10.0 << 15.0 << 10.0 << 15.0;
    QTest::newRow("second holds nothing") << 10.0 << 15.0 << 0.0 << 9.0 << 10.0 << 15.0;
    // A cost not yet known counts as 0: 10 @ 0 and 30 @ 12 = 360 for 40.
    QTest::newRow("one cost unknown") << 10.0 << 0.0 << 30.0 << 12.0 << 40.0 << 9.0;
    QTest::newRow("fractional shares") << 2.5 << 4.0 << 7.5 << 8.0 << 10.0 << 7.0;
    QTest::newRow("nothing held, first cost stays") << 0.0 << 9.0 << 0.0 << 5.0 << 0.0 << 9.0;
    QTest::newRow("nothing held, no first cost") << 0.0 << 0.0 << 0.0 << 5.0 << 0.0 << 5.0;
    // A short position against a long one that leaves nothing held is no division by zero.
    QTest::newRow("short cancels long") << -5.0 << 8.0 << 5.0 << 6.0 << 0.0 << 8.0;
}

void TestHoldingFigures::joined()
{
    QFETCH(double, firstQuantity);
    QFETCH(double, firstCost);
    QFETCH(double, secondQuantity);
    QFETCH(double, secondCost);
    const HoldingAmount j = joinedHolding({firstQuantity, firstCost}, {secondQuantity, secondCost});
    QTEST(j.quantity, "quantity");
    QTEST(j.aveCost, "aveCost");
    // Either order makes one holding of the same quantity and worth at cost.
    const HoldingAmount k = joinedHolding({secondQuantity, secondCost}, {firstQuantity, firstCost});
    QCOMPARE(k.quantity, j.quantity);
    if (j.quantity != 0)
        QCOMPARE(k.aveCost, j.aveCost);
}

void TestHoldingFigures::quote_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("oldPrice");
    QTest::addColumn<double>("oldExtension");
    QTest::addColumn<double>("quantity");
    QTest::addColumn<double>("price");
    QTest::addColumn<double>("extension");
    QTest::addColumn<double>("change");

    QTest::newRow("price rises") << "12.5" << 10.0 << 100.0 << 10.0 << 12.5 << 125.0 << 25.0;
    QTest::newRow("grouped, whole") << "1,200" << 1000.0 << 2000.0 << 2.0 << 1200.0 << 2400.0 << 400.0;
    QTest::newRow("zero keeps the old price") << "0" << 7.0 << 70.0 << 10.0 << 7.0 << 70.0 << 0.0;
    QTest::newRow("no number keeps the old price") << "N/A" << 7.0 << 70.0 << 10.0 << 7.0 << 70.0 << 0.0;
    // The extension is worked out afresh, so a quantity changed since the last quote shows.
    QTest::newRow("quantity changed") << "7" << 7.0 << 70.0 << 12.0 << 7.0 << 84.0 << 14.0;
    QTest::newRow("no holding left") << "9.25" << 8.0 << 80.0 << 0.0 << 9.25 << 0.0 << -80.0;
}

void TestHoldingFigures::quote()
{
    QFETCH(QString, text);
    QFETCH(double, oldPrice);
    QFETCH(double, oldExtension);
    QFETCH(double, quantity);
    const QuotedHolding q = quotedHolding(text, oldPrice, oldExtension, quantity);
    QTEST(q.price, "price");
    QTEST(q.extension, "extension");
    QTEST(q.change, "change");
}

void TestHoldingFigures::totals_data()
{
    // Each holding: extension, quantity, average cost.
    QTest::addColumn<QList<QList<double>>>("holdings");
    QTest::addColumn<double>("total");
    QTest::addColumn<double>("costDifference");
    QTest::addColumn<double>("percent");

    // The percent is the cost difference over the cost, as a holding's: the one holding here has
    // the percent of the holding "gain" above.
    QTest::newRow("none") << QList<QList<double>>{} << 0.0 << 0.0 << 0.0;
    QTest::newRow("one gain") << QList<QList<double>>{{125, 10, 10}} << 125.0 << 25.0 << 25.0;
    // 21 over a cost of 100 + 12.
    QTest::newRow("gain and loss") << QList<QList<double>>{{125, 10, 10}, {8, 4, 3}} << 133.0 << 21.0
                                   << 18.75;
    // Nothing paid: 0, not a division by zero.
    QTest::newRow("no cost known") << QList<QList<double>>{{50, 5, 0}} << 50.0 << 50.0 << 0.0;
    // Nothing is worth anything: all that was paid is lost.
    QTest::newRow("zero total") << QList<QList<double>>{{0, 3, 2}} << 0.0 << -6.0 << -100.0;
}

void TestHoldingFigures::totals()
{
    QFETCH(QList<QList<double>>, holdings);
    AccountTotals totals;
    for (const QList<double> &h : std::as_const(holdings))
        totals.add(h[0], h[1], h[2]);
    QTEST(totals.total, "total");
    QTEST(totals.costDifference, "costDifference");
    QTEST(totals.percent(), "percent");
}

// A blank cell always counted as 0; the field it shows must too.
void TestHoldingFigures::nullFieldsCountAsZero()
{
    TableStore store(summaryFields());
    QVERIFY(store.createDataSet());
    QVERIFY(store.append());
    QVERIFY(store.setValue(QStringLiteral("Symbol"), QStringLiteral("abc")));
    QVERIFY(store.setValue(QStringLiteral("Price"), 2.5));
    QVERIFY(store.setValue(QStringLiteral("Quantity"), QVariant()));
    QVERIFY(store.post());
    QCOMPARE(numberAt(store, 0, u"Price"), 2.5);
    QCOMPARE(numberAt(store, 0, u"Quantity"), 0.0);
    QCOMPARE(numberAt(store, 0, u"AveCost"), 0.0);
    QCOMPARE(numberAt(store, 1, u"Price"), 0.0); // no such row
}

QTEST_GUILESS_MAIN(TestHoldingFigures)
#include "tst_holdingfigures.moc"
