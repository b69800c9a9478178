// The rows shown by a table store: index order and filter.
#include "data/Memory.h"
#include "data/SharedTable.h"
#include "data/TableStore.h"

#include <QCoreApplication>
#include <QDateTime>

#include <algorithm>
#include <numeric>

namespace {
// Applies one of the six filter operators to two values of the same type, so number and integer
// terms share one comparison. An operator outside the six makes the term fail.
template<typename T>
bool compareOp(const T &a, const T &b, FilterOp op)
{
    switch (op) {
    case FilterOp::Equal:
        return a == b;
    case FilterOp::NotEqual:
        return a != b;
    case FilterOp::Less:
        return a < b;
    case FilterOp::LessEqual:
        return a <= b;
    case FilterOp::Greater:
        return a > b;
    case FilterOp::GreaterEqual:
        return a >= b;
    }
    return false;
}

// A term's literal in the form the column keeps its values.
qint64 integerLiteral(const FilterTerm &term, FieldType type)
{
    // A Boolean literal becomes 1 or 0 and a date-time becomes milliseconds since the epoch;
    // anything else is read as a long long. For example, a true literal against a Boolean column
    // compares as 1.
    switch (type) {
    case FieldType::Boolean:
        return term.literal.toBool() ? 1 : 0;
    case FieldType::DateTime:
        return term.literal.toDateTime().toMSecsSinceEpoch();
    default:
        return term.literal.toLongLong();
    }
}
// Stands in the view for the row being inserted, which lives outside the shared rows.
constexpr quint32 kPendingRow = quint32(-2);
// Marks that there is no current row. It sits one above kPendingRow at the top of the quint32
// range.
constexpr quint32 kNoRow = quint32(-1);
} // namespace

// Compares two rows field by field in index order, and the first nonzero comparison decides. On a
// full tie the lower row number comes first. This matches rebuildOrder, whose stable passes start
// from ascending row numbers, so binary searches with this function place rows among equals in the
// same way.
bool TableStore::lessInIndex(quint32 a, quint32 b) const
{
    for (int f : m_indexFields) {
        const int c = cols().compare(a, b, f);
        if (c != 0)
            return c < 0;
    }
    return a < b;
}

// Keeps one vector per filter term, numbered across all groups in the same order passesFilter
// walks them. A text term's vector holds one entry per pool text, true where that text matches.
// Only pool entries added since the last call are computed, so this must run after new texts enter
// a pool and before passesFilter reads such a row. Non-text terms keep an empty vector so the
// numbering stays aligned.
void TableStore::prepareFilterMasks() const
{
    if (!m_filter)
        return;
    const auto &groups = m_filter->groups();
    size_t t = 0;
    for (const auto &group : groups) {
        for (const FilterTerm &term : group) {
            if (m_termMasks.size() <= t)
                m_termMasks.resize(t + 1);
            std::vector<char> &mask = m_termMasks[t++];
            if (fields().at(term.field).type != FieldType::Text)
                continue;
            const TextPool &pool = cols().pool(term.field);
            for (quint32 i = quint32(mask.size()); i < pool.size(); ++i)
                mask.push_back(termMatches(term, pool.at(i), FieldType::Text, m_filterCase));
        }
    }
}

// Groups are alternatives and the terms within a group must all hold; a null value fails its term.
// After a term fails, the remaining terms of the group are skipped, but t still advances. For
// example, with groups {A, B} and {C}, C reads mask 2 even when A failed.
bool TableStore::passesFilter(quint32 row) const
{
    if (!m_filtered || !m_filter || m_filter->isEmpty())
        return true;
    size_t t = 0;
    for (const auto &group : m_filter->groups()) {
        bool all = true;
        for (const FilterTerm &term : group) {
            const size_t maskIndex = t++;
            if (!all)
                continue;
            if (cols().isNull(row, term.field)) {
                all = false;
                continue;
            }
            const FieldType type = fields().at(term.field).type;
            if (type == FieldType::Text)
                all = m_termMasks[maskIndex][cols().textIndex(row, term.field)];
            else if (type == FieldType::Number)
                all = compareOp(cols().number(row, term.field), term.literal.toDouble(), term.op);
            else
                all = compareOp(cols().integer(row, term.field), integerLiteral(term, type), term.op);
        }
        if (all)
            return true;
    }
    return false;
}

void TableStore::rebuildOrder()
{
    m_order.clear();
    m_orderStale = false;
    // Another store on the table in the same order has done the sorting already.
    for (const TableStore *s : m_table->m_stores) {
        // Borrows the order of another store with the same index fields, but only if that order is
        // current.
        if (s != this && !s->m_orderStale && s->m_indexFields == m_indexFields) {
            assignBacked(m_order, s->m_order);
            return;
        }
    }
    const Columns &rows = cols();
    // Reserves one sixty-fourth more plus 16 slots so later inserts can land without reallocating.
    // Swapping with an empty vector releases the old buffer before the new one is reserved and
    // backed.
    if (m_order.capacity() < rows.rowCount()) {
        std::vector<quint32>().swap(m_order);
        m_order.reserve(rows.rowCount() + rows.rowCount() / 64 + 16);
        backWithMemory(m_order);
    }
    for (quint32 r = 0; r < rows.rowCount(); ++r) {
        if (!(rows.flags(r) & Columns::Deleted))
            m_order.push_back(r);
    }
    if (m_indexFields.empty())
        return;
    // Stable passes from the last index field to the first; rows start in creation order, which is
    // the final tie-break. A text field is one counting pass over the ranks of its distinct texts.
    std::vector<quint32> sorted(m_order.size());
    for (auto it = m_indexFields.rbegin(); it != m_indexFields.rend(); ++it) {
        const int f = *it;
        if (fields().at(f).type != FieldType::Text) {
            std::stable_sort(m_order.begin(), m_order.end(), [&](quint32 a, quint32 b) {
                return cols().compare(a, b, f) < 0;
            });
            continue;
        }
        const std::vector<quint32> &rank = cols().pool(f).ranks();
        const auto bucket = [&](quint32 r) {
            return cols().isNull(r, f) ? 0u : rank[cols().textIndex(r, f)] + 1; // nulls first
        };
        // A counting sort with bucket 0 for nulls and bucket k + 1 for rank k; the extra slot lets
        // the prefix sums give each bucket's first position. For example, texts [b, null, a] with
        // ranks a = 0 and b = 1 give buckets [2, 0, 1]. The counts are [0, 1, 1, 1], the prefix
        // sums are [0, 1, 2, 3], and the result is [null, a, b].
        std::vector<quint32> start(rank.size() + 2, 0);
        for (quint32 r : m_order)
            ++start[bucket(r) + 1];
        for (size_t i = 1; i < start.size(); ++i)
            start[i] += start[i - 1];
        for (quint32 r : m_order)
            sorted[start[bucket(r)]++] = r;
        // After the swap, sorted holds the previous pass's order at full size. The next pass
        // overwrites every slot.
        m_order.swap(sorted);
    }
}

void TableStore::rebuildView(quint32 keepRow)
{
    // The pending-row marker has to be noted before the clear so that it can be put back at the
    // end after filtering.
    const bool inserting = !m_view.empty() && m_view.back() == kPendingRow;
    m_view.clear();
    const bool everyRow = !m_filtered || !m_filter || m_filter->isEmpty();
    if (everyRow) {
        assignBacked(m_view, m_order);
    } else {
        prepareFilterMasks();
        for (quint32 r : m_order) {
            if (passesFilter(r))
                m_view.push_back(r);
        }
    }
    if (inserting)
        m_view.push_back(kPendingRow);
    int pos = 0;
    // If the row to keep was filtered out or is unknown, the current position falls back to 0.
    if (keepRow != quint32(-1)) {
        const auto it = std::find(m_view.begin(), m_view.end(), keepRow);
        if (it != m_view.end())
            pos = int(it - m_view.begin());
    }
    setCurrent(pos, CurrentNotice::Always);
    emit reset();
}

int TableStore::viewPosition(quint32 row) const
{
    // Searches only the real rows, leaving out a pending row at the end. The view is a filtered
    // subsequence of m_order, so it is sorted in index order; the result is the position where the
    // row belongs.
    const auto end = !m_view.empty() && m_view.back() == kPendingRow ? m_view.end() - 1 : m_view.end();
    const auto it = std::lower_bound(
            m_view.begin(), end, row, [this](quint32 a, quint32 b) { return lessInIndex(a, b); });
    return int(it - m_view.begin());
}

int TableStore::findInView(quint32 row) const
{
    const auto it = std::find(m_view.begin(), m_view.end(), row);
    return it == m_view.end() ? -1 : int(it - m_view.begin());
}

void TableStore::insertIntoOrder(quint32 row)
{
    // Expects that the row is not already in the order; the row goes before any equal entry with a
    // higher row number.
    const auto it = std::lower_bound(
            m_order.begin(), m_order.end(), row, [this](quint32 a, quint32 b) { return lessInIndex(a, b); });
    m_order.insert(it, row);
}

void TableStore::removeFromOrder(quint32 row)
{
    // The row's values may have changed since it was placed, so search it by number.
    const auto it = std::find(m_order.begin(), m_order.end(), row);
    if (it != m_order.end())
        m_order.erase(it);
}

bool TableStore::setFilter(const QString &text)
{
    clearError();
    std::optional<Filter> parsed;
    if (!text.trimmed().isEmpty()) {
        QString error;
        parsed = Filter::parse(text, fields(), &error);
        if (!parsed)
            return fail(ErrorKind::Filter, error);
    }
    m_filterText = text;
    m_filter = std::move(parsed);
    // Term numbering can change with a new filter, so every mask is recomputed.
    m_termMasks.clear();
    if (isOpen() && ensureBrowse())
        rebuildView(m_current >= 0 ? m_view[m_current] : quint32(-1));
    return true;
}

void TableStore::setFiltered(bool filtered)
{
    if (filtered == m_filtered)
        return;
    m_filtered = filtered;
    if (isOpen() && ensureBrowse())
        rebuildView(m_current >= 0 ? m_view[m_current] : quint32(-1));
}

void TableStore::setCaseInsensitive(bool insensitive)
{
    const auto cs = insensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
    if (cs == m_filterCase)
        return;
    m_filterCase = cs;
    // The masks were computed with the old case setting.
    m_termMasks.clear();
    if (isOpen() && ensureBrowse())
        rebuildView(m_current >= 0 ? m_view[m_current] : quint32(-1));
}

bool TableStore::indexFieldsOf(const QString &names, std::vector<int> *out)
{
    // Field names are separated by semicolons. Empty text yields no index fields, which leaves
    // rows in creation order. On an unknown name this stops and returns fail()'s value; names
    // already found stay in *out.
    const QStringList parts = names.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        const int f = fieldIndex(part.trimmed());
        if (f < 0) {
            return fail(ErrorKind::Value,
                        QCoreApplication::translate("TableStore", "There is no field %1 to order by.")
                                .arg(part.trimmed()));
        }
        out->push_back(f);
    }
    return true;
}

bool TableStore::setIndexFieldNames(const QString &names)
{
    clearError();
    std::vector<int> indexFields;
    if (!indexFieldsOf(names, &indexFields))
        return false;
    m_indexText = names;
    m_indexFields = std::move(indexFields);
    if (isOpen() && ensureBrowse()) {
        // The order is rebuilt before the view, because the view is drawn from the order.
        const quint32 keep = m_current >= 0 ? m_view[m_current] : quint32(-1);
        rebuildOrder();
        rebuildView(keep);
    }
    return true;
}

void TableStore::followCurrent(quint32 currentRow, int fallback)
{
    // If the current row is still shown, only its position changes, and a signal goes out only
    // when it moved. Otherwise the current moves to fallback, or to 0 when nothing was current,
    // and the previous eof and bof flags are put back. For example, if the current row at position
    // 5 was removed, the row that slid into position 5 becomes current.
    const bool wasEmpty = m_current < 0;
    const int pos = currentRow == kNoRow ? -1 : findInView(currentRow);
    if (pos >= 0 && !wasEmpty) {
        if (pos != m_current) {
            m_current = pos;
            emit currentChanged(pos);
        }
        return;
    }
    const bool eof = m_eof;
    const bool bof = m_bof;
    setCurrent(wasEmpty ? 0 : fallback, CurrentNotice::Always);
    // A walk that had reached an end stays there.
    if (!wasEmpty && !m_view.empty()) {
        m_eof = eof;
        m_bof = bof;
    }
}

void TableStore::rowPostedElsewhere(quint32 row, bool inserted)
{
    const quint32 currentRow = m_current >= 0 ? m_view[m_current] : kNoRow;
    int oldPos = -1;
    if (!inserted) {
        if (m_state == State::Edit && currentRow == row) {
            // Both stores edit the row: the one that posts last wins, as with any two editors.
        }
        // Finds the old view position before the order changes. A row that was filtered out has
        // none and is handled below like a new row.
        oldPos = findInView(row);
        removeFromOrder(row);
    }
    insertIntoOrder(row);
    // The posted row may carry a text that is new to the pool, and its mask entry has to exist
    // before passesFilter reads it.
    prepareFilterMasks();
    if (oldPos >= 0) {
        m_view.erase(m_view.begin() + oldPos);
        const int newPos = passesFilter(row) ? viewPosition(row) : -1;
        // If the row keeps its place, listeners get a change notice instead of a removal and an
        // insertion, and the current row needs no update.
        if (newPos == oldPos) {
            m_view.insert(m_view.begin() + newPos, row);
            emit rowChanged(newPos);
            return;
        }
        emit rowsRemoved(oldPos, oldPos);
        if (newPos >= 0) {
            m_view.insert(m_view.begin() + newPos, row);
            emit rowsInserted(newPos, newPos);
        }
        followCurrent(currentRow, oldPos);
        return;
    }
    // A row that does not pass the filter changes only the order, not the view.
    if (!passesFilter(row))
        return;
    const int newPos = viewPosition(row);
    m_view.insert(m_view.begin() + newPos, row);
    emit rowsInserted(newPos, newPos);
    followCurrent(currentRow, m_current);
}

void TableStore::rowRemovedElsewhere(quint32 row)
{
    const quint32 currentRow = m_current >= 0 ? m_view[m_current] : kNoRow;
    // An edit of a row that is gone is abandoned before the row leaves the order.
    if (m_state == State::Edit && currentRow == row)
        cancel(); // the row is gone
    // The row is removed from the order even when the filter hides it from the view.
    removeFromOrder(row);
    const int pos = findInView(row);
    if (pos < 0)
        return;
    m_view.erase(m_view.begin() + pos);
    emit rowsRemoved(pos, pos);
    followCurrent(currentRow == row ? kNoRow : currentRow, pos);
}

void TableStore::rowsRemovedElsewhere()
{
    const Columns &rows = cols();
    const auto gone = [&rows](quint32 r) {
        // The Deleted flag is what marks a row as gone. The pending row never is, since it is not
        // among the shared rows.
        return r != kPendingRow && (rows.flags(r) & Columns::Deleted);
    };
    const quint32 currentRow = m_current >= 0 ? m_view[m_current] : kNoRow;
    if (m_state == State::Edit && gone(currentRow))
        cancel();
    m_order.erase(std::remove_if(m_order.begin(), m_order.end(), gone), m_order.end());
    const size_t before = m_view.size();
    m_view.erase(std::remove_if(m_view.begin(), m_view.end(), gone), m_view.end());
    // No signals are sent when none of the shown rows went away.
    if (m_view.size() == before)
        return;
    const int pos = currentRow != kNoRow && !gone(currentRow) ? findInView(currentRow) : -1;
    const int count = int(m_view.size());
    // The current row stays on its row when that row survives. Otherwise it keeps its position,
    // clamped to the shorter view. For example, with 10 rows, current 9 and three rows removed,
    // the current becomes 6; an empty view gets -1 and both ends set.
    m_current = count == 0 ? -1 : std::clamp(pos >= 0 ? pos : m_current, 0, count - 1);
    if (count == 0)
        m_eof = m_bof = true;
    emit reset();
    emit currentChanged(m_current);
}

void TableStore::tableReloaded()
{
    // The rows are others now: nothing being edited here refers to them any more.
    if (m_state == State::Insert)
        m_view.pop_back();
    if (isEditing())
        setState(State::Browse);
    if (m_adoptsLayout)
        m_fields = cols().fields();
    m_termMasks.clear();
    rebuildOrder();
    rebuildView(kNoRow);
}

// map takes each old row number to its new one; the pending marker is left alone. Entries keep
// their sequence, so nothing is sorted again.
void TableStore::remapRows(const std::vector<quint32> &map)
{
    for (quint32 &r : m_order)
        r = map[r];
    for (quint32 &r : m_view) {
        if (r != kPendingRow)
            r = map[r];
    }
}
