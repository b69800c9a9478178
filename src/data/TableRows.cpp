#include "data/TableRows.h"

#include <QFile>

#include <exception>
#include <system_error>
#include <thread>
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
// switch. The pointers are into the columns' storage: bind() again after it moved.
struct Targets
{
    struct Text
    {
        int col;
        quint64 bit;
        int field;
        TextPool *pool;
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

    // pools[f], when given, takes the texts of field f instead of the column's own pool.
    Targets(const FieldList &fields, Columns &rows, std::vector<TextPool> *pools = nullptr)
    {
        for (int f = 0; f < fields.size(); ++f) {
            const quint64 bit = quint64(1) << f;
            switch (fields.at(f).type) {
            case FieldType::Text:
                texts.push_back({f + 1, bit, f, pools ? &(*pools)[size_t(f)] : &rows.poolOf(f), nullptr});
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
                t.out[pos] = t.pool->internUtf8(text, sqlite3_value_bytes(v));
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

// One stretch of row ids, read by a connection of its own into rows [begin, begin + capacity).
struct Range
{
    qint64 firstRowid = 0;
    qint64 lastRowid = 0;
    quint32 begin = 0;
    quint32 capacity = 0; // one row per id, so the rows of the range always fit
    quint32 count = 0;
    std::vector<TextPool> pools; // its own texts, unless it is the first range
    bool laterWrite = false;
    std::exception_ptr error;
};

struct Connection
{
    sqlite3 *db = nullptr;
    ~Connection() { sqlite3_close_v2(db); }
};

void readRange(const RowSource &source, Columns &rows, Range &range)
{
    Connection c;
    const QByteArray path = QFile::encodeName(source.path);
    if (sqlite3_open_v2(path.constData(), &c.db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr)
        != SQLITE_OK)
        throw SQLite::Exception(c.db, sqlite3_errcode(c.db));
    sqlite3_busy_timeout(c.db, 5000);
    Stmt(c.db, "BEGIN").step();
    {
        Stmt q(c.db, "SELECT value FROM meta WHERE key = 'write_id'");
        const quint64 writeId = q.step() ? quint64(sqlite3_column_int64(q.get(), 0)) : 0;
        if (writeId != source.writeId) {
            range.laterWrite = true;
            return;
        }
    }
    Stmt q(c.db, "SELECT " + source.columns + " FROM rows WHERE rowid BETWEEN ? AND ? ORDER BY rowid");
    sqlite3_stmt *s = q.get();
    sqlite3_bind_int64(s, 1, range.firstRowid);
    sqlite3_bind_int64(s, 2, range.lastRowid);
    const Targets targets(source.fields, rows, range.pools.empty() ? nullptr : &range.pools);
    const quint32 end = range.begin + range.capacity;
    while (q.step()) {
        if (range.count == range.capacity)
            throw SQLite::Exception("more rows than row ids", SQLITE_CORRUPT);
        const quint32 pos = range.begin + range.count++;
        if ((pos - range.begin) % kStretch == 0) {
            throwIfCancelled(source);
            rows.backRows(pos, std::min(pos + kStretch, end));
        }
        targets.decode(s, pos, quint32(sqlite3_column_int64(s, 0)));
    }
}

// The texts of range r's own pools, numbered in the columns' pools, in the order a read in one
// piece would have met them.
void shareTexts(const RowSource &source, Columns &rows, Range &range, quint32 at)
{
    for (int f = 0; f < source.fields.size(); ++f) {
        if (source.fields.at(f).type != FieldType::Text)
            continue;
        const TextPool &own = range.pools[f];
        TextPool &pool = rows.poolOf(f);
        std::vector<quint32> index(own.size());
        for (quint32 i = 0; i < own.size(); ++i)
            index[i] = pool.intern(own.at(i));
        PlainVector<quint32> &texts = rows.textsOf(f);
        const PlainVector<quint64> &nulls = rows.nullMasks();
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
    Targets targets(source.fields, rows);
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

bool readRowsInRanges(const RowSource &source, qint64 minRowid, qint64 maxRowid, int ranges, Columns &rows)
{
    const quint64 span = quint64(maxRowid) - quint64(minRowid) + 1;
    Q_ASSERT(span < UINT32_MAX / 2 && ranges > 1 && quint64(ranges) <= span);
    const quint64 stretch = span / quint64(ranges);
    std::vector<Range> parts(static_cast<size_t>(ranges));
    for (int i = 0; i < ranges; ++i) {
        Range &r = parts[size_t(i)];
        r.begin = quint32(stretch * quint64(i));
        r.capacity = quint32(i + 1 == ranges ? span - r.begin : stretch);
        r.firstRowid = qint64(quint64(minRowid) + r.begin);
        r.lastRowid = qint64(quint64(r.firstRowid) + r.capacity - 1);
        if (i > 0)
            r.pools.resize(size_t(source.fields.size()));
    }
    rows.reserveForLoad(quint32(span));
    rows.sizeForLoad(quint32(span));

    const auto run = [&source, &rows](Range &r) {
        try {
            readRange(source, rows, r);
        } catch (...) {
            r.error = std::current_exception();
        }
    };
    std::vector<std::thread> threads;
    std::vector<Range *> inline_;
    for (size_t i = 1; i < parts.size(); ++i) {
        try {
            threads.emplace_back(run, std::ref(parts[i]));
        } catch (const std::system_error &) {
            inline_.push_back(&parts[i]); // no thread to be had: read it here after all
        }
    }
    run(parts[0]);
    for (Range *r : inline_)
        run(*r);
    for (std::thread &t : threads)
        t.join();
    for (const Range &r : parts) {
        if (r.error)
            std::rethrow_exception(r.error);
    }
    for (const Range &r : parts) {
        if (r.laterWrite)
            return false;
    }

    // Close the gaps that missing row ids left, and number every range's texts in the columns'.
    quint32 at = parts[0].count;
    for (size_t i = 1; i < parts.size(); ++i) {
        Range &r = parts[i];
        rows.moveRowsDown(r.begin, r.count, at);
        shareTexts(source, rows, r, at);
        at += r.count;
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
