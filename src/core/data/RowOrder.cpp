#include "core/data/RowOrder.h"

#include "core/data/Memory.h"
#include "core/data/OnThreads.h"

#include <QThread>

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

namespace {
// Below this many rows one thread counts as soon as several would.
constexpr size_t kRowsForThreads = 1 << 17;

// Stable counting sort of rows into sorted by bucket(row), in [0, buckets). A large table is cut
// into pieces that threads count at once; each piece then writes its rows from where the pieces
// before it end in each bucket, so the order within a bucket stays the order of rows.
template<typename Bucket>
void countingPass(const std::vector<quint32> &rows,
                  std::vector<quint32> &sorted,
                  size_t buckets,
                  const Bucket &bucket)
{
    const size_t threads
            = rows.size() < kRowsForThreads ? 1 : size_t(std::max(QThread::idealThreadCount(), 1));
    const size_t pieces = threads == 1 ? 1 : threads * 4;
    std::vector<std::vector<quint32>> starts(pieces, std::vector<quint32>(buckets, 0));
    const auto bounds = [&](size_t p) {
        return std::pair{rows.begin() + ptrdiff_t(rows.size() * p / pieces),
                         rows.begin() + ptrdiff_t(rows.size() * (p + 1) / pieces)};
    };
    piecesOnThreads(threads, pieces, [&](size_t p) {
        const auto [from, to] = bounds(p);
        for (auto r = from; r != to; ++r)
            ++starts[p][bucket(*r)];
    });
    quint32 at = 0;
    for (size_t b = 0; b < buckets; ++b) {
        for (std::vector<quint32> &start : starts) {
            const quint32 count = start[b];
            start[b] = at;
            at += count;
        }
    }
    piecesOnThreads(threads, pieces, [&](size_t p) {
        const auto [from, to] = bounds(p);
        std::vector<quint32> &start = starts[p];
        for (auto r = from; r != to; ++r)
            sorted[start[bucket(*r)]++] = *r;
    });
}
} // namespace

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
    // final tie-break. Text fields are counting passes over the ranks of their distinct texts,
    // and neighbouring text fields with few texts between them share one pass.
    constexpr quint64 kMostBuckets = 1 << 16;
    std::vector<quint32> sorted;
    sorted.reserve(rows.capacity());
    backWithMemory(sorted);
    sorted.resize(rows.size());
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
        countingPass(rows, sorted, size_t(buckets), bucket);
        rows.swap(sorted);
        last = first - 1;
    }
}
