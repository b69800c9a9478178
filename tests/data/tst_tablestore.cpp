// The table store in memory: states and hooks, navigation, order, filter, locate, notifications.
#include "core/data/TableStore.h"

#include <QSignalSpy>
#include <QTest>

namespace {
// Fields as name, type and width; the width limits Text fields (see textIsCutToWidth) and is 0 for
// the rest. Symbol is third, which is why symbolsShown reads column 2.
FieldList holdingFields()
{
    return {{QStringLiteral("ID"), FieldType::AutoInc, 0},
            {QStringLiteral("AccountNo"), FieldType::Text, 20},
            {QStringLiteral("Symbol"), FieldType::Text, 10},
            {QStringLiteral("Price"), FieldType::Number, 0},
            {QStringLiteral("Count"), FieldType::Integer, 0},
            {QStringLiteral("Flag"), FieldType::Boolean, 0},
            {QStringLiteral("LastUpdated"), FieldType::DateTime, 0}};
}

// Fills only AccountNo, Symbol and Price. ID comes from its AutoInc field, and Count, Flag and
// LastUpdated stay unset. A failed QVERIFY here returns from this helper only, but QTest still
// records the failure for the calling test.
void addRow(TableStore &store, const QString &account, const QString &symbol, double price)
{
    QVERIFY(store.append());
    QVERIFY(store.setValue(QStringLiteral("AccountNo"), account));
    QVERIFY(store.setValue(QStringLiteral("Symbol"), symbol));
    QVERIFY(store.setValue(QStringLiteral("Price"), price));
    QVERIFY(store.post());
}

// Walks the rows currently shown, so the list reflects both the filter and the index order.
QStringList symbolsShown(TableStore &store)
{
    QStringList out;
    for (int r = 0; r < store.rowsShown(); ++r)
        out << store.valueAt(r, 2).toString();
    return out;
}

// Three accounts, rows made out of symbol order.
void seed(TableStore &store)
{
    // The data set has to exist before any row can be appended.
    QVERIFY(store.createDataSet());
    // IDs are handed out in this order, from 1 for B/MSFT to 5 for B/AAPL, which
    // idGivesCreationOrder checks.
    addRow(store, QStringLiteral("B"), QStringLiteral("MSFT"), 300);
    addRow(store, QStringLiteral("A"), QStringLiteral("IBM"), 150);
    // The apostrophe in this account is what the doubled-quote filter case matches.
    addRow(store, QStringLiteral("O'Hara"), QStringLiteral("T"), 20);
    addRow(store, QStringLiteral("A"), QStringLiteral("AAPL"), 190);
    // Two AAPL rows priced 190 and 191, so sorting by Symbol ties them while sorting by Price does
    // not.
    addRow(store, QStringLiteral("B"), QStringLiteral("AAPL"), 191);
}
} // namespace

class TestTableStore : public QObject
{
    Q_OBJECT

private slots:
    void hooksRunInOrder();
    void cancelRestores();
    void navigationAndEnd();
    void indexOrderKeepsCurrentAndFilter();
    void filterSelectsRows_data();
    void filterSelectsRows();
    void invalidFilterChangesNothing();
    void filterTextSurvivesReopen();
    void locateIsExact();
    void textIsCutToWidth();
    void valuesOfTheWrongTypeAreRefused();
    void idGivesCreationOrder();
    void removeAndRemoveShown();
    void notifications();
};

void TestTableStore::hooksRunInOrder()
{
    TableStore store(holdingFields());
    QStringList calls;
    store.setOnNewRecord([&](TableStore &s) {
        // The state is recorded as a number so the call list shows which state each hook saw.
        calls << QStringLiteral("new:%1").arg(int(s.state()));
        // A value set in the new-record hook must survive into the posted row.
        s.setValue(QStringLiteral("Count"), 7);
    });
    store.setBeforePost([&](TableStore &s) {
        calls << QStringLiteral("before:%1").arg(int(s.state()));
        // A value set in the before-post hook still goes into the row being posted.
        s.setValue(QStringLiteral("Price"), 2.5);
    });
    store.setAfterPost([&](TableStore &s) { calls << QStringLiteral("after:%1").arg(int(s.state())); });
    QVERIFY(store.createDataSet());
    QVERIFY(store.append());
    QVERIFY(store.post());
    const auto insert = int(TableStore::State::Insert);
    const auto browse = int(TableStore::State::Browse);
    // New-record and before-post run while inserting; after-post runs once the store is back to
    // browsing.
    QCOMPARE(calls,
             QStringList({QStringLiteral("new:%1").arg(insert),
                          QStringLiteral("before:%1").arg(insert),
                          QStringLiteral("after:%1").arg(browse)}));
    QCOMPARE(store.value(QStringLiteral("Count")), QVariant(7));
    QCOMPARE(store.value(QStringLiteral("Price")).toDouble(), 2.5);
    // A field nobody set is null after post, with no default put in.
    QVERIFY(store.value(QStringLiteral("Symbol")).isNull());
    // Posting changes only the copy in memory; the row still waits to be written to a file.
    QVERIFY(store.hasUnwrittenChanges());
}

void TestTableStore::cancelRestores()
{
    TableStore store(holdingFields());
    seed(store);
    QCOMPARE(store.recordCount(), 5);
    QVERIFY(store.append());
    QCOMPARE(store.recordCount(), 5); // a row being inserted is not counted until posted
    // Cancelling an append drops the unposted row without touching the five posted ones.
    store.cancel();
    QCOMPARE(store.recordCount(), 5);
    QCOMPARE(store.state(), TableStore::State::Browse);

    store.first();
    const QString before = store.value(QStringLiteral("Symbol")).toString();
    QVERIFY(store.edit());
    QVERIFY(store.setValue(QStringLiteral("Symbol"), QStringLiteral("ZZZ")));
    // Clearing a value to null is accepted while editing.
    QVERIFY(store.setValue(QStringLiteral("Price"), QVariant()));
    store.cancel();
    QCOMPARE(store.value(QStringLiteral("Symbol")).toString(), before);
    // Cancel brings back the value from before the edit, so Price is no longer null.
    QVERIFY(!store.value(QStringLiteral("Price")).isNull());
    QVERIFY(!store.setValue(QStringLiteral("Symbol"), QStringLiteral("X"))); // browse state
}

void TestTableStore::navigationAndEnd()
{
    TableStore store(holdingFields());
    seed(store);
    // Sorts by account, then by symbol within an account.
    QVERIFY(store.setIndexFieldNames(QStringLiteral("AccountNo;Symbol")));
    QStringList seen;
    for (store.first(); !store.eof(); store.next())
        seen << store.value(QStringLiteral("AccountNo")).toString() + QLatin1Char('/')
                        + store.value(QStringLiteral("Symbol")).toString();
    QCOMPARE(seen, QStringList({"A/AAPL", "A/IBM", "B/AAPL", "B/MSFT", "O'Hara/T"}));
    // Stepping past the last row sets eof while the current row stays the last one, zero-based 4
    // of 5.
    QCOMPARE(store.recNo(), 4);
    // prior from that position moves one row back, to B/MSFT.
    store.prior();
    QCOMPARE(store.value(QStringLiteral("Symbol")).toString(), QStringLiteral("MSFT"));
    store.last();
    // last moves onto the final row without setting eof.
    QVERIFY(!store.eof());
    QCOMPARE(store.value(QStringLiteral("Symbol")).toString(), QStringLiteral("T"));

    TableStore empty(holdingFields());
    QVERIFY(empty.createDataSet());
    empty.first();
    // With no rows, first leaves the store at eof and there is no current row to read.
    QVERIFY(empty.eof());
    QCOMPARE(empty.recordCount(), 0);
    // Reading a field by position with no current row gives an invalid QVariant.
    QVERIFY(!empty.value(1).isValid());
}

void TestTableStore::indexOrderKeepsCurrentAndFilter()
{
    TableStore store(holdingFields());
    seed(store);
    // Keeps accounts A and B only, dropping the O'Hara row.
    QVERIFY(store.setFilter(QStringLiteral("[AccountNo] = 'A' OR [AccountNo] = 'B'")));
    QVERIFY(store.setIndexFieldNames(QStringLiteral("AccountNo;Symbol")));
    // Changing the index after the filter keeps the filter: four rows, ordered by account and then
    // symbol.
    QCOMPARE(symbolsShown(store), QStringList({"AAPL", "IBM", "AAPL", "MSFT"}));
    // Makes MSFT current so the reorder below can be seen to keep it.
    QVERIFY(store.locate(QStringLiteral("Symbol"), QStringLiteral("MSFT")));
    QVERIFY(store.setIndexFieldNames(QStringLiteral("Price")));
    // By Price the order is IBM 150, A/AAPL 190, B/AAPL 191, MSFT 300; the current row follows
    // MSFT to its new place.
    QCOMPARE(symbolsShown(store), QStringList({"IBM", "AAPL", "AAPL", "MSFT"}));
    QCOMPARE(store.value(QStringLiteral("Symbol")).toString(), QStringLiteral("MSFT"));

    // An edit that moves the row keeps it current at its new place.
    QVERIFY(store.edit());
    QVERIFY(store.setValue(QStringLiteral("Price"), 1.0));
    QVERIFY(store.post());
    // 1.0 is below IBM's 150, so the posted row moves to the front and recNo follows it to 0.
    QCOMPARE(store.recNo(), 0);
    QCOMPARE(store.value(QStringLiteral("Symbol")).toString(), QStringLiteral("MSFT"));
    // An unknown field name is refused, and the earlier index stays in force.
    QVERIFY(!store.setIndexFieldNames(QStringLiteral("Nope")));
    QCOMPARE(store.indexFieldNames(), QStringLiteral("Price"));
}

void TestTableStore::filterSelectsRows_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<bool>("caseInsensitive");
    QTest::addColumn<QStringList>("symbols");

    // A quote inside a quoted literal is written twice, so 'O''Hara' matches the O'Hara account.
    QTest::newRow("apostrophe doubled") << "[AccountNo] = 'O''Hara'" << false << QStringList{"T"};
    QTest::newRow("one holding") << "[AccountNo] = 'B' AND [Symbol] = 'AAPL'" << false << QStringList{"AAPL"};
    // Comparisons are case-sensitive unless setCaseInsensitive is turned on, so 'b' matches no
    // account here.
    QTest::newRow("case counts") << "[AccountNo] = 'b'" << false << QStringList{};
    QTest::newRow("case ignored") << "[AccountNo] = 'b'" << true << QStringList{"AAPL", "MSFT"};
    // A quoted literal compared with a Number field is taken as a number. 190 and 191 pass while
    // 150 and 300 fail, which leaves A/AAPL then B/AAPL in index order.
    QTest::newRow("number literal") << "[Price] >= '190' AND [Price] < '300'" << false
                                    << QStringList{"AAPL", "AAPL"};
    // A filter of only blanks counts as no filter.
    QTest::newRow("empty lets all through")
            << "  " << false << QStringList{"AAPL", "IBM", "AAPL", "MSFT", "T"};
}

void TestTableStore::filterSelectsRows()
{
    QFETCH(QString, filter);
    QFETCH(bool, caseInsensitive);
    QFETCH(QStringList, symbols);
    TableStore store(holdingFields());
    seed(store);
    QVERIFY(store.setIndexFieldNames(QStringLiteral("AccountNo;Symbol")));
    store.setCaseInsensitive(caseInsensitive);
    // On failure the store's own error text is printed with the test result.
    QVERIFY2(store.setFilter(filter), qPrintable(store.lastError()));
    QCOMPARE(symbolsShown(store), symbols);
    // recordCount counts only the rows that pass the filter.
    QCOMPARE(store.recordCount(), symbols.size());

    // Rows posted later are placed by the same filter and order.
    addRow(store, QStringLiteral("O'Hara"), QStringLiteral("A"), 1);
    // Whether the new O'Hara/A row joined the shown rows. Only the O''Hara filter and the blank
    // one can let it through.
    const bool shown = symbolsShown(store).size() == symbols.size() + 1;
    QCOMPARE(shown, filter.contains(QLatin1String("O''Hara")) || filter.trimmed().isEmpty());
    // Turning filtering off shows all six rows while the filter text stays set.
    store.setFiltered(false);
    QCOMPARE(store.recordCount(), 6);
}

void TestTableStore::invalidFilterChangesNothing()
{
    TableStore store(holdingFields());
    seed(store);
    QVERIFY(store.setFilter(QStringLiteral("[AccountNo] = 'A'")));
    // The closing quote is missing, so this filter does not parse.
    QVERIFY(!store.setFilter(QStringLiteral("[AccountNo] = 'A")));
    QCOMPARE(store.lastErrorKind(), TableStore::ErrorKind::Filter);
    QVERIFY(!store.lastError().isEmpty());
    // The rejected text does not replace the filter in force, which still shows A's two rows.
    QCOMPARE(store.filter(), QStringLiteral("[AccountNo] = 'A'"));
    QCOMPARE(store.recordCount(), 2);
}

void TestTableStore::filterTextSurvivesReopen()
{
    TableStore store(holdingFields());
    seed(store);
    QVERIFY(store.setFilter(QStringLiteral("[AccountNo] = 'A'")));
    QVERIFY(store.setIndexFieldNames(QStringLiteral("Symbol")));
    // Closing and making a new data set empties the rows but keeps the filter text.
    store.close();
    QVERIFY(store.createDataSet());
    addRow(store, QStringLiteral("A"), QStringLiteral("X"), 1);
    addRow(store, QStringLiteral("B"), QStringLiteral("Y"), 1);
    QCOMPARE(store.filter(), QStringLiteral("[AccountNo] = 'A'"));
    // The kept filter applies to the rows added afterwards: X in account A passes and Y in account
    // B does not.
    QCOMPARE(symbolsShown(store), QStringList{"X"});
}

void TestTableStore::locateIsExact()
{
    TableStore store(holdingFields());
    seed(store);
    QVERIFY(store.setIndexFieldNames(QStringLiteral("AccountNo;Symbol")));
    // Both AAPL rows match, and locate stops at the first one in the current order.
    QVERIFY(store.locate(QStringLiteral("Symbol"), QStringLiteral("AAPL")));
    QCOMPARE(store.recNo(), 0); // the first match in index order
    // Matching is exact: case matters, and a prefix is not enough.
    QVERIFY(!store.locate(QStringLiteral("Symbol"), QStringLiteral("aapl")));
    QVERIFY(!store.locate(QStringLiteral("Symbol"), QStringLiteral("AAP")));
    // An int finds the Number field's 300.
    QVERIFY(store.locate(QStringLiteral("Price"), 300));
    QCOMPARE(store.value(QStringLiteral("Symbol")).toString(), QStringLiteral("MSFT"));
    // An unknown field name makes locate return false.
    QVERIFY(!store.locate(QStringLiteral("NoSuchField"), 1));

    // Only rows that pass the filter can be found.
    store.setFilter(QStringLiteral("[AccountNo] = 'A'"));
    QVERIFY(!store.locate(QStringLiteral("Symbol"), QStringLiteral("MSFT"))); // filtered out
}

void TestTableStore::textIsCutToWidth()
{
    TableStore store(holdingFields());
    QVERIFY(store.createDataSet());
    QVERIFY(store.append());
    // Symbol is 10 wide, so the 11-character text is kept as its first 10 characters.
    QVERIFY(store.setValue(QStringLiteral("Symbol"), QStringLiteral("ABCDEFGHIJK")));
    // 22 characters go into a field 20 wide. The cut counts characters, not UTF-8 bytes, since
    // these 20 characters take more than 20 bytes.
    QVERIFY(store.setValue(QStringLiteral("AccountNo"), QStringLiteral("Ünïcødé-àccount-nämé-x")));
    QVERIFY(store.post());
    QCOMPARE(store.value(QStringLiteral("Symbol")).toString(), QStringLiteral("ABCDEFGHIJ"));
    QCOMPARE(store.value(QStringLiteral("AccountNo")).toString(), QStringLiteral("Ünïcødé-àccount-nämé"));
}

void TestTableStore::valuesOfTheWrongTypeAreRefused()
{
    TableStore store(holdingFields());
    QVERIFY(store.createDataSet());
    QVERIFY(store.append());
    QVERIFY(store.setValue(QStringLiteral("Price"), 5.25));
    // Text that is not a number is refused for a Number field; the error kind is Value and the
    // earlier 5.25 stays.
    QVERIFY(!store.setValue(QStringLiteral("Price"), QStringLiteral("abc")));
    QCOMPARE(store.lastErrorKind(), TableStore::ErrorKind::Value);
    QCOMPARE(store.value(QStringLiteral("Price")).toDouble(), 5.25);
    // An Integer field refuses a fraction rather than rounding it.
    QVERIFY(!store.setValue(QStringLiteral("Count"), 2.5));
    // The AutoInc ID takes no value from outside.
    QVERIFY(!store.setValue(QStringLiteral("ID"), 99));
    // Text holding an integer with blanks around it is accepted and stored as the int 12.
    QVERIFY(store.setValue(QStringLiteral("Count"), QStringLiteral(" 12 ")));
    QCOMPARE(store.value(QStringLiteral("Count")), QVariant(12));
}

void TestTableStore::idGivesCreationOrder()
{
    TableStore store(holdingFields());
    seed(store);
    QVERIFY(store.setIndexFieldNames(QStringLiteral("ID")));
    // ID order is the order in which seed added the rows.
    QCOMPARE(symbolsShown(store), QStringList({"MSFT", "IBM", "T", "AAPL", "AAPL"}));
    store.last();
    QCOMPARE(store.value(QStringLiteral("ID")), QVariant(5));
    // An insert that is cancelled, followed by a real one.
    QVERIFY(store.append());
    store.cancel();
    addRow(store, QStringLiteral("C"), QStringLiteral("NEW"), 1);
    // The test asks only for an ID above 5, so whether the cancelled insert used one up is left
    // open.
    QVERIFY(store.value(QStringLiteral("ID")).toInt() > 5);
    // The highest ID sorts last, at zero-based row 5 of six rows.
    QCOMPARE(store.recNo(), 5);
}

void TestTableStore::removeAndRemoveShown()
{
    TableStore store(holdingFields());
    seed(store);
    QVERIFY(store.setIndexFieldNames(QStringLiteral("AccountNo;Symbol")));
    QVERIFY(store.locate(QStringLiteral("Symbol"), QStringLiteral("IBM")));
    // Removing IBM, at zero-based row 1, makes the row that follows it current.
    QVERIFY(store.remove());
    QCOMPARE(symbolsShown(store), QStringList({"AAPL", "AAPL", "MSFT", "T"}));
    QCOMPARE(store.value(QStringLiteral("Symbol")).toString(), QStringLiteral("AAPL")); // the row after
    QVERIFY(store.setFilter(QStringLiteral("[AccountNo] = 'B'")));
    // removeShown deletes only the rows that pass the filter, here both B rows, so the filter then
    // shows none.
    QVERIFY(store.removeShown());
    QCOMPARE(store.recordCount(), 0);
    // An empty filter shows every remaining row again: A/AAPL and O'Hara/T.
    QVERIFY(store.setFilter(QString()));
    QCOMPARE(symbolsShown(store), QStringList({"AAPL", "T"}));
    // A store with no data set has nothing to remove.
    QVERIFY(!TableStore(holdingFields()).remove());
}

void TestTableStore::notifications()
{
    TableStore store(holdingFields());
    seed(store);
    QVERIFY(store.setIndexFieldNames(QStringLiteral("Symbol")));
    // The spies attach after seeding, so only the signals from here on are counted. The row
    // signals carry a first and last row; rowChanged carries one row.
    QSignalSpy inserted(&store, &TableStore::rowsInserted);
    QSignalSpy removed(&store, &TableStore::rowsRemoved);
    QSignalSpy changed(&store, &TableStore::rowChanged);
    QSignalSpy reset(&store, &TableStore::reset);

    QVERIFY(store.append()); // shown last while it is being inserted
    // The five posted rows hold 0 to 4, so the new row is inserted at 5 as a one-row range.
    QCOMPARE(inserted.takeFirst(), QVariantList({5, 5}));
    QVERIFY(store.setValue(QStringLiteral("Symbol"), QStringLiteral("B")));
    // Setting a value reports the changed row by its shown position.
    QCOMPARE(changed.takeFirst(), QVariantList({5}));
    QVERIFY(store.post()); // then moves to its place in the order
    // Posting moves the row: it is removed from 5 and inserted at 2, since B sorts after the two
    // AAPL rows and before IBM.
    QCOMPARE(removed.takeFirst(), QVariantList({5, 5}));
    QCOMPARE(inserted.takeFirst(), QVariantList({2, 2}));
    QCOMPARE(store.recNo(), 2);

    QVERIFY(store.remove());
    // Removing the current row reports its single position.
    QCOMPARE(removed.takeFirst(), QVariantList({2, 2}));
    QVERIFY(store.setFilter(QStringLiteral("[Symbol] = 'T'")));
    // A new filter is reported as one reset rather than row by row.
    QCOMPARE(reset.size(), 1);
}

QTEST_GUILESS_MAIN(TestTableStore)
#include "tst_tablestore.moc"
