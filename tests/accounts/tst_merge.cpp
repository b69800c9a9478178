// Merging one account's holdings, transactions and history into another through the merge window.
#include "core/data/Stores.h"
#include "core/data/TableStore.h"
#include "gui/accounts/MergeAcc.h"
#include "gui/app/Tillwick.h"
#include "gui/app/Windows.h"
#include "gui/binding/StringGrid.h"
#include "gui/seams/MessageBox.h"
#include "support/AppSession.h"
#include "support/Records.h"
#include "support/WindowDriver.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

namespace {
// An account whose FrstAccountNo is set apart from its number; the target gets 150, so copies that
// take the target's value can be told from rows that kept the source's 100.
QVariantMap accountWithFirst(const QString &number, const QString &first, const QString &name)
{
    QVariantMap row = accountRecord(number, name, QStringLiteral("desc"));
    row.insert(QStringLiteral("FrstAccountNo"), first);
    return row;
}

// Rows of a data file whose AccountNo equals account exactly, so "56" does not match "56-78";
// callers read them after app.stop().
QList<QVariantMap> rowsOf(AppSession &app, const char *file, const QString &account)
{
    QList<QVariantMap> rows;
    for (const QVariantMap &row : readTable(app.dataPath(QLatin1String(file)), QLatin1String(file))) {
        if (row.value(QStringLiteral("AccountNo")).toString() == account)
            rows << row;
    }
    return rows;
}

// Opens the merge window and chooses the two accounts by their entries' positions.
void chooseAndMerge(int from, int to)
{
    QTest::mouseClick(control<QPushButton>("TMergeBtn"), Qt::LeftButton);
    QVERIFY(MergeAcc1->isVisible());
    // No source is chosen when the window opens; the indices then pick combo entries, 0 for 100
    // and 1 for 200 as the seeded accounts are listed.
    QCOMPARE(MergeAcc1->CMBFRACC->currentIndex(), -1);
    MergeAcc1->CMBFRACC->setCurrentIndex(from);
    MergeAcc1->CMBTOACC->setCurrentIndex(to);
    QTest::mouseClick(MergeAcc1->OKBtn, Qt::LeftButton);
}

const QString kFrom = QStringLiteral("100");
const QString kTo = QStringLiteral("200");

// 100 holds A, B and C, 10 each, with five purchases of 2 A on consecutive days (10 in all,
// matching its holding) and two history rows; 200 holds only Z.
Seed twoAccounts()
{
    Seed seed;
    seed.accounts = {accountWithFirst(kFrom, kFrom, QStringLiteral("Bank")),
                     accountWithFirst(kTo, QStringLiteral("150"), QStringLiteral("Broker"))};
    for (const char *symbol : {"A", "B", "C"})
        seed.holdings << holdingRecord(kFrom, QLatin1String(symbol), 10, 20, 15);
    seed.holdings << holdingRecord(kTo, QStringLiteral("Z"), 1, 1, 1);
    const QDateTime day(QDate(2024, 5, 1), QTime(0, 0));
    for (int i = 0; i < 5; ++i)
        seed.transactions << transactionRecord(
                kFrom, QStringLiteral("A"), QStringLiteral("Purchase"), 2, 15, day.addDays(i));
    seed.history = {historyRecord(kFrom, QStringLiteral("A"), 10, 18),
                    historyRecord(kFrom, QStringLiteral("B"), 10, 19)};
    return seed;
}
} // namespace

class TestMerge : public QObject
{
    Q_OBJECT

private slots:
    void init() { MessageBox::setNextAnswer(QMessageBox::NoButton); }
    void copiesEverythingUnderTheTarget();
    void unwrittenHoldingEditsAreKept();
    void accountWithoutHoldingsCopiesNothing();
    void sameAccountIsRefused();
    void sameSymbolJoinsOneHolding_data();
    void sameSymbolJoinsOneHolding();
    void mergingTwiceJoinsTheCopies();
    void accountNumbersWithHyphens();
    void vanishedTargetCopiesNothing();
};

void TestMerge::copiesEverythingUnderTheTarget()
{
    AppSession app;
    seedAndStart(app, twoAccounts());
    clickAccountLine(0);
    // One second back, so a LastUpdated stamp kept to whole seconds still counts as after the
    // merge.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);

    QTest::mouseClick(control<QPushButton>("TMergeBtn"), Qt::LeftButton);
    QCOMPARE(MergeAcc1->CMBFRACC->count(), 2);
    // Entries read number, " - ", name: the form the label below and the hyphen test rely on.
    QCOMPARE(MergeAcc1->CMBFRACC->itemText(1), QStringLiteral("200 - Broker"));
    MergeAcc1->CMBFRACC->setCurrentIndex(0);
    MergeAcc1->CMBTOACC->setCurrentIndex(1);
    // The label appears once both accounts are chosen and spells out which way the copy goes.
    QVERIFY(MergeAcc1->Label3->isVisible());
    QCOMPARE(MergeAcc1->Label3->text(),
             QStringLiteral("You are Copying Account: 100 - Bank into Account: 200 - Broker"));
    QTest::mouseClick(MergeAcc1->OKBtn, Qt::LeftButton);
    QVERIFY(MergeAcc1->isVisible()); // stays open for another merge

    // The window shows the account it showed, and the tree hangs the copies under the target.
    QCOMPARE(Tillwick1->currentAccount(), kFrom);
    QCOMPARE(control<StringGrid>("StringGrid1")->model()->rowCount(), 3);
    // Top-level item 1 is 200: Z plus the copies of A, B and C.
    QCOMPARE(control<QTreeWidget>("TreeView1")->topLevelItem(1)->childCount(), 4);

    app.stop();
    const QList<QVariantMap> holdings = rowsOf(app, "Summary.cds", kTo);
    QCOMPARE(holdings.size(), 4);
    for (const QVariantMap &h : holdings) {
        QCOMPARE(h.value(QStringLiteral("FrstAccountNo")).toString(),
                 h.value(QStringLiteral("Symbol")) == QLatin1String("Z") ? kTo : QStringLiteral("150"));
        if (h.value(QStringLiteral("Symbol")) != QLatin1String("Z")) {
            QCOMPARE(h.value(QStringLiteral("Quantity")).toDouble(), 10.0);
            // Copied holdings keep their quantity of 10 and get a fresh LastUpdated.
            QVERIFY(h.value(QStringLiteral("LastUpdated")).toDateTime() >= before);
        }
    }
    QCOMPARE(rowsOf(app, "Purchases.cds", kTo).size(), 5);
    const QList<QVariantMap> history = rowsOf(app, "History.cds", kTo);
    QCOMPARE(history.size(), 2);
    // Copied history keeps the TranType and DateCreated it was seeded with, and takes
    // FrstAccountNo 150 like the holdings.
    QCOMPARE(history.first().value(QStringLiteral("TranType")).toString(), QStringLiteral("Chart"));
    QCOMPARE(history.first().value(QStringLiteral("DateCreated")).toString(),
             QStringLiteral("20240102101010"));
    QCOMPARE(history.first().value(QStringLiteral("FrstAccountNo")).toString(), QStringLiteral("150"));
    // The source keeps every row.
    QCOMPARE(rowsOf(app, "Summary.cds", kFrom).size(), 3);
    QCOMPARE(rowsOf(app, "Purchases.cds", kFrom).size(), 5);
    QCOMPARE(rowsOf(app, "History.cds", kFrom).size(), 2);
}

// Grid edits not yet written when the merge starts must reach both the source and the copy.
void TestMerge::unwrittenHoldingEditsAreKept()
{
    AppSession app;
    seedAndStart(app, twoAccounts());
    clickAccountLine(0);
    // Row 0, column 6 of the holdings grid is read back below as Price 33.
    editCell(control<StringGrid>("StringGrid1"), 0, 6, QStringLiteral("33"));
    // A transaction edited in its grid is posted, not yet written, too.
    control<QTabWidget>("TabControl1")->setCurrentWidget(control<QWidget>("TabItem2"));
    // Row 0, column 5 of the transactions grid gives a quantity of 7; that grid sits on the second
    // tab, so the tab is shown first.
    editCell(control<StringGrid>("StringGrid2"), 0, 5, QStringLiteral("7"));
    chooseAndMerge(0, 1);
    app.stop();
    // Five purchases under each account, one with quantity 7: the edit was written to the source
    // and then copied with it.
    for (const char *account : {"100", "200"}) {
        const QList<QVariantMap> rows = rowsOf(app, "Purchases.cds", QLatin1String(account));
        QCOMPARE(rows.size(), 5);
        QVERIFY(std::any_of(rows.cbegin(), rows.cend(), [](const QVariantMap &r) {
            return r.value(QStringLiteral("Quantity")).toDouble() == 7.0;
        }));
    }
    for (const char *account : {"100", "200"}) {
        const QList<QVariantMap> rows = rowsOf(app, "Summary.cds", QLatin1String(account));
        const auto a = std::find_if(rows.cbegin(), rows.cend(), [](const QVariantMap &r) {
            return r.value(QStringLiteral("Symbol")) == QLatin1String("A");
        });
        QVERIFY(a != rows.cend());
        // Price 33 under both accounts shows the holding edit was written before the copy was
        // made.
        QCOMPARE(a->value(QStringLiteral("Price")).toDouble(), 33.0);
    }
}

// Copying goes by holdings: with none under 100, its five transactions and two history rows stay
// behind and 200 keeps only Z.
void TestMerge::accountWithoutHoldingsCopiesNothing()
{
    AppSession app;
    Seed seed = twoAccounts();
    seed.holdings = {holdingRecord(kTo, QStringLiteral("Z"), 1, 1, 1)};
    seedAndStart(app, seed);
    chooseAndMerge(0, 1);
    app.stop();
    QCOMPARE(rowsOf(app, "Summary.cds", kTo).size(), 1);
    QCOMPARE(rowsOf(app, "Purchases.cds", kTo).size(), 0);
    QCOMPARE(rowsOf(app, "History.cds", kTo).size(), 0);
}

void TestMerge::sameAccountIsRefused()
{
    AppSession app;
    seedAndStart(app, twoAccounts());
    const int asked = MessageBox::askedCount();
    MessageBox::setNextAnswer(QMessageBox::Ok);
    // Choosing 100 as both source and target must bring one message containing "itself" and copy
    // nothing.
    chooseAndMerge(0, 0);
    QCOMPARE(MessageBox::askedCount(), asked + 1);
    QVERIFY2(MessageBox::lastText().contains(QStringLiteral("itself")), qPrintable(MessageBox::lastText()));
    // Three holding records, as before the refusal; the files below show the seeded counts too.
    QCOMPARE(Tillwick1->stores()->holdings()->recordCount(), 3);
    app.stop();
    QCOMPARE(rowsOf(app, "Summary.cds", kFrom).size(), 3);
    QCOMPARE(rowsOf(app, "Purchases.cds", kFrom).size(), 5);
    QCOMPARE(rowsOf(app, "History.cds", kFrom).size(), 2);
}

using Rows = QList<QVariantMap>;

void TestMerge::sameSymbolJoinsOneHolding_data()
{
    // Each side holds IBM at price 20 with its quantity and average cost, and may have transactions.
    QTest::addColumn<QList<double>>("source"); // quantity, average cost
    QTest::addColumn<Rows>("sourceTrades");
    QTest::addColumn<QList<double>>("target");
    QTest::addColumn<Rows>("targetTrades");
    // Average cost of the joined holding of 40; its Extension is 800 (40 at price 20) and its
    // Difference is 800 less 40 times this, such as 800 - 480 = 320 for 12.
    QTest::addColumn<double>("aveCost");
    QTest::addColumn<int>("trades"); // of IBM under the target afterwards

    const auto trade = [](const QString &account, const char *type, double quantity, double price, int day) {
        return transactionRecord(account,
                                 QStringLiteral("IBM"),
                                 QLatin1String(type),
                                 quantity,
                                 price,
                                 QDateTime(QDate(2024, 3, 1).addDays(day), QTime(0, 0)));
    };
    // 10 @ 15 and 30 @ 11: 150 + 330 = 480 for 40.
    QTest::newRow("no transactions: weighted")
            << QList<double>{10, 15} << Rows{} << QList<double>{30, 11} << Rows{} << 12.0 << 0;
    // By date: 10 @ 16 (source), 50 @ 10, then the sale of 20 takes the 10 @ 16 and 10 @ 10; the
    // 40 left cost 10 each (weighted, the two would have made 11.5).
    QTest::newRow("both: the lot rule over all")
            << QList<double>{10, 16} << Rows{trade(kFrom, "Purchase", 10, 16, 0)} << QList<double>{30, 10}
            << Rows{trade(kTo, "Purchase", 50, 10, 31), trade(kTo, "Sell", -20, 12, 61)} << 10.0 << 3;
    // The side without transactions comes in as a purchase at its average cost: 30 @ 11 + 10 @ 17.
    QTest::newRow("target only: source bought at cost")
            << QList<double>{10, 17} << Rows{} << QList<double>{30, 11}
            << Rows{trade(kTo, "Purchase", 30, 11, 0)} << 12.5 << 2;
    // Mirror of the row above: 10 @ 17 + 30 @ 11 = 170 + 330 = 500 for 40, 12.5 each, with the
    // source's purchase kept and the target coming in as one purchase.
    QTest::newRow("source only: target bought at cost")
            << QList<double>{10, 17} << Rows{trade(kFrom, "Purchase", 10, 17, 0)} << QList<double>{30, 11}
            << Rows{} << 12.5 << 2;
}

// Two accounts holding the same symbol join it into one holding under the target, whatever mix of
// transactions each side has.
void TestMerge::sameSymbolJoinsOneHolding()
{
    QFETCH(QList<double>, source);
    QFETCH(Rows, sourceTrades);
    QFETCH(QList<double>, target);
    QFETCH(Rows, targetTrades);
    QFETCH(double, aveCost);
    QFETCH(int, trades);
    AppSession app;
    Seed seed;
    seed.accounts = {accountWithFirst(kFrom, kFrom, QStringLiteral("Bank")),
                     accountWithFirst(kTo, QStringLiteral("150"), QStringLiteral("Broker"))};
    // The source also holds A, so the merge must join one symbol and copy the other.
    seed.holdings = {holdingRecord(kFrom, QStringLiteral("IBM"), source[0], 20, source[1]),
                     holdingRecord(kFrom, QStringLiteral("A"), 1, 5, 4),
                     holdingRecord(kTo, QStringLiteral("IBM"), target[0], 20, target[1])};
    // Both sides' transactions go into one table; rowsOf splits them by account again.
    seed.transactions = sourceTrades + targetTrades;
    seed.history = {historyRecord(kFrom, QStringLiteral("IBM"), source[0], 20),
                    historyRecord(kTo, QStringLiteral("IBM"), target[0], 20)};
    seedAndStart(app, seed);
    chooseAndMerge(0, 1);
    // Two children under 200: the joined holding and A.
    QCOMPARE(control<QTreeWidget>("TreeView1")->topLevelItem(1)->childCount(), 2);

    app.stop();
    const Rows holdings = rowsOf(app, "Summary.cds", kTo);
    QCOMPARE(holdings.size(), 2); // IBM once, and A
    // The order of the two rows in the file is not fixed, so the joined holding is picked by its
    // symbol.
    const QVariantMap ibm
            = holdings.value(holdings.first().value(QStringLiteral("Symbol")).toString() == u"IBM" ? 0 : 1);
    QCOMPARE(ibm.value(QStringLiteral("Symbol")).toString(), QStringLiteral("IBM"));
    QCOMPARE(ibm.value(QStringLiteral("Quantity")).toDouble(), 40.0);
    QCOMPARE(ibm.value(QStringLiteral("AveCost")).toDouble(), aveCost);
    QCOMPARE(ibm.value(QStringLiteral("Extension")).toDouble(), 800.0);
    QCOMPARE(ibm.value(QStringLiteral("Difference")).toDouble(), 800.0 - 40 * aveCost);
    // Every transaction and history record of both is under the one holding.
    const Rows targetTradesAfter = rowsOf(app, "Purchases.cds", kTo);
    QCOMPARE(targetTradesAfter.size(), trades);
    double bought = 0;
    for (const QVariantMap &t : targetTradesAfter) {
        QCOMPARE(t.value(QStringLiteral("Symbol")).toString(), QStringLiteral("IBM"));
        bought += t.value(QStringLiteral("Quantity")).toDouble();
    }
    // Bought quantities add up to the holding: in the lot-rule row 10 + 50 - 20 = 40, in the
    // at-cost rows 30 + 10.
    QCOMPARE(bought, trades > 0 ? 40.0 : 0.0);
    // One history row from each side.
    QCOMPARE(rowsOf(app, "History.cds", kTo).size(), 2);
    // The source keeps its rows.
    QCOMPARE(rowsOf(app, "Summary.cds", kFrom).size(), 2);
    // The source keeps as many transactions as it was seeded with.
    QCOMPARE(rowsOf(app, "Purchases.cds", kFrom).size(), sourceTrades.size());
}

// A second merge with the same choice joins the new copies into the first ones instead of adding
// rows.
void TestMerge::mergingTwiceJoinsTheCopies()
{
    AppSession app;
    seedAndStart(app, twoAccounts());
    chooseAndMerge(0, 1);
    // The window stays open with both choices still set, so pressing OK alone repeats the merge.
    QTest::mouseClick(MergeAcc1->OKBtn, Qt::LeftButton); // the same choice once more
    app.stop();
    const Rows holdings = rowsOf(app, "Summary.cds", kTo);
    QCOMPARE(holdings.size(), 4);
    for (const QVariantMap &h : holdings) {
        const bool copied = h.value(QStringLiteral("Symbol")) != QLatin1String("Z");
        // Each copied symbol doubles from 10 to 20 while its cost stays 15, since both lots cost
        // 15; Z is untouched.
        QCOMPARE(h.value(QStringLiteral("Quantity")).toDouble(), copied ? 20.0 : 1.0);
        QCOMPARE(h.value(QStringLiteral("AveCost")).toDouble(), copied ? 15.0 : 1.0);
    }
    // A's ten purchases of 2 @ 15 make the 20 at 15.
    QCOMPARE(rowsOf(app, "Purchases.cds", kTo).size(), 10);
    // Two history rows from each merge.
    QCOMPARE(rowsOf(app, "History.cds", kTo).size(), 4);
}

void TestMerge::accountNumbersWithHyphens()
{
    AppSession app;
    const QString from = QStringLiteral("12-34");
    const QString to = QStringLiteral("56-78");
    seedAndStart(app,
                 {{accountRecord(from, QStringLiteral("Bank"), QString()),
                   accountRecord(to, QStringLiteral("Broker"), QString())},
                  {holdingRecord(from, QStringLiteral("A"), 1, 1, 1)},
                  {},
                  {}});
    // The entries read "12-34 - Bank" and "56-78 - Broker", so the number must not be cut at its
    // own hyphen.
    chooseAndMerge(0, 1);
    app.stop();
    QCOMPARE(rowsOf(app, "Summary.cds", to).size(), 1);
    // No rows under 56, the part before the number's hyphen.
    QCOMPARE(rowsOf(app, "Summary.cds", QStringLiteral("56")).size(), 0);
}

void TestMerge::vanishedTargetCopiesNothing()
{
    AppSession app;
    seedAndStart(app, twoAccounts());
    QTest::mouseClick(control<QPushButton>("TMergeBtn"), Qt::LeftButton);
    MergeAcc1->CMBFRACC->setCurrentIndex(0);
    MergeAcc1->CMBTOACC->setCurrentIndex(1);
    // The target goes away while the window is open.
    TableStore *accounts = Tillwick1->stores()->accounts();
    QVERIFY(Tillwick1->OpenAccountsFile());
    QVERIFY(accounts->locate(QStringLiteral("AccountNo"), kTo));
    QVERIFY(accounts->remove());
    QVERIFY(accounts->close());
    MessageBox::setNextAnswer(QMessageBox::Ok);
    QTest::mouseClick(MergeAcc1->OKBtn, Qt::LeftButton);
    // The merge is refused with a message that names 200.
    QVERIFY2(MessageBox::lastText().contains(kTo), qPrintable(MessageBox::lastText()));
    app.stop();
    // Only Z, seeded under 200, is there, and no copy landed under an empty account number.
    QCOMPARE(rowsOf(app, "Summary.cds", kTo).size(), 1);
    QCOMPARE(rowsOf(app, "Summary.cds", QString()).size(), 0);
}

QTEST_MAIN(TestMerge)
#include "tst_merge.moc"
