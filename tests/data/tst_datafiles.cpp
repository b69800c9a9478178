// Opening the program's tables in a fresh data folder, and finding the style files.
#include "BuildInfo.h"
#include "core/data/DataFiles.h"
#include "core/data/Layouts.h"
#include "core/data/TableStore.h"
#include "support/ScopedWorkDir.h"

#include <QDir>
#include <QFile>
#include <QTest>

// Each test makes a ScopedWorkDir first and then builds its paths from the current directory, so
// every table and folder here is laid out under that directory.
class TestDataFiles : public QObject
{
    Q_OBJECT

private slots:
    void pathsFollowTheCurrentDirectory();
    void summaryIsWrittenAtOnceOthersAtFirstWrite();
    void bothSummaryViewsShareTheirRows();
    void optionsOfAnEarlierLayoutAreDropped();
    void optionsRowIsLoadedAndEdited();
    void damagedAccountsFileIsKept();
    void styleFolder_data();
    void styleFolder();
};

void TestDataFiles::pathsFollowTheCurrentDirectory()
{
    ScopedWorkDir dir;
    const DataPaths paths = dataPathsForCurrentDir();
    // HELPPATH is the current directory with no trailing slash, while ROOTPATH ends in one and
    // tablePath appends a name to it directly: a current directory of /w gives
    // /w/DataFiles/Summary.cds.
    QCOMPARE(paths.HELPPATH, QDir::currentPath());
    QCOMPARE(paths.ROOTPATH, QDir::currentPath() + QStringLiteral("/DataFiles/"));
    QCOMPARE(paths.tablePath(QStringLiteral("Summary.cds")),
             QDir::currentPath() + QStringLiteral("/DataFiles/Summary.cds"));
    makeDataFolder(paths);
    QVERIFY(QDir(paths.ROOTPATH).exists());
}

// The summary file must exist as soon as OpenDataFile returns, and both views get the
// AccountNo;Symbol order; the purchases file is created only by an explicit write().
void TestDataFiles::summaryIsWrittenAtOnceOthersAtFirstWrite()
{
    ScopedWorkDir dir;
    const DataPaths paths = dataPathsForCurrentDir();
    makeDataFolder(paths);
    TableStore summary(summaryFields());
    TableStore secondView(summaryFields());
    TableStore purchases(transactionFields());
    QVERIFY(OpenDataFile(paths, summary, secondView));
    QVERIFY(QFile::exists(paths.tablePath(TableFileName::Summary)));
    QCOMPARE(summary.indexFieldNames(), QStringLiteral("AccountNo;Symbol"));
    QCOMPARE(secondView.indexFieldNames(), QStringLiteral("AccountNo;Symbol"));

    QVERIFY(OpenDataFile2(paths, purchases));
    const QString purchasesPath = paths.tablePath(TableFileName::Purchases);
    QVERIFY(!QFile::exists(purchasesPath));
    QVERIFY(purchases.append());
    QVERIFY(purchases.setValue(QStringLiteral("Symbol"), QStringLiteral("IBM")));
    QVERIFY(purchases.post());
    // A posted row stays in memory; only write() puts the file on disk.
    QVERIFY(!QFile::exists(purchasesPath));
    QVERIFY(purchases.write());
    QVERIFY(QFile::exists(purchasesPath));
}

// A row added through secondView is counted by summary and is its current row, so the two stores
// hold one set of rows.
void TestDataFiles::bothSummaryViewsShareTheirRows()
{
    ScopedWorkDir dir;
    const DataPaths paths = dataPathsForCurrentDir();
    makeDataFolder(paths);
    TableStore summary(summaryFields());
    TableStore secondView(summaryFields());
    QVERIFY(OpenDataFile(paths, summary, secondView));
    QVERIFY(secondView.append());
    QVERIFY(secondView.setValue(QStringLiteral("AccountNo"), QStringLiteral("A-1")));
    QVERIFY(secondView.post());
    QCOMPARE(summary.recordCount(), 1);
    QCOMPARE(summary.value(QStringLiteral("AccountNo")).toString(), QStringLiteral("A-1"));
    // Closing one view writes the row; the other, closed later, has nothing old to write over it.
    QVERIFY(summary.close());
    QVERIFY(secondView.close());
    QVERIFY(OpenDataFile(paths, summary, secondView));
    // One row after reopening: the row is neither lost nor written twice by the two closes.
    QCOMPARE(summary.recordCount(), 1);
}

// An options file whose layout lacks the current last field is not loaded: the callback is not
// called and the store waits in Insert on a fresh row with Style null.
void TestDataFiles::optionsOfAnEarlierLayoutAreDropped()
{
    ScopedWorkDir dir;
    const DataPaths paths = dataPathsForCurrentDir();
    makeDataFolder(paths);
    const QString path = paths.tablePath(TableFileName::Options);
    {
        FieldList earlier = optionsFields();
        // One field fewer than optionsFields(), giving the file an earlier layout.
        earlier.removeLast();
        TableStore old(earlier);
        old.setFileName(path);
        QVERIFY(old.open());
        QVERIFY(old.append());
        QVERIFY(old.setValue(QStringLiteral("Style"), QStringLiteral("Old")));
        QVERIFY(old.close());
    }
    TableStore options(optionsFields());
    bool loaded = false;
    QVERIFY(OpenOptionsFile(paths, options, [&] { loaded = true; }));
    QVERIFY(!loaded);
    QCOMPARE(options.state(), TableStore::State::Insert);
    QVERIFY(options.value(QStringLiteral("Style")).isNull());
    QVERIFY(options.setValue(QStringLiteral("Style"), QStringLiteral("New")));
    QVERIFY(options.post());
    QVERIFY(options.close());

    TableStore reread(optionsFields());
    reread.setFileName(path);
    QVERIFY2(reread.open(), qPrintable(reread.lastError()));
    // Only the new row: the earlier layout's row is not carried over.
    QCOMPARE(reread.recordCount(), 1);
    QCOMPARE(reread.value(QStringLiteral("Style")).toString(), QStringLiteral("New"));
}

// On a fresh folder the store accepts setValue and post right after opening, with no append or
// edit; on the next open the saved row is current when the callback runs, and the store is left in
// Edit.
void TestDataFiles::optionsRowIsLoadedAndEdited()
{
    ScopedWorkDir dir;
    const DataPaths paths = dataPathsForCurrentDir();
    makeDataFolder(paths);
    {
        TableStore first(optionsFields());
        // A null callback is accepted.
        QVERIFY(OpenOptionsFile(paths, first, nullptr));
        QVERIFY(first.setValue(QStringLiteral("QoteDelay"), 300));
        QVERIFY(first.post());
        QVERIFY(first.close());
    }
    TableStore options(optionsFields());
    int seen = 0;
    QVERIFY(OpenOptionsFile(
            paths, options, [&] { seen = options.value(QStringLiteral("QoteDelay")).toInt(); }));
    QCOMPARE(seen, 300);
    QCOMPARE(options.state(), TableStore::State::Edit);
    QCOMPARE(options.recordCount(), 1);
}

// A file at the accounts path that is no table: OpenAccountsFile fails with a message naming
// Accounts.cds, yet the store stays open and usable, and closing it leaves the file's bytes
// untouched.
void TestDataFiles::damagedAccountsFileIsKept()
{
    ScopedWorkDir dir;
    const DataPaths paths = dataPathsForCurrentDir();
    makeDataFolder(paths);
    const QString path = paths.tablePath(TableFileName::Accounts);
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("not a table at all");
    f.close();
    TableStore accounts(accountFields());
    QVERIFY(!OpenAccountsFile(paths, accounts));
    QVERIFY(accounts.lastError().contains(QStringLiteral("Accounts.cds")));
    QVERIFY(accounts.isOpen());
    QVERIFY(accounts.append());
    QVERIFY(accounts.post());
    accounts.close();
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("not a table at all"));
}

void TestDataFiles::styleFolder_data()
{
    QTest::addColumn<QStringList>("folders"); // made under a fresh prefix
    QTest::addColumn<QString>("expected");

    // Entries ending in '/' are made as folders, the others as empty files; expected is relative
    // to the same prefix.
    const QString beside = QStringLiteral("bin/Styles/");
    const QString installed
            = QDir::cleanPath(QStringLiteral("bin/" TILLWICK_INSTALLED_STYLES)) + QLatin1Char('/');
    QTest::newRow("beside the program") << QStringList{beside} << beside;
    QTest::newRow("installed") << QStringList{installed} << installed;
    QTest::newRow("beside wins over installed") << QStringList{beside, installed} << beside;
    // The message about a missing style then names the folder beside the program.
    QTest::newRow("neither") << QStringList() << beside;
    // A plain file named Styles beside the program is not a folder, so the installed one is
    // chosen.
    QTest::newRow("a file named Styles beside") << QStringList{installed, "bin/Styles"} << installed;
}

void TestDataFiles::styleFolder()
{
    QFETCH(QStringList, folders);
    QFETCH(QString, expected);
    ScopedWorkDir prefix;
    // bin is made in every case, since styleFolderFor is always given prefix/bin.
    QVERIFY(QDir().mkpath(prefix.filePath(QStringLiteral("bin"))));
    for (const QString &folder : folders) {
        if (folder.endsWith(QLatin1Char('/'))) {
            QVERIFY(QDir().mkpath(prefix.filePath(folder)));
        } else {
            QFile file(prefix.filePath(folder));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
    }

    // The result is compared with the full path, trailing slash included.
    QCOMPARE(styleFolderFor(prefix.filePath(QStringLiteral("bin"))), prefix.filePath(expected));
}

QTEST_GUILESS_MAIN(TestDataFiles)
#include "tst_datafiles.moc"
