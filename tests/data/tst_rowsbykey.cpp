// Rows of a table picked by filter texts, counted and removed beside the stores in use.
#include "core/data/RowsByKey.h"
#include "core/data/TableStore.h"
#include "core/data/TextHelpers.h"
#include "support/ScopedWorkDir.h"

#include <QFile>
#include <QTest>

namespace {
FieldList tradeFields()
{
    return {{QStringLiteral("ID"), FieldType::AutoInc, 0},
            {QStringLiteral("AccountNo"), FieldType::Text, 20},
            {QStringLiteral("Symbol"), FieldType::Text, 10},
            {QStringLiteral("Quantity"), FieldType::Number, 0}};
}

// Account A holds IBM twice, so one key removes two rows. O'Neil puts a quote inside a filter
// value, and B/IBM shares a symbol with A but lies outside every filter on account A.
const QStringList kSeeded{QStringLiteral("A/IBM"),
                          QStringLiteral("A/IBM"),
                          QStringLiteral("A/T"),
                          QStringLiteral("A/O'Neil"),
                          QStringLiteral("B/IBM")};

// Stops at the first step that fails and returns false. On success the result of close tells
// whether the rows reached the file.
bool seed(const QString &path)
{
    TableStore store(tradeFields());
    store.setFileName(path);
    if (!store.open())
        return false;
    for (const QString &row : kSeeded) {
        const QStringList parts = row.split(QLatin1Char('/'));
        if (!store.append() || !store.setValue(QStringLiteral("AccountNo"), parts[0])
            || !store.setValue(QStringLiteral("Symbol"), parts[1])
            || !store.setValue(QStringLiteral("Quantity"), 1.0) || !store.post())
            return false;
    }
    return store.close();
}

// The rows of the file as another program reads them, as "account/symbol", sorted.
QStringList rowsOnDisk(const QString &path)
{
    TableStore reader(tradeFields());
    reader.setShared(false);
    reader.setFileName(path);
    if (!QFile::exists(path) || !reader.open())
        return {};
    QStringList rows;
    // Columns 1 and 2 are AccountNo and Symbol. The list is sorted so that the comparison ignores
    // file order.
    for (int row = 0; row < reader.rowsShown(); ++row)
        rows << reader.valueAt(row, 1).toString() + u'/' + reader.valueAt(row, 2).toString();
    rows.sort();
    return rows;
}

// removeOne drops one match for each entry, so naming A/IBM twice removes both copies and leaves
// B/IBM.
QStringList without(QStringList rows, const QStringList &gone)
{
    for (const QString &row : gone)
        rows.removeOne(row);
    rows.sort();
    return rows;
}
} // namespace

class TestRowsByKey : public QObject
{
    Q_OBJECT

private slots:
    void countAndRemove_data();
    void countAndRemove();
    void storesInUseKeepTheirView();
    void missingFileIsNotMade();
    void badKeyRemovesNothing();
};

void TestRowsByKey::countAndRemove_data()
{
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QStringList>("gone");

    const QString a = QStringLiteral("A");
    // Both A/IBM rows go; B/IBM stays because the filter names account A.
    QTest::newRow("one holding") << QStringList{holdingFilter(a, QStringLiteral("IBM"))}
                                 << QStringList{QStringLiteral("A/IBM"), QStringLiteral("A/IBM")};
    QTest::newRow("two holdings")
            << QStringList{holdingFilter(a, QStringLiteral("IBM")), holdingFilter(a, QStringLiteral("T"))}
            << QStringList{QStringLiteral("A/IBM"), QStringLiteral("A/IBM"), QStringLiteral("A/T")};
    QTest::newRow("an apostrophe in the symbol") << QStringList{holdingFilter(a, QStringLiteral("O'Neil"))}
                                                 << QStringList{QStringLiteral("A/O'Neil")};
    QTest::newRow("an account") << QStringList{accountFilter(a)}
                                << QStringList{QStringLiteral("A/IBM"),
                                               QStringLiteral("A/IBM"),
                                               QStringLiteral("A/T"),
                                               QStringLiteral("A/O'Neil")};
    // Account C holds nothing, so the count is 0 and the removal changes no row.
    QTest::newRow("no such holding") << QStringList{holdingFilter(QStringLiteral("C"), QStringLiteral("IBM"))}
                                     << QStringList{};
    // An empty key list counts 0 and the removal still succeeds.
    QTest::newRow("no keys") << QStringList{} << QStringList{};
}

void TestRowsByKey::countAndRemove()
{
    QFETCH(QStringList, keys);
    QFETCH(QStringList, gone);
    ScopedWorkDir dir;
    const QString path = dir.filePath(QStringLiteral("Purchases.cds"));
    QVERIFY(seed(path));
    {
        RowsByKey rows(tradeFields(), path);
        // count has to agree with the number of rows that the removal takes, and after the removal
        // the same keys match nothing.
        QCOMPARE(rows.count(keys), gone.size());
        QVERIFY2(rows.remove(keys), qPrintable(rows.lastError()));
        QCOMPARE(rows.count(keys), 0);
    }
    // The file is read only after RowsByKey has been destroyed, so it shows what was finally
    // written.
    QCOMPARE(rowsOnDisk(path), without(kSeeded, gone));
}

void TestRowsByKey::storesInUseKeepTheirView()
{
    ScopedWorkDir dir;
    const QString path = dir.filePath(QStringLiteral("Purchases.cds"));
    QVERIFY(seed(path));
    TableStore shown(tradeFields());
    shown.setFileName(path);
    shown.setIndexFieldNames(QStringLiteral("Symbol"));
    const QString filter = accountFilter(QStringLiteral("A"));
    // The shown store is filtered to account A and stands on T before the removal runs beside it.
    QVERIFY(shown.setFilter(filter));
    QVERIFY(shown.open());
    QVERIFY(shown.locate(QStringLiteral("Symbol"), QStringLiteral("T")));

    RowsByKey rows(tradeFields(), path);
    QVERIFY(rows.remove({holdingFilter(QStringLiteral("A"), QStringLiteral("IBM"))}));
    // After the removal, shown keeps its filter, drops to the two A rows left (T and O'Neil),
    // stays on T, and has no unwritten changes, because the removal itself was written to the
    // file.
    QCOMPARE(shown.filter(), filter);
    QCOMPARE(shown.rowsShown(), 2);
    QCOMPARE(shown.value(QStringLiteral("Symbol")).toString(), QStringLiteral("T"));
    QVERIFY(!shown.hasUnwrittenChanges());
    QCOMPARE(rowsOnDisk(path), without(kSeeded, {QStringLiteral("A/IBM"), QStringLiteral("A/IBM")}));
}

void TestRowsByKey::missingFileIsNotMade()
{
    ScopedWorkDir dir;
    const QString path = dir.filePath(QStringLiteral("Purchases.cds"));
    {
        RowsByKey rows(tradeFields(), path);
        const QStringList keys{accountFilter(QStringLiteral("A"))};
        // With no file present, the count is 0, the removal succeeds, and no file is created.
        QCOMPARE(rows.count(keys), 0);
        QVERIFY(rows.remove(keys));
    }
    QVERIFY(!QFile::exists(path));
}

void TestRowsByKey::badKeyRemovesNothing()
{
    ScopedWorkDir dir;
    const QString path = dir.filePath(QStringLiteral("Purchases.cds"));
    QVERIFY(seed(path));
    {
        RowsByKey rows(tradeFields(), path);
        // A key that cannot be read stops the removal before any row goes.
        QVERIFY(!rows.remove({accountFilter(QStringLiteral("A")), QStringLiteral("[Nowhere] = 'A'")}));
        QVERIFY(!rows.lastError().isEmpty());
    }
    // Without anything to remove, this is just the seeded rows sorted: the file is unchanged.
    QCOMPARE(rowsOnDisk(path), without(kSeeded, {}));
}

QTEST_GUILESS_MAIN(TestRowsByKey)
#include "tst_rowsbykey.moc"
