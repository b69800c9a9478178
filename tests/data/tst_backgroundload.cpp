// A store that reads its rows in the background is open at once, answers every call that needs
// the rows only once they are all in, and otherwise behaves as a store that read them at open.
#include "core/data/BackgroundLoad.h"
#include "core/data/TableStore.h"
#include "gui/binding/TableModel.h"
#include "support/ScopedWorkDir.h"
#include "support/SqlFile.h"

#include <QAbstractItemModelTester>
#include <QCryptographicHash>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

namespace {
FieldList fields()
{
    return {{QStringLiteral("ID"), FieldType::AutoInc, 0},
            {QStringLiteral("AccountNo"), FieldType::Text, 20},
            {QStringLiteral("Symbol"), FieldType::Text, 10},
            {QStringLiteral("Price"), FieldType::Number, 0}};
}

// Rows of two accounts with every third row id missing, as deletions leave them.
void writeFile(const QString &path, int rows)
{
    TableStore store(fields());
    QVERIFY(store.createDataSet());
    for (int i = 0; i < rows; ++i) {
        QVERIFY(store.append());
        QVERIFY(store.setValue(1, i % 2 ? QStringLiteral("A") : QStringLiteral("B")));
        QVERIFY(store.setValue(2, i % 5 == 4 ? QVariant() : QVariant(QStringLiteral("S%1").arg(i % 23))));
        QVERIFY(store.setValue(3, i * 0.25));
        QVERIFY(store.post());
    }
    QVERIFY(store.writeTo(path));
    const QString error = runSqlOn(path, "DELETE FROM rows WHERE rowid % 3 = 0");
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

QByteArray digest(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256)
                                       : QByteArray();
}

// Every row shown, every field, and where the cursor is.
QStringList shown(const TableStore &store)
{
    QStringList out;
    for (int r = 0; r < store.rowsShown(); ++r) {
        QStringList values;
        for (int f = 0; f < store.fieldCount(); ++f)
            values << store.valueAt(r, f).toString();
        out << values.join(u'|');
    }
    out << QStringLiteral("current %1").arg(store.recNo());
    return out;
}

void openOn(TableStore &store, const QString &path, bool background)
{
    store.setFileName(path);
    store.setLoadInBackgroundFrom(background ? 0 : -1);
    QVERIFY2(store.open(), qPrintable(store.lastError()));
    QCOMPARE(store.isLoading(), background);
}

// Runs the named call on store; what it answered.
QVariant call(TableStore &store, const QByteArray &name, const QString &scratch)
{
    if (name == "recordCount")
        return store.recordCount();
    if (name == "eof")
        return store.eof();
    if (name == "locate")
        return store.locate(QStringLiteral("Symbol"), QStringLiteral("S7"));
    if (name == "next") {
        store.next();
        return store.recNo();
    }
    if (name == "last") {
        store.last();
        return store.value(QStringLiteral("Price"));
    }
    if (name == "append and post")
        return store.append() && store.setValue(2, QStringLiteral("NEW")) && store.post() && store.write();
    if (name == "edit and post")
        return store.edit() && store.setValue(3, 99.5) && store.post() && store.write();
    if (name == "remove")
        return store.remove() && store.write();
    if (name == "remove all shown")
        return store.removeShown() && store.write();
    if (name == "writeTo") {
        const bool ok = store.writeTo(scratch);
        TableStore copy(fields());
        copy.setFileName(scratch);
        copy.open();
        return QVariant(shown(copy).join(u'\n') + (ok ? QString() : QStringLiteral("failed")));
    }
    if (name == "isFileProtected")
        return store.isFileProtected();
    return QStringLiteral("no such call");
}
} // namespace

class TestBackgroundLoad : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void callsThatNeedTheRowsWaitForThem_data();
    void callsThatNeedTheRowsWaitForThem();
    void filterAndOrderSetMeanwhileApplyToTheRows();
    void closingDuringTheLoadWritesNothing();
    void rowsThatCannotBeReadAreToldOnce();
    void theRowsComeInByThemselves();
    void aSecondStoreSharesTheLoad();
    void aFileReplacedDuringTheLoadWins();
};

void TestBackgroundLoad::init()
{
    BackgroundLoad::setHeld(true);
}

void TestBackgroundLoad::cleanup()
{
    BackgroundLoad::setHeld(false);
}

void TestBackgroundLoad::callsThatNeedTheRowsWaitForThem_data()
{
    QTest::addColumn<QByteArray>("name");
    for (const char *name : {"recordCount",
                             "eof",
                             "locate",
                             "next",
                             "last",
                             "append and post",
                             "edit and post",
                             "remove",
                             "remove all shown",
                             "writeTo",
                             "isFileProtected"})
        QTest::newRow(name) << QByteArray(name);
}

// The same call on a store still loading and on one that read its file at open: the same answer,
// the same rows afterwards, the same file.
void TestBackgroundLoad::callsThatNeedTheRowsWaitForThem()
{
    QFETCH(QByteArray, name);
    ScopedWorkDir dir;
    const QString loadingPath = dir.filePath(QStringLiteral("Loading.cds"));
    const QString readPath = dir.filePath(QStringLiteral("Read.cds"));
    writeFile(readPath, 300);
    QVERIFY(QFile::copy(readPath, loadingPath));

    TableStore read(fields());
    openOn(read, readPath, false);
    read.setFilter(QStringLiteral("[AccountNo] = 'A'"));
    TableStore loading(fields());
    loading.setFilter(QStringLiteral("[AccountNo] = 'A'"));
    openOn(loading, loadingPath, true);
    QSignalSpy waiting(&loading, &TableStore::waitingForRows);
    QSignalSpy loaded(&loading, &TableStore::rowsLoaded);

    const QVariant want = call(read, name, dir.filePath(QStringLiteral("ReadCopy.cds")));
    const QVariant got = call(loading, name, dir.filePath(QStringLiteral("LoadingCopy.cds")));
    QVERIFY(!loading.isLoading());
    QCOMPARE(waiting.count(), 1);
    QCOMPARE(loaded.count(), 1);
    QCOMPARE(loaded.first().at(0).toBool(), true);
    QCOMPARE(got, want);
    QCOMPARE(shown(loading), shown(read));
    read.close();
    loading.close();
    TableStore readBack(fields());
    openOn(readBack, readPath, false);
    TableStore loadingBack(fields());
    openOn(loadingBack, loadingPath, false);
    QCOMPARE(shown(loadingBack), shown(readBack));
}

// Filter, order and the first row asked for while the rows are read are the store's when they are in.
void TestBackgroundLoad::filterAndOrderSetMeanwhileApplyToTheRows()
{
    ScopedWorkDir dir;
    const QString path = dir.filePath(QStringLiteral("History.cds"));
    writeFile(path, 300);
    const QString copy = dir.filePath(QStringLiteral("Copy.cds"));
    QVERIFY(QFile::copy(path, copy));

    TableStore loading(fields());
    loading.setIndexFieldNames(QStringLiteral("AccountNo"));
    openOn(loading, path, true);
    QVERIFY(loading.setFilter(QStringLiteral("[Symbol] >= 'S2'")));
    QVERIFY(loading.setIndexFieldNames(QStringLiteral("Symbol;Price")));
    QVERIFY(!loading.setFilter(QStringLiteral("[Nothing] = 'x'")));
    loading.first();
    QVERIFY(loading.isLoading());

    TableStore read(fields());
    read.setFilter(QStringLiteral("[Symbol] >= 'S2'"));
    read.setIndexFieldNames(QStringLiteral("Symbol;Price"));
    openOn(read, copy, false);
    read.first();
    QCOMPARE(shown(loading), shown(read));
    QVERIFY(loading.rowsShown() > 0);
}

void TestBackgroundLoad::closingDuringTheLoadWritesNothing()
{
    ScopedWorkDir dir;
    const QString path = dir.filePath(QStringLiteral("History.cds"));
    writeFile(path, 300);
    const QByteArray before = digest(path);
    TableStore loading(fields());
    openOn(loading, path, true);
    QSignalSpy loaded(&loading, &TableStore::rowsLoaded);
    QVERIFY(loading.close());
    QVERIFY(!loading.isOpen());
    QVERIFY(!loading.isLoading());
    QCOMPARE(loaded.count(), 0);
    QCOMPARE(digest(path), before);
    // Nothing was lost: the file opens with every row.
    TableStore read(fields());
    openOn(read, path, false);
    QCOMPARE(read.recordCount(), 200);
}

// A file whose header is sound is opened at once; rows it cannot give are told when needed, and
// the store then stays empty without ever writing over the file.
void TestBackgroundLoad::rowsThatCannotBeReadAreToldOnce()
{
    ScopedWorkDir dir;
    const QString path = dir.filePath(QStringLiteral("History.cds"));
    writeFile(path, 3000);
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.seek((f.size() / 4096 - 2) * 4096));
        f.write(QByteArray(4096, char(0x7f)));
    }
    const QByteArray before = digest(path);
    TableStore loading(fields());
    openOn(loading, path, true);
    QSignalSpy loaded(&loading, &TableStore::rowsLoaded);
    QCOMPARE(loading.recordCount(), 0);
    QCOMPARE(loaded.count(), 1);
    QCOMPARE(loaded.first().at(0).toBool(), false);
    QVERIFY2(loaded.first().at(1).toString().contains(QStringLiteral("History.cds")),
             qPrintable(loaded.first().at(1).toString()));
    QVERIFY(loading.isFileProtected());
    QVERIFY(loading.append() && loading.post());
    QVERIFY(!loading.write());
    loading.close();
    QCOMPARE(digest(path), before);

    // A file that is no table file at all is refused by open() itself, as ever.
    const QString foreign = dir.filePath(QStringLiteral("Foreign.cds"));
    QCOMPARE(runSqlOn(foreign, "CREATE TABLE people(name TEXT)"), QString());
    TableStore other(fields());
    other.setFileName(foreign);
    other.setLoadInBackgroundFrom(0);
    QVERIFY(!other.open());
    QVERIFY(!other.isLoading());
    QCOMPARE(other.lastErrorKind(), TableStore::ErrorKind::NotATableFile);
}

// Nobody asks: the rows are taken at a turn of the event loop, and a grid on the store shows them.
void TestBackgroundLoad::theRowsComeInByThemselves()
{
    ScopedWorkDir dir;
    const QString path = dir.filePath(QStringLiteral("History.cds"));
    writeFile(path, 3000);
    TableStore loading(fields());
    TableModel model(&loading, QString());
    QAbstractItemModelTester tester(&model);
    openOn(loading, path, true);
    QSignalSpy loaded(&loading, &TableStore::rowsLoaded);
    QSignalSpy waiting(&loading, &TableStore::waitingForRows);
    QCOMPARE(model.rowCount(), 0);
    BackgroundLoad::setHeld(false);
    QTRY_COMPARE(loaded.count(), 1);
    QVERIFY(!loading.isLoading());
    QCOMPARE(waiting.count(), 0);
    QCOMPARE(model.rowCount(), 2000);
    QCOMPARE(model.data(model.index(0, 1)).toString(), QStringLiteral("B"));
}

void TestBackgroundLoad::aSecondStoreSharesTheLoad()
{
    ScopedWorkDir dir;
    const QString path = dir.filePath(QStringLiteral("History.cds"));
    writeFile(path, 300);
    TableStore first(fields());
    openOn(first, path, true);
    TableStore second(fields());
    second.setFileName(path);
    QVERIFY(second.open());
    QVERIFY(second.isLoading());
    QCOMPARE(second.recordCount(), 200);
    QVERIFY(!first.isLoading());
    QVERIFY(second.append() && second.setValue(2, QStringLiteral("NEW")) && second.post());
    QCOMPARE(first.recordCount(), 201);
}

// A whole table written over the file while its rows are read: the new rows are the table's.
void TestBackgroundLoad::aFileReplacedDuringTheLoadWins()
{
    ScopedWorkDir dir;
    const QString path = dir.filePath(QStringLiteral("History.cds"));
    writeFile(path, 300);
    TableStore loading(fields());
    openOn(loading, path, true);
    QSignalSpy loaded(&loading, &TableStore::rowsLoaded);
    TableStore other(fields());
    QVERIFY(other.createDataSet());
    QVERIFY(other.append() && other.setValue(2, QStringLiteral("ONLY")) && other.post());
    QVERIFY(other.writeTo(path));
    QVERIFY(!loading.isLoading());
    QCOMPARE(loaded.count(), 1); // the wait is over for whoever waited
    QCOMPARE(loaded.first().at(0).toBool(), true);
    QCOMPARE(loading.recordCount(), 1);
    QCOMPARE(loading.value(QStringLiteral("Symbol")).toString(), QStringLiteral("ONLY"));
}

QTEST_GUILESS_MAIN(TestBackgroundLoad)
#include "tst_backgroundload.moc"
