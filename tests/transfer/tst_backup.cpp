// Backup and restore of the four account files through a chosen folder.
#include "core/data/Stores.h"
#include "core/data/TableStore.h"
#include "gui/app/Tillwick.h"
#include "gui/app/Windows.h"
#include "gui/binding/StringGrid.h"
#include "gui/seams/FileDialog.h"
#include "gui/seams/MessageBox.h"
#include "support/AppSession.h"
#include "support/Records.h"
#include "support/WindowDriver.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

namespace {
// The one account number shared by every seeded row, so the holdings, transactions and history all
// belong to this account.
const QString kBank = QStringLiteral("100");

// One row in each of the four tables: the account, a holding of 2 IBM at 10 with a cost of 5, a
// purchase of 2 at 5, and a history row.
Seed oneAccount()
{
    return {{accountRecord(kBank, QStringLiteral("Bank"), QStringLiteral("A"))},
            {holdingRecord(kBank, QStringLiteral("IBM"), 2, 10, 5)},
            {transactionRecord(kBank, QStringLiteral("IBM"), QStringLiteral("Purchase"), 2, 5)},
            {historyRecord(kBank, QStringLiteral("IBM"), 2, 10)}};
}

QStringList filesIn(const QString &folder)
{
    // File names only, sorted by name, so comparisons with a fixed list do not depend on the order
    // in which the folder lists them.
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

void run(bool restore, const QString &chosen)
{
    // Shows the tab with the backup controls, then picks restore with RDBACKREST2 or backup with
    // RDBACKREST1.
    control<QTabWidget>("TabControl1")->setCurrentWidget(control<QWidget>("TabItem5"));
    (restore ? control<QRadioButton>("RDBACKREST2") : control<QRadioButton>("RDBACKREST1"))->click();
    // After the restore choice the button must read Restore, which shows that the radio button
    // took effect.
    if (restore)
        QCOMPARE(control<QPushButton>("BackRestBtn")->text(), QStringLiteral("Restore"));
    // The file name is queued before the click that opens the dialog, so the dialog returns it.
    FileDialog::setNextFileName(chosen);
    QTest::mouseClick(control<QPushButton>("BackRestBtn"), Qt::LeftButton);
}

QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened, including a missing one, reads as empty bytes.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

class TestBackup : public QObject
{
    Q_OBJECT

private slots:
    void init() { MessageBox::setNextAnswer(QMessageBox::NoButton); }
    void backupIntoAnEmptyFolder();
    void backupAsksBeforeReplacing();
    void unreadableTableIsNotBackedUp_data();
    void unreadableTableIsNotBackedUp();
    void restoreOnlyWhatTheFolderHolds();
    void nameWithoutSeparatorIsTheFolder();
    void unreadableBackupIsNotRestored();
    void restoreReplacesUnwrittenEdits();
};

void TestBackup::backupIntoAnEmptyFolder()
{
    AppSession app;
    seedAndStart(app, oneAccount());
    clickAccountLine(0);
    // The price in column 6 becomes 12, and the backed-up Summary must then hold 12.0, so the
    // backup is made from what the program holds.
    editCell(control<StringGrid>("StringGrid1"),
             0,
             6,
             QStringLiteral("12")); // not yet written to the data folder
    QTemporaryDir folder;
    MessageBox::setNextAnswer(QMessageBox::Ok); // would tell a failure
    // Only the folder of the chosen name is used: Backup.d itself is not among the four files
    // written.
    run(false, folder.filePath(QStringLiteral("Backup.d")));
    // The label's leading space is part of the exact text compared.
    QCOMPARE(control<QLabel>("Label10")->text(), QStringLiteral(" Files Copied."));
    QCOMPARE(filesIn(folder.path()),
             QStringList({"Accounts.cds", "History.cds", "Purchases.cds", "Summary.cds"}));
    const QList<QVariantMap> holdings
            = readTable(folder.filePath(QStringLiteral("Summary.cds")), QStringLiteral("Summary.cds"));
    QCOMPARE(holdings.size(), 1);
    QCOMPARE(holdings.first().value(QStringLiteral("Price")).toDouble(), 12.0);
}

void TestBackup::backupAsksBeforeReplacing()
{
    AppSession app;
    seedAndStart(app, oneAccount());
    QTemporaryDir folder;
    // An older History.cds already in the folder makes the backup ask before replacing it.
    const QString old = folder.filePath(QStringLiteral("History.cds"));
    {
        QFile file(old);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("an older backup");
    }
    // Answering No keeps the older file byte for byte, yet the folder still ends with four files.
    MessageBox::setNextAnswer(QMessageBox::No);
    run(false, folder.filePath(QStringLiteral("Backup.d")));
    // The question names the folder followed by /History, the table's name without its extension.
    QCOMPARE(MessageBox::lastText(),
             QStringLiteral("File: ") + folder.path()
                     + QStringLiteral("/History File Already Exists. Do you want to Replace the File ?"));
    QCOMPARE(bytesOf(old), QByteArray("an older backup"));
    QCOMPARE(filesIn(folder.path()).size(), 4);
}

void TestBackup::unreadableTableIsNotBackedUp_data()
{
    QTest::addColumn<bool>("olderBackup");
    QTest::newRow("into an empty folder") << false;
    QTest::newRow("over an older backup") << true;
}

void TestBackup::unreadableTableIsNotBackedUp()
{
    QFETCH(bool, olderBackup);
    AppSession app;
    seedAndStart(app, oneAccount());
    // The program is stopped before History.cds is overwritten with 4096 bytes of x, so the next
    // start reads the damaged file and holds no history rows.
    app.stop();
    {
        QFile damaged(app.dataPath(QStringLiteral("History.cds")));
        QVERIFY(damaged.open(QIODevice::WriteOnly));
        damaged.write(QByteArray(4096, 'x'));
    }
    MessageBox::setNextAnswer(QMessageBox::Ok); // told at start that the history cannot be read
    app.start();
    QCOMPARE(Tillwick1->stores()->history()->recordCount(), 0);

    QTemporaryDir folder;
    const QString backup = folder.filePath(QStringLiteral("History.cds"));
    // With olderBackup, a readable two-row history backup is already in the folder, and it must
    // come through unchanged.
    if (olderBackup) {
        seedTable(backup,
                  QStringLiteral("History.cds"),
                  {historyRecord(kBank, QStringLiteral("IBM"), 2, 10),
                   historyRecord(kBank, QStringLiteral("IBM"), 2, 11)});
    }
    // A missing file reads as empty bytes, so this comparison also covers the case where no backup
    // is made into the empty folder.
    const QByteArray backupBefore = bytesOf(backup);
    // Yes answers any replace question, and Ok answers the failure message that follows it.
    MessageBox::setNextAnswer(QMessageBox::Yes); // replace whatever is asked about
    MessageBox::setNextAnswer(QMessageBox::Ok);
    run(false, folder.filePath(QStringLiteral("Backup.d")));

    // The failure message names the damaged data file with native separators.
    QVERIFY2(MessageBox::lastText().contains(
                     QDir::toNativeSeparators(app.dataPath(QStringLiteral("History.cds")))),
             qPrintable(MessageBox::lastText()));
    QVERIFY(control<QLabel>("Label10")->text() != QStringLiteral(" Files Copied."));
    // The unreadable history is not copied: nothing appears in an empty folder, and an older file
    // keeps both its bytes and its two rows.
    QCOMPARE(QFile::exists(backup), olderBackup);
    QCOMPARE(bytesOf(backup), backupBefore);
    if (olderBackup)
        QCOMPARE(readTable(backup, QStringLiteral("History.cds")).size(), 2);
    // The readable tables are copied all the same.
    QCOMPARE(readTable(folder.filePath(QStringLiteral("Summary.cds")), QStringLiteral("Summary.cds")).size(),
             1);
    QCOMPARE(
            readTable(folder.filePath(QStringLiteral("Accounts.cds")), QStringLiteral("Accounts.cds")).size(),
            1);
}

void TestBackup::restoreOnlyWhatTheFolderHolds()
{
    AppSession app;
    seedAndStart(app, oneAccount());
    QTemporaryDir folder;
    // The folder holds only Accounts.cds, with two accounts, so the other three data files must
    // stay as they were.
    seedTable(folder.filePath(QStringLiteral("Accounts.cds")),
              QStringLiteral("Accounts.cds"),
              {accountRecord(kBank, QStringLiteral("Bank"), QStringLiteral("A")),
               accountRecord(QStringLiteral("300"), QStringLiteral("Savings"), QStringLiteral("C"))});
    const QByteArray summaryBefore = bytesOf(app.dataPath(QStringLiteral("Summary.cds")));
    MessageBox::setNextAnswer(QMessageBox::Yes);
    run(true, folder.filePath(QStringLiteral("Restore.d")));
    // The restore question names the data file with its extension, and its text differs from the
    // backup's question.
    QCOMPARE(MessageBox::lastText(),
             QStringLiteral("File: ") + app.dataPath(QStringLiteral("Accounts.cds"))
                     + QStringLiteral(" AlreadyExists. Do you want to Replace the File ?"));
    QCOMPARE(control<QLabel>("Label10")->text(), QStringLiteral(" Files Restored."));
    // Each tree line reads as number, name and description joined by " - ", and the restored
    // account 300 now shows.
    QCOMPARE(topLines(), QStringList({"100 - Bank - A", "300 - Savings - C"}));
    QCOMPARE(bytesOf(app.dataPath(QStringLiteral("Summary.cds"))), summaryBefore);
    // The single seeded holding is still the one in memory.
    QCOMPARE(Tillwick1->stores()->holdings()->recordCount(), 1);
}

void TestBackup::nameWithoutSeparatorIsTheFolder()
{
    AppSession app;
    seedAndStart(app, oneAccount());
    // bk is made under the session's folder, and the four files are expected to land in it.
    QVERIFY(QDir().mkpath(app.dir().filePath(QStringLiteral("bk"))));
    run(false, QStringLiteral("bk"));
    QCOMPARE(filesIn(app.dir().filePath(QStringLiteral("bk"))).size(), 4);
}

void TestBackup::unreadableBackupIsNotRestored()
{
    AppSession app;
    seedAndStart(app, oneAccount());
    QTemporaryDir folder;
    {
        // A Summary.cds that is not a table, so restoring that file must fail.
        QFile file(folder.filePath(QStringLiteral("Summary.cds")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a table");
    }
    const QByteArray summaryBefore = bytesOf(app.dataPath(QStringLiteral("Summary.cds")));
    MessageBox::setNextAnswer(QMessageBox::Yes);
    // Yes answers the replace question, and Ok answers the failure message.
    MessageBox::setNextAnswer(QMessageBox::Ok);
    run(true, folder.filePath(QStringLiteral("Restore.d")));
    QVERIFY2(MessageBox::lastText().startsWith(QStringLiteral("Not every file was restored.")),
             qPrintable(MessageBox::lastText()));
    QVERIFY(control<QLabel>("Label10")->text() != QStringLiteral(" Files Restored."));
    // Both the Summary data file and the holding in memory stay as they were before the restore.
    QCOMPARE(bytesOf(app.dataPath(QStringLiteral("Summary.cds"))), summaryBefore);
    QCOMPARE(Tillwick1->stores()->holdings()->recordCount(), 1);
}

// A holding edited and posted, not yet written, then a restore: the restored rows are what the
// program shows and keeps.
void TestBackup::restoreReplacesUnwrittenEdits()
{
    AppSession app;
    seedAndStart(app, oneAccount());
    QTemporaryDir folder;
    // The backup holds IBM at its seeded price of 10 and a second holding, T. A restored count of
    // 2 with IBM at 10 shows that the restore replaced the edit to 33.
    seedTable(folder.filePath(QStringLiteral("Summary.cds")),
              QStringLiteral("Summary.cds"),
              {holdingRecord(kBank, QStringLiteral("IBM"), 2, 10, 5),
               holdingRecord(kBank, QStringLiteral("T"), 4, 20, 15)});
    clickAccountLine(0);
    editCell(control<StringGrid>("StringGrid1"), 0, 6, QStringLiteral("33"));
    // The edit must be posted but still unwritten for this case to test unwritten edits.
    QVERIFY(Tillwick1->stores()->holdings()->hasUnwrittenChanges());

    MessageBox::setNextAnswer(QMessageBox::Yes);
    run(true, folder.filePath(QStringLiteral("Restore.d")));
    QCOMPARE(control<QLabel>("Label10")->text(), QStringLiteral(" Files Restored."));
    // Both the holdings store and its view are checked, each with its filter cleared so that every
    // row counts.
    for (TableStore *store : {Tillwick1->stores()->holdings(), Tillwick1->stores()->holdingsView()}) {
        store->setFilter(QString());
        QCOMPARE(store->recordCount(), 2);
        QVERIFY(store->locate(QStringLiteral("Symbol"), QStringLiteral("IBM")));
        QCOMPARE(store->value(QStringLiteral("Price")).toDouble(), 10.0);
    }
    // The program is stopped first, so the file read back is what it kept on disk.
    app.stop();
    const QList<QVariantMap> onDisk
            = readTable(app.dataPath(QStringLiteral("Summary.cds")), QStringLiteral("Summary.cds"));
    QCOMPARE(onDisk.size(), 2);
    // Only IBM's price is checked; T comes only from the backup.
    for (const QVariantMap &row : onDisk) {
        if (row.value(QStringLiteral("Symbol")) == QStringLiteral("IBM"))
            QCOMPARE(row.value(QStringLiteral("Price")).toDouble(), 10.0);
    }
}

QTEST_MAIN(TestBackup)
#include "tst_backup.moc"
