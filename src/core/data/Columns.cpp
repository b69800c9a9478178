/*
 * Stores table rows column by column. Each field keeps a vector of its own type: text indexes into
 * a per-column string pool, doubles for Number, and 64-bit integers for every other type. Each row
 * also has a 64-bit null mask, a key and flags. Rows come from appendRow, which makes them
 * all-null, or from sizeForLoad for bulk loading. Values go in through typed setters or setValue,
 * which converts and validates a QVariant, and come out as QVariants through value(). compare
 * orders rows with nulls first, and compact drops rows flagged Deleted and returns where each old
 * row went.
 */
#include "core/data/Columns.h"

#include <QDateTime>
#include <algorithm>

#include <cmath>
#include <limits>

bool isIntegerStored(FieldType type)
{
    // Every type other than Text and Number keeps its values in the integers vector, matching the
    // default case of forEachValueVector.
    return type != FieldType::Text && type != FieldType::Number;
}

void Columns::reset(const FieldList &fields)
{
    // The limit is set by the per-row null mask, which has one bit per field in a quint64.
    Q_ASSERT(fields.size() <= 64);
    m_fields = fields;
    // Clearing the columns also drops their string pools, so the store starts empty with no rows.
    m_cols.clear();
    m_cols.resize(fields.size());
    for (int i = 0; i < fields.size(); ++i)
        m_cols[i].type = fields.at(i).type;
    m_nulls.clear();
    m_keys.clear();
    m_flags.clear();
}

template<typename F>
void Columns::forEachVector(F &&f)
{
    // Visits the unused vectors of each column too, plus nulls, keys and flags, for operations
    // that must touch every row-sized array.
    for (Column &c : m_cols) {
        f(c.texts);
        f(c.numbers);
        f(c.integers);
    }
    f(m_nulls);
    f(m_keys);
    f(m_flags);
}

// Only the vector of a column's own type holds its values.
template<typename F>
void Columns::forEachValueVector(F &&f)
{
    for (Column &c : m_cols) {
        switch (c.type) {
        case FieldType::Text:
            f(c.texts);
            break;
        case FieldType::Number:
            f(c.numbers);
            break;
        default:
            f(c.integers);
        }
    }
}

quint32 Columns::appendRow(quint32 key)
{
    forEachValueVector([](auto &v) { v.emplace_back(0); });
    // Every field starts null, e.g. three fields give the mask 0b111; with 64 fields, shifting by
    // 64 is undefined, so the full mask is written directly.
    m_nulls.push_back(m_fields.size() == 64 ? ~quint64(0) : (quint64(1) << m_fields.size()) - 1);
    m_keys.push_back(key);
    m_flags.push_back(0);
    return rowCount() - 1;
}

void Columns::popRow()
{
    // Undoes appendRow; it assumes at least one row exists.
    forEachValueVector([](auto &v) { v.pop_back(); });
    m_nulls.pop_back();
    m_keys.pop_back();
    m_flags.pop_back();
}

void Columns::reserve(quint32 rows)
{
    forEachValueVector([rows](auto &v) { v.reserve(rows); });
    m_nulls.reserve(rows);
    m_keys.reserve(rows);
    m_flags.reserve(rows);
}

void Columns::reserveForLoad(quint32 rows)
{
    // Room to grow: the first append after a load must not copy every column of a large table.
    reserve(rows + std::max<quint32>(1024, rows / 64));
}

void Columns::backRows(quint32 from, quint32 to)
{
    forEachVector([from, to](auto &v) { backWithMemory(v, from, to); });
}

void Columns::sizeForLoad(quint32 rows)
{
    // New entries are zero, including the null masks, so every field counts as set until the
    // loader marks its nulls.
    forEachValueVector([rows](auto &v) { v.resize(rows); });
    m_nulls.resize(rows);
    m_keys.resize(rows);
    m_flags.resize(rows);
}

void Columns::moveRowsDown(quint32 from, quint32 count, quint32 to)
{
    Q_ASSERT(to <= from);
    // Copying forward is sound for overlapping ranges only because the destination never lies
    // after the source.
    if (to == from || count == 0)
        return;
    forEachVector([from, count, to](auto &v) {
        // Vectors shorter than the range, such as the unused type vectors of a column, are left
        // alone.
        if (v.size() >= size_t(from) + count)
            std::copy(v.begin() + from, v.begin() + from + count, v.begin() + to);
    });
}

void Columns::truncate(quint32 rows)
{
    forEachVector([rows](auto &v) {
        if (v.size() > rows) {
            v.resize(rows);
            releaseBeyondSize(v);
        }
    });
}

QVariant Columns::value(quint32 row, int field) const
{
    if (isNull(row, field))
        return {};
    const Column &c = m_cols[field];
    switch (c.type) {
    case FieldType::Text:
        return c.pool.at(c.texts[row]);
    case FieldType::Number:
        return c.numbers[row];
    case FieldType::AutoInc:
    case FieldType::Integer: {
        // A file may hold numbers wider than the field's; they are shown whole, never cut.
        const qint64 v = c.integers[row];
        return v == qint64(int(v)) ? QVariant(int(v)) : QVariant(qlonglong(v));
    }
    case FieldType::LargeInt:
        return qlonglong(c.integers[row]);
    case FieldType::Boolean:
        return c.integers[row] != 0;
    case FieldType::DateTime:
        // Date-times are stored as milliseconds since the epoch.
        return QDateTime::fromMSecsSinceEpoch(c.integers[row]);
    }
    return {};
}

void Columns::setNull(quint32 row, int field, bool null)
{
    if (null)
        m_nulls[row] |= quint64(1) << field;
    else
        m_nulls[row] &= ~(quint64(1) << field);
}

void Columns::setNumber(quint32 row, int field, double v)
{
    m_cols[field].numbers[row] = v;
    setNull(row, field, false);
}

void Columns::setInteger(quint32 row, int field, qint64 v)
{
    m_cols[field].integers[row] = v;
    setNull(row, field, false);
}

void Columns::setTextUtf8(quint32 row, int field, const char *data, qsizetype size)
{
    Column &c = m_cols[field];
    // The row holds only the pool index; equal texts share one index.
    c.texts[row] = c.pool.internUtf8(data, size);
    setNull(row, field, false);
}

void Columns::copyRow(quint32 row, const Columns &from, quint32 fromRow)
{
    for (int f = 0; f < fieldCount(); ++f) {
        Column &c = m_cols[f];
        const Column &o = from.m_cols[f];
        switch (c.type) {
        case FieldType::Text:
            // Pool indexes belong to the source column's pool, so text is interned again here; a
            // null text stores index 0. Both stores are assumed to have the same fields, and keys
            // and flags are not copied.
            c.texts[row] = from.isNull(fromRow, f) ? 0 : c.pool.intern(o.pool.at(o.texts[fromRow]));
            break;
        case FieldType::Number:
            c.numbers[row] = o.numbers[fromRow];
            break;
        default:
            c.integers[row] = o.integers[fromRow];
        }
    }
    m_nulls[row] = from.m_nulls[fromRow];
}

namespace {
bool toInteger(const QVariant &value, qint64 min, qint64 max, qint64 *out)
{
    bool ok = false;
    qint64 v = 0;
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float) {
        const double d = value.toDouble();
        // A double must be finite, whole and in range, e.g. 3.0 gives 3 while 2.5 or NaN are
        // refused.
        ok = std::isfinite(d) && d == std::trunc(d) && d >= double(min) && d <= double(max);
        v = qint64(d);
    } else if (value.typeId() == QMetaType::QString) {
        // Text is trimmed first, so " 12 " is read as 12.
        v = value.toString().trimmed().toLongLong(&ok);
    } else {
        v = value.toLongLong(&ok);
    }
    if (!ok || v < min || v > max)
        return false;
    *out = v;
    return true;
}
} // namespace

bool Columns::setValue(quint32 row, int field, const QVariant &value)
{
    // A null QString is not treated as null; it goes on as a text value, so a Text field gets an
    // empty string.
    if (value.isNull() && value.typeId() != QMetaType::QString) {
        setNull(row, field, true);
        return true;
    }
    Column &c = m_cols[field];
    switch (c.type) {
    case FieldType::Text: {
        QString text = value.toString();
        const int width = m_fields.at(field).width;
        // A width of 0 or less means no limit; with width 10, "ABCDEFGHIJKL" is kept as
        // "ABCDEFGHIJ".
        if (width > 0 && text.size() > width)
            text.truncate(width);
        c.texts[row] = c.pool.intern(text);
        break;
    }
    case FieldType::Number: {
        bool ok = false;
        const double d = value.typeId() == QMetaType::QString ? value.toString().trimmed().toDouble(&ok)
                                                              : value.toDouble(&ok);
        // On a refused value the row keeps its old value and null bit.
        if (!ok)
            return false;
        c.numbers[row] = d;
        break;
    }
    case FieldType::AutoInc:
    case FieldType::Integer: {
        qint64 v = 0;
        // Integer and AutoInc fields accept only the 32-bit range, although the storage is 64-bit.
        if (!toInteger(value, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max(), &v))
            return false;
        c.integers[row] = v;
        break;
    }
    case FieldType::LargeInt: {
        qint64 v = 0;
        if (!toInteger(value, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max(), &v))
            return false;
        c.integers[row] = v;
        break;
    }
    case FieldType::Boolean:
        if (value.typeId() == QMetaType::QString) {
            const QString s = value.toString().trimmed();
            // Text is matched without regard to case after trimming: "true" or "1" and "false" or
            // "0"; anything else, such as "yes", is refused.
            if (s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || s == QLatin1String("1"))
                c.integers[row] = 1;
            else if (s.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0 || s == QLatin1String("0"))
                c.integers[row] = 0;
            else
                return false;
        } else {
            if (!value.canConvert<bool>())
                return false;
            c.integers[row] = value.toBool() ? 1 : 0;
        }
        break;
    case FieldType::DateTime: {
        QDateTime dt = value.toDateTime();
        // A QDate that does not convert directly is taken at the start of its day.
        if (!dt.isValid() && value.typeId() == QMetaType::QDate)
            dt = value.toDate().startOfDay();
        if (!dt.isValid())
            return false;
        c.integers[row] = dt.toMSecsSinceEpoch();
        break;
    }
    }
    setNull(row, field, false);
    return true;
}

int Columns::compare(quint32 a, quint32 b, int field) const
{
    const bool na = isNull(a, field);
    const bool nb = isNull(b, field);
    // Null sorts before any value: a null against a value gives -1, and two nulls give 0.
    if (na || nb)
        return int(nb) - int(na);
    const Column &c = m_cols[field];
    switch (c.type) {
    case FieldType::Text: {
        const quint32 ta = c.texts[a];
        const quint32 tb = c.texts[b];
        // Interned texts share an index, so equal indexes mean equal text without comparing
        // strings.
        if (ta == tb)
            return 0;
        return QString::compare(c.pool.at(ta), c.pool.at(tb), Qt::CaseSensitive) < 0 ? -1 : 1;
    }
    case FieldType::Number: {
        const double x = c.numbers[a];
        const double y = c.numbers[b];
        // A NaN is neither less nor greater, so it compares equal to anything.
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    default: {
        const qint64 x = c.integers[a];
        const qint64 y = c.integers[b];
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    }
}

std::vector<quint32> Columns::compact()
{
    // Deleted rows map to the largest quint32; the others map to their new index, e.g. with row 1
    // deleted out of four, the map is {0, max, 1, 2}.
    std::vector<quint32> map(rowCount(), std::numeric_limits<quint32>::max());
    quint32 out = 0;
    for (quint32 r = 0; r < rowCount(); ++r) {
        if (m_flags[r] & Deleted)
            continue;
        map[r] = out;
        // Rows before the first deleted one are already in place and are not copied.
        if (out != r) {
            for (Column &c : m_cols) {
                switch (c.type) {
                case FieldType::Text:
                    c.texts[out] = c.texts[r];
                    break;
                case FieldType::Number:
                    c.numbers[out] = c.numbers[r];
                    break;
                default:
                    c.integers[out] = c.integers[r];
                }
            }
            m_nulls[out] = m_nulls[r];
            m_keys[out] = m_keys[r];
            m_flags[out] = m_flags[r];
        }
        ++out;
    }
    // The surviving rows now fill indexes 0 to out-1; the rest are dropped from every vector.
    while (rowCount() > out)
        popRow();
    return map;
}
