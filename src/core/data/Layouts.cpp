/*
 * Builds the record layout of each table file and looks up number formats for the main window's
 * stores. Each layout is assembled from small field builders: the holding columns form a shared
 * prefix that the summary, transaction and history layouts extend, so their leading positions line
 * up. fieldsOfFile picks a layout by exact file name. fieldFormat scans a fixed table of store,
 * field, display pattern and edit pattern, and gives back empty patterns when no row matches.
 */
#include "core/data/Layouts.h"

#include <array>

namespace {

// Auto-increment and typed fields get 0 as their third member; only text() passes a nonzero width.
FieldDef autoInc(const char *name)
{
    return {QString::fromLatin1(name), FieldType::AutoInc, 0};
}

FieldDef text(const char *name, int width)
{
    return {QString::fromLatin1(name), FieldType::Text, width};
}

FieldDef of(const char *name, FieldType type)
{
    return {QString::fromLatin1(name), type, 0};
}

// Both patterns turn on grouping and allow up to four decimals; neither has a '0', so neither
// forces any digit.
constexpr auto kGrouped = "#,###,###,###.####";
constexpr auto kWide = "###,###,###,###.####";

// An empty display or edit string means the column has no pattern for that use, and it is shown in
// general number form.
struct FormatRow
{
    const char *store;
    const char *field;
    const char *display;
    const char *edit;
};

// The count in the type must match the rows listed; one row too many does not compile. Lookup
// takes the first matching row, so a repeated store and field pair would never reach its later
// row.
constexpr std::array<FormatRow, 19> kFormats{{
        {"ClientDataSet1", "Quantity", kGrouped, kGrouped},
        {"ClientDataSet1", "Extension", kGrouped, kGrouped},
        {"ClientDataSet1", "Difference", kGrouped, kGrouped},
        {"ClientDataSet1", "AveCost", "", kGrouped},
        {"ClientDataSet1", "PercentDiff", "", "###.##"},
        {"ClientDataSet6", "Quantity", kWide, ""},
        {"ClientDataSet6", "AveCost", kWide, ""},
        {"ClientDataSet6", "Difference", kWide, ""},
        {"ClientDataSet6", "Extension", kGrouped, kGrouped},
        {"ClientDataSet6", "PercentDiff", "###.###", ""},
        {"ClientDataSet2", "Quantity", kWide, ""},
        {"ClientDataSet2", "Price", kWide, ""},
        {"ClientDataSet2", "Extension", kWide, ""},
        {"ClientDataSet3", "Quantity", kWide, ""},
        {"ClientDataSet3", "Price", kWide, ""},
        {"ClientDataSet3", "Extension", kWide, ""},
        {"ClientDataSet3", "AveCost", kWide, ""},
        {"ClientDataSet3", "Difference", kWide, ""},
        {"ClientDataSet3", "PercentDiff", "###.###", ""},
}};

// Holdings and their transactions begin alike, so the grids of both share these columns.
FieldList holdingFields()
{
    // ID comes first and Extension sits at position 7; the layouts below append after it, so
    // reordering here shifts every field of four layouts.
    return {
            autoInc("ID"),
            text("FrstAccountNo", 20),
            text("AccountNo", 20),
            text("Symbol", 10),
            text("Name", 100),
            of("Quantity", FieldType::Number),
            of("Price", FieldType::Number),
            of("Extension", FieldType::Number),
    };
}

} // namespace

FieldList summaryFields()
{
    // The summary layout has 12 fields: the 8 holding fields, then AveCost, Difference,
    // PercentDiff and LastUpdated at positions 8 to 11.
    return holdingFields() << of("AveCost", FieldType::Number) << of("Difference", FieldType::Number)
                           << of("PercentDiff", FieldType::Number) << of("LastUpdated", FieldType::DateTime);
}

FieldList transactionFields()
{
    // The transaction layout also has 12 fields, sharing only the first 8 with the summary layout.
    return holdingFields() << of("TransDateDsp", FieldType::DateTime) << text("Transaction", 20)
                           << text("TransactionDate", 22) << of("LastUpdated", FieldType::DateTime);
}

FieldList historyFields()
{
    // History starts with the summary's 12 fields and adds 2, so a summary row copied position by
    // position fills positions 0 to 11 of a history row.
    FieldList fields = summaryFields();
    fields << text("TranType", 10) << text("DateCreated", 26);
    return fields;
}

FieldList accountFields()
{
    return {
            autoInc("ID"),
            text("FrstAccountNo", 20),
            text("AccountNo", 20),
            text("AccountName", 50),
            text("AccountDesc", 150),
            of("Total", FieldType::Number),
            of("NetAmt", FieldType::Number),
            text("DateCreated", 20),
            of("LastUpdated", FieldType::DateTime),
    };
}

FieldList optionsFields()
{
    return {
            autoInc("ID"),
            text("StartAccount", 20),
            text("AudioPath", 150),
            of("HistSaveBtn", FieldType::Boolean),
            of("HistQoteBtn", FieldType::Boolean),
            of("VertGrid", FieldType::Boolean),
            of("HorzGrid", FieldType::Boolean),
            of("PlayAudio", FieldType::Boolean),
            of("AutoQuote", FieldType::Boolean),
            of("QoteDelay", FieldType::Integer),
            text("Style", 30),
            of("DisplayAll", FieldType::Boolean),
            of("LastUpdated", FieldType::DateTime),
            of("Left", FieldType::Integer),
            of("Top", FieldType::Integer),
            of("Height", FieldType::Integer),
            of("Width", FieldType::Integer),
            of("CalcCstAveQte", FieldType::Boolean),
            of("GrdFontColor", FieldType::LargeInt),
    };
}

FieldList srchCodesFields()
{
    return {
            autoInc("ID"),
            text("SrchStckFr", 50),
            text("SrchStckTo", 2),
            text("SrchMutFdFr", 50),
            text("SrchMutFdTo", 2),
            of("LastUpdated", FieldType::DateTime),
    };
}

FieldList fieldsOfFile(QStringView fileName)
{
    // The match is exact and case-sensitive on the bare file name, so "summary.cds" or a name with
    // a directory yields the empty list.
    if (fileName == TableFileName::Summary)
        return summaryFields();
    if (fileName == TableFileName::Purchases)
        return transactionFields();
    // Both history files share one layout, so their rows copy position by position.
    if (fileName == TableFileName::History || fileName == TableFileName::HistoryArcv)
        return historyFields();
    if (fileName == TableFileName::Accounts)
        return accountFields();
    if (fileName == TableFileName::Options)
        return optionsFields();
    if (fileName == TableFileName::SrchCodes)
        return srchCodesFields();
    return {};
}

FieldFormat fieldFormat(QStringView storeName, QStringView fieldName)
{
    for (const FormatRow &row : kFormats) {
        // The store name must match exactly, but the field name ignores case: ("ClientDataSet6",
        // "percentdiff") finds the row with display "###.###" and no edit pattern.
        if (storeName == QLatin1String(row.store)
            && fieldName.compare(QLatin1String(row.field), Qt::CaseInsensitive) == 0)
            return {QString::fromLatin1(row.display), QString::fromLatin1(row.edit)};
    }
    // A field with no row gets empty display and edit patterns.
    return {};
}
