// Deleting holdings from the Quotes tab takes their transactions and history records with them,
// so a later holding of the same symbol starts with none.
#include "core/data/Stores.h"
#include "core/data/TableStore.h"
#include "gui/app/MessageWin.h"
#include "gui/app/Tillwick.h"
#include "gui/app/Windows.h"
#include "gui/seams/MessageBox.h"
#include "support/AppSession.h"
#include "support/Records.h"
#include "support/WindowDriver.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {
// kAccount is the account the app opens on, as the check after seeding confirms; kOther is a
// second account whose own IBM holding and records must survive every deletion made in kAccount.
const QString kAccount = QStringLiteral("100");
const QString kOther = QStringLiteral("200");

// Gives each seeded transaction its own day, n days after a fixed start at midnight.
QDateTime day(int n)
{
    return QDateTime(QDate(2024, 3, 1).addDays(n), QTime(0, 0));
}

// Account 100 holds IBM (two purchases, one history record) and T (one purchase); account 200
// holds IBM too, with records of its own.
Seed twoAccounts()
{
    const QString ibm = QStringLiteral("IBM");
    const QString t = QStringLiteral("T");
    const QString purchase = QStringLiteral("Purchase");
    // The four brace groups hold accounts, holdings, transactions and history. Account 100 has 2
    // IBM purchases and 1 T purchase, 3 in all, plus 1 history record for IBM; these are the
    // counts the confirmation texts quote.
    return {{accountRecord(kAccount, QStringLiteral("Bank"), QStringLiteral("A")),
             accountRecord(kOther, QStringLiteral("Broker"), QStringLiteral("B"))},
            {holdingRecord(kAccount, ibm, 100, 12, 10),
             holdingRecord(kAccount, t, 5, 20, 20),
             holdingRecord(kOther, ibm, 7, 12, 9)},
            {transactionRecord(kAccount, ibm, purchase, 60, 10, day(0)),
             transactionRecord(kAccount, ibm, purchase, 40, 10, day(1)),
             transactionRecord(kAccount, t, purchase, 5, 20, day(2)),
             transactionRecord(kOther, ibm, purchase, 7, 9, day(3))},
            {historyRecord(kAccount, ibm, 100, 12), historyRecord(kOther, ibm, 7, 12)}};
}

// Rows of a table file on disk, as "account/symbol", sorted.
QStringList onDisk(const AppSession &app, const char *file)
{
    // Duplicates are kept, so the two 100/IBM purchases give two rows. Sorting makes the
    // comparison independent of the order rows have in the file.
    QStringList rows;
    for (const QVariantMap &row : readTable(app.dataPath(QLatin1String(file)), QLatin1String(file)))
        rows << row.value(QStringLiteral("AccountNo")).toString() + u'/'
                        + row.value(QStringLiteral("Symbol")).toString();
    rows.sort();
    return rows;
}
} // namespace

class TestHoldingDelete : public QObject
{
    Q_OBJECT

private slots:
    // Clears any queued answer before each test and each data row, so an answer set for one run
    // cannot reach the next.
    void init() { MessageBox::setNextAnswer(QMessageBox::NoButton); }
    void recordsGoWithTheHoldings_data();
    void recordsGoWithTheHoldings();
    void newHoldingOfTheSymbolStartsClean();
};

void TestHoldingDelete::recordsGoWithTheHoldings_data()
{
    QTest::addColumn<bool>("all");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("question");
    QTest::addColumn<QStringList>("transactions"); // left on disk
    QTest::addColumn<QStringList>("history");

    // Deleting IBM alone quotes its 2 purchases and 1 history record. Deleting every holding of
    // 100 quotes 3 purchases (2 IBM + 1 T) and still 1 history record, because T has none.
    const QString one = QStringLiteral("Do You want to Delete: IBM - IBM Inc from the Stock List ? Its 2 "
                                       "transactions and 1 history record will be deleted with it.");
    const QString every
            = QStringLiteral("Do You want to Delete All Stocks from: 100 in the Account ? Their 3 "
                             "transactions and 1 history record will be deleted with them.");
    const QStringList allTransactions{QStringLiteral("100/IBM"),
                                      QStringLiteral("100/IBM"),
                                      QStringLiteral("100/T"),
                                      QStringLiteral("200/IBM")};
    const QStringList allHistory{QStringLiteral("100/IBM"), QStringLiteral("200/IBM")};
    // OK on one holding removes only 100/IBM rows. OK on all leaves only account 200's rows.
    // Cancel leaves every seeded row in place.
    QTest::newRow("one, OK") << false << true << one
                             << QStringList{QStringLiteral("100/T"), QStringLiteral("200/IBM")}
                             << QStringList{QStringLiteral("200/IBM")};
    QTest::newRow("one, Cancel") << false << false << one << allTransactions << allHistory;
    QTest::newRow("all, OK") << true << true << every << QStringList{QStringLiteral("200/IBM")}
                             << QStringList{QStringLiteral("200/IBM")};
    QTest::newRow("all, Cancel") << true << false << every << allTransactions << allHistory;
}

void TestHoldingDelete::recordsGoWithTheHoldings()
{
    QFETCH(bool, all);
    QFETCH(bool, ok);
    QFETCH(QString, question);
    AppSession app;
    seedAndStart(app, twoAccounts());
    QCOMPARE(Tillwick1->currentAccount(), kAccount);
    // The single-delete question names IBM, so the first holdings record has to be 100/IBM, which
    // the delete button then acts on.
    Tillwick1->stores()->holdings()->first();
    // The answer is queued before the action that asks the question.
    answerConfirmation(ok);
    if (all)
        control<QAction>("pmnuDeleteAll1")->trigger();
    else
        QTest::mouseClick(control<QPushButton>("TDelBtn"), Qt::LeftButton);
    QCOMPARE(MessageWin1->Label1->text(), question);

    // The tables are read only after the session stops, so the checks see what it left on disk.
    app.stop();
    QTEST(onDisk(app, "Purchases.cds"), "transactions");
    QTEST(onDisk(app, "History.cds"), "history");
    // Summary.cds starts with 3 holdings. Cancel keeps 3; deleting all of 100 leaves only 200/IBM
    // (1); deleting IBM leaves 100/T and 200/IBM (2).
    const int holdingsLeft = !ok ? 3 : all ? 1 : 2;
    QCOMPARE(onDisk(app, "Summary.cds").size(), holdingsLeft);
}

void TestHoldingDelete::newHoldingOfTheSymbolStartsClean()
{
    AppSession app;
    seedAndStart(app, twoAccounts());
    Tillwick1->stores()->holdings()->first();
    answerConfirmation(true);
    QTest::mouseClick(control<QPushButton>("TDelBtn"), Qt::LeftButton);

    // Re-creates IBM in account 100 after its deletion by typing symbol, name and a quantity of 5
    // into a new row.
    QTest::mouseClick(control<QPushButton>("TAddRowBtn"), Qt::LeftButton);
    QTest::keyClicks(control<QLineEdit>("Edit8"), QStringLiteral("IBM"));
    QTest::keyClicks(control<QLineEdit>("Edit9"), QStringLiteral("IBM Inc"));
    QTest::keyClicks(control<QLineEdit>("Edit10"), QStringLiteral("5"));
    QTest::mouseClick(control<QPushButton>("QuoteInputExitBtn"), Qt::LeftButton);
    // The old purchases of 100 would come back as the quantity here.
    QTest::mouseClick(control<QPushButton>("TClcAveCst"), Qt::LeftButton);

    app.stop();
    // Exactly one 100/IBM row must be found, holding the typed 5 rather than anything drawn from
    // the deleted 60 + 40 purchases.
    int found = 0;
    for (const QVariantMap &row :
         readTable(app.dataPath(QStringLiteral("Summary.cds")), QStringLiteral("Summary.cds"))) {
        if (row.value(QStringLiteral("AccountNo")).toString() == kAccount
            && row.value(QStringLiteral("Symbol")).toString() == u"IBM") {
            ++found;
            QCOMPARE(row.value(QStringLiteral("Quantity")).toDouble(), 5.0);
        }
    }
    QCOMPARE(found, 1);
}

QTEST_MAIN(TestHoldingDelete)
#include "tst_holdingdelete.moc"
