// The main window driven as a user does: start-up, accounts, holdings, totals, tabs and shutdown.
#include "core/data/Layouts.h"
#include "core/data/Stores.h"
#include "core/data/TableStore.h"
#include "gui/app/DataFolderLock.h"
#include "gui/app/MessageWin.h"
#include "gui/app/Tillwick.h"
#include "gui/app/Windows.h"
#include "gui/binding/StringGrid.h"
#include "gui/ledger/PurchasesTab.h"
#include "gui/quotes/QuotesTab.h"
#include "gui/seams/MessageBox.h"
#include "support/AppSession.h"
#include "support/GoneOwnerLock.h"
#include "support/Records.h"
#include "support/WindowDriver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QLockFile>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

using StoreRole = TableStore *(Stores::*)() const;
// Registers the pointer-to-member type with the meta-type system so that QTest data columns and
// QFETCH can carry a role of Stores from the _data function to its test.
Q_DECLARE_METATYPE(StoreRole)

namespace {
// Thin wrapper over accountRecord that lets callers leave out the total, which then starts at 0.
QVariantMap account(const QString &number, const QString &name, const QString &desc, double total = 0)
{
    return accountRecord(number, name, desc, total);
}

// Thin wrapper over holdingRecord taking the fields in the order account, symbol, quantity, price,
// average cost.
QVariantMap
holding(const QString &accountNo, const QString &symbol, double quantity, double price, double aveCost)
{
    return holdingRecord(accountNo, symbol, quantity, price, aveCost);
}

// Seeds only accounts and holdings and starts the app; the third and fourth lists, which
// storesWorkOnTheirFiles fills with transaction and history records, stay empty.
void seed(AppSession &app, const QList<QVariantMap> &accounts, const QList<QVariantMap> &holdings)
{
    seedAndStart(app, {accounts, holdings, {}, {}});
}

// Every file of a folder, hidden ones too, with its bytes and its time of change.
QMap<QString, QString> filesOf(const QString &folder)
{
    // Keyed by file name, so a file added, removed, rewritten or merely touched makes two
    // snapshots differ; subfolders are not entered.
    QMap<QString, QString> files;
    const QDir dir(folder);
    for (const QFileInfo &info : dir.entryInfoList(QDir::Files | QDir::Hidden)) {
        QFile file(info.filePath());
        // A file that cannot be opened for reading is left out of the map rather than failing the
        // snapshot.
        if (file.open(QIODevice::ReadOnly))
            files.insert(info.fileName(),
                         QString::fromLatin1(file.readAll().toHex()) + u' '
                                 + info.lastModified().toString(Qt::ISODateWithMs));
    }
    return files;
}
} // namespace

// Each slot builds its own AppSession, so every test starts a fresh run on its own data folder and
// the global window pointers are reached through that run.
class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every test function and resets the preset answer to NoButton, so an answer set
    // by an earlier test cannot be used up by a box in the next one.
    void init() { MessageBox::setNextAnswer(QMessageBox::NoButton); }
    void firstStartInAnEmptyFolder();
    void firstAccountIsSavedAndChosen();
    void accountWithoutNumberIsRefused_data();
    void accountWithoutNumberIsRefused();
    void startsOnTheLowestAccountWithHoldings();
    void accountLineWithEqualsSignIsChosen_data();
    void accountLineWithEqualsSignIsChosen();
    void editAccountFillsTheBoxes();
    void deletingAccounts();
    void holdingAddedThroughThePanel();
    void beforePostFigures_data();
    void beforePostFigures();
    void sortButtonToggles();
    void priceEditShowsDifferenceFromLastQuote();
    void accountTotals_data();
    void accountTotals();
    void totalsOverAllAccounts();
    void deleteHoldingAsksFirst();
    void saveOnQuotesTab();
    void refusedCellEditKeepsTheValue();
    void purchasesTabDisablesEditButtonsWithoutHoldings();
    void menuButtonOpensMenuAndPanel();
    void confirmationClosedByTitleBarIsCancel();
    void geometryIsKeptFromTheSecondRun();
    void unreadableAccountsFileIsToldAndKept();
    void secondCopyOnTheSameFolder_data();
    void secondCopyOnTheSameFolder();
    void dataFolderIsHeldWhileRunning();
    void storesWorkOnTheirFiles_data();
    void storesWorkOnTheirFiles();
};

void TestMainWindow::firstStartInAnEmptyFolder()
{
    // With no seed, the session starts on an empty folder, so this checks what the app itself
    // creates on a first start.
    AppSession app;
    QVERIFY(QFile::exists(app.dataPath(QStringLiteral("Summary.cds"))));
    // The tree holds only the placeholder line when no account exists yet.
    QCOMPARE(topLines(), QStringList{QStringLiteral("New Account")});
    QVERIFY(control<QFrame>("Panel1")->isVisible());
    // Nothing follows the dash because no account is chosen.
    QCOMPARE(Tillwick1->windowTitle(), QStringLiteral("Tillwick - "));
    for (QPushButton *b : {control<QPushButton>("TAddRowBtn"),
                           control<QPushButton>("TQuoteBtn"),
                           control<QPushButton>("TDelBtn"),
                           control<QPushButton>("TSortBtn")})
        QVERIFY2(!b->isEnabled(), qPrintable(b->objectName()));
    // Tab bar sits at the bottom and index 4 is the Options tab; the later setCurrentIndex(4)
    // relies on that index.
    QCOMPARE(control<QTabWidget>("TabControl1")->tabPosition(), QTabWidget::South);
    QCOMPARE(control<QTabWidget>("TabControl1")->tabText(4), QStringLiteral("Options"));
    // The purchases file is not yet created on first start; only the summary file is.
    QVERIFY(!QFile::exists(app.dataPath(QStringLiteral("Purchases.cds"))));
    // Moving between tabs enables the buttons, yet no holding is added without an account.
    control<QTabWidget>("TabControl1")->setCurrentIndex(4);
    control<QTabWidget>("TabControl1")->setCurrentIndex(0);
    // Counts the boxes shown so far so that the check below sees exactly one new box raised by the
    // Add click.
    const int asked = MessageBox::askedCount();
    // Answers the refusal box in advance so the click does not wait for a person.
    MessageBox::setNextAnswer(QMessageBox::Ok);
    control<QPushButton>("TAddRowBtn")->click();
    QCOMPARE(MessageBox::askedCount(), asked + 1);
    QCOMPARE(Tillwick1->stores()->holdings()->recordCount(), 0);
    // The holding entry panel stays hidden because the add was refused.
    QVERIFY(!control<QFrame>("Panel6")->isVisible());
    // Stopping ends the run, and the files checked next are expected only after that.
    app.stop();
    // The end of the first run writes what is needed for the next.
    QVERIFY(QFile::exists(app.dataPath(QStringLiteral("Options.cds"))));
    QVERIFY(QFile::exists(app.dataPath(QStringLiteral("Accounts.cds"))));
}

void TestMainWindow::firstAccountIsSavedAndChosen()
{
    AppSession app;
    // keyClicks sends real key events, so the line edits see typing as a user would produce it.
    QTest::keyClicks(control<QLineEdit>("Edit1"), QStringLiteral("100"));
    QTest::keyClicks(control<QLineEdit>("Edit2"), QStringLiteral("Checking"));
    QTest::keyClicks(control<QLineEdit>("Edit3"), QStringLiteral("Main bank"));
    QTest::mouseClick(control<QPushButton>("PSaveBtn"), Qt::LeftButton);
    QCOMPARE(topLines(), QStringList{QStringLiteral("100 - Checking - Main bank")});
    // Saving selects the new account line as well as making it the current account.
    QVERIFY(control<QTreeWidget>("TreeView1")->topLevelItem(0)->isSelected());
    QCOMPARE(Tillwick1->currentAccount(), QStringLiteral("100"));
    QCOMPARE(Tillwick1->windowTitle(), QStringLiteral("Tillwick - 100 - Checking - Main bank"));
    QVERIFY(control<QPushButton>("TAddRowBtn")->isEnabled());

    // restart stops and starts on the same folder, so what follows is read back from the files
    // written at stop.
    app.restart();
    QCOMPARE(topLines(), QStringList{QStringLiteral("100 - Checking - Main bank")});
    QCOMPARE(Tillwick1->currentAccount(), QStringLiteral("100"));
    // With an account on file, the second run no longer opens the new-account panel.
    QVERIFY(!control<QFrame>("Panel1")->isVisible());
}

void TestMainWindow::accountWithoutNumberIsRefused_data()
{
    QTest::addColumn<QString>("number");
    // A null string and a string of blanks must both count as no number.
    QTest::newRow("empty") << QString();
    QTest::newRow("blanks only") << QStringLiteral("   ");
}

void TestMainWindow::accountWithoutNumberIsRefused()
{
    QFETCH(QString, number);
    AppSession app;
    // One saved account is needed so the refusal can be seen to leave it as the current one.
    seed(app, {account(QStringLiteral("100"), QStringLiteral("Bank"), QStringLiteral("A"))}, {});
    clickAccountLine(0);
    // New opens the empty entry boxes, which are then filled directly with setText.
    QTest::mouseClick(control<QPushButton>("TNewBtn"), Qt::LeftButton);
    control<QLineEdit>("Edit1")->setText(number);
    control<QLineEdit>("Edit2")->setText(QStringLiteral("Nameless"));
    control<QLineEdit>("Edit3")->setText(QStringLiteral("no number"));
    // Answers the warning box in advance; the text of that box is checked next.
    MessageBox::setNextAnswer(QMessageBox::Ok);
    QTest::mouseClick(control<QPushButton>("PSaveBtn"), Qt::LeftButton);
    QVERIFY2(MessageBox::lastText().contains(QStringLiteral("Account Number")),
             qPrintable(MessageBox::lastText()));
    // The placeholder line stays beside the saved account, and no third line appears.
    QCOMPARE(topLines(), QStringList({QStringLiteral("100 - Bank - A"), QStringLiteral("New Account")}));
    QCOMPARE(Tillwick1->currentAccount(), QStringLiteral("100"));
    QVERIFY(control<QFrame>("Panel1")->isVisible()); // left open to be mended
    QCOMPARE(control<QLineEdit>("Edit2")->text(), QStringLiteral("Nameless"));
    app.stop();
    // Read after stop so the check covers the file on disk, not only the tree.
    const QList<QVariantMap> accounts
            = readTable(app.dataPath(QStringLiteral("Accounts.cds")), QStringLiteral("Accounts.cds"));
    QCOMPARE(accounts.size(), 1);
    QCOMPARE(accounts.first().value(QStringLiteral("AccountNo")).toString(), QStringLiteral("100"));
}

void TestMainWindow::startsOnTheLowestAccountWithHoldings()
{
    AppSession app;
    // The account numbered 200 is seeded first, so choosing 100 at start shows the app picks the
    // lowest number, not the first record.
    seed(app,
         {account(QStringLiteral("200"), QStringLiteral("Broker"), QStringLiteral("B")),
          account(QStringLiteral("100"), QStringLiteral("Bank"), QStringLiteral("A"))},
         {holding(QStringLiteral("200"), QStringLiteral("MSFT"), 1, 300, 250),
          holding(QStringLiteral("100"), QStringLiteral("IBM"), 2, 150, 160)});
    QCOMPARE(Tillwick1->currentAccount(), QStringLiteral("100"));
    // At start the title carries only the number; after a click, as below, it carries the whole
    // account line.
    QCOMPARE(Tillwick1->windowTitle(), QStringLiteral("Tillwick - 100"));
    QCOMPARE(topLines(), QStringList({QStringLiteral("100 - Bank - A"), QStringLiteral("200 - Broker - B")}));
    QTreeWidgetItem *bank = control<QTreeWidget>("TreeView1")->topLevelItem(0);
    QCOMPARE(bank->childCount(), 1);
    QCOMPARE(bank->child(0)->text(0), QStringLiteral("IBM - IBM Inc - 2 x 150 = 300"));
    // IBM is priced at 150 against an average cost of 160, so this holding is a loss and still
    // gets an icon.
    QVERIFY(!bank->child(0)->icon(0).isNull()); // a loss still has its arrow
    // Only the chosen account's holding shows in the grid, one row, with its symbol in column 3.
    QCOMPARE(control<StringGrid>("StringGrid1")->model()->rowCount(), 1);
    QCOMPARE(cell(control<StringGrid>("StringGrid1"), 0, 3), QStringLiteral("IBM"));

    clickAccountLine(1);
    QCOMPARE(Tillwick1->currentAccount(), QStringLiteral("200"));
    QCOMPARE(Tillwick1->windowTitle(), QStringLiteral("Tillwick - 200 - Broker - B"));
    QCOMPARE(cell(control<StringGrid>("StringGrid1"), 0, 3), QStringLiteral("MSFT"));
    // Column 0 is hidden, and column 8 is headed Ave Cost.
    QVERIFY(control<StringGrid>("StringGrid1")->isColumnHidden(0));
    QCOMPARE(control<StringGrid>("StringGrid1")->model()->headerData(8, Qt::Horizontal).toString(),
             QStringLiteral("Ave Cost"));

    // While a run keeps the Quote button disabled, a click changes nothing.
    control<QPushButton>("TQuoteBtn")->setEnabled(false);
    // With the Quote button disabled, clicking the first line must keep account 200.
    clickAccountLine(0);
    QCOMPARE(Tillwick1->currentAccount(), QStringLiteral("200"));
}

void TestMainWindow::accountLineWithEqualsSignIsChosen_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("desc");
    // The equals sign sits in the name for one row and in the description for the other, so both
    // parts of the line are covered.
    QTest::newRow("in the name") << "Mine=Yours"
                                 << "B";
    QTest::newRow("in the description") << "Broker"
                                        << "x = y";
}

void TestMainWindow::accountLineWithEqualsSignIsChosen()
{
    QFETCH(QString, name);
    QFETCH(QString, desc);
    AppSession app;
    seed(app,
         {account(QStringLiteral("100"), QStringLiteral("Bank"), QStringLiteral("A")),
          account(QStringLiteral("200"), name, desc)},
         {holding(QStringLiteral("100"), QStringLiteral("IBM"), 2, 150, 160),
          holding(QStringLiteral("200"), QStringLiteral("MSFT"), 1, 300, 250)});
    QCOMPARE(Tillwick1->currentAccount(), QStringLiteral("100"));

    clickAccountLine(1);
    // The full line as the tree shows it, used to check the title after each click.
    const QString line = QStringLiteral("200 - ") + name + QStringLiteral(" - ") + desc;
    QCOMPARE(Tillwick1->currentAccount(), QStringLiteral("200"));
    QCOMPARE(Tillwick1->windowTitle(), QStringLiteral("Tillwick - ") + line);
    QCOMPARE(control<StringGrid>("StringGrid1")->model()->rowCount(), 1);
    QCOMPARE(cell(control<StringGrid>("StringGrid1"), 0, 3), QStringLiteral("MSFT"));

    // A holding line ("IBM - IBM Inc - 2 x 150 = 300") still chooses no account.
    QTreeWidget *tree = control<QTreeWidget>("TreeView1");
    // The child of the first top line is the holding of account 100.
    QTreeWidgetItem *holdingLine = tree->topLevelItem(0)->child(0);
    QVERIFY(holdingLine);
    // The item is expanded first so its child has an on-screen rectangle to click at.
    tree->expandItem(tree->topLevelItem(0));
    // The click goes to the viewport, where the tree receives mouse events, at the centre of the
    // holding's rectangle.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(holdingLine).center());
    // The holding line becomes selected yet the account, title and grid must all stay on 200.
    QVERIFY(holdingLine->isSelected());
    QCOMPARE(Tillwick1->currentAccount(), QStringLiteral("200"));
    QCOMPARE(Tillwick1->windowTitle(), QStringLiteral("Tillwick - ") + line);
    QCOMPARE(cell(control<StringGrid>("StringGrid1"), 0, 3), QStringLiteral("MSFT"));
}

void TestMainWindow::editAccountFillsTheBoxes()
{
    AppSession app;
    seed(app, {account(QStringLiteral("100"), QStringLiteral("Checking"), QStringLiteral("Main bank"))}, {});
    clickAccountLine(0);
    // The Edit menu action copies the chosen account's number, name and description into the three
    // boxes.
    control<QAction>("pmnuEdit")->trigger();
    QCOMPARE(control<QLineEdit>("Edit1")->text(), QStringLiteral("100"));
    QCOMPARE(control<QLineEdit>("Edit2")->text(), QStringLiteral("Checking"));
    QCOMPARE(control<QLineEdit>("Edit3")->text(), QStringLiteral("Main bank"));
    QVERIFY(control<QFrame>("Panel1")->isVisible());
    // Saving an unchanged account must not add a second line for it.
    QTest::mouseClick(control<QPushButton>("PSaveBtn"), Qt::LeftButton);
    QCOMPARE(topLines(), QStringList{QStringLiteral("100 - Checking - Main bank")});
    QTest::mouseClick(control<QPushButton>("PCloseBtn"), Qt::LeftButton);
    QVERIFY(!control<QFrame>("Panel1")->isVisible());
}

void TestMainWindow::deletingAccounts()
{
    AppSession app;
    seed(app,
         {account(QStringLiteral("100"), QStringLiteral("Bank"), QStringLiteral("A")),
          account(QStringLiteral("200"), QStringLiteral("Broker"), QStringLiteral("B"))},
         {holding(QStringLiteral("100"), QStringLiteral("IBM"), 2, 150, 160)});

    // Even with Yes ready, account 100 is refused because it has a holding, and both lines remain.
    answerConfirmation(true);
    control<QAction>("pmnuDelete")->trigger();
    QCOMPARE(MessageWin1->Label1->text(),
             QStringLiteral("You cannot Delete an Account with Summary Records."));
    QCOMPARE(topLines().size(), 2);

    // Account 200 has no holdings, so it passes the check and reaches the confirmation.
    clickAccountLine(1);
    // Answering No leaves both accounts in place.
    answerConfirmation(false);
    control<QAction>("pmnuDelete")->trigger();
    QCOMPARE(MessageWin1->Label1->text(), QStringLiteral("Do You want to Delete: 200 ? "));
    QCOMPARE(topLines().size(), 2);

    answerConfirmation(true);
    // The same delete also works through the toolbar button, not only the menu action.
    QTest::mouseClick(control<QPushButton>("TDelBtn"),
                      Qt::LeftButton); // Delete on an account without holdings
    QCOMPARE(topLines(), QStringList{QStringLiteral("100 - Bank - A")});
    // After deleting 200 the current account falls back to 100, whose holding stays under it.
    QCOMPARE(Tillwick1->currentAccount(), QStringLiteral("100"));
    QCOMPARE(control<QTreeWidget>("TreeView1")->topLevelItem(0)->childCount(), 1);
    // The deletion must also be on disk, as the restart reads the accounts back.
    app.restart();
    QCOMPARE(topLines(), QStringList{QStringLiteral("100 - Bank - A")});
}

void TestMainWindow::holdingAddedThroughThePanel()
{
    AppSession app;
    seed(app, {account(QStringLiteral("100"), QStringLiteral("Bank"), QStringLiteral("A"))}, {});
    clickAccountLine(0);
    QVERIFY(control<QPushButton>("TAddRowBtn")->isEnabled());
    // Add opens the entry panel once an account is chosen.
    QTest::mouseClick(control<QPushButton>("TAddRowBtn"), Qt::LeftButton);
    QVERIFY(control<QFrame>("Panel6")->isVisible());
    QTest::keyClicks(control<QLineEdit>("Edit8"), QStringLiteral("AAPL"));
    QTest::keyClicks(control<QLineEdit>("Edit9"), QStringLiteral("Apple"));
    // The quantity is typed with a thousands separator.
    QTest::keyClicks(control<QLineEdit>("Edit10"), QStringLiteral("1,000"));
    // The exit button both saves the holding and hides the panel.
    QTest::mouseClick(control<QPushButton>("QuoteInputExitBtn"), Qt::LeftButton);
    QVERIFY(!control<QFrame>("Panel6")->isVisible());
    QCOMPARE(Tillwick1->stores()->holdings()->recordCount(), 1);
    QCOMPARE(cell(control<StringGrid>("StringGrid1"), 0, 3), QStringLiteral("AAPL"));
    // The grid keeps the grouped form 1,000 in column 5, while the tree line below shows the plain
    // 1000.
    QCOMPARE(cell(control<StringGrid>("StringGrid1"), 0, 5), QStringLiteral("1,000"));
    // The new holding hangs at once under its account.
    QCOMPARE(control<QTreeWidget>("TreeView1")->topLevelItem(0)->childCount(), 1);
    // No price was entered, so the line reads 1000 x 0 = 0.
    QCOMPARE(control<QTreeWidget>("TreeView1")->topLevelItem(0)->child(0)->text(0),
             QStringLiteral("AAPL - Apple - 1000 x 0 = 0"));

    app.restart();
    QCOMPARE(Tillwick1->stores()->holdings()->recordCount(), 1);
    // The name typed in the panel must survive a restart.
    QCOMPARE(Tillwick1->stores()->holdings()->value(QStringLiteral("Name")).toString(),
             QStringLiteral("Apple"));
}

void TestMainWindow::beforePostFigures_data()
{
    QTest::addColumn<double>("quantity");
    QTest::addColumn<double>("price");
    // aveCost is a QVariant so one row can pass a null value, not just a number.
    QTest::addColumn<QVariant>("aveCost");
    QTest::addColumn<double>("extension");
    QTest::addColumn<double>("difference");
    QTest::addColumn<double>("percent");
    QTest::addColumn<bool>("dated");
    // 10 x 12.5 gives an extension of 125; less a cost of 10 x 10 that is a difference of 25,
    // which is 25 percent of the cost of 100.
    QTest::newRow("gain") << 10.0 << 12.5 << QVariant(10.0) << 125.0 << 25.0 << 25.0 << true;
    // Price 0 gives an extension of 0, and the zero average cost gives no difference or percent.
    QTest::newRow("no cost yet") << 10.0 << 0.0 << QVariant(0.0) << 0.0 << 0.0 << 0.0 << false;
    // 4 x 5 gives 20; the cost is 4 x 10 = 40, so the difference is -20, which is -50 percent of
    // 40.
    QTest::newRow("loss") << 4.0 << 5.0 << QVariant(10.0) << 20.0 << -20.0 << -50.0 << true;
    // A null average cost still gives an extension of 3 x 2 = 6 but no difference or percent;
    // across the rows, the date moves only where both price and average cost are non-zero.
    QTest::newRow("no average cost") << 3.0 << 2.0 << QVariant() << 6.0 << 0.0 << 0.0 << false;
}

void TestMainWindow::beforePostFigures()
{
    QFETCH(double, quantity);
    QFETCH(double, price);
    QFETCH(QVariant, aveCost);
    QFETCH(double, extension);
    QFETCH(double, difference);
    QFETCH(double, percent);
    QFETCH(bool, dated);
    AppSession app;
    seed(app, {account(QStringLiteral("100"), QStringLiteral("Bank"), QStringLiteral("A"))}, {});
    clickAccountLine(0);
    TableStore *s = Tillwick1->stores()->holdings();
    // append opens a new record; the figures are worked out when it is posted, not as each field
    // is set.
    QVERIFY(s->append());
    // The time stamped on the new record, kept to see whether posting stamps a new one.
    const QDateTime created = s->value(QStringLiteral("LastUpdated")).toDateTime();
    // Waits a few milliseconds so that a stamp taken at post time cannot equal the one taken at
    // append.
    QTest::qWait(5);
    QVERIFY(s->setValue(QStringLiteral("Symbol"), QStringLiteral("X")));
    QVERIFY(s->setValue(QStringLiteral("Quantity"), quantity));
    QVERIFY(s->setValue(QStringLiteral("Price"), price));
    QVERIFY(s->setValue(QStringLiteral("AveCost"), aveCost));
    QVERIFY(s->post());
    QCOMPARE(s->value(QStringLiteral("Extension")).toDouble(), extension);
    QCOMPARE(s->value(QStringLiteral("Difference")).toDouble(), difference);
    QCOMPARE(s->value(QStringLiteral("PercentDiff")).toDouble(), percent);
    // dated is true when post gave the record a new LastUpdated time.
    QCOMPARE(s->value(QStringLiteral("LastUpdated")).toDateTime() != created, dated);
}

void TestMainWindow::sortButtonToggles()
{
    AppSession app;
    seed(app,
         {account(QStringLiteral("100"), QStringLiteral("Bank"), QStringLiteral("A"))},
         {holding(QStringLiteral("100"), QStringLiteral("ZZ"), 1, 5, 1),
          holding(QStringLiteral("100"), QStringLiteral("AA"), 1, 9, 1)});
    // The price order is set first: ZZ at 5 comes before AA at 9.
    control<QAction>("pmnuSortPrice")->trigger();
    QCOMPARE(Tillwick1->stores()->holdings()->indexFieldNames(), QStringLiteral("AccountNo;Price"));
    QCOMPARE(cell(control<StringGrid>("StringGrid1"), 0, 3), QStringLiteral("ZZ"));
    // From the price order, each click of the sort button moves on: name, then symbol, then name
    // again.
    const QStringList expected{QStringLiteral("AccountNo;Name"),
                               QStringLiteral("AccountNo;Symbol"),
                               QStringLiteral("AccountNo;Name")};
    for (const QString &order : expected) {
        QTest::mouseClick(control<QPushButton>("TSortBtn"), Qt::LeftButton);
        QCOMPARE(Tillwick1->stores()->holdings()->indexFieldNames(), order);
        // Both the holdings store and its view must carry the same order after each click.
        QCOMPARE(Tillwick1->stores()->holdingsView()->indexFieldNames(), order);
    }
    // The final name order puts AA in the first row.
    QCOMPARE(cell(control<StringGrid>("StringGrid1"), 0, 3), QStringLiteral("AA"));

    // Up on the first row and Down past the last change nothing.
    Tillwick1->stores()->holdings()->first();
    QTest::mouseClick(control<QPushButton>("TUpBtn"), Qt::LeftButton);
    QCOMPARE(Tillwick1->stores()->holdings()->recNo(), 0);
    // Two Down clicks over two rows stop on the last row, number 1.
    QTest::mouseClick(control<QPushButton>("TDwnBtn"), Qt::LeftButton);
    QTest::mouseClick(control<QPushButton>("TDwnBtn"), Qt::LeftButton);
    QCOMPARE(Tillwick1->stores()->holdings()->recNo(), 1);
}

void TestMainWindow::priceEditShowsDifferenceFromLastQuote()
{
    AppSession app;
    seed(app,
         {account(QStringLiteral("100"), QStringLiteral("Bank"), QStringLiteral("A"))},
         {holding(QStringLiteral("100"), QStringLiteral("IBM"), 5, 10, 8)});
    StringGrid *grid = control<StringGrid>("StringGrid1");
    // Column 6 is the price; it goes from 10 to 12 for a quantity of 5.
    editCell(grid, 0, 6, QStringLiteral("12"));
    // Before is 5 x 10 = 50 and after is 5 x 12 = 60, giving the difference of 10.0000 shown in
    // Label11.
    QCOMPARE(Tillwick1->totalBefore(), 50.0);
    QCOMPARE(Tillwick1->totalAfter(), 60.0);
    QVERIFY2(control<QLabel>("Label11")->text().endsWith(
                     QStringLiteral("Difference from Last Quote:   10.0000")),
             qPrintable(control<QLabel>("Label11")->text()));
    // Column 7 shows the new extension, 60.
    QCOMPARE(cell(grid, 0, 7), QStringLiteral("60"));
    // The edit marks the holdings as changed, which the restart below relies on.
    QVERIFY(Tillwick1->holdingsEdited());
    app.restart(); // the edited holding is written when the window closes
    QCOMPARE(Tillwick1->stores()->holdings()->value(QStringLiteral("Price")).toDouble(), 12.0);
}

void TestMainWindow::accountTotals_data()
{
    // Each row brings its own holdings for account 100, while account 200 is seeded without any.
    QTest::addColumn<QList<QVariantMap>>("holdings");
    QTest::addColumn<QStringList>("labels");
    // Total is 10 x 100 + 10 x 50 = 1500, the cost 10 x 80 + 10 x 60 = 1400, so the difference is
    // 100.
    QTest::newRow("two holdings")
            << QList<QVariantMap>{holding(QStringLiteral("100"), QStringLiteral("A"), 10, 100, 80),
                                  holding(QStringLiteral("100"), QStringLiteral("B"), 10, 50, 60)}
            << QStringList{QStringLiteral("Total: 1,500.0000"),
                           QStringLiteral("Cost Difference: 100.0000"),
                           // 100 over a cost of 10 x 80 + 10 x 60
                           QStringLiteral(
                                   "Percent: 7.1429                 Difference from Last Quote:   0.0000")};
    // A price of 0 gives a total of 0 against a cost of 10 x 5 = 50, so the difference is -50, or
    // -100 percent.
    QTest::newRow("total of zero")
            << QList<QVariantMap>{holding(QStringLiteral("100"), QStringLiteral("A"), 10, 0, 5)}
            << QStringList{
                       QStringLiteral("Total: 0.0000"),
                       QStringLiteral("Cost Difference: -50.0000"),
                       QStringLiteral(
                               "Percent: -100.0000                 Difference from Last Quote:   0.0000")};
}

void TestMainWindow::accountTotals()
{
    QFETCH(QList<QVariantMap>, holdings);
    QFETCH(QStringList, labels);
    AppSession app;
    seed(app,
         {account(QStringLiteral("100"), QStringLiteral("Bank"), QStringLiteral("A")),
          account(QStringLiteral("200"), QStringLiteral("Empty"), QStringLiteral("B"))},
         holdings);
    clickAccountLine(0);
    QCOMPARE(QStringList({control<QLabel>("Label5")->text(),
                          control<QLabel>("Label10")->text(),
                          control<QLabel>("Label11")->text()}),
             labels);
    QVERIFY(control<QLabel>("Label5")->isVisible());
    // An account without holdings shows totals of 0, never those of the account shown before.
    clickAccountLine(1);
    QCOMPARE(QStringList({control<QLabel>("Label5")->text(),
                          control<QLabel>("Label10")->text(),
                          control<QLabel>("Label11")->text()}),
             (QStringList{QStringLiteral("Total: 0.0000"),
                          QStringLiteral("Cost Difference: 0.0000"),
                          QStringLiteral(
                                  "Percent: 0.0000                 Difference from Last Quote:   0.0000")}));
    QVERIFY(control<QLabel>("Label5")->isVisible());
    app.stop();
    // After stop the accounts file is opened on its own to read the total saved for account 100.
    TableStore accounts(accountFields());
    accounts.setFileName(app.dataPath(QStringLiteral("Accounts.cds")));
    QVERIFY(accounts.open());
    QVERIFY(accounts.locate(QStringLiteral("AccountNo"), QStringLiteral("100")));
    // arg prints the double without grouping or trailing zeros, so the label is stripped of its
    // comma and .0000 first: Total: 1,500.0000 becomes Total: 1500 and Total: 0.0000 becomes
    // Total: 0.
    QCOMPARE(QStringLiteral("Total: %1").arg(accounts.value(QStringLiteral("Total")).toDouble()),
             labels.first().remove(QLatin1Char(',')).remove(QStringLiteral(".0000")));
}

void TestMainWindow::totalsOverAllAccounts()
{
    AppSession app;
    seed(app,
         {account(QStringLiteral("100"), QStringLiteral("Bank"), QStringLiteral("A"), 1400),
          account(QStringLiteral("200"), QStringLiteral("Broker"), QStringLiteral("B"), 2500)},
         {holding(QStringLiteral("100"), QStringLiteral("A"), 10, 150, 100)});
    clickAccountLine(0); // its total becomes 1500
    // The total button replaces the per-account labels with figures over every account.
    QTest::mouseClick(control<QPushButton>("TTotalBtn"), Qt::LeftButton);
    QCOMPARE(control<QLabel>("Label5")->text(), QStringLiteral("Total and Net Total:"));
    // 1500 for the chosen account plus the 2500 seeded for the other gives 4,000.
    QCOMPARE(control<QLabel>("Label10")->text(), QStringLiteral("Total: 4,000.0000"));
    // 500 matches 10 x 150 less a cost of 10 x 100, and 100 matches the new 1500 less the 1400
    // seeded for that account.
    QCOMPARE(control<QLabel>("Label11")->text(),
             QStringLiteral("Difference: 500.0000                                       Difference Since App "
                            "Start: 100.0000"));
}

void TestMainWindow::deleteHoldingAsksFirst()
{
    AppSession app;
    seed(app,
         {account(QStringLiteral("100"), QStringLiteral("Bank"), QStringLiteral("A"))},
         {holding(QStringLiteral("100"), QStringLiteral("IBM"), 2, 150, 160),
          holding(QStringLiteral("100"), QStringLiteral("T"), 2, 20, 16)});
    // The cursor is placed on the first record, which the message shows to be IBM.
    Tillwick1->stores()->holdings()->first();
    // Answering No leaves both holdings in place.
    answerConfirmation(false);
    QTest::mouseClick(control<QPushButton>("TDelBtn"), Qt::LeftButton);
    QCOMPARE(MessageWin1->Label1->text(),
             QStringLiteral("Do You want to Delete: IBM - IBM Inc from the Stock List ?"));
    QCOMPARE(Tillwick1->stores()->holdings()->recordCount(), 2);
    // With Yes the delete goes through, leaving one holding.
    answerConfirmation(true);
    QTest::mouseClick(control<QPushButton>("TDelBtn"), Qt::LeftButton);
    QCOMPARE(Tillwick1->stores()->holdings()->recordCount(), 1);

    answerConfirmation(true);
    // The delete-all action names the account in its question and empties it.
    control<QAction>("pmnuDeleteAll1")->trigger();
    QCOMPARE(MessageWin1->Label1->text(),
             QStringLiteral("Do You want to Delete All Stocks from: 100 in the Account ?"));
    QCOMPARE(Tillwick1->stores()->holdings()->recordCount(), 0);
    app.restart(); // deleting all reaches the file
    QCOMPARE(Tillwick1->stores()->holdings()->recordCount(), 0);
}

void TestMainWindow::saveOnQuotesTab()
{
    AppSession app;
    seed(app, {account(QStringLiteral("100"), QStringLiteral("Bank"), QStringLiteral("A"))}, {});
    clickAccountLine(0);
    TableStore *s = Tillwick1->stores()->holdings();
    // An empty record is appended with no symbol set.
    QVERIFY(s->append());
    answerConfirmation(true);
    QTest::mouseClick(control<QPushButton>("TSaveBtn"), Qt::LeftButton);
    QCOMPARE(MessageWin1->Label1->text(),
             QStringLiteral("You cannot Save a Stock Entry without a Valid Symbol."));
    // The refused save keeps the record in insert state, so what was typed is not lost.
    QCOMPARE(s->state(), TableStore::State::Insert);

    QVERIFY(s->setValue(QStringLiteral("Symbol"), QStringLiteral("IBM")));
    QVERIFY(s->setValue(QStringLiteral("Name"), QStringLiteral("International Business Machines")));
    QTest::mouseClick(control<QPushButton>("TSaveBtn"), Qt::LeftButton);
    // A save with a symbol posts the record and keeps the name given.
    QCOMPARE(s->state(), TableStore::State::Browse);
    QCOMPARE(s->value(QStringLiteral("Name")).toString(), QStringLiteral("International Business Machines"));

    QVERIFY(s->append());
    // This time only a symbol is set, and no name.
    QVERIFY(s->setValue(QStringLiteral("Symbol"), QStringLiteral("T")));
    QTest::mouseClick(control<QPushButton>("TSaveBtn"), Qt::LeftButton);
    QVERIFY(s->locate(QStringLiteral("Symbol"), QStringLiteral("T")));
    // The saved record takes its symbol as its name.
    QCOMPARE(s->value(QStringLiteral("Name")).toString(), QStringLiteral("T"));
    // After the save the purchases tab reports Chart as its transaction type.
    QCOMPARE(Tillwick1->purchases()->transactionType(), QStringLiteral("Chart"));
}

void TestMainWindow::refusedCellEditKeepsTheValue()
{
    AppSession app;
    seed(app,
         {account(QStringLiteral("100"), QStringLiteral("Bank"), QStringLiteral("A"))},
         {holding(QStringLiteral("100"), QStringLiteral("IBM"), 5, 10, 8)});
    // Answers the refusal box in advance so the edit does not wait for a person.
    MessageBox::setNextAnswer(QMessageBox::Ok);
    // Column 5 is the quantity; the text given is not a number.
    editCell(control<StringGrid>("StringGrid1"), 0, 5, QStringLiteral("12,5x"));
    // The box may quote the text with or without its comma, so either form is accepted.
    QVERIFY(MessageBox::lastText().contains(QStringLiteral("125x"))
            || MessageBox::lastText().contains(QStringLiteral("12,5x")));
    // The refused edit leaves the stored quantity at 5.
    QCOMPARE(Tillwick1->stores()->holdings()->value(QStringLiteral("Quantity")).toDouble(), 5.0);
}

void TestMainWindow::purchasesTabDisablesEditButtonsWithoutHoldings()
{
    AppSession app;
    seed(app,
         {account(QStringLiteral("100"), QStringLiteral("Bank"), QStringLiteral("A")),
          account(QStringLiteral("200"), QStringLiteral("Broker"), QStringLiteral("B"))},
         {holding(QStringLiteral("100"), QStringLiteral("IBM"), 5, 10, 8)});
    // Account 200 has no holdings, which is what the disabled buttons depend on.
    clickAccountLine(1);
    control<QTabWidget>("TabControl1")->setCurrentIndex(1);
    for (QPushButton *b : {control<QPushButton>("TSaveBtn"),
                           control<QPushButton>("TAddRowBtn"),
                           control<QPushButton>("TDelBtn"),
                           control<QPushButton>("TSortBtn"),
                           control<QPushButton>("TSinglQtBtn"),
                           control<QPushButton>("TAllQtBtn")})
        QVERIFY2(!b->isEnabled(), qPrintable(b->objectName()));
    // Quote stays enabled, since it also serves to choose accounts.
    QVERIFY(control<QPushButton>("TQuoteBtn")->isEnabled());
    // Back on the first tab, Save and Add are enabled again.
    control<QTabWidget>("TabControl1")->setCurrentIndex(0);
    QVERIFY(control<QPushButton>("TSaveBtn")->isEnabled());
    QVERIFY(control<QPushButton>("TAddRowBtn")->isEnabled());
}

void TestMainWindow::menuButtonOpensMenuAndPanel()
{
    AppSession app;
    seed(app, {account(QStringLiteral("100"), QStringLiteral("Bank"), QStringLiteral("A"))}, {});
    clickAccountLine(0);
    // Clicking an account line leaves the tree as the focused control.
    QCOMPARE(Tillwick1->focusedControl(), QStringLiteral("TreeView1"));
    QTest::mouseClick(control<QPushButton>("TMenuBtn"), Qt::LeftButton);
    // QTRY_VERIFY polls while the event loop runs, as the popup may show only after the click has
    // been handled.
    QTRY_VERIFY(control<QMenu>("PopupMenu1")->isVisible());
    // The popup opens at a fixed position.
    QCOMPARE(control<QMenu>("PopupMenu1")->pos(), QPoint(150, 150));
    control<QMenu>("PopupMenu1")->close();
    QVERIFY(control<QFrame>("Panel6")->isVisible());
    // Closing the menu leaves the panel showing, with its tag property set to 1.
    QCOMPARE(control<QFrame>("Panel6")->property("tag").toInt(), 1);
    // Leaving the tab hides the panel; coming back shows it again.
    control<QTabWidget>("TabControl1")->setCurrentIndex(3);
    control<QTabWidget>("TabControl1")->setCurrentIndex(0);
    QVERIFY(control<QFrame>("Panel6")->isVisible());
    // Dropped on the holdings grid, the panel moves there.
    StringGrid *grid = control<StringGrid>("StringGrid1");
    // The drop handler is called directly, with the panel as the dragged object and a point in the
    // grid.
    Tillwick1->quotes()->StringGrid1DragDrop(control<QFrame>("Panel6"), QPoint(30, 40));
    // The point is given in the grid viewport's coordinates, so it is mapped into TabItem1, the
    // panel's parent, for comparison.
    QCOMPARE(control<QFrame>("Panel6")->pos(),
             grid->viewport()->mapTo(control<QWidget>("TabItem1"), QPoint(30, 40)));
}

void TestMainWindow::confirmationClosedByTitleBarIsCancel()
{
    AppSession app;
    // The timer closes the message window 50 ms later while confirm waits; MessageWin1 is its
    // context, so the call is dropped if that window is destroyed first.
    QTimer::singleShot(50, MessageWin1, [] { MessageWin1->close(); });
    // Closed by the title bar, the window must count as No.
    QVERIFY(!Tillwick1->confirm(QStringLiteral("Sure?")));
    answerConfirmation(true);
    QVERIFY(Tillwick1->confirm(QStringLiteral("Sure?")));
    // The confirmation window is placed at the main window's position.
    QCOMPARE(MessageWin1->pos(), Tillwick1->pos());
}

void TestMainWindow::geometryIsKeptFromTheSecondRun()
{
    AppSession app;
    app.restart(); // the first run wrote an empty options file
    // The geometry is set on the second run, whose stop must write it.
    Tillwick1->setGeometry(40, 60, 1100, 600);
    const QRect placed = Tillwick1->geometry();
    app.stop();
    TableStore options(optionsFields());
    options.setFileName(app.dataPath(QStringLiteral("Options.cds")));
    QVERIFY(options.open());
    // Exactly one options record must exist, not one per run.
    QCOMPARE(options.recordCount(), 1);
    QCOMPARE(options.value(QStringLiteral("Width")).toInt(), placed.width());
    QCOMPARE(options.value(QStringLiteral("Height")).toInt(), placed.height());
    // Style has never been set, so it stays null in the file.
    QVERIFY(options.value(QStringLiteral("Style")).isNull());
}

void TestMainWindow::unreadableAccountsFileIsToldAndKept()
{
    AppSession app;
    app.stop();
    QFile garbage(app.dataPath(QStringLiteral("Accounts.cds")));
    QVERIFY(garbage.open(QIODevice::WriteOnly));
    // 4096 bytes of x make a file the accounts store cannot read.
    garbage.write(QByteArray(4096, 'x'));
    garbage.close();
    MessageBox::setNextAnswer(QMessageBox::Ok); // a second box would wait for a person
    // The start must tell of the file by name rather than fail.
    app.start();
    QVERIFY2(MessageBox::lastText().contains(QStringLiteral("Accounts.cds")),
             qPrintable(MessageBox::lastText()));
    // With the accounts unreadable, the tree starts as on an empty folder.
    QCOMPARE(topLines(), QStringList{QStringLiteral("New Account")});
    QTest::keyClicks(control<QLineEdit>("Edit1"), QStringLiteral("100"));
    // Saving a new account on this run must still leave the unreadable file untouched.
    QTest::mouseClick(control<QPushButton>("PSaveBtn"), Qt::LeftButton);
    app.stop();
    QVERIFY(garbage.open(QIODevice::ReadOnly));
    // The file must hold the same 4096 bytes after stop, so nothing was written over it.
    QCOMPARE(garbage.readAll(), QByteArray(4096, 'x'));
}

void TestMainWindow::secondCopyOnTheSameFolder_data()
{
    QTest::addColumn<int>("answer");
    // Close asks the second copy to quit; Ignore lets it go on with the same folder.
    QTest::newRow("quit") << int(QMessageBox::Close);
    QTest::newRow("carry on") << int(QMessageBox::Ignore);
}

void TestMainWindow::secondCopyOnTheSameFolder()
{
    QFETCH(int, answer);
    AppSession app;
    seed(app, {account(QStringLiteral("100"), QStringLiteral("Bank"), QStringLiteral("A"))}, {});
    app.stop();
    // The test itself holds the folder's lock file in place of a copy already running.
    QLockFile running(app.dataPath(DataFolderLock::lockFileName())); // the copy that runs already
    // tryLock(0) takes the lock at once or fails without waiting.
    QVERIFY(running.tryLock(0));
    // Snapshot of every file and its time of change before the second start.
    const QMap<QString, QString> before = filesOf(app.dataPath(QString()));
    QTest::qWait(20); // a file touched now would show a later time

    // The preset answer decides how the warning about the running copy is answered.
    MessageBox::setNextAnswer(QMessageBox::StandardButton(answer));
    app.start();
    // The warning names the data folder with the platform's own separators.
    QCOMPARE(MessageBox::lastText(),
             QStringLiteral("Tillwick is already running with the data in ")
                     + QDir::toNativeSeparators(app.dir().filePath(QStringLiteral("DataFiles"))));
    // On Close no window is left and the folder must match the snapshot in bytes and times.
    if (answer == QMessageBox::Close) {
        QVERIFY(!app.isRunning());
        QVERIFY(!Tillwick1);
        QCOMPARE(filesOf(app.dataPath(QString())), before);
        return;
    }
    QVERIFY(app.isRunning());
    // On Ignore the run goes on and reads the seeded account.
    QCOMPARE(topLines(), QStringList{QStringLiteral("100 - Bank - A")});
    app.stop();
    QVERIFY(running.isLocked()); // the other copy's lock is left alone
    // The lock file on disk is not removed by the stop.
    QVERIFY(QFile::exists(app.dataPath(DataFolderLock::lockFileName())));
}

void TestMainWindow::dataFolderIsHeldWhileRunning()
{
    AppSession app;
    const QString lockPath = app.dataPath(DataFolderLock::lockFileName());
    // A second lock object on the same file stands in for another process trying the folder.
    QLockFile other(lockPath);
    // While the app runs, its lock cannot be taken.
    QVERIFY(!other.tryLock(0));
    app.stop();
    // After stop the lock is free again.
    QVERIFY(other.tryLock(0));
    // Released so the app can take it on the next start.
    other.unlock();

    // A copy that crashed left its lock behind: taken over without a question.
    QVERIFY(writeLockOfGoneProcess(lockPath));
    MessageBox::setNextAnswer(QMessageBox::Close); // would quit, were it asked
    app.start();
    QVERIFY(app.isRunning());
    // Resets the answer so no box later in the test is answered Close.
    MessageBox::setNextAnswer(QMessageBox::NoButton);
    // The taken-over lock is held by the app again.
    QVERIFY(!other.tryLock(0));
    app.restart(); // one process can stop and start the program again and again
    QVERIFY(app.isRunning());
    // After the restart the app holds the lock once more.
    QVERIFY(!other.tryLock(0));
}

void TestMainWindow::storesWorkOnTheirFiles_data()
{
    QTest::addColumn<StoreRole>("role");
    QTest::addColumn<QString>("file");
    // Holdings and holdings view both work on the summary file, as two cursors over it.
    QTest::newRow("holdings") << &Stores::holdings << QStringLiteral("Summary.cds");
    QTest::newRow("holdings view") << &Stores::holdingsView << QStringLiteral("Summary.cds");
    QTest::newRow("transactions") << &Stores::transactions << QStringLiteral("Purchases.cds");
    QTest::newRow("history") << &Stores::history << QStringLiteral("History.cds");
    QTest::newRow("accounts") << &Stores::accounts << QStringLiteral("Accounts.cds");
    QTest::newRow("options") << &Stores::options << QStringLiteral("Options.cds");
    QTest::newRow("archive") << &Stores::archive << QStringLiteral("HistoryArcv.cds");
}

// Outside drivers reach the tables by role; each must be the store the window works on that file.
void TestMainWindow::storesWorkOnTheirFiles()
{
    // The role is a member of Stores that hands back one of its tables.
    QFETCH(StoreRole, role);
    QFETCH(QString, file);
    AppSession app;
    // All four lists are filled here, so the transaction and history stores have records as well.
    seedAndStart(
            app,
            {{account(QStringLiteral("100"), QStringLiteral("Checking"), QStringLiteral("Main bank"))},
             {holding(QStringLiteral("100"), QStringLiteral("IBM"), 3, 150, 100)},
             {transactionRecord(QStringLiteral("100"), QStringLiteral("IBM"), QStringLiteral("Buy"), 3, 100)},
             {historyRecord(QStringLiteral("100"), QStringLiteral("IBM"), 3, 150)}});
    // The data file must open before the stores are checked.
    QVERIFY(Tillwick1->OpenDataFile8());
    const Stores *stores = Tillwick1->stores();
    // Calls the fetched member on the window's stores to get the table for this role.
    TableStore *store = (stores->*role)();
    QVERIFY(store);
    // Only the file name is compared, not the folder part of the path.
    QCOMPARE(QFileInfo(store->fileName()).fileName(), file);
    // The grid of holdings shows the chosen account's holdings, not the second cursor.
    QCOMPARE(control<StringGrid>("StringGrid1")->store() == store, role == &Stores::holdings);
}

// QTEST_MAIN builds the application object and runs every private slot, each preceded by init.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
