// The filter text a user types, parsed against a table of every field type and run over its rows.
#include "FuzzInput.h"
#include "FuzzTargets.h"

#include "core/data/Filter.h"
#include "core/data/TableStore.h"

#include <QDateTime>

namespace {

// Column 0 is an AutoInc ID the store fills itself; the six typed columns after it take the row
// values in fill().
FieldList fields()
{
    return {{QStringLiteral("ID"), FieldType::AutoInc, 0},
            {QStringLiteral("Symbol"), FieldType::Text, 10},
            {QStringLiteral("Quantity"), FieldType::Number, 0},
            {QStringLiteral("Count"), FieldType::Integer, 0},
            {QStringLiteral("Big"), FieldType::LargeInt, 0},
            {QStringLiteral("Flag"), FieldType::Boolean, 0},
            {QStringLiteral("When"), FieldType::DateTime, 0}};
}

// Rows at the edges of each type, and one of nulls.
void fill(TableStore &store)
{
    const QDateTime when(QDate(2024, 1, 15), QTime(9, 30));
    const QList<QVariantList> rows{
            {QStringLiteral("IBM"), 1500.5, 10, qint64(5000000000), true, when},
            {QStringLiteral("o'hara"),
             -0.0,
             INT_MIN,
             LLONG_MIN,
             false,
             QDateTime(QDate(1, 1, 1), QTime(0, 0))},
            {QString(), 1e308, INT_MAX, LLONG_MAX, true, QDateTime(QDate(9999, 12, 31), QTime(23, 59))},
            {QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant()},
    };
    for (const QVariantList &row : rows) {
        store.append();
        // Value f of a row goes to field f + 1, skipping the ID, so each row lists its six values
        // in field order from Symbol to When.
        for (int f = 0; f < row.size(); ++f)
            store.setValue(f + 1, row.at(f));
        store.post();
    }
}

} // namespace

int fuzzFilterText(const uint8_t *data, size_t size)
{
    FuzzInput in(data, size);
    // The low bit of the first byte picks the case mode, and every later byte is the filter text;
    // an empty input gives case-sensitive, empty text.
    const bool caseInsensitive = in.flag();
    const QString text = QString::fromUtf8(in.rest());

    QString error;
    const std::optional<Filter> filter = Filter::parse(text, fields(), &error);
    // Parsing must give exactly one of a filter or an error message, never both and never neither.
    FUZZ_CHECK(filter.has_value() != !error.isEmpty(), error);

    TableStore store(fields());
    store.createDataSet();
    fill(store);
    // The store's own evaluation of the filter must agree with the parsed filter's, row by row.
    int expected = 0;
    for (int row = 0; row < store.rowsShown(); ++row) {
        const auto valueOf = [&](int field) {
            return store.valueAt(row, field);
        };
        // When parsing failed, every row counts, so expected equals the row count; only the last
        // check uses it, and only for a filter the store took.
        expected += !filter
                    || filter->matches(valueOf, caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive);
    }
    store.setCaseInsensitive(caseInsensitive);
    const bool taken = store.setFilter(text);
    // Blank text is exempt, since the store may take it as no filter even when the parse fails.
    FUZZ_CHECK(taken == filter.has_value() || text.trimmed().isEmpty(), store.lastError());
    int seen = 0;
    for (store.first(); !store.eof(); store.next())
        ++seen;
    FUZZ_CHECK(seen == store.recordCount(), text);
    // With four rows, a filter matching only the IBM row must leave seen at 1.
    FUZZ_CHECK(!taken || seen == expected, text);
    return 0;
}
