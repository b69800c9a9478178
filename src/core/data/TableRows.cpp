#include "core/data/TableRows.h"

#include "core/data/OnThreads.h"
#include "core/data/Utf8Texts.h"

#include <QFile>

#include <exception>
#include <mutex>
#include <vector>

namespace TableFile {
namespace {

// Memory is backed a stretch ahead of the rows read, never for rows the file may not hold; a read
// looks whether it is to stop at each stretch.
constexpr quint32 kStretch = 65536;

void throwIfCancelled(const RowSource &source)
{
    if (source.cancel && source.cancel->load(std::memory_order_relaxed))
        throw SQLite::Exception("the read was stopped", SQLITE_INTERRUPT);
}

// Where the values of each field go; fields are taken type by type so the inner loops carry no
// switch. The pointers are into the columns' storage: bind() again after it moved. Texts go to
// the columns' own pools, or to the pools of a range.
template<typename Pool>
struct Targets
{
    struct Text
    {
        int col;
        quint64 bit;
        int field;
        Pool *pool;
        quint32 *out;
    };
    struct Number
    {
        int col;
        quint64 bit;
        int field;
        double *out;
    };
    struct Integer
    {
        int col;
        quint64 bit;
        int field;
        qint64 *out;
    };
    std::vector<Text> texts;
    std::vector<Number> numbers;
    std::vector<Integer> integers;
    quint64 *nulls = nullptr;
    quint32 *keys = nullptr;
    quint8 *flags = nullptr;

    // poolOf(f) is where the texts of field f go.
    template<typename PoolOf>
    Targets(const FieldList &fields, Columns &rows, const PoolOf &poolOf)
    {
        for (int f = 0; f < fields.size(); ++f) {
            const quint64 bit = quint64(1) << f;
            switch (fields.at(f).type) {
            case FieldType::Text:
                texts.push_back({f + 1, bit, f, poolOf(f), nullptr});
                break;
            case FieldType::Number:
                numbers.push_back({f + 1, bit, f, nullptr});
                break;
            default:
                integers.push_back({f + 1, bit, f, nullptr});
            }
        }
        bind(rows);
    }

    void bind(Columns &rows)
    {
        for (Text &t : texts)
            t.out = rows.textsOf(t.field).data();
        for (Number &t : numbers)
            t.out = rows.numbersOf(t.field).data();
        for (Integer &t : integers)
            t.out = rows.integersOf(t.field).data();
        nulls = rows.nullMasks().data();
        keys = rows.keys().data();
        flags = rows.allFlags().data();
    }

    static quint32 intern(TextPool &pool, const char *text, int size) { return pool.internUtf8(text, size); }
    static quint32 intern(Utf8Texts &pool, const char *text, int size) { return pool.intern(text, size); }

    // Decodes the current row of s into row pos. Each column's value is fetched once and read
    // through the light value calls: the connection is this thread's alone.
    void decode(sqlite3_stmt *s, quint32 pos, quint32 key) const
    {
        quint64 mask = 0;
        for (const Text &t : texts) {
            sqlite3_value *v = sqlite3_column_value(s, t.col);
            const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(v));
            if (!text) {
                mask |= t.bit;
                t.out[pos] = 0;
            } else {
                t.out[pos] = intern(*t.pool, text, sqlite3_value_bytes(v));
            }
        }
        for (const Number &t : numbers) {
            sqlite3_value *v = sqlite3_column_value(s, t.col);
            const bool null = sqlite3_value_type(v) == SQLITE_NULL;
            mask |= null ? t.bit : 0;
            t.out[pos] = null ? 0.0 : sqlite3_value_double(v);
        }
        for (const Integer &t : integers) {
            sqlite3_value *v = sqlite3_column_value(s, t.col);
            const bool null = sqlite3_value_type(v) == SQLITE_NULL;
            mask |= null ? t.bit : 0;
            t.out[pos] = null ? 0 : sqlite3_value_int64(v);
        }
        nulls[pos] = mask;
        keys[pos] = key;
        flags[pos] = Columns::Persisted;
    }
};

// One stretch of row ids, read into rows [begin, begin + capacity) by whichever connection takes it.
struct Range
{
    qint64 firstRowid = 0;
    qint64 lastRowid = 0;
    quint32 begin = 0;
    quint32 capacity = 0; // one row per id, so the rows of the range always fit
    quint32 count = 0;
    std::vector<Utf8Texts> pools;            // per field, its texts, numbered in the range
    std::vector<std::vector<quint32>> index; // per field, its texts' numbers in the columns' pools
    std::atomic<bool> read{false};
};

// The ranges and where the next one to take is. Cores are not alike (one may share its cache
// with busier work), so connections take ranges as they finish the last rather than a fixed share.
struct Work
{
    Work(const RowSource &source, Columns &rows, std::vector<Range> &ranges)
        : source(source)
        , rows(rows)
        , ranges(ranges)
    {}
    const RowSource &source;
    Columns &rows;
    std::vector<Range> &ranges;
    std::atomic<size_t> next{0};
    // The ranges before this one have their texts numbered in the columns' pools, in order.
    std::mutex numbering;
    size_t numbered = 0;
};

struct Connection
{
    sqlite3 *db = nullptr;
    ~Connection() { sqlite3_close_v2(db); }
    bool laterWrite = false;
    std::exception_ptr error;
};

void readRange(Work &work, Stmt &q, Range &range)
{
    sqlite3_stmt *s = q.get();
    sqlite3_reset(s);
    sqlite3_bind_int64(s, 1, range.firstRowid);
    sqlite3_bind_int64(s, 2, range.lastRowid);
    const Targets<Utf8Texts> targets(
            work.source.fields, work.rows, [&range](int f) { return &range.pools[size_t(f)]; });
    const quint32 end = range.begin + range.capacity;
    while (q.step()) {
        if (range.count == range.capacity)
            throw SQLite::Exception("more rows than row ids", SQLITE_CORRUPT);
        const quint32 pos = range.begin + range.count++;
        if ((pos - range.begin) % kStretch == 0) {
            throwIfCancelled(work.source);
            work.rows.backRows(pos, std::min(pos + kStretch, end));
        }
        targets.decode(s, pos, quint32(sqlite3_column_int64(s, 0)));
    }
}

// Numbers the texts of a range's own pools in the columns' pools, in the order a read in one piece
// would have met them; the range's rows are renumbered later.
void numberTexts(const RowSource &source, Columns &rows, Range &range)
{
    range.index.resize(size_t(source.fields.size()));
    for (int f = 0; f < source.fields.size(); ++f) {
        if (source.fields.at(f).type != FieldType::Text)
            continue;
        const Utf8Texts &own = range.pools[size_t(f)];
        TextPool &pool = rows.poolOf(f);
        std::vector<quint32> &index = range.index[size_t(f)];
        index.resize(own.size());
        for (quint32 i = 0; i < own.size(); ++i) {
            const QByteArrayView text = own.at(i);
            index[i] = pool.internUtf8(text.data(), text.size());
        }
    }
}

// Numbers the texts of every range read so far that follows the ranges already numbered.
void numberReadTexts(Work &work)
{
    while (work.numbered < work.ranges.size()
           && work.ranges[work.numbered].read.load(std::memory_order_acquire))
        numberTexts(work.source, work.rows, work.ranges[work.numbered++]);
}

// One connection of its own, taking ranges until none are left.
void readRanges(Work &work, Connection &c)
{
    const QByteArray path = QFile::encodeName(work.source.path);
    if (sqlite3_open_v2(path.constData(), &c.db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr)
        != SQLITE_OK)
        throw SQLite::Exception(c.db, sqlite3_errcode(c.db));
    sqlite3_busy_timeout(c.db, 5000);
    // No mapping of the file (PRAGMA mmap_size): it reads no sooner here, and a file another
    // program cut short beneath a mapping would end this program rather than fail the read.
    Stmt(c.db, "BEGIN").step();
    {
        Stmt q(c.db, "SELECT value FROM meta WHERE key = 'write_id'");
        const quint64 writeId = q.step() ? quint64(sqlite3_column_int64(q.get(), 0)) : 0;
        if (writeId != work.source.writeId) {
            c.laterWrite = true;
            return;
        }
    }
    Stmt q(c.db, "SELECT " + work.source.columns + " FROM rows WHERE rowid BETWEEN ? AND ? ORDER BY rowid");
    for (size_t r = work.next++; r < work.ranges.size(); r = work.next++) {
        readRange(work, q, work.ranges[r]);
        work.ranges[r].read.store(true, std::memory_order_release);
        // Numbering must follow the ranges' order, so it is done by whoever finds the next
        // range read, while the others go on reading; what is left is numbered at the end.
        std::unique_lock lock(work.numbering, std::try_to_lock);
        if (lock.owns_lock())
            numberReadTexts(work);
    }
}

// The range's rows, now at [at, at + count), take the numbers of their texts in the columns' pools.
void renumberTexts(const RowSource &source, Columns &rows, const Range &range, quint32 at)
{
    const PlainVector<quint64> &nulls = rows.nullMasks();
    for (int f = 0; f < source.fields.size(); ++f) {
        if (source.fields.at(f).type != FieldType::Text)
            continue;
        const std::vector<quint32> &index = range.index[size_t(f)];
        PlainVector<quint32> &texts = rows.textsOf(f);
        const quint64 bit = quint64(1) << f;
        for (quint32 pos = at; pos < at + range.count; ++pos)
            texts[pos] = (nulls[pos] & bit) ? 0 : index[texts[pos]];
    }
}

} // namespace

void readRowsInOrder(sqlite3 *db, const RowSource &source, Columns &rows)
{
    Stmt q(db, "SELECT " + source.columns + " FROM rows ORDER BY rowid");
    sqlite3_stmt *s = q.get();
    Targets<TextPool> targets(source.fields, rows, [&rows](int f) { return &rows.poolOf(f); });
    quint32 count = 0;
    quint32 size = 0;
    while (q.step()) {
        if (count == size) {
            throwIfCancelled(source);
            // Grows as the rows come, within the room reserved while there is some: the largest row
            // id says nothing of how many there are.
            const quint32 room = rows.rowCapacity();
            size = room > count ? std::min(room, count + kStretch) : count + kStretch;
            rows.sizeForLoad(size);
            rows.backRows(count, size);
            targets.bind(rows);
        }
        targets.decode(s, count, source.keepKeys ? quint32(sqlite3_column_int64(s, 0)) : count + 1);
        ++count;
    }
    rows.truncate(count);
}

bool readRowsInRanges(
        const RowSource &source, qint64 minRowid, qint64 maxRowid, int connections, Columns &rows)
{
    const quint64 span = quint64(maxRowid) - quint64(minRowid) + 1;
    Q_ASSERT(span < UINT32_MAX / 2 && connections > 1 && quint64(connections) <= span);
    // Many ranges a connection, so that one on a slower core reads fewer and both end together
    // (a million rows: 61 ranges end about 10 ms sooner than 16), but none so small that setting it
    // up costs more than it saves.
    constexpr quint64 kFewestIds = 16384;
    const quint64 pieces
            = std::clamp<quint64>(span / kFewestIds, quint64(connections), quint64(connections) * 32);
    const quint64 stretch = span / pieces;
    std::vector<Range> parts(static_cast<size_t>(pieces));
    for (size_t i = 0; i < parts.size(); ++i) {
        Range &r = parts[i];
        r.begin = quint32(stretch * i);
        r.capacity = quint32(i + 1 == parts.size() ? span - r.begin : stretch);
        r.firstRowid = qint64(quint64(minRowid) + r.begin);
        r.lastRowid = qint64(quint64(r.firstRowid) + r.capacity - 1);
        r.pools.resize(size_t(source.fields.size()));
    }
    rows.reserveForLoad(quint32(span));
    rows.sizeForLoad(quint32(span));

    Work work(source, rows, parts);
    std::vector<Connection> readers(static_cast<size_t>(connections));
    onThreads(readers.size(), [&work, &readers](size_t i) {
        try {
            readRanges(work, readers[i]);
        } catch (...) {
            readers[i].error = std::current_exception();
        }
    });
    for (const Connection &c : readers) {
        if (c.error)
            std::rethrow_exception(c.error);
    }
    for (const Connection &c : readers) {
        if (c.laterWrite)
            return false;
    }

    // Number the texts of the ranges not numbered yet, then close the gaps that missing row ids
    // left. Without gaps no row moves, and the ranges are renumbered on every core.
    numberReadTexts(work);
    quint32 at = 0;
    bool gaps = false;
    for (const Range &range : parts) {
        gaps = gaps || at != range.begin;
        at += range.count;
    }
    if (gaps) {
        at = 0;
        for (const Range &range : parts) {
            rows.moveRowsDown(range.begin, range.count, at);
            renumberTexts(source, rows, range, at);
            at += range.count;
        }
    } else {
        piecesOnThreads(readers.size(), parts.size(), [&](size_t i) {
            renumberTexts(source, rows, parts[i], parts[i].begin);
        });
    }
    rows.truncate(at);
    if (!source.keepKeys) {
        PlainVector<quint32> &keys = rows.keys();
        for (quint32 pos = 0; pos < at; ++pos)
            keys[pos] = pos + 1;
    }
    return true;
}

} // namespace TableFile
