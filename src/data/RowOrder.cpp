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
    return a < b;
}

void sortRows(const Columns &cols, const std::vector<int> &fields, std::vector<quint32> &rows)
{
    rows.clear();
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
    // final tie-break. A text field is one counting pass over the ranks of its distinct texts.
    std::vector<quint32> sorted;
    sorted.reserve(rows.capacity());
    backWithMemory(sorted);
    sorted.resize(rows.size());
    for (auto it = fields.rbegin(); it != fields.rend(); ++it) {
        const int f = *it;
        if (cols.fields().at(f).type != FieldType::Text) {
            std::stable_sort(rows.begin(), rows.end(), [&](quint32 a, quint32 b) {
                return cols.compare(a, b, f) < 0;
            });
            continue;
        }
        const std::vector<quint32> &rank = cols.pool(f).ranks();
        const auto bucket = [&](quint32 r) {
            return cols.isNull(r, f) ? 0u : rank[cols.textIndex(r, f)] + 1; // nulls first
        };
        std::vector<quint32> start(rank.size() + 2, 0);
        for (quint32 r : rows)
            ++start[bucket(r) + 1];
        for (size_t i = 1; i < start.size(); ++i)
            start[i] += start[i - 1];
        for (quint32 r : rows)
            sorted[start[bucket(r)]++] = r;
        rows.swap(sorted);
    }
}
