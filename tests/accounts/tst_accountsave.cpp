// Saving the account panel: one account per number, an edit keeps what the panel does not show,
// and a "New Account" line that was never saved takes no holdings.
#include "core/data/Stores.h"
#include "core/data/TableStore.h"
#include "gui/app/Tillwick.h"
#include "gui/app/Windows.h"
#include "gui/seams/MessageBox.h"
#include "support/AppSession.h"
#include "support/Records.h"
#include "support/WindowDriver.h"

#include <QAction>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {
// Numbers of the two seeded accounts; tests type kBroker into another account's panel to cause a
// clash.
const QString kBroker = QStringLiteral("1001");
const QString kSavings = QStringLiteral("2002");
// DateCreated of the seeded accounts, checked after a save to show that a field the panel has no
// box for is kept.
const QString kCreated = QStringLiteral("01/02/2020");

// An account record plus fields the panel does not show: NetAmt is a tenth of the total (500 gives
// 50) and DateCreated is kCreated, so a save that rewrote the whole row from the boxes would lose
// them.
QVariantMap createdAccount(const QString &number, const QString &name, const QString &desc, double total)
{
    QVariantMap row = accountRecord(number, name, desc, total);
    row.insert(QStringLiteral("NetAmt"), total / 10);
    row.insert(QStringLiteral("DateCreated"), kCreated);
    return row;
}

Seed twoAccounts()
{
    return {{createdAccount(kBroker, QStringLiteral("Brokerage"), QStringLiteral("Old desc"), 500),
             createdAccount(kSavings, QStringLiteral("Savings"), QStringLiteral("S"), 70)},
            // Totals that agree with the holdings: the window works them out again when it shows one.
            {holdingRecord(kBroker, QStringLiteral("MSFT"), 5, 100, 90),
             holdingRecord(kSavings, QStringLiteral("IBM"), 2, 35, 30)},
            {},
            {}};
}

// Account rows as written to Accounts.cds, keyed by number; the tests read them only after
// app.stop().
QMap<QString, QVariantMap> accountsOnDisk(const AppSession &app)
{
    return rowsOnDiskBy(app, QStringLiteral("Accounts.cds"), QStringLiteral("AccountNo"));
}

// Edit1, Edit2 and Edit3 take the number, name and description, the order in which an account line
// shows them.
void fillPanel(const QString &number, const QString &name, const QString &desc)
{
    control<QLineEdit>("Edit1")->setText(number);
    control<QLineEdit>("Edit2")->setText(name);
    control<QLineEdit>("Edit3")->setText(desc);
}
} // namespace

class TestAccountSave : public QObject
{
    Q_OBJECT

private slots:
    // Each test starts with NoButton as the queued answer, so an answer one test set up and did
    // not use cannot answer a box in the next.
    void init() { MessageBox::setNextAnswer(QMessageBox::NoButton); }
    void numberOfAnotherAccountAsksFirst_data();
    void numberOfAnotherAccountAsksFirst();
    void editingKeepsTheStoredFields();
    void unsavedNewAccountTakesNoHoldings();
    void newAccountOnFirstStartMakesOneLine();
};

void TestAccountSave::numberOfAnotherAccountAsksFirst_data()
{
    QTest::addColumn<bool>("fromEdit"); // the boxes filled by editing another account, else New Account
    QTest::addColumn<bool>("replace");
    QTest::newRow("new account, No") << false << false;
    QTest::newRow("new account, Yes") << false << true;
    QTest::newRow("edited number, No") << true << false;
    QTest::newRow("edited number, Yes") << true << true;
}

// Typing 1001's number into the panel of Savings, reached by Edit or by New Account, must ask once
// with No as default, and on Yes change only 1001's name and description.
void TestAccountSave::numberOfAnotherAccountAsksFirst()
{
    QFETCH(bool, fromEdit);
    QFETCH(bool, replace);
    AppSession app;
    seedAndStart(app, twoAccounts());
    clickAccountLine(1);
    if (fromEdit)
        control<QAction>("pmnuEdit")->trigger();
    else
        QTest::mouseClick(control<QPushButton>("TNewBtn"), Qt::LeftButton);
    fillPanel(kBroker, QStringLiteral("Trading"), QStringLiteral("New desc"));
    // Counted before the save so the comparison shows the save asked exactly one question.
    const int asked = MessageBox::askedCount();
    MessageBox::setNextAnswer(replace ? QMessageBox::Yes : QMessageBox::No);
    QTest::mouseClick(control<QPushButton>("PSaveBtn"), Qt::LeftButton);
    QCOMPARE(MessageBox::askedCount(), asked + 1);
    QCOMPARE(MessageBox::lastText(),
             QStringLiteral("Account 1001 - Brokerage already exists. Replace its name and description?"));
    QCOMPARE(MessageBox::lastDefaultButton(), QMessageBox::No);
    const QString shown = replace ? QStringLiteral("1001 - Trading - New desc")
                                  : QStringLiteral("1001 - Brokerage - Old desc");
    // The first line stays 1001's, showing the new or the old text according to the answer.
    QCOMPARE(topLines().first(), shown);

    app.stop();
    const QMap<QString, QVariantMap> accounts = accountsOnDisk(app);
    // Two numbers and no third: neither answer adds a second row for 1001 or renumbers Savings.
    QCOMPARE(accounts.keys(), QStringList({kBroker, kSavings}));
    const QVariantMap broker = accounts.value(kBroker);
    QCOMPARE(broker.value(QStringLiteral("AccountName")).toString(),
             replace ? QStringLiteral("Trading") : QStringLiteral("Brokerage"));
    QCOMPARE(broker.value(QStringLiteral("AccountDesc")).toString(),
             replace ? QStringLiteral("New desc") : QStringLiteral("Old desc"));
    // Yes replaces only name and description; DateCreated, FrstAccountNo, Total 500 and NetAmt 50
    // stay as stored.
    QCOMPARE(broker.value(QStringLiteral("DateCreated")).toString(), kCreated);
    QCOMPARE(broker.value(QStringLiteral("FrstAccountNo")).toString(), kBroker);
    QCOMPARE(broker.value(QStringLiteral("Total")).toDouble(), 500.0);
    QCOMPARE(broker.value(QStringLiteral("NetAmt")).toDouble(), 50.0);
    // The account whose boxes were changed stays as it was.
    QCOMPARE(accounts.value(kSavings).value(QStringLiteral("AccountName")).toString(),
             QStringLiteral("Savings"));
}

// Saving the same account twice in a row must not be taken for a clash, whether it was being
// edited or newly created.
void TestAccountSave::editingKeepsTheStoredFields()
{
    AppSession app;
    seedAndStart(app, twoAccounts());
    clickAccountLine(0);
    control<QAction>("pmnuEdit")->trigger();
    control<QLineEdit>("Edit2")->setText(QStringLiteral("Brokerage Two"));
    const int asked = MessageBox::askedCount();
    QTest::mouseClick(control<QPushButton>("PSaveBtn"), Qt::LeftButton);
    // Saved again after the first save, the account is still the one being edited.
    control<QLineEdit>("Edit3")->setText(QStringLiteral("Other desc"));
    QTest::mouseClick(control<QPushButton>("PSaveBtn"), Qt::LeftButton);
    // No question on the second save: after the first one the panel still belongs to 1001, so its
    // number is its own.
    QCOMPARE(MessageBox::askedCount(), asked);
    QCOMPARE(topLines().first(), QStringLiteral("1001 - Brokerage Two - Other desc"));

    // A new account saved and then saved again with another name is still one account.
    QTest::mouseClick(control<QPushButton>("TNewBtn"), Qt::LeftButton);
    // 3003 is new; after its first save, the second save must update that row instead of asking
    // about a clash with it.
    fillPanel(QStringLiteral("3003"), QStringLiteral("Cash"), QStringLiteral("C"));
    QTest::mouseClick(control<QPushButton>("PSaveBtn"), Qt::LeftButton);
    control<QLineEdit>("Edit2")->setText(QStringLiteral("Cash box"));
    QTest::mouseClick(control<QPushButton>("PSaveBtn"), Qt::LeftButton);
    QCOMPARE(MessageBox::askedCount(), asked);

    app.stop();
    const QMap<QString, QVariantMap> accounts = accountsOnDisk(app);
    // The two seeded accounts and 3003 once.
    QCOMPARE(accounts.size(), 3);
    const QVariantMap broker = accounts.value(kBroker);
    QCOMPARE(broker.value(QStringLiteral("AccountName")).toString(), QStringLiteral("Brokerage Two"));
    QCOMPARE(broker.value(QStringLiteral("AccountDesc")).toString(), QStringLiteral("Other desc"));
    QCOMPARE(broker.value(QStringLiteral("DateCreated")).toString(), kCreated);
    QCOMPARE(broker.value(QStringLiteral("Total")).toDouble(), 500.0);
    QCOMPARE(accounts.value(QStringLiteral("3003")).value(QStringLiteral("AccountName")).toString(),
             QStringLiteral("Cash box"));
    // The new account gets a creation date of its own, while 1001 kept kCreated.
    QVERIFY(!accounts.value(QStringLiteral("3003"))
                     .value(QStringLiteral("DateCreated"))
                     .toString()
                     .isEmpty());
}

// An unsaved New Account line is refused by both add-row controls; once saved, the same line takes
// a holding that reaches Summary.cds under its number.
void TestAccountSave::unsavedNewAccountTakesNoHoldings()
{
    AppSession app;
    seedAndStart(app, twoAccounts());
    clickAccountLine(1);
    QTest::mouseClick(control<QPushButton>("TNewBtn"), Qt::LeftButton);
    // New Account appends its placeholder as the last line, index 2 after the two seeded ones.
    QCOMPARE(topLines().last(), QStringLiteral("New Account"));
    clickAccountLine(2);
    // The null entry stands for the TAddRowBtn button, the other for the pmnuAddRow menu action;
    // both must give the same refusal.
    for (QAction *addRow : {static_cast<QAction *>(nullptr), control<QAction>("pmnuAddRow")}) {
        const int asked = MessageBox::askedCount();
        MessageBox::setNextAnswer(QMessageBox::Ok);
        if (addRow)
            addRow->trigger();
        else
            QTest::mouseClick(control<QPushButton>("TAddRowBtn"), Qt::LeftButton);
        QCOMPARE(MessageBox::askedCount(), asked + 1);
        QCOMPARE(MessageBox::lastText(), QStringLiteral("Save the account first, then add rows to it."));
        // Zero holding records and a hidden entry panel: the refused add row left nothing behind
        // for the placeholder.
        QCOMPARE(Tillwick1->stores()->holdings()->recordCount(), 0);
        QVERIFY(!control<QFrame>("Panel6")->isVisible());
    }

    // Once saved, the same line takes holdings.
    fillPanel(QStringLiteral("3003"), QStringLiteral("Cash"), QStringLiteral("C"));
    QTest::mouseClick(control<QPushButton>("PSaveBtn"), Qt::LeftButton);
    // Saving the placeholder makes 3003 the current account, so the next add row has an owner.
    QCOMPARE(Tillwick1->currentAccount(), QStringLiteral("3003"));
    QTest::mouseClick(control<QPushButton>("TAddRowBtn"), Qt::LeftButton);
    QVERIFY(control<QFrame>("Panel6")->isVisible());
    // One character in Edit8 and leaving the entry panel are enough for a holding row under 3003,
    // as the owner list below shows.
    QTest::keyClicks(control<QLineEdit>("Edit8"), QStringLiteral("T"));
    QTest::mouseClick(control<QPushButton>("QuoteInputExitBtn"), Qt::LeftButton);

    app.stop();
    QStringList owners;
    for (const QVariantMap &row :
         readTable(app.dataPath(QStringLiteral("Summary.cds")), QStringLiteral("Summary.cds")))
        owners << row.value(QStringLiteral("AccountNo")).toString();
    // Sorted so the check does not depend on the order of rows in the file; one owner per holding,
    // two seeded plus the new one.
    owners.sort();
    QCOMPARE(owners, QStringList({kBroker, kSavings, QStringLiteral("3003")}));
}

// A first start already offers a "New Account" line; New Account does not add a second one that
// would stay behind once the account is saved.
void TestAccountSave::newAccountOnFirstStartMakesOneLine()
{
    AppSession app;
    app.start();
    // With no seed, the first start shows only the placeholder line.
    QCOMPARE(topLines(), QStringList{QStringLiteral("New Account")});
    QTest::mouseClick(control<QPushButton>("TNewBtn"), Qt::LeftButton);
    // Still one line: New Account reuses the placeholder instead of adding a second.
    QCOMPARE(topLines(), QStringList{QStringLiteral("New Account")});
    // An empty description is accepted; only the number at the start of the saved line is checked
    // below.
    fillPanel(kBroker, QStringLiteral("Brokerage"), QString());
    QTest::mouseClick(control<QPushButton>("PSaveBtn"), Qt::LeftButton);
    QCOMPARE(topLines().size(), 1);
    QVERIFY(topLines().constFirst().startsWith(kBroker));
    // Only 1001 reaches Accounts.cds, so the placeholder itself was never stored.
    QCOMPARE(accountsOnDisk(app).keys(), QStringList{kBroker});
}

QTEST_MAIN(TestAccountSave)
#include "tst_accountsave.moc"
