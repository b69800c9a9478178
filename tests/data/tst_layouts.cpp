/*
 * Checks the field layouts of each table file against fixed counts, positions, names, types and
 * widths. It also checks that the history layout starts with the full summary layout, that the
 * grid column constants equal field positions, and the display and edit formats returned for named
 * stores. layoutNamed maps a row's layout name to its field list, and gives an empty list for an
 * unknown name so that any comparison fails. All checks are QTest data-driven pairs.
 */
#include "core/data/Layouts.h"
#include "gui/quotes/GridColumns.h"

#include <QTest>

namespace {
// Names must match exactly; an unknown name gives an empty list, whose value() calls then return
// default FieldDefs.
FieldList layoutNamed(const QString &name)
{
    if (name == u"summary")
        return summaryFields();
    if (name == u"transaction")
        return transactionFields();
    if (name == u"history")
        return historyFields();
    if (name == u"account")
        return accountFields();
    if (name == u"options")
        return optionsFields();
    if (name == u"srchCodes")
        return srchCodesFields();
    return {};
}
} // namespace

class TestLayouts : public QObject
{
    Q_OBJECT

private slots:
    void sizes_data();
    void sizes();
    void keyPositions_data();
    void keyPositions();
    void historyBeginsWithSummary();
    void gridColumns_data();
    void gridColumns();
    void formats_data();
    void formats();
};

void TestLayouts::sizes_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("layout");
    QTest::addColumn<int>("count");

    // fieldsOfFile must give the same list as the layout function. Purchases uses the transaction
    // layout, and both history files share the history layout.
    QTest::newRow("Summary") << QString(TableFileName::Summary) << "summary" << 12;
    QTest::newRow("Purchases") << QString(TableFileName::Purchases) << "transaction" << 12;
    QTest::newRow("History") << QString(TableFileName::History) << "history" << 14;
    QTest::newRow("HistoryArcv") << QString(TableFileName::HistoryArcv) << "history" << 14;
    QTest::newRow("Accounts") << QString(TableFileName::Accounts) << "account" << 9;
    QTest::newRow("Options") << QString(TableFileName::Options) << "options" << 19;
    QTest::newRow("SrchCodes") << QString(TableFileName::SrchCodes) << "srchCodes" << 6;
}

void TestLayouts::sizes()
{
    QFETCH(QString, file);
    QFETCH(QString, layout);
    QFETCH(int, count);
    const FieldList fields = layoutNamed(layout);
    QCOMPARE(fields.size(), count);
    QCOMPARE(fieldsOfFile(file), fields);
    // Every layout starts with ID at position 0 as an auto-increment field of width 0.
    QCOMPARE(fields.first(), (FieldDef{"ID", FieldType::AutoInc, 0}));
}

void TestLayouts::keyPositions_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<int>("pos");
    QTest::addColumn<QString>("name");
    QTest::addColumn<FieldType>("type");
    QTest::addColumn<int>("width");

    // Positions are zero-based after ID. Text fields carry a width, and other types have 0.
    QTest::newRow("summary 1") << "summary" << 1 << "FrstAccountNo" << FieldType::Text << 20;
    QTest::newRow("summary 3") << "summary" << 3 << "Symbol" << FieldType::Text << 10;
    QTest::newRow("summary 4") << "summary" << 4 << "Name" << FieldType::Text << 100;
    QTest::newRow("summary 5") << "summary" << 5 << "Quantity" << FieldType::Number << 0;
    QTest::newRow("summary 10") << "summary" << 10 << "PercentDiff" << FieldType::Number << 0;
    QTest::newRow("summary 11") << "summary" << 11 << "LastUpdated" << FieldType::DateTime << 0;
    QTest::newRow("transaction 8") << "transaction" << 8 << "TransDateDsp" << FieldType::DateTime << 0;
    QTest::newRow("transaction 9") << "transaction" << 9 << "Transaction" << FieldType::Text << 20;
    QTest::newRow("transaction 10") << "transaction" << 10 << "TransactionDate" << FieldType::Text << 22;
    QTest::newRow("history 12") << "history" << 12 << "TranType" << FieldType::Text << 10;
    QTest::newRow("history 13") << "history" << 13 << "DateCreated" << FieldType::Text << 26;
    QTest::newRow("account 2") << "account" << 2 << "AccountNo" << FieldType::Text << 20;
    QTest::newRow("account 4") << "account" << 4 << "AccountDesc" << FieldType::Text << 150;
    QTest::newRow("account 6") << "account" << 6 << "NetAmt" << FieldType::Number << 0;
    QTest::newRow("account 7") << "account" << 7 << "DateCreated" << FieldType::Text << 20;
    QTest::newRow("options 2") << "options" << 2 << "AudioPath" << FieldType::Text << 150;
    QTest::newRow("options 9") << "options" << 9 << "QoteDelay" << FieldType::Integer << 0;
    QTest::newRow("options 12") << "options" << 12 << "LastUpdated" << FieldType::DateTime << 0;
    QTest::newRow("options 17") << "options" << 17 << "CalcCstAveQte" << FieldType::Boolean << 0;
    QTest::newRow("options 18") << "options" << 18 << "GrdFontColor" << FieldType::LargeInt << 0;
    QTest::newRow("srchCodes 4") << "srchCodes" << 4 << "SrchMutFdTo" << FieldType::Text << 2;
}

void TestLayouts::keyPositions()
{
    QFETCH(QString, layout);
    QFETCH(int, pos);
    QFETCH(QString, name);
    QFETCH(FieldType, type);
    QFETCH(int, width);
    // QList::value returns a default FieldDef past the end, so a shortened layout fails the
    // comparison instead of reading out of range.
    QCOMPARE(layoutNamed(layout).value(pos), (FieldDef{name, type, width}));
}

void TestLayouts::historyBeginsWithSummary()
{
    // History rows are made by copying a summary row position by position.
    const FieldList summary = summaryFields();
    // History has 14 fields and summary 12. The first 12 must match in order, and TranType and
    // DateCreated follow at 12 and 13.
    QCOMPARE(historyFields().mid(0, summary.size()), summary);
}

void TestLayouts::gridColumns_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("name");

    // Row names join the layout and the field, for example "summary Symbol". HoldingColumn serves
    // both summary and history columns.
    const auto add = [](const char *layout, int column, const char *name) {
        QTest::addRow("%s %s", layout, name) << layout << column << name;
    };
    add("summary", HoldingColumn::ID, "ID");
    add("summary", HoldingColumn::FrstAccountNo, "FrstAccountNo");
    add("summary", HoldingColumn::AccountNo, "AccountNo");
    add("summary", HoldingColumn::Symbol, "Symbol");
    add("summary", HoldingColumn::Name, "Name");
    add("summary", HoldingColumn::Quantity, "Quantity");
    add("summary", HoldingColumn::Price, "Price");
    add("summary", HoldingColumn::Extension, "Extension");
    add("summary", HoldingColumn::AveCost, "AveCost");
    add("summary", HoldingColumn::Difference, "Difference");
    add("summary", HoldingColumn::PercentDiff, "PercentDiff");
    add("summary", HoldingColumn::LastUpdated, "LastUpdated");
    add("history", HoldingColumn::TranType, "TranType");
    add("history", HoldingColumn::DateCreated, "DateCreated");
    add("transaction", TransactionColumn::ID, "ID");
    add("transaction", TransactionColumn::FrstAccountNo, "FrstAccountNo");
    add("transaction", TransactionColumn::AccountNo, "AccountNo");
    add("transaction", TransactionColumn::Symbol, "Symbol");
    add("transaction", TransactionColumn::Name, "Name");
    add("transaction", TransactionColumn::Quantity, "Quantity");
    add("transaction", TransactionColumn::Price, "Price");
    add("transaction", TransactionColumn::Extension, "Extension");
    add("transaction", TransactionColumn::TransDateDsp, "TransDateDsp");
    add("transaction", TransactionColumn::Transaction, "Transaction");
    add("transaction", TransactionColumn::TransactionDate, "TransactionDate");
    add("transaction", TransactionColumn::LastUpdated, "LastUpdated");
}

// A grid column is its field's position, so a reordered layout must move its column too.
void TestLayouts::gridColumns()
{
    QFETCH(QString, layout);
    QFETCH(int, column);
    QFETCH(QString, name);
    // Only the name is compared; type and width are covered by keyPositions.
    QCOMPARE(layoutNamed(layout).value(column).name, name);
}

void TestLayouts::formats_data()
{
    QTest::addColumn<QString>("store");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("edit");

    // The same two patterns as in the format tests: grouped, and wide with one more group.
    const QString grouped = QStringLiteral("#,###,###,###.####");
    const QString wide = QStringLiteral("###,###,###,###.####");
    QTest::newRow("holdings quantity") << "ClientDataSet1"
                                       << "Quantity" << grouped << grouped;
    // Empty text means no format. A field can have an edit format without a display format, or the
    // reverse.
    QTest::newRow("holdings ave cost") << "ClientDataSet1"
                                       << "AveCost"
                                       << "" << grouped;
    QTest::newRow("holdings percent") << "ClientDataSet1"
                                      << "PercentDiff"
                                      << ""
                                      << "###.##";
    QTest::newRow("holdings price") << "ClientDataSet1"
                                    << "Price"
                                    << ""
                                    << "";
    QTest::newRow("summary view difference") << "ClientDataSet6"
                                             << "Difference" << wide << "";
    QTest::newRow("summary view extension") << "ClientDataSet6"
                                            << "Extension" << grouped << grouped;
    QTest::newRow("summary view price") << "ClientDataSet6"
                                        << "Price"
                                        << ""
                                        << "";
    QTest::newRow("transactions price") << "ClientDataSet2"
                                        << "Price" << wide << "";
    QTest::newRow("history percent") << "ClientDataSet3"
                                     << "PercentDiff"
                                     << "###.###"
                                     << "";
    // The archive store has no formats at all, so both parts are empty.
    QTest::newRow("archive has none") << "ClientDataSet8"
                                      << "Quantity"
                                      << ""
                                      << "";
}

void TestLayouts::formats()
{
    QFETCH(QString, store);
    QFETCH(QString, field);
    QFETCH(QString, display);
    QFETCH(QString, edit);
    // fieldFormat looks up by store name and field name; FieldFormat holds the display pattern
    // first, then the edit pattern.
    QCOMPARE(fieldFormat(store, field), (FieldFormat{display, edit}));
}

QTEST_GUILESS_MAIN(TestLayouts)
#include "tst_layouts.moc"
