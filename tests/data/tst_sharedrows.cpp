// Stores open on one file share its rows: what one posts or removes the others show at once,
// each through its own filter and order, and the file is written once.
#include "core/data/TableStore.h"
#include "gui/binding/TableModel.h"
#include "support/ScopedWorkDir.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

namespace {
// Column 2 is Symbol, which symbolsShown and bound models read by index.
FieldList holdingFields()
{
    return {{QStringLiteral("ID"), FieldType::AutoInc, 0},
            {QStringLiteral("AccountNo"), FieldType::Text, 20},
            {QStringLiteral("Symbol"), FieldType::Text, 10},
            {QStringLiteral("Price"), FieldType::Number, 0}};
}

// Each step runs only if the one before it succeeded, and post comes last, so a false result may
// leave a row unposted.
bool addRow(TableStore &store, const QString &account, const QString &symbol, double price)
{
    return store.append() && store.setValue(QStringLiteral("AccountNo"), account)
           && store.setValue(QStringLiteral("Symbol"), symbol)
           && store.setValue(QStringLiteral("Price"), price) && store.post();
}

// Reads in the store's own shown order, after its filter and index are applied.
QStringList symbolsShown(const TableStore &store)
{
    QStringList out;
    for (int r = 0; r < store.rowsShown(); ++r)
        out << store.valueAt(r, 2).toString();
    return out;
}

QString currentSymbol(const TableStore &store)
{
    return store.value(QStringLiteral("Symbol")).toString();
}

// Rows of the file as another program reads them, by symbol.
QStringList symbolsOnDisk(const QString &path)
{
    TableStore reader(holdingFields());
    // setShared(false) keeps this reader apart from the stores under test, so what it lists comes
    // from the file.
    reader.setShared(false);
    reader.setFileName(path);
    reader.setIndexFieldNames(QStringLiteral("Symbol"));
    if (!QFile::exists(path) || !reader.open())
        return {};
    return symbolsShown(reader);
}

// Two stores on one file: "all" in symbol order, "mine" filtered to account A in price order.
struct TwoStores
{
    ScopedWorkDir dir;
    QString path = dir.filePath(QStringLiteral("Summary.cds"));
    TableStore all{holdingFields()};
    TableStore mine{holdingFields()};

    // The rows seeded are IBM (A, 150), MSFT (B, 300) and T (A, 20). So all shows IBM, MSFT, T,
    // and mine shows T then IBM by price. write puts them on disk before mine opens.
    TwoStores()
    {
        all.setFileName(path);
        mine.setFileName(path);
        all.setIndexFieldNames(QStringLiteral("Symbol"));
        mine.setIndexFieldNames(QStringLiteral("Price"));
        mine.setFilter(QStringLiteral("[AccountNo] = 'A'"));
        if (all.open()) {
            addRow(all, QStringLiteral("A"), QStringLiteral("IBM"), 150);
            addRow(all, QStringLiteral("B"), QStringLiteral("MSFT"), 300);
            addRow(all, QStringLiteral("A"), QStringLiteral("T"), 20);
            all.write();
        }
        mine.open();
    }
};
} // namespace

class TestSharedRows : public QObject
{
    Q_OBJECT

private slots:
    void changesReachTheOtherStore_data();
    void changesReachTheOtherStore();
    void hooksRunOnlyWhereThePostIs();
    void unpostedRowsStayWithTheirStore();
    void twoInsertsAtOnce();
    void writtenOnceInAnyCloseOrder_data();
    void writtenOnceInAnyCloseOrder();
    void lastCloseWritesAndDropsTheRows();
    void unreadableFileStaysProtectedForEveryStore();
    void openedAgainWithoutReadingTheFile();
    void rowsThatCouldNotBeWrittenWaitForTheNextWrite();
    void removedRowsLeaveEveryView();
    void cursorStaysOnItsRowWhenOthersGo();
    void boundModelsFollowEveryStore_data();
    void boundModelsFollowEveryStore();
};

void TestSharedRows::changesReachTheOtherStore_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QStringList>("allShows");
    QTest::addColumn<QStringList>("mineShows");
    QTest::addColumn<QString>("mineCurrent");
    // mine stands on IBM (price 150) before each change.
    QTest::newRow("post a new row") << "append" << QStringList{"AAPL", "IBM", "MSFT", "T"}
                                    << QStringList{"T", "AAPL", "IBM"} << "IBM";
    // T's price becomes 500, which moves it after IBM at 150 in mine.
    QTest::newRow("edit moves a row in the other's order")
            << "edit" << QStringList{"IBM", "MSFT", "T"} << QStringList{"IBM", "T"} << "IBM";
    // T moves to account B and leaves mine's filter, so only IBM is left.
    QTest::newRow("edit takes a row out of the other's filter")
            << "move" << QStringList{"IBM", "MSFT", "T"} << QStringList{"IBM"} << "IBM";
    // MSFT joins account A at 300, so it comes after IBM in mine.
    QTest::newRow("edit brings a row into the other's filter")
            << "bring" << QStringList{"IBM", "MSFT", "T"} << QStringList{"T", "IBM", "MSFT"} << "IBM";
    // IBM was mine's current row. Once it is removed, the cursor lands on T, the only row left in
    // mine.
    QTest::newRow("remove the other's current row")
            << "remove" << QStringList{"MSFT", "T"} << QStringList{"T"} << "T";
}

void TestSharedRows::changesReachTheOtherStore()
{
    QFETCH(QString, change);
    QFETCH(QStringList, allShows);
    QFETCH(QStringList, mineShows);
    QFETCH(QString, mineCurrent);
    TwoStores s;
    QVERIFY(s.mine.locate(QStringLiteral("Symbol"), QStringLiteral("IBM")));
    QSignalSpy moved(&s.mine, &TableStore::currentChanged);

    if (change == QLatin1String("append")) {
        QVERIFY(addRow(s.all, QStringLiteral("A"), QStringLiteral("AAPL"), 90));
    } else {
        // Edit and move work on T, bring on MSFT, and remove on IBM.
        const QString symbol = change == QLatin1String("edit") || change == QLatin1String("move")
                                       ? QStringLiteral("T")
                               : change == QLatin1String("bring") ? QStringLiteral("MSFT")
                                                                  : QStringLiteral("IBM");
        QVERIFY(s.all.locate(QStringLiteral("Symbol"), symbol));
        if (change == QLatin1String("remove")) {
            QVERIFY(s.all.remove());
        } else {
            QVERIFY(s.all.edit());
            if (change == QLatin1String("edit"))
                QVERIFY(s.all.setValue(QStringLiteral("Price"), 500));
            else
                QVERIFY(s.all.setValue(QStringLiteral("AccountNo"),
                                       change == QLatin1String("move") ? QStringLiteral("B")
                                                                       : QStringLiteral("A")));
            QVERIFY(s.all.post());
        }
    }
    QCOMPARE(symbolsShown(s.all), allShows);
    QCOMPARE(symbolsShown(s.mine), mineShows);
    QCOMPARE(s.mine.recordCount(), mineShows.size());
    QCOMPARE(currentSymbol(s.mine), mineCurrent);
    // The cursor's position is told whenever it changed.
    if (!moved.isEmpty())
        QCOMPARE(moved.last().first().toInt(), s.mine.recNo());
    QCOMPARE(s.mine.valueAt(s.mine.recNo(), 2).toString(), mineCurrent);
    // The change was posted through all, yet mine reports unwritten changes too, because the rows
    // are shared.
    QVERIFY(s.mine.hasUnwrittenChanges());
}

void TestSharedRows::hooksRunOnlyWhereThePostIs()
{
    TwoStores s;
    QStringList calls;
    s.all.setBeforePost([&](TableStore &) { calls << QStringLiteral("all before"); });
    s.all.setAfterPost([&](TableStore &) { calls << QStringLiteral("all after"); });
    s.all.setOnNewRecord([&](TableStore &) { calls << QStringLiteral("all new"); });
    s.mine.setBeforePost([&](TableStore &) { calls << QStringLiteral("mine before"); });
    s.mine.setAfterPost([&](TableStore &store) {
        calls << QStringLiteral("mine after");
        // By the time the hook runs, every other store shows the row.
        calls << QString::number(s.all.recordCount());
        Q_UNUSED(store);
    });
    s.mine.setOnNewRecord([&](TableStore &) { calls << QStringLiteral("mine new"); });
    QVERIFY(addRow(s.mine, QStringLiteral("A"), QStringLiteral("X"), 1));
    // Only mine's hooks run, in the order new, before post, after post. By the after-post hook,
    // all already counts 4 rows.
    QCOMPARE(calls, QStringList({"mine new", "mine before", "mine after", "4"}));
}

void TestSharedRows::unpostedRowsStayWithTheirStore()
{
    TwoStores s;
    QVERIFY(s.all.locate(QStringLiteral("Symbol"), QStringLiteral("T")));
    QVERIFY(s.all.edit());
    QVERIFY(s.all.setValue(QStringLiteral("Price"), 999));
    QCOMPARE(s.all.value(QStringLiteral("Price")).toDouble(), 999.0);
    QVERIFY(s.mine.locate(QStringLiteral("Symbol"), QStringLiteral("T")));
    // The edit in all is not posted, so mine still sees the stored price of 20.
    QCOMPARE(s.mine.value(QStringLiteral("Price")).toDouble(), 20.0);
    s.all.cancel();
    QCOMPARE(s.all.value(QStringLiteral("Price")).toDouble(), 20.0);

    QVERIFY(s.all.append());
    QVERIFY(s.all.setValue(QStringLiteral("AccountNo"), QStringLiteral("A")));
    QCOMPARE(s.mine.recordCount(), 2);
    // all's row being inserted is not counted, so all stays at 3 and mine at 2.
    QCOMPARE(s.all.recordCount(), 3);
    // A write through the other store leaves the row being inserted out, and where it is.
    QVERIFY(s.mine.write());
    QCOMPARE(s.all.state(), TableStore::State::Insert);
    QCOMPARE(symbolsOnDisk(s.path), QStringList({"IBM", "MSFT", "T"}));
    s.all.cancel();
    QCOMPARE(s.mine.recordCount(), 2);
    // The write through mine already covered every posted row, so nothing is left unwritten after
    // the cancel.
    QVERIFY(!s.mine.hasUnwrittenChanges());
}

void TestSharedRows::twoInsertsAtOnce()
{
    TwoStores s;
    QVERIFY(s.all.append());
    QVERIFY(s.all.setValue(QStringLiteral("Symbol"), QStringLiteral("ZZ")));
    QVERIFY(addRow(s.mine, QStringLiteral("A"), QStringLiteral("AA"), 1));
    // The other store's new row takes its place in the order; the row being inserted stays last.
    QCOMPARE(symbolsShown(s.all), QStringList({"AA", "IBM", "MSFT", "T", "ZZ"}));
    QCOMPARE(s.all.recNo(), 4);
    QCOMPARE(s.all.recordCount(), 4);
    QVERIFY(s.all.setValue(QStringLiteral("AccountNo"), QStringLiteral("A")));
    QVERIFY(s.all.setValue(QStringLiteral("Price"), 50));
    QVERIFY(s.all.post());
    // In price order for account A: AA at 1, T at 20, ZZ at 50, IBM at 150.
    QCOMPARE(symbolsShown(s.mine), QStringList({"AA", "T", "ZZ", "IBM"}));
    QVERIFY(s.mine.locate(QStringLiteral("Symbol"), QStringLiteral("ZZ")));
    const int firstId = s.mine.value(QStringLiteral("ID")).toInt();
    QVERIFY(s.mine.locate(QStringLiteral("Symbol"), QStringLiteral("AA")));
    // Rows inserted at the same time through two stores get different IDs.
    QVERIFY(s.mine.value(QStringLiteral("ID")).toInt() != firstId);
}

void TestSharedRows::writtenOnceInAnyCloseOrder_data()
{
    QTest::addColumn<bool>("allFirst");
    QTest::newRow("the store that posted first") << true;
    QTest::newRow("the other store first") << false;
}

void TestSharedRows::writtenOnceInAnyCloseOrder()
{
    QFETCH(bool, allFirst);
    TwoStores s;
    QVERIFY(addRow(s.mine, QStringLiteral("A"), QStringLiteral("NEW"), 5));
    QVERIFY(s.all.locate(QStringLiteral("Symbol"), QStringLiteral("MSFT")));
    QVERIFY(s.all.remove());
    TableStore &first = allFirst ? s.all : s.mine;
    TableStore &second = allFirst ? s.mine : s.all;
    QVERIFY(first.close());
    QCOMPARE(symbolsOnDisk(s.path), QStringList({"IBM", "NEW", "T"}));
    QVERIFY(!second.hasUnwrittenChanges());
    const QDateTime written = QFileInfo(s.path).lastModified();
    // The 20 ms wait means a second write would leave a later modification time than the one
    // saved.
    QTest::qWait(20);
    QVERIFY(second.close());
    // Closing the second store leaves the file's time unchanged, so the file was written only
    // once.
    QCOMPARE(QFileInfo(s.path).lastModified(), written);
    QCOMPARE(symbolsOnDisk(s.path), QStringList({"IBM", "NEW", "T"}));
}

void TestSharedRows::lastCloseWritesAndDropsTheRows()
{
    TwoStores s;
    QVERIFY(s.mine.close());
    QVERIFY(addRow(s.all, QStringLiteral("C"), QStringLiteral("LAST"), 1));
    // all is the last store open on the file, so its close writes the LAST row that mine never
    // saw.
    QVERIFY(s.all.close());
    QCOMPARE(symbolsOnDisk(s.path), QStringList({"IBM", "LAST", "MSFT", "T"}));
    // Nobody holds the rows now: the next open reads the file, whatever it holds.
    QVERIFY(QFile::remove(s.path));
    QVERIFY(s.mine.open());
    // After the last close no store holds rows, so reopening reads the file, which is now gone,
    // and shows no rows.
    QCOMPARE(s.mine.recordCount(), 0);
}

void TestSharedRows::unreadableFileStaysProtectedForEveryStore()
{
    ScopedWorkDir dir;
    const QString path = dir.filePath(QStringLiteral("Summary.cds"));
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not a table at all, but somebody's data");
    }
    TableStore first(holdingFields());
    TableStore second(holdingFields());
    first.setFileName(path);
    second.setFileName(path);
    // Both opens fail. The second reports NotATableFile and marks the file protected, so no write
    // may replace it.
    QVERIFY(!first.open());
    QVERIFY(!second.open());
    QCOMPARE(second.lastErrorKind(), TableStore::ErrorKind::NotATableFile);
    QVERIFY(second.isFileProtected());
    QVERIFY(addRow(second, QStringLiteral("A"), QStringLiteral("X"), 1));
    // Even after the failed open, first shares the row added through second.
    QCOMPARE(first.recordCount(), 1);
    // Writes fail while the file is protected, and the closes below leave its bytes as they were.
    QVERIFY(!first.write());
    first.close();
    second.close();
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("not a table at all, but somebody's data"));
}

void TestSharedRows::openedAgainWithoutReadingTheFile()
{
    ScopedWorkDir dir;
    const QString path = dir.filePath(QStringLiteral("History.cds"));
    const FieldList fields{{QStringLiteral("ID"), FieldType::AutoInc, 0},
                           {QStringLiteral("Symbol"), FieldType::Text, 10}};
    // Symbols alternate: T on even i and IBM on odd i, so half the rows are T.
    const int rows = 1000000;
    {
        TableStore writer(fields);
        writer.setFileName(path);
        QVERIFY(writer.open());
        for (int i = 0; i < rows; ++i) {
            QVERIFY(writer.append());
            QVERIFY(writer.setValue(1, i % 2 ? QStringLiteral("IBM") : QStringLiteral("T")));
            QVERIFY(writer.post());
        }
        QVERIFY(writer.close());
    }
    TableStore first(fields);
    first.setFileName(path);
    first.setIndexFieldNames(QStringLiteral("Symbol"));
    QVERIFY(first.open());
    // The file goes away: a second store can only show the rows by sharing the first one's.
    QVERIFY(QFile::rename(path, path + QStringLiteral(".away")));
    TableStore second(fields);
    second.setFileName(path);
    second.setIndexFieldNames(QStringLiteral("Symbol"));
    second.setFilter(QStringLiteral("[Symbol] = 'T'"));
    QVERIFY(second.open());
    // The filter keeps the 500,000 T rows. In symbol order the last one is the row written at i =
    // 999998, whose ID the test expects to be rows - 1.
    QCOMPARE(second.recordCount(), rows / 2);
    second.last();
    QCOMPARE(second.value(QStringLiteral("ID")).toInt(), rows - 1);
    QVERIFY(QFile::rename(path + QStringLiteral(".away"), path));
}

void TestSharedRows::rowsThatCouldNotBeWrittenWaitForTheNextWrite()
{
    ScopedWorkDir dir;
    const QString folder = dir.filePath(QStringLiteral("DataFiles"));
    const QString path = folder + QStringLiteral("/Summary.cds");
    QVERIFY(QDir().mkpath(folder));
    {
        TableStore store(holdingFields());
        store.setFileName(path);
        QVERIFY(store.open());
        QVERIFY(addRow(store, QStringLiteral("A"), QStringLiteral("IBM"), 1));
        QVERIFY(store.write());
        // The folder goes away under the program: the next write cannot be made.
        QVERIFY(QDir(folder).removeRecursively());
        QVERIFY(addRow(store, QStringLiteral("A"), QStringLiteral("T"), 2));
        // The folder is gone, so close cannot write the T row, and it returns false with an error
        // that names the file.
        QVERIFY(!store.close());
        QVERIFY2(store.lastError().contains(QStringLiteral("Summary.cds")), qPrintable(store.lastError()));
    }
    QVERIFY(QDir().mkpath(folder));
    TableStore again(holdingFields());
    again.setFileName(path);
    again.setIndexFieldNames(QStringLiteral("Symbol"));
    QVERIFY(again.open());
    // The unwritten T row has outlived the destroyed store: a new store on the same path sees it
    // next to IBM and still owes a write.
    QCOMPARE(symbolsShown(again), QStringList({"IBM", "T"}));
    QVERIFY(again.hasUnwrittenChanges());
    QVERIFY(again.close());
    QCOMPARE(symbolsOnDisk(path), QStringList({"IBM", "T"}));
}

void TestSharedRows::removedRowsLeaveEveryView()
{
    TwoStores s;
    QVERIFY(s.mine.locate(QStringLiteral("Symbol"), QStringLiteral("T")));
    QVERIFY(s.mine.edit());
    QVERIFY(s.mine.setValue(QStringLiteral("Price"), 1));
    s.all.setFilter(QStringLiteral("[AccountNo] = 'A'"));
    // all's filter for account A removes IBM and T, including the T row that mine was editing.
    QVERIFY(s.all.removeShown());
    // The row being edited is gone: the edit ends with it.
    QCOMPARE(s.mine.state(), TableStore::State::Browse);
    QCOMPARE(s.mine.recordCount(), 0);
    QVERIFY(s.mine.eof());
    s.all.setFilter(QString());
    // With the filter cleared, all shows MSFT, the only row of account B.
    QCOMPARE(symbolsShown(s.all), QStringList({"MSFT"}));
    QVERIFY(s.mine.close());
    QCOMPARE(symbolsOnDisk(s.path), QStringList({"MSFT"}));
}

void TestSharedRows::cursorStaysOnItsRowWhenOthersGo()
{
    TwoStores s;
    QVERIFY(addRow(s.all, QStringLiteral("B"), QStringLiteral("ZZ"), 1));
    QVERIFY(s.all.locate(QStringLiteral("Symbol"), QStringLiteral("T")));
    // This filter replaces mine's account filter, so the removal takes IBM and MSFT (symbols
    // before N) whatever their account.
    QVERIFY(s.mine.setFilter(QStringLiteral("[Symbol] < 'N'")));
    QVERIFY(s.mine.removeShown());
    QCOMPARE(symbolsShown(s.all), QStringList({"T", "ZZ"}));
    QCOMPARE(currentSymbol(s.all), QStringLiteral("T"));
    // all stays on T even though the rows before it went, and T is now at position 0.
    QCOMPARE(s.all.recNo(), 0);
}

void TestSharedRows::boundModelsFollowEveryStore_data()
{
    QTest::addColumn<bool>("sameView");
    QTest::newRow("the other filtered, in another order") << false;
    QTest::newRow("both showing every row in one order") << true;
}

// Changes made through either store keep the models bound to both consistent, and the rows they
// show are the store's.
void TestSharedRows::boundModelsFollowEveryStore()
{
    QFETCH(bool, sameView);
    TwoStores s;
    // Both stores are then unfiltered and in symbol order, so every change hits the same positions
    // in both models.
    if (sameView) {
        QVERIFY(s.mine.setFilter(QString()));
        QVERIFY(s.mine.setIndexFieldNames(QStringLiteral("Symbol")));
    }
    TableModel allModel(&s.all, QStringLiteral("Summary"));
    TableModel mineModel(&s.mine, QStringLiteral("Summary"));
    // The testers check every signal the models send against the rows they report, and fail the
    // test on any mismatch.
    QAbstractItemModelTester allTester(&allModel, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QAbstractItemModelTester mineTester(&mineModel, QAbstractItemModelTester::FailureReportingMode::QtTest);
    const auto shownBy = [](const TableModel &model) {
        QStringList out;
        for (int r = 0; r < model.rowCount(); ++r)
            out << model.index(r, 2).data().toString();
        return out;
    };
    const auto agree = [&] {
        QCOMPARE(shownBy(allModel), symbolsShown(s.all));
        QCOMPARE(shownBy(mineModel), symbolsShown(s.mine));
    };
    QVERIFY(s.all.locate(QStringLiteral("Symbol"), QStringLiteral("T")));
    // Q is account A at 100, so it also joins mine, between T and IBM by price.
    QVERIFY(addRow(s.all, QStringLiteral("A"), QStringLiteral("Q"), 100));
    agree();
    QVERIFY(s.mine.locate(QStringLiteral("Symbol"), QStringLiteral("IBM")));
    QVERIFY(s.all.locate(QStringLiteral("Symbol"), QStringLiteral("Q")));
    QVERIFY(s.all.edit());
    QVERIFY(s.all.setValue(QStringLiteral("Symbol"), QStringLiteral("AA")));
    QVERIFY(s.all.setValue(QStringLiteral("Price"), 1000));
    // Renamed to AA at 1000, the row moves to the front of all and to the end of mine, while
    // mine's cursor stays on IBM.
    QVERIFY(s.all.post());
    agree();
    QCOMPARE(currentSymbol(s.mine), QStringLiteral("IBM"));
    QVERIFY(addRow(s.mine, QStringLiteral("A"), QStringLiteral("ZZ"), 5));
    agree();
    // Posting through mine moves mine's cursor to the new row, while all stays on AA.
    QCOMPARE(currentSymbol(s.mine), QStringLiteral("ZZ"));
    QCOMPARE(currentSymbol(s.all), QStringLiteral("AA"));
    QVERIFY(s.all.remove());
    agree();
    QVERIFY(s.all.locate(QStringLiteral("Symbol"), QStringLiteral("MSFT")));
    QVERIFY(s.all.edit());
    QVERIFY(s.all.setValue(QStringLiteral("AccountNo"), QStringLiteral("A")));
    // MSFT joins account A at 300, which brings it into mine's filtered view.
    QVERIFY(s.all.post());
    agree();
    QVERIFY(s.all.setFilter(QStringLiteral("[Symbol] <> 'T'")));
    // Removing every row but T through all's filter leaves mine showing only T.
    QVERIFY(s.all.removeShown());
    agree();
    QCOMPARE(symbolsShown(s.mine), QStringList({"T"}));
}

QTEST_MAIN(TestSharedRows)
#include "tst_sharedrows.moc"
