// What the user finishes in a grid is on disk before the next thing they do: a copy of the program
// makes a change, and is killed as the next key reaches it, without Quit or Save; the files it
// leaves must hold the change.
#include "gui/app/Tillwick.h"
#include "gui/app/Windows.h"
#include "gui/binding/StringGrid.h"
#include "gui/quotes/GridColumns.h"
#include "support/AppSession.h"
#include "support/Records.h"
#include "support/ScopedWorkDir.h"
#include "support/WindowDriver.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QTabWidget>
#include <QTest>

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {
// When this variable is set, main runs ChildSteps instead of the tests, and its value names the
// change the child makes.
const char *const kChildVariable = "TILLWICK_POSTS_CHILD";
const QString kAccount = QStringLiteral("100");

// All files sit under DataFiles in the current directory; the parent starts the child with
// dir.path() as its working directory, so both use the same folder.
QString dataPath(const QString &name)
{
    return QDir::currentPath() + QStringLiteral("/DataFiles/") + name;
}

// Seeds one account, holdings IBM with quantity 5 and MSFT with 3, and two IBM purchases at price
// 90 a day apart; every expected list in the data table differs from these values.
void seedData()
{
    QDir().mkpath(dataPath(QString()));
    seedTable(dataPath(QStringLiteral("Accounts.cds")),
              QStringLiteral("Accounts.cds"),
              {accountRecord(kAccount, QStringLiteral("Brokerage"), QStringLiteral("A"))});
    seedTable(dataPath(QStringLiteral("Summary.cds")),
              QStringLiteral("Summary.cds"),
              {holdingRecord(kAccount, QStringLiteral("IBM"), 5, 100, 90),
               holdingRecord(kAccount, QStringLiteral("MSFT"), 3, 300, 250)});
    const QDateTime day(QDate(2024, 3, 1), QTime(0, 0));
    seedTable(dataPath(QStringLiteral("Purchases.cds")),
              QStringLiteral("Purchases.cds"),
              {transactionRecord(kAccount, QStringLiteral("IBM"), QStringLiteral("Purchase"), 3, 90, day),
               transactionRecord(
                       kAccount, QStringLiteral("IBM"), QStringLiteral("Purchase"), 2, 90, day.addDays(1))});
}

// One field of every row of a table file on disk, as "symbol value", sorted.
QStringList onDisk(const QString &file, const QString &field)
{
    QStringList values;
    // Every file is keyed by its Symbol field, so a purchase row reads "IBM 90". Sorting makes the
    // result independent of row order: the seeded Summary.cds gives {"IBM 5", "MSFT 3"}.
    for (const QVariantMap &row : readTable(dataPath(file), file))
        values << row.value(QStringLiteral("Symbol")).toString() + u' ' + row.value(field).toString();
    values.sort();
    return values;
}

// Finds a holding by its symbol cell, so the code does not rely on the grid's row order; returns
// -1 when no row matches.
int rowOf(StringGrid *grid, const QString &symbol)
{
    for (int row = 0; row < grid->model()->rowCount(); ++row) {
        if (cell(grid, row, HoldingColumn::Symbol) == symbol)
            return row;
    }
    return -1;
}

// Ends the process the moment a key reaches the watched widget: anything not on disk by then
// is lost, as in a crash.
class KillOnKey : public QObject
{
public:
    using QObject::QObject;

protected:
    // On the first key press it writes a marker, flushes stdout so the parent sees it, and sends
    // SIGKILL to its own process, which runs no handlers or destructors; nothing more can be
    // written. Other events pass on unchanged.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            std::fputs("killed at the next key\n", stdout);
            std::fflush(stdout);
            ::kill(::getpid(), SIGKILL);
        }
        return QObject::eventFilter(watched, event);
    }
};
} // namespace

// The copy that makes the change and is killed; its case comes in the environment.
class ChildSteps : public QObject
{
    Q_OBJECT

private slots:
    void changeThenKill();
};

// Opens the first account, makes the named change, and finishes it the way a user would, by
// clicking another row or confirming the delete. It then kills itself at the next key, so only
// what was already written reaches the parent's checks.
void ChildSteps::changeThenKill()
{
    const QString change = qEnvironmentVariable(kChildVariable);
    CreateWindows();
    QVERIFY(Tillwick1);
    Tillwick1->show();
    QCoreApplication::processEvents();
    clickAccountLine(0);
    StringGrid *grid = control<StringGrid>("StringGrid1");
    if (change == QLatin1String("holding")) {
        const int ibm = rowOf(grid, QStringLiteral("IBM"));
        QVERIFY(ibm >= 0);
        editCell(grid, ibm, HoldingColumn::Quantity, QStringLiteral("7"));
        clickGridRow(grid, rowOf(grid, QStringLiteral("MSFT")));
    } else if (change == QLatin1String("transaction")) {
        clickGridRow(grid, rowOf(grid, QStringLiteral("IBM")));
        control<QTabWidget>("TabControl1")->setCurrentWidget(control<QWidget>("TabItem2"));
        grid = control<StringGrid>("StringGrid2");
        // Waits until the tab switch has filled the grid with the two seeded IBM purchases.
        QTRY_COMPARE(grid->model()->rowCount(), 2);
        editCell(grid, 0, TransactionColumn::Price, QStringLiteral("80"));
        clickGridRow(grid, 1);
    } else if (change == QLatin1String("delete all")) {
        // Queues a yes for the confirmation the delete-all action asks for.
        answerConfirmation(true);
        control<QAction>("pmnuDeleteAll1")->trigger();
        QCOMPARE(grid->model()->rowCount(), 0);
    } else {
        QFAIL(qPrintable(QStringLiteral("no such change: ") + change));
    }
    // The filter goes on only after the change is finished, so the keys editCell types do not kill
    // the process early.
    grid->installEventFilter(new KillOnKey(grid));
    QTest::keyClick(grid, Qt::Key_Down);
    // Reached only if the Down key came back without killing the process.
    QFAIL("the key did not reach the grid");
}

class TestPostsOnDisk : public QObject
{
    Q_OBJECT

private slots:
    void finishedChangeOutlivesAKill_data();
    void finishedChangeOutlivesAKill();
};

void TestPostsOnDisk::finishedChangeOutlivesAKill_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QStringList>("expected");
    // The holding row changes IBM's quantity from 5 to 7 and leaves MSFT at 3; in the transaction
    // row one price goes from 90 to 80; deleting all holdings leaves Summary.cds empty.
    QTest::newRow("a holding's quantity typed into its cell") << "holding"
                                                              << "Summary.cds"
                                                              << "Quantity" << QStringList{"IBM 7", "MSFT 3"};
    QTest::newRow("a transaction's price typed into its cell") << "transaction"
                                                               << "Purchases.cds"
                                                               << "Price" << QStringList{"IBM 80", "IBM 90"};
    QTest::newRow("every holding of the account deleted") << "delete all"
                                                          << "Summary.cds"
                                                          << "Quantity" << QStringList{};
}

void TestPostsOnDisk::finishedChangeOutlivesAKill()
{
    QFETCH(QString, change);
    QFETCH(QString, file);
    QFETCH(QString, field);
    QFETCH(QStringList, expected);
    ScopedWorkDir dir;
    seedData();
    // The seeded file must differ from the expected result, so a match after the kill can only
    // come from the child's change.
    QVERIFY(onDisk(file, field) != expected);

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kChildVariable), change);
    child.setProcessEnvironment(env);
    child.setWorkingDirectory(dir.path());
    child.setProcessChannelMode(QProcess::MergedChannels);
    // Runs this same binary with no arguments; the inherited variable makes it run ChildSteps.
    child.start(QCoreApplication::applicationFilePath(), QStringList());
    QVERIFY(child.waitForFinished(120000));
    const QByteArray output = child.readAll();
    // The child must have died from the signal and printed the marker, which shows that the key
    // arrived and the kill happened; the output is shown on failure.
    QVERIFY2(child.exitStatus() == QProcess::CrashExit && output.contains("killed at the next key"),
             output.constData());
    QCOMPARE(onDisk(file, field), expected);
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (qEnvironmentVariableIsSet(kChildVariable)) {
        ChildSteps steps;
        // The child gets only its program path as arguments, so none of the parent's test options
        // reach it.
        return QTest::qExec(&steps, QStringList{QCoreApplication::applicationFilePath()});
    }
    TestPostsOnDisk test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_postsondisk.moc"
