// The Purchases tab as a user works it: transactions typed through the entry panel, the Save
// button's sale checks, deleting, and the "Ave Cost" button over an account.
#include "core/data/Stores.h"
#include "core/data/TableStore.h"
#include "gui/app/MessageWin.h"
#include "gui/app/Tillwick.h"
#include "gui/app/Windows.h"
#include "gui/binding/StringGrid.h"
#include "gui/ledger/PurchasesTab.h"
#include "gui/seams/MessageBox.h"
#include "support/AppSession.h"
#include "support/Records.h"
#include "support/WindowDriver.h"

#include <QAction>
#include <QCalendarWidget>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

namespace {
// The one account every test here seeds; only aveCostButtonOverTheAccount adds a second.
const QString kAccount = QStringLiteral("100");

// Midnight n days after 1 March 2024: day(0) is stored as "20240301000", day(1) as "20240302000",
// day(2) as "20240303000"; a negative n reaches back into February.
QDateTime day(int n)
{
    return QDateTime(QDate(2024, 3, 1).addDays(n), QTime(0, 0));
}

void openPurchasesTab()
{
    control<QTabWidget>("TabControl1")->setCurrentWidget(control<QWidget>("TabItem2"));
}

// A double click on Edit7 opens the calendar panel Panel3. setSelectedDate alone does not emit
// QCalendarWidget::clicked, so the signal is sent by hand as a mouse click would send it.
void chooseDate(const QDateTime &date)
{
    QTest::mouseDClick(control<QLineEdit>("Edit7"), Qt::LeftButton);
    QVERIFY(control<QFrame>("Panel3")->isVisible());
    control<QCalendarWidget>("Calendar1")->setSelectedDate(date.date());
    emit control<QCalendarWidget>("Calendar1")->clicked(date.date());
}

// One transaction through Add Row and the entry panel: "Purchase 100 10", "Sell 30 12" or "Split".
// The type is chosen from the grid's pop-up menu; a null date leaves the transaction undated.
void typeTransaction(const QString &step, const QDateTime &date, bool close = true)
{
    // words[0] names the type, words[1] the quantity and words[2] the price; "Split" carries
    // neither figure, so only its date is set.
    const QStringList words = step.split(QLatin1Char(' '));
    QTest::mouseClick(control<QPushButton>("TAddRowBtn"), Qt::LeftButton);
    QVERIFY(control<QFrame>("Panel5")->isVisible());
    // Any first word other than "Sell" or "Split" chooses Purchase.
    QAction *type = words[0] == QLatin1String("Sell")    ? control<QAction>("pmnuSell")
                    : words[0] == QLatin1String("Split") ? control<QAction>("pmnuSplit")
                                                         : control<QAction>("pmnuPurchase");
    type->trigger();
    // The boxes show the new record's 0: typing replaces it.
    if (words.size() > 1) {
        control<QLineEdit>("Edit5")->selectAll();
        QTest::keyClicks(control<QLineEdit>("Edit5"), words[1]);
    }
    if (words.size() > 2) {
        control<QLineEdit>("Edit6")->selectAll();
        QTest::keyClicks(control<QLineEdit>("Edit6"), words[2]);
    }
    if (date.isValid())
        chooseDate(date);
    // With close false the entry panel stays open, so the caller can inspect it or post the record
    // through TSaveBtn instead of CanPurBtn.
    if (close)
        QTest::mouseClick(control<QPushButton>("CanPurBtn"), Qt::LeftButton);
}

// Looks only at rows the store shows under its current filter; with no row of that symbol it
// returns NaN, which QCOMPARE never finds equal to a number, so a missing holding fails the check.
double holdingField(TableStore *store, const QString &symbol, const char *field)
{
    for (int row = 0; row < store->rowsShown(); ++row) {
        if (store->valueAt(row, store->fieldIndex(u"Symbol")).toString() == symbol)
            return store->valueAt(row, store->fieldIndex(QString::fromLatin1(field))).toDouble();
    }
    return qQNaN();
}

// Clears the history store's filter first, so records of every account and holding count; the
// filter stays cleared afterwards.
int historyCount()
{
    TableStore *h = Tillwick1->stores()->history();
    h->setFilter(QString());
    return h->recordCount();
}

// Starts the program on one account whose IBM holding has the given price and transactions.
void startWithHolding(AppSession &app,
                      double price,
                      const QList<QVariantMap> &transactions = {},
                      double quantity = 0,
                      double aveCost = 0)
{
    // Ends with the account clicked and the Purchases tab open; quantity and aveCost default to 0,
    // an empty holding.
    seedAndStart(app,
                 {{accountRecord(kAccount, QStringLiteral("Bank"), QStringLiteral("A"))},
                  {holdingRecord(kAccount, QStringLiteral("IBM"), quantity, price, aveCost)},
                  transactions,
                  {}});
    clickAccountLine(0);
    openPurchasesTab();
}
// The IBM holding bought once: 100 at 10 on the first day, now priced at 20.
void startWithOnePurchase(AppSession &app)
{
    // firstTransactionDate() then reads "20240301000".
    startWithHolding(
            app,
            20,
            {transactionRecord(kAccount, QStringLiteral("IBM"), QStringLiteral("Purchase"), 100, 10, day(0))},
            100,
            10);
}

// Clicks Save, answering the confirmation window if it shows; the text it showed, or empty.
QString saveAndTakeMessage()
{
    // Label1 is cleared first, so text from an earlier confirmation is not returned; the answering
    // timer is deleted after the click so it cannot answer a window shown later.
    MessageWin1->Label1->setText(QString());
    QTimer *answer = answerConfirmation(true);
    QTest::mouseClick(control<QPushButton>("TSaveBtn"), Qt::LeftButton);
    delete answer;
    return MessageWin1->Label1->text();
}
// Rows of a grid whose column shows text, top to bottom.
int gridRowOf(StringGrid *grid, int column, const QString &text)
{
    // Returns the first matching row, or -1 when no row matches.
    for (int row = 0; row < grid->model()->rowCount(); ++row) {
        if (cell(grid, row, column) == text)
            return row;
    }
    return -1;
}

QMap<QString, QVariantMap> holdingsOnDisk(const AppSession &app)
{
    // Reads Summary.cds from disk and keys its rows by Symbol, so the map's keys come out in
    // alphabetical order.
    return rowsOnDiskBy(app, QStringLiteral("Summary.cds"), QStringLiteral("Symbol"));
}
} // namespace

class TestPurchases : public QObject
{
    Q_OBJECT

private slots:
    void init() { MessageBox::setNextAnswer(QMessageBox::NoButton); }
    void averageCostFollowsEveryPosting_data();
    void holdingsTypedInKeepTheirPricesThroughAPurchase();
    void averageCostFollowsEveryPosting();
    void splitTakesTheHoldingsShares();
    void firstTransactionOfAHeldPosition_data();
    void firstTransactionOfAHeldPosition();
    void saleTypedPositiveIsStoredNegative_data();
    void saleTypedPositiveIsStoredNegative();
    void saveChecksTheSale_data();
    void saveChecksTheSale();
    void saleIsCheckedAgainstItsOwnHolding();
    void undatedTransactionSortsFirst();
    void treeLineFollowsTheHolding();
    void saveLeavesHistoryWithTheNewFigures();
    void deleteAsksAndRecalculates();
    void refusedEntryKeepsTheRecord_data();
    void refusedEntryKeepsTheRecord();
    void panelsFollowTheTab();
    void gridEditIsKeptAtQuit();
    void holdingChosenOnTheQuotesTabIsShown();
    void aveCostButtonOverTheAccount();
};

void TestPurchases::averageCostFollowsEveryPosting_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<double>("quantity");
    QTest::addColumn<double>("aveCost");
    QTest::addColumn<QString>("label10");
    QTest::addColumn<QString>("gain");

    // Sales take the oldest shares first; a split adds shares at no cost.
    QTest::newRow("two purchases and a sale")
            << QStringList{"Purchase 100 10", "Purchase 50 16", "Sell 30 20"} << 120.0 << 12.5
            << "Ave Cost: 12.5"
            << "Realised Gain: 300.00";
    // 30 sold at 20 gains 300, 20 sold at 5 loses 20 × 5 = 100, 200 in all; 50 shares remain at
    // 10.
    QTest::newRow("two sales from one purchase")
            << QStringList{"Purchase 100 10", "Sell 30 20", "Sell 20 5"} << 50.0 << 10.0 << "Ave Cost: 10"
            << "Realised Gain: 200.00";
    // The split record takes the holding's 100 shares, so 200 shares carry the cost of 1000, 5
    // each.
    QTest::newRow("split as the last record")
            << QStringList{"Purchase 100 10", "Split"} << 200.0 << 5.0 << "Ave Cost: 5"
            << "Realised Gain: 0.00";
    // 1000 + 50 × 6 = 1300 over 250 shares gives 5.2.
    QTest::newRow("purchase after a split")
            << QStringList{"Purchase 100 10", "Split", "Purchase 50 6"} << 250.0 << 5.2 << "Ave Cost: 5.2"
            << "Realised Gain: 0.00";
    // 100 sold at 8 against a cost of 10 loses 200; an average cost of 0 shows as "Ave Cost: "
    // with no figure.
    QTest::newRow("everything sold") << QStringList{"Purchase 100 10", "Sell 100 8"} << 0.0 << 0.0
                                     << "Ave Cost: "
                                     << "Realised Gain: -200.00";
    // Nothing paid: the average is 0 and Label10 again shows no figure.
    QTest::newRow("purchases at no cost") << QStringList{"Purchase 100 0"} << 100.0 << 0.0 << "Ave Cost: "
                                          << "Realised Gain: 0.00";
}

void TestPurchases::averageCostFollowsEveryPosting()
{
    QFETCH(QStringList, steps);
    QFETCH(double, quantity);
    QFETCH(double, aveCost);
    QFETCH(QString, label10);
    QFETCH(QString, gain);

    AppSession app;
    startWithHolding(app, 20);
    // Dated one day apart in step order, so each sale comes after the purchases it draws on.
    for (int i = 0; i < steps.size(); ++i)
        typeTransaction(steps[i], day(i));

    // Both summary stores, holdings and holdingsView, must carry the same recalculated figures;
    // Extension is the quantity at the price of 20.
    for (TableStore *store : {Tillwick1->stores()->holdings(), Tillwick1->stores()->holdingsView()}) {
        QCOMPARE(holdingField(store, QStringLiteral("IBM"), "Quantity"), quantity);
        QCOMPARE(holdingField(store, QStringLiteral("IBM"), "AveCost"), aveCost);
        QCOMPARE(holdingField(store, QStringLiteral("IBM"), "Extension"), quantity * 20);
        if (quantity * aveCost == 0) // no division by zero: nothing was paid, or nothing is left
            QCOMPARE(holdingField(store, QStringLiteral("IBM"), "PercentDiff"), 0.0);
    }
    QCOMPARE(control<QLabel>("Label5")->text(), QStringLiteral("IBM Inc - IBM"));
    // Label10 shows the average cost and Label21 the realised gain with two decimals.
    QCOMPARE(control<QLabel>("Label10")->text(), label10);
    QCOMPARE(control<QLabel>("Label21")->text(), gain);
    // One stored transaction per typed step.
    QCOMPARE(Tillwick1->stores()->transactions()->recordCount(), steps.size());

    app.restart(); // each recalculation is written at once
    QCOMPARE(holdingField(Tillwick1->stores()->holdings(), QStringLiteral("IBM"), "Quantity"), quantity);
    QCOMPARE(holdingField(Tillwick1->stores()->holdings(), QStringLiteral("IBM"), "AveCost"), aveCost);
}

// For a split, CMBTRAN shows Split with the quantity and price boxes hidden and only the date box
// shown; the posted record takes the holding's 100 shares at 10, an Extension of 1000.
void TestPurchases::splitTakesTheHoldingsShares()
{
    AppSession app;
    startWithHolding(app, 20);
    typeTransaction(QStringLiteral("Purchase 100 10"), day(0));
    typeTransaction(QStringLiteral("Split"), day(1), false);
    QCOMPARE(control<QComboBox>("CMBTRAN")->currentText(), QStringLiteral("Split"));
    QVERIFY(!control<QLineEdit>("Edit5")->isVisible());
    QVERIFY(!control<QLineEdit>("Edit6")->isVisible());
    QVERIFY(control<QLineEdit>("Edit7")->isVisible());
    QTest::mouseClick(control<QPushButton>("CanPurBtn"), Qt::LeftButton);

    TableStore *t = Tillwick1->stores()->transactions();
    t->last();
    QCOMPARE(t->value(QStringLiteral("Transaction")).toString(), QStringLiteral("Split"));
    QCOMPARE(t->value(QStringLiteral("Quantity")).toDouble(), 100.0);
    QCOMPARE(t->value(QStringLiteral("Price")).toDouble(), 10.0);
    QCOMPARE(t->value(QStringLiteral("Extension")).toDouble(), 1000.0);
}

void TestPurchases::firstTransactionOfAHeldPosition_data()
{
    QTest::addColumn<QString>("step");
    QTest::addColumn<bool>("throughSave"); // the Save button, or the entry panel's own button
    QTest::addColumn<bool>("record");      // the answer: record the held position first
    QTest::addColumn<double>("quantity");
    QTest::addColumn<double>("aveCost");

    // 100 held at an average cost of 10, and no transaction yet.
    QTest::newRow("purchase, recorded") << "Purchase 50 16" << false << true << 150.0 << 12.0;
    QTest::newRow("purchase, not recorded") << "Purchase 50 16" << false << false << 50.0 << 16.0;
    // Sales are posted through TSaveBtn. Recorded: 100 − 30 leaves 70 at 10; not recorded: only
    // the sale counts, −30 at an average of 0.
    QTest::newRow("sale, recorded") << "Sell 30 20" << true << true << 70.0 << 10.0;
    QTest::newRow("sale, not recorded") << "Sell 30 20" << true << false << -30.0 << 0.0;
}

void TestPurchases::firstTransactionOfAHeldPosition()
{
    QFETCH(QString, step);
    QFETCH(bool, throughSave);
    QFETCH(bool, record);
    QFETCH(double, quantity);
    QFETCH(double, aveCost);

    AppSession app;
    startWithHolding(app, 20, {}, 100, 10);
    // Queued before typing, since the question comes when the first transaction is posted.
    MessageBox::setNextAnswer(record ? QMessageBox::Yes : QMessageBox::No);
    typeTransaction(step, day(0), !throughSave);
    if (throughSave)
        QCOMPARE(saveAndTakeMessage(), QString());
    // The question is a MessageBox text naming the symbol.
    const QString question = MessageBox::lastText();
    QVERIFY2(question.contains(QStringLiteral("IBM")), qPrintable(question));

    for (TableStore *store : {Tillwick1->stores()->holdings(), Tillwick1->stores()->holdingsView()}) {
        QCOMPARE(holdingField(store, QStringLiteral("IBM"), "Quantity"), quantity);
        QCOMPARE(holdingField(store, QStringLiteral("IBM"), "AveCost"), aveCost);
    }
    // Asked before the first transaction only.
    MessageBox::setNextAnswer(QMessageBox::Yes);
    typeTransaction(QStringLiteral("Purchase 10 12"), day(1));
    // lastText still equals the first question, so the queued Yes went unused and the purchase of
    // 10 simply adds to the quantity.
    QCOMPARE(MessageBox::lastText(), question);
    QCOMPARE(holdingField(Tillwick1->stores()->holdings(), QStringLiteral("IBM"), "Quantity"), quantity + 10);

    // After the restart, records are ordered by ID to see them in order of creation: three with
    // the held position recorded, two without.
    app.restart();
    TableStore *t = Tillwick1->stores()->transactions();
    t->setFilter(QString());
    t->setIndexFieldNames(QStringLiteral("ID"));
    QCOMPARE(t->recordCount(), record ? 3 : 2);
    t->first();
    if (record) {
        // The held position, at its average cost and dated today, before the new transaction.
        QCOMPARE(t->value(QStringLiteral("Transaction")).toString(), QStringLiteral("Purchase"));
        QCOMPARE(t->value(QStringLiteral("Quantity")).toDouble(), 100.0);
        QCOMPARE(t->value(QStringLiteral("Price")).toDouble(), 10.0);
        QCOMPARE(t->value(QStringLiteral("TransDateDsp")).toDateTime().date(), QDate::currentDate());
        t->next();
    }
    // The typed transaction, dated day(0), of the type named by the step's first word.
    QCOMPARE(t->value(QStringLiteral("TransactionDate")).toString(), QStringLiteral("20240301000"));
    QCOMPARE(t->value(QStringLiteral("Transaction")).toString(), step.section(QLatin1Char(' '), 0, 0));
}

void TestPurchases::saleTypedPositiveIsStoredNegative_data()
{
    QTest::addColumn<QString>("typed");
    QTest::newRow("typed positive") << QStringLiteral("10");
    QTest::newRow("typed negative") << QStringLiteral("-10");
}

// Whether the sale quantity is typed as 10 or −10, it is stored as −10, its Extension as −10 × 5 =
// −50, and the holding drops from 100 to 90.
void TestPurchases::saleTypedPositiveIsStoredNegative()
{
    QFETCH(QString, typed);
    AppSession app;
    startWithHolding(app, 20);
    typeTransaction(QStringLiteral("Purchase 100 4"), day(0));
    typeTransaction(QStringLiteral("Sell ") + typed + QStringLiteral(" 5"), day(1));
    TableStore *t = Tillwick1->stores()->transactions();
    t->last();
    QCOMPARE(t->value(QStringLiteral("Quantity")).toDouble(), -10.0);
    QCOMPARE(t->value(QStringLiteral("Extension")).toDouble(), -50.0);
    QCOMPARE(t->value(QStringLiteral("TransactionDate")).toString(), QStringLiteral("20240302000"));
    QCOMPARE(holdingField(Tillwick1->stores()->holdings(), QStringLiteral("IBM"), "Quantity"), 90.0);
}

void TestPurchases::saveChecksTheSale_data()
{
    QTest::addColumn<QString>("sale");
    QTest::addColumn<int>("dayOfSale");
    QTest::addColumn<QString>("message");

    // 150 exceeds the 100 bought on day(0).
    QTest::newRow("more than is held")
            << "Sell 150 5" << 5 << "The Sell Quantity cannot be Greater than Total Quantities Purchase.";
    // day(−5) is 25 February 2024, before the purchase on 1 March.
    QTest::newRow("before the first purchase")
            << "Sell 10 5" << -5 << "The Sell Date cannot be Earlier than the Purchase Date.";
    // All 100 sold on day(5): no message, the holding goes to 0 and one history record is written.
    QTest::newRow("all that is held, later") << "Sell 100 5" << 5 << QString();
}

void TestPurchases::saveChecksTheSale()
{
    QFETCH(QString, sale);
    QFETCH(int, dayOfSale);
    QFETCH(QString, message);

    AppSession app;
    startWithOnePurchase(app);
    // The first purchase's date is what a sale date is checked against.
    QCOMPARE(Tillwick1->purchases()->firstTransactionDate(), QStringLiteral("20240301000"));

    // Left open so the sale is posted by Save, which runs the checks.
    typeTransaction(sale, day(dayOfSale), false);
    QCOMPARE(saveAndTakeMessage(), message);
    if (!message.isEmpty()) {
        // The record waits, unchanged, for the user to mend it; no history is written.
        QCOMPARE(Tillwick1->stores()->transactions()->state(), TableStore::State::Insert);
        QCOMPARE(historyCount(), 0);
        QCOMPARE(holdingField(Tillwick1->stores()->holdings(), QStringLiteral("IBM"), "Quantity"), 100.0);
        return;
    }
    QCOMPARE(Tillwick1->stores()->transactions()->state(), TableStore::State::Browse);
    QCOMPARE(holdingField(Tillwick1->stores()->holdings(), QStringLiteral("IBM"), "Quantity"), 0.0);
    QCOMPARE(historyCount(), 1);
}

// IBM holds 100 and T 1000; holdingsView is moved to T while holdings stands on IBM. A sale of 150
// must be refused, being above IBM's 100 though below T's 1000.
void TestPurchases::saleIsCheckedAgainstItsOwnHolding()
{
    AppSession app;
    seedAndStart(app,
                 {{accountRecord(kAccount, QStringLiteral("Bank"), QStringLiteral("A"))},
                  {holdingRecord(kAccount, QStringLiteral("IBM"), 100, 20, 10),
                   holdingRecord(kAccount, QStringLiteral("T"), 1000, 20, 10)},
                  {},
                  {}});
    clickAccountLine(0);
    // The History tab's grid stands on the big holding, the Purchases tab on the small one.
    QVERIFY(Tillwick1->stores()->holdingsView()->locate(QStringLiteral("Symbol"), QStringLiteral("T")));
    openPurchasesTab();
    // Row 0 of StringGrid4 puts the holdings store on IBM.
    clickGridRow(control<StringGrid>("StringGrid4"), 0);
    QCOMPARE(Tillwick1->stores()->holdings()->value(QStringLiteral("Symbol")).toString(),
             QStringLiteral("IBM"));

    typeTransaction(QStringLiteral("Sell 150 5"), day(1), false);
    QCOMPARE(saveAndTakeMessage(),
             QStringLiteral("The Sell Quantity cannot be Greater than Total Quantities Purchase."));
    QCOMPARE(Tillwick1->stores()->transactions()->state(), TableStore::State::Insert);
}

// A purchase with a null date is stored with an empty TransactionDate and a null TransDateDsp, and
// first() finds it ahead of the one dated 1 March 2024.
void TestPurchases::undatedTransactionSortsFirst()
{
    AppSession app;
    startWithOnePurchase(app);
    typeTransaction(QStringLiteral("Purchase 10 12"), QDateTime());
    TableStore *t = Tillwick1->stores()->transactions();
    t->first();
    QCOMPARE(t->value(QStringLiteral("Quantity")).toDouble(), 10.0);
    QCOMPARE(t->value(QStringLiteral("TransactionDate")).toString(), QString());
    QVERIFY(t->value(QStringLiteral("TransDateDsp")).isNull());

    // Choosing the holding again recomputes firstTransactionDate, which now comes from the undated
    // record and is empty.
    Tillwick1->purchases()->StringGrid4Click(); // the holding chosen again
    QCOMPARE(Tillwick1->purchases()->firstTransactionDate(), QString());
    // With no first date, a sale of any date passes.
    typeTransaction(QStringLiteral("Sell 5 12"), QDateTime(QDate(2001, 1, 1), QTime(0, 0)), false);
    QCOMPARE(saveAndTakeMessage(), QString());
    // 100 + 10 − 5 = 105.
    QCOMPARE(holdingField(Tillwick1->stores()->holdings(), QStringLiteral("IBM"), "Quantity"), 105.0);
}

// The tree line carries the quantity as " - 100 x "; the test keeps the item pointer, so after
// selling 5 that same item must read " - 95 x ".
void TestPurchases::treeLineFollowsTheHolding()
{
    AppSession app;
    startWithOnePurchase(app);
    // The account's first holding line: child 0 of top-level item 0.
    QTreeWidgetItem *line = control<QTreeWidget>("TreeView1")->topLevelItem(0)->child(0);
    QVERIFY(line->text(0).startsWith(QStringLiteral("IBM - ")));
    QVERIFY2(line->text(0).contains(QStringLiteral(" - 100 x ")), qPrintable(line->text(0)));
    typeTransaction(QStringLiteral("Sell 5 12"), day(2));
    QCOMPARE(holdingField(Tillwick1->stores()->holdings(), QStringLiteral("IBM"), "Quantity"), 95.0);
    QVERIFY2(line->text(0).contains(QStringLiteral(" - 95 x ")), qPrintable(line->text(0)));
}

void TestPurchases::saveLeavesHistoryWithTheNewFigures()
{
    AppSession app;
    startWithOnePurchase(app);
    // The type chosen in the panel's list is the record's; the history keeps the menu's type.
    QTest::mouseClick(control<QPushButton>("TAddRowBtn"), Qt::LeftButton);
    control<QComboBox>("CMBTRAN")->setCurrentIndex(1);
    QCOMPARE(Tillwick1->stores()->transactions()->value(QStringLiteral("Transaction")).toString(),
             QStringLiteral("Sell"));
    QCOMPARE(Tillwick1->purchases()->transactionType(), QStringLiteral("Purchase"));
    control<QLineEdit>("Edit5")->selectAll();
    QTest::keyClicks(control<QLineEdit>("Edit5"), QStringLiteral("10"));
    control<QLineEdit>("Edit6")->selectAll();
    QTest::keyClicks(control<QLineEdit>("Edit6"), QStringLiteral("5"));
    chooseDate(day(3));
    QTest::mouseClick(control<QPushButton>("TSaveBtn"),
                      Qt::LeftButton); // the typed text counts without leaving the box

    // Selling 10 leaves 90 shares at the unchanged average of 10, 90 × 20 = 1800, written under
    // the menu's type "Purchase".
    TableStore *h = Tillwick1->stores()->history();
    QCOMPARE(historyCount(), 1);
    h->first();
    QCOMPARE(h->value(QStringLiteral("TranType")).toString(), QStringLiteral("Purchase"));
    QCOMPARE(h->value(QStringLiteral("Quantity")).toDouble(), 90.0);
    QCOMPARE(h->value(QStringLiteral("AveCost")).toDouble(), 10.0);
    QCOMPARE(h->value(QStringLiteral("Extension")).toDouble(), 1800.0);

    // Nothing changed: the Purchases tab still leaves a record of the holding.
    QTest::mouseClick(control<QPushButton>("TSaveBtn"), Qt::LeftButton);
    // A second record is written, still of 90 shares.
    QCOMPARE(historyCount(), 2);
    h->last();
    QCOMPARE(h->value(QStringLiteral("TranType")).toString(), QStringLiteral("Purchase"));
    QCOMPARE(h->value(QStringLiteral("Quantity")).toDouble(), 90.0);

    // Both records are on disk after the restart.
    app.restart();
    QCOMPARE(historyCount(), 2);
}

void TestPurchases::deleteAsksAndRecalculates()
{
    AppSession app;
    // IBM: 100 at 10 and 50 at 16; T: 7 shares and no transactions.
    seedAndStart(
            app,
            {{accountRecord(kAccount, QStringLiteral("Bank"), QStringLiteral("A"))},
             {holdingRecord(kAccount, QStringLiteral("IBM"), 150, 20, 12),
              holdingRecord(kAccount, QStringLiteral("T"), 7, 20, 12)},
             {transactionRecord(kAccount, QStringLiteral("IBM"), QStringLiteral("Purchase"), 100, 10, day(0)),
              transactionRecord(kAccount, QStringLiteral("IBM"), QStringLiteral("Purchase"), 50, 16, day(1))},
             {}});
    clickAccountLine(0);
    openPurchasesTab();
    clickGridRow(control<StringGrid>("StringGrid4"), 0);
    TableStore *t = Tillwick1->stores()->transactions();
    QCOMPARE(t->recordCount(), 2);
    // The later purchase, 50 at 16, is the one chosen for deletion.
    t->last();

    // Refused in MessageWin1: both records stay.
    answerConfirmation(false);
    QTest::mouseClick(control<QPushButton>("TDelBtn"), Qt::LeftButton);
    QCOMPARE(MessageWin1->Label1->text(),
             QStringLiteral("Do You want to Delete: IBM - IBM Inc from the Stock Purchase List ?"));
    QCOMPARE(t->recordCount(), 2);

    // Accepted: the holding is recalculated from the remaining 100 at 10.
    answerConfirmation(true);
    QTest::mouseClick(control<QPushButton>("TDelBtn"), Qt::LeftButton);
    QCOMPARE(t->recordCount(), 1);
    QCOMPARE(holdingField(Tillwick1->stores()->holdings(), QStringLiteral("IBM"), "Quantity"), 100.0);
    QCOMPARE(holdingField(Tillwick1->stores()->holdings(), QStringLiteral("IBM"), "AveCost"), 10.0);

    // A holding without transactions: nothing to ask about, nothing deleted.
    clickGridRow(control<StringGrid>("StringGrid4"), 1);
    // The transactions store shows only the chosen holding's records, none for T.
    QCOMPARE(t->recordCount(), 0);
    // Cleared so any confirmation the click showed would leave its text; the wait gives the timer
    // time to fire, and deleting it keeps it from answering later.
    MessageWin1->Label1->setText(QString());
    QTimer *answer = answerConfirmation(true);
    QTest::mouseClick(control<QPushButton>("TDelBtn"), Qt::LeftButton);
    QTest::qWait(50);
    delete answer;
    QCOMPARE(MessageWin1->Label1->text(), QString());
    QCOMPARE(holdingField(Tillwick1->stores()->holdings(), QStringLiteral("T"), "Quantity"), 7.0);

    // The deletion reached the file: after the restart, with the filter cleared, one record is
    // left in all.
    app.restart();
    t = Tillwick1->stores()->transactions();
    t->setFilter(QString());
    QCOMPARE(t->recordCount(), 1);
}

void TestPurchases::refusedEntryKeepsTheRecord_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("told"); // the box as the user knows it
    // "12,5x" is not a number and "31.31.2026" has no month 31; each message names the box by what
    // it holds and, for a date, the format to type.
    QTest::newRow("quantity") << "Edit5"
                              << "12,5x"
                              << "for Transaction Quantity.";
    QTest::newRow("date") << "Edit7"
                          << "31.31.2026"
                          << "for Transaction Date. Type it as in ";
}

void TestPurchases::refusedEntryKeepsTheRecord()
{
    QFETCH(QString, box);
    QFETCH(QString, typed);
    QFETCH(QString, told);
    AppSession app;
    startWithHolding(app, 20);
    QTest::mouseClick(control<QPushButton>("TAddRowBtn"), Qt::LeftButton);
    // The box is looked up by name among Tillwick1's children.
    auto *edit = Tillwick1->findChild<QLineEdit *>(box);
    QVERIFY(edit);
    edit->selectAll();
    QTest::keyClicks(edit, typed);
    MessageBox::setNextAnswer(QMessageBox::Ok);
    // Read before the click, so exactly one more MessageBox means one notice.
    const int asked = MessageBox::askedCount();
    QTest::mouseClick(control<QPushButton>("CanPurBtn"), Qt::LeftButton);
    QCOMPARE(MessageBox::askedCount(), asked + 1); // told once
    QVERIFY2(MessageBox::lastText().contains(typed) && MessageBox::lastText().contains(told),
             qPrintable(MessageBox::lastText()));
    QCOMPARE(edit->text(), typed); // left to be mended
    TableStore *t = Tillwick1->stores()->transactions();
    QCOMPARE(t->recordCount(), 1);
    // The new record stays, still with quantity 0: the refused text never reached it.
    QCOMPARE(t->value(QStringLiteral("Quantity")).toDouble(), 0.0);
}

// Both entry panels hide when another tab is shown and come back with the Purchases tab, as long
// as they were open.
void TestPurchases::panelsFollowTheTab()
{
    AppSession app;
    startWithHolding(app, 20);
    QTest::mouseClick(control<QPushButton>("TAddRowBtn"), Qt::LeftButton);
    QVERIFY(control<QFrame>("Panel5")->isVisible());
    QCOMPARE(Tillwick1->purchases()->transactionType(), QStringLiteral("Purchase"));
    QTest::mouseDClick(control<QLineEdit>("Edit7"), Qt::LeftButton);
    QVERIFY(control<QFrame>("Panel3")->isVisible());

    control<QTabWidget>("TabControl1")->setCurrentWidget(control<QWidget>("TabItem1"));
    QVERIFY(!control<QFrame>("Panel5")->isVisible());
    QVERIFY(!control<QFrame>("Panel3")->isVisible());
    openPurchasesTab();
    QVERIFY(control<QFrame>("Panel5")->isVisible());
    QVERIFY(control<QFrame>("Panel3")->isVisible());

    // CanPurDteBtn closes the calendar.
    QTest::mouseClick(control<QPushButton>("CanPurDteBtn"), Qt::LeftButton);
    QVERIFY(!control<QFrame>("Panel3")->isVisible());
    control<QAction>("pmnuDate")->trigger(); // shows the calendar without marking it open
    QVERIFY(control<QFrame>("Panel3")->isVisible());
    control<QTabWidget>("TabControl1")->setCurrentWidget(control<QWidget>("TabItem1"));
    openPurchasesTab();
    // pmnuDate did not mark the calendar open, so it stays hidden after returning to the tab.
    QVERIFY(!control<QFrame>("Panel3")->isVisible());

    // Label13 hides for the type at index 2 and shows again for index 0.
    control<QComboBox>("CMBTRAN")->setCurrentIndex(2);
    QVERIFY(!control<QLabel>("Label13")->isVisible());
    control<QComboBox>("CMBTRAN")->setCurrentIndex(0);
    QVERIFY(control<QLabel>("Label13")->isVisible());
    QTest::mouseClick(control<QPushButton>("CanPurBtn"), Qt::LeftButton);
    // Closed through CanPurBtn, Panel5 stays closed when the tab is shown again.
    QVERIFY(!control<QFrame>("Panel5")->isVisible());
    control<QTabWidget>("TabControl1")->setCurrentWidget(control<QWidget>("TabItem1"));
    openPurchasesTab();
    QVERIFY(!control<QFrame>("Panel5")->isVisible());
}

void TestPurchases::gridEditIsKeptAtQuit()
{
    AppSession app;
    startWithOnePurchase(app);
    // Quantity in StringGrid2 column 5 edited from 100 to 120.
    editCell(control<StringGrid>("StringGrid2"), 0, 5, QStringLiteral("120"));
    // The grid edit alone does not recalculate the holding.
    QCOMPARE(holdingField(Tillwick1->stores()->holdings(), QStringLiteral("IBM"), "Quantity"), 100.0);
    // After the restart the record holds 120, its Extension 120 × 10 = 1200, and the holding shows
    // 120.
    app.restart();
    TableStore *t = Tillwick1->stores()->transactions();
    t->setFilter(QString());
    t->first();
    QCOMPARE(t->value(QStringLiteral("Quantity")).toDouble(), 120.0);
    QCOMPARE(t->value(QStringLiteral("Extension")).toDouble(), 1200.0);
    QCOMPARE(holdingField(Tillwick1->stores()->holdings(), QStringLiteral("IBM"), "Quantity"), 120.0);
}

void TestPurchases::holdingChosenOnTheQuotesTabIsShown()
{
    AppSession app;
    seedAndStart(
            app,
            {{accountRecord(kAccount, QStringLiteral("Bank"), QStringLiteral("A"))},
             {holdingRecord(kAccount, QStringLiteral("IBM"), 100, 20, 10),
              holdingRecord(kAccount, QStringLiteral("T"), 5, 20, 10)},
             {transactionRecord(kAccount, QStringLiteral("IBM"), QStringLiteral("Purchase"), 100, 10, day(0)),
              transactionRecord(kAccount, QStringLiteral("T"), QStringLiteral("Purchase"), 5, 10, day(2))},
             {}});
    clickAccountLine(0);
    // Row 1 of the Quotes grid puts the holdings store on T.
    clickGridRow(control<StringGrid>("StringGrid1"), 1);
    QCOMPARE(Tillwick1->stores()->holdings()->value(QStringLiteral("Symbol")).toString(),
             QStringLiteral("T"));
    openPurchasesTab();
    // The Purchases tab then shows only T's transaction, so the first transaction date is T's
    // day(2).
    QCOMPARE(control<StringGrid>("StringGrid2")->model()->rowCount(), 1);
    QCOMPARE(cell(control<StringGrid>("StringGrid2"), 0, 3), QStringLiteral("T"));
    QCOMPARE(Tillwick1->purchases()->firstTransactionDate(), QStringLiteral("20240303000"));
}

void TestPurchases::aveCostButtonOverTheAccount()
{
    AppSession app;
    const QString other = QStringLiteral("200");
    seedAndStart(
            app,
            {{accountRecord(kAccount, QStringLiteral("Bank"), QStringLiteral("A")),
              accountRecord(other, QStringLiteral("Broker"), QStringLiteral("B"))},
             {holdingRecord(kAccount, QStringLiteral("IBM"), 5, 20, 1),
              holdingRecord(kAccount, QStringLiteral("SOLD"), 0, 20, 3),
              holdingRecord(kAccount, QStringLiteral("T"), 7, 20, 4),
              holdingRecord(other, QStringLiteral("IBM"), 9, 20, 2)},
             {transactionRecord(kAccount, QStringLiteral("IBM"), QStringLiteral("Purchase"), 10, 10, day(0)),
              transactionRecord(kAccount, QStringLiteral("IBM"), QStringLiteral("Purchase"), 10, 20, day(1)),
              transactionRecord(kAccount, QStringLiteral("SOLD"), QStringLiteral("Purchase"), 10, 10, day(0)),
              transactionRecord(other, QStringLiteral("IBM"), QStringLiteral("Purchase"), 1, 1, day(0))},
             {}});
    clickAccountLine(0);
    // Sorted by average cost, recalculating reorders the holdings under the batch.
    control<QAction>("pmnuSortCost")->trigger();
    // kAccount's IBM cost moves from 1 to 15, past SOLD's 3 and T's 4, while the batch runs over
    // the sorted holdings.
    QTest::mouseClick(control<QPushButton>("TClcAveCst"), Qt::LeftButton);

    TableStore *s = Tillwick1->stores()->holdings();
    // From 10 at 10 and 10 at 20: 20 shares at (100 + 200) / 20 = 15, replacing the seeded 5 at 1.
    QCOMPARE(holdingField(s, QStringLiteral("IBM"), "Quantity"), 20.0);
    QCOMPARE(holdingField(s, QStringLiteral("IBM"), "AveCost"), 15.0);
    QCOMPARE(holdingField(s, QStringLiteral("SOLD"), "Quantity"), 0.0); // skipped: nothing held
    QCOMPARE(holdingField(s, QStringLiteral("SOLD"), "AveCost"), 3.0);
    QCOMPARE(holdingField(s, QStringLiteral("T"), "Quantity"), 7.0); // no transactions
    QCOMPARE(holdingField(s, QStringLiteral("T"), "AveCost"), 4.0);
    // The flag is back to false once the batch ends.
    QCOMPARE(Tillwick1->recalculating(), false);
    // The batch wrote the file once, not once per holding, and both views share what it wrote.
    QVERIFY(!s->hasUnwrittenChanges());
    QVERIFY(!Tillwick1->stores()->holdingsView()->hasUnwrittenChanges());

    // After the restart, with the filter cleared, only kAccount's IBM changed: the other account's
    // IBM keeps 2, though its own transaction is 1 at 1.
    app.restart();
    s = Tillwick1->stores()->holdings();
    s->setFilter(QString());
    for (s->first(); !s->eof(); s->next()) {
        const bool mine = s->value(QStringLiteral("AccountNo")).toString() == kAccount;
        if (s->value(QStringLiteral("Symbol")).toString() == QLatin1String("IBM"))
            QCOMPARE(s->value(QStringLiteral("AveCost")).toDouble(), mine ? 15.0 : 2.0);
    }
}

// Holdings typed in and priced, then a purchase saved: the second summary view once wrote its
// stale copy over them, mid-session.
void TestPurchases::holdingsTypedInKeepTheirPricesThroughAPurchase()
{
    AppSession app;
    startWithHolding(app, 20);
    // On the Quotes tab two holdings are typed in, each with its symbol in Edit8 and a quantity of
    // 5 in Edit10.
    control<QTabWidget>("TabControl1")->setCurrentWidget(control<QWidget>("TabItem1"));
    for (const QString &symbol : {QStringLiteral("T"), QStringLiteral("MSFT")}) {
        QTest::mouseClick(control<QPushButton>("TAddRowBtn"), Qt::LeftButton);
        QTest::keyClicks(control<QLineEdit>("Edit8"), symbol);
        QTest::keyClicks(control<QLineEdit>("Edit10"), QStringLiteral("5"));
        QTest::mouseClick(control<QPushButton>("QuoteInputExitBtn"), Qt::LeftButton);
    }
    // Looked up by symbol rather than by position; its price in column 6 is then set to 42.
    const int t = gridRowOf(control<StringGrid>("StringGrid1"), 3, QStringLiteral("T"));
    QVERIFY(t >= 0);
    editCell(control<StringGrid>("StringGrid1"), t, 6, QStringLiteral("42"));

    openPurchasesTab();
    // IBM's row in StringGrid4, found the same way.
    clickGridRow(control<StringGrid>("StringGrid4"),
                 gridRowOf(control<StringGrid>("StringGrid4"), 3, QStringLiteral("IBM")));
    typeTransaction(QStringLiteral("Purchase 100 10"), day(0));
    // Save shows no confirmation after the purchase was posted.
    QCOMPARE(saveAndTakeMessage(), QString());

    // Run 0 reads Summary.cds mid-session and run 1 after stop; both must keep T at price 42 and
    // quantity 5 beside IBM's 100 shares at 20.
    for (int run = 0; run < 2; ++run) {
        if (run == 1)
            app.stop();
        const QMap<QString, QVariantMap> onDisk = holdingsOnDisk(app);
        // QMap keys come sorted, so this order does not depend on the file's row order.
        QCOMPARE(onDisk.keys(), QStringList({"IBM", "MSFT", "T"}));
        QCOMPARE(onDisk[QStringLiteral("T")].value(QStringLiteral("Price")).toDouble(), 42.0);
        QCOMPARE(onDisk[QStringLiteral("T")].value(QStringLiteral("Quantity")).toDouble(), 5.0);
        QCOMPARE(onDisk[QStringLiteral("IBM")].value(QStringLiteral("Price")).toDouble(), 20.0);
        QCOMPARE(onDisk[QStringLiteral("IBM")].value(QStringLiteral("Quantity")).toDouble(), 100.0);
    }
}

QTEST_MAIN(TestPurchases)
#include "tst_purchases.moc"
