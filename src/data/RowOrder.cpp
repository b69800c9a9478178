/*
 * Orders a table's live rows by a list of fields, the first field deciding first and creation
 * order breaking ties. rowLess compares two rows this way. sortRows fills a reusable row vector,
 * skipping deleted rows, and sorts it with stable passes.
 */
#include "data/RowOrder.h"

#include "data/Memory.h"

#include <algorithm>

bool rowLess(const Columns &cols, const std::vector<int> &fields, quint32 a, quint32 b)
{
    for (int f : fields) {
        const int c = cols.compare(a, b, f);
        if (c != 0)
            return c < 0;
    }
    // Falling back to the row number makes the order total, matching the creation-order tie-break
    // that sortRows gives.
    return a < b;
}

void sortRows(const Columns &cols, const std::vector<int> &fields, std::vector<quint32> &rows)
{
    rows.clear();
    // The vector grows only when too small, with slack of a sixty-fourth plus 16, so later sorts
    // of a slowly growing table reuse it.
    if (rows.capacity() < cols.rowCount()) {
        std::vector<quint32>().swap(rows);
        rows.reserve(cols.rowCount() + cols.rowCount() / 64 + 16);
        backWithMemory(rows);
    }
    for (quint32 r = 0; r < cols.rowCount(); ++r) {
        if (!(cols.flags(r) & Columns::Deleted))
            rows.push_back(r);
    }
    if (fields.empty())
        return;
    // Stable passes from the last field to the first; rows start in creation order, which is the
    // final tie-break. Text fields are counting passes over the ranks of their distinct texts,
    // and neighbouring text fields with few texts between them share one pass.
    constexpr quint64 kMostBuckets = 1 << 16;
    std::vector<quint32> sorted;
    sorted.reserve(rows.capacity());
    backWithMemory(sorted);
    sorted.resize(rows.size());
    std::vector<quint32> start;
    for (int last = int(fields.size()) - 1; last >= 0;) {
        const int f = fields[size_t(last)];
        if (cols.fields().at(f).type != FieldType::Text) {
            std::stable_sort(rows.begin(), rows.end(), [&](quint32 a, quint32 b) {
                return cols.compare(a, b, f) < 0;
            });
            --last;
            continue;
        }
        int first = last;
        // A text field needs one bucket per distinct text plus one for null. Neighbours join while
        // the product stays within 65536: 9 and 99 texts make 10 × 100 = 1000 buckets.
        quint64 buckets = cols.pool(f).size() + 1;
        while (first > 0 && cols.fields().at(fields[size_t(first - 1)]).type == FieldType::Text
               && buckets * (cols.pool(fields[size_t(first - 1)]).size() + 1) <= kMostBuckets) {
            --first;
            buckets *= cols.pool(fields[size_t(first)]).size() + 1;
        }
        struct Key
        {
            int field;
            const std::vector<quint32> *rank;
            quint32 size;
        };
        std::vector<Key> keys;
        for (int k = first; k <= last; ++k) {
            const int g = fields[size_t(k)];
            keys.push_back({g, &cols.pool(g).ranks(), cols.pool(g).size() + 1});
        }
        const auto bucket = [&](quint32 r) {
            quint32 b = 0;
            for (const Key &k : keys)
                b = b * k.size + (cols.isNull(r, k.field) ? 0u : (*k.rank)[cols.textIndex(r, k.field)] + 1);
            return b; // nulls first
        };
        // Counts each bucket one slot to the right and prefix-sums them into start offsets. Rows
        // are then placed in their current order, which keeps the pass stable.
        start.assign(buckets + 1, 0);
        for (quint32 r : rows)
            ++start[bucket(r) + 1];
        for (size_t i = 1; i < start.size(); ++i)
            start[i] += start[i - 1];
        for (quint32 r : rows)
            sorted[start[bucket(r)]++] = r;
        rows.swap(sorted);
        last = first - 1;
    }
}
