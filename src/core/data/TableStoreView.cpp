// The rows shown by a table store: index order and filter.
#include "core/data/SharedTable.h"
#include "core/data/TableStore.h"

#include <QCoreApplication>
#include <QDateTime>

#include <algorithm>
#include <numeric>

namespace {
// Every operator of FilterOp returns from the switch; the final false is reached only for a value
// outside the enum.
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
    // Boolean literals become 1 or 0 and DateTime literals milliseconds since the epoch, so they
    // compare directly with the integer the column returns for that row.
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
// Passed as keepRow when no row should be kept: findInView is skipped and the cursor goes to the
// first row.
constexpr quint32 kNoRow = quint32(-1);
} // namespace

bool TableStore::lessInIndex(quint32 a, quint32 b) const
{
    return rowLess(cols(), m_indexFields, a, b);
}

// Masks are indexed by the term's position counted across all groups, the same count passesFilter
// uses. A non-text term still takes a slot, left empty, so later positions stay aligned. Each text
// mask grows only by pool entries it has not seen yet: with 3 entries and a pool of 5 texts, only
// texts 3 and 4 are tested. Callers clear m_termMasks when the terms or the case rule change,
// since old entries would then be wrong.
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

// Groups are alternatives and the terms of one group must all hold; a null field fails its term.
bool TableStore::passesFilter(quint32 row) const
{
    if (!m_filtered || !m_filter || m_filter->isEmpty())
        return true;
    size_t t = 0;
    for (const auto &group : m_filter->groups()) {
        bool all = true;
        for (const FilterTerm &term : group) {
            // The index advances even for terms skipped after a failure, so the next group's terms
            // still find their own masks.
            const size_t maskIndex = t++;
            if (!all)
                continue;
            if (cols().isNull(row, term.field)) {
                all = false;
                continue;
            }
            const FieldType type = fields().at(term.field).type;
            // Relies on prepareFilterMasks having run after this row's text entered the pool;
            // otherwise the index falls past the mask.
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

bool TableStore::showsEveryRow() const
{
    return !m_filtered || !m_filter || m_filter->isEmpty();
}

void TableStore::takeOrder()
{
    m_order = m_table->orderBy(m_indexFields);
}

void TableStore::rebuildView(quint32 keepRow)
{
    // Without an active filter the order is shown directly and m_view's memory is released.
    m_allShown = showsEveryRow();
    if (m_allShown) {
        std::vector<quint32>().swap(m_view);
    } else {
        prepareFilterMasks();
        m_view.clear();
        for (quint32 r : m_order->rows) {
            if (passesFilter(r))
                m_view.push_back(r);
        }
    }
    // A kept row that is now filtered out gives -1, and std::max puts the cursor on the first row.
    const int pos = keepRow == kNoRow ? -1 : findInView(keepRow);
    setCurrent(std::max(pos, 0), CurrentNotice::Always);
    emit reset();
}

quint32 TableStore::viewRow(int pos) const
{
    const std::vector<quint32> &rows = shownRows();
    // Positions past the shown rows map to the row being inserted, which is displayed after them.
    return size_t(pos) < rows.size() ? rows[pos] : kPendingRow;
}

int TableStore::viewPosition(quint32 row) const
{
    const std::vector<quint32> &rows = shownRows();
    // A binary search that only holds while the shown rows are sorted by lessInIndex; it gives the
    // slot a row should occupy, whether or not it is already there.
    const auto it = std::lower_bound(
            rows.begin(), rows.end(), row, [this](quint32 a, quint32 b) { return lessInIndex(a, b); });
    return int(it - rows.begin());
}

int TableStore::findInView(quint32 row) const
{
    const std::vector<quint32> &rows = shownRows();
    if (row == kPendingRow)
        return m_pendingShown ? int(rows.size()) : -1;
    // A linear scan, since the row's index values may have changed and its slot cannot be searched
    // for.
    const auto it = std::find(rows.begin(), rows.end(), row);
    return it == rows.end() ? -1 : int(it - rows.begin());
}

bool TableStore::setFilter(const QString &text)
{
    clearError();
    std::optional<Filter> parsed;
    if (!text.trimmed().isEmpty()) {
        QString error;
        parsed = Filter::parse(text, fields(), &error);
        // On a parse error the previous filter and its text remain in force.
        if (!parsed)
            return fail(ErrorKind::Filter, error);
    }
    m_filterText = text;
    m_filter = std::move(parsed);
    m_termMasks.clear();
    // The view follows the new filter only when the rows are in and a row being edited could be
    // posted; the current row stays under the cursor if it still passes.
    if (isOpen() && !isLoading() && ensureBrowse())
        rebuildView(m_current >= 0 ? viewRow(m_current) : kNoRow);
    return true;
}

void TableStore::setFiltered(bool filtered)
{
    if (filtered == m_filtered)
        return;
    m_filtered = filtered;
    if (isOpen() && !isLoading() && ensureBrowse())
        rebuildView(m_current >= 0 ? viewRow(m_current) : kNoRow);
}

void TableStore::setCaseInsensitive(bool insensitive)
{
    const auto cs = insensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
    if (cs == m_filterCase)
        return;
    m_filterCase = cs;
    m_termMasks.clear();
    if (isOpen() && !isLoading() && ensureBrowse())
        rebuildView(m_current >= 0 ? viewRow(m_current) : kNoRow);
}

bool TableStore::indexFieldsOf(const QString &names, std::vector<int> *out)
{
    // Names are separated by ';' and empty parts are skipped, so "Name;;Date" gives two fields. On
    // an unknown name, fields found before it are already in out.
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
    if (isOpen() && !isLoading() && ensureBrowse()) {
        // Read before takeOrder, because viewRow looks the position up in the old order.
        const quint32 keep = m_current >= 0 ? viewRow(m_current) : kNoRow;
        takeOrder();
        rebuildView(keep);
    }
    return true;
}

void TableStore::beginMove(quint32 row, bool inserted, bool posting, Move &move) const
{
    move.currentRow = m_current >= 0 ? viewRow(m_current) : kNoRow;
    // A posted insert was displayed after the shown rows, and a posted edit sits under this
    // store's cursor; other stores never showed an inserted row, so it has no old position.
    if (posting)
        move.oldPos = inserted ? int(shownRows().size()) : m_current;
    else
        move.oldPos = inserted ? -1 : findInView(row);
}

void TableStore::leaveView(quint32 row, bool posting, Move &move)
{
    // The row is dropped from m_view only if it is still at oldPos.
    if (!m_allShown && move.oldPos >= 0 && size_t(move.oldPos) < m_view.size() && m_view[move.oldPos] == row)
        m_view.erase(m_view.begin() + move.oldPos);
    if (posting)
        m_pendingShown = false;
    prepareFilterMasks(); // the row may have brought texts the filter has not seen
    move.newPos = passesFilter(row) ? viewPosition(row) : -1;
    // A row that stays at the same position is reported by finishMove as changed rather than
    // removed and inserted.
    if (move.oldPos >= 0 && move.oldPos != move.newPos)
        emit rowsRemoved(move.oldPos, move.oldPos);
}

void TableStore::finishMove(quint32 row, bool posting, const Move &move)
{
    if (move.newPos >= 0 && !m_allShown)
        m_view.insert(m_view.begin() + move.newPos, row);
    if (move.newPos >= 0 && move.newPos == move.oldPos)
        emit rowChanged(move.newPos);
    else if (move.newPos >= 0)
        emit rowsInserted(move.newPos, move.newPos);
    if (posting || move.currentRow == row) {
        // A row that no longer passes leaves the cursor at its old position, clamped by
        // setCurrent.
        setCurrent(move.newPos >= 0 ? move.newPos : move.oldPos, CurrentNotice::Always);
        return;
    }
    if (m_current < 0) {
        setCurrent(0);
        return;
    }
    // The cursor stays on its row, wherever the change moved it.
    int current = m_current;
    // Cursor at 5: a row moving from 2 to 7 leaves it at 4; one moving from 7 to 2 makes it 6.
    if (move.oldPos >= 0 && move.oldPos < current)
        --current;
    if (move.newPos >= 0 && move.newPos <= current)
        ++current;
    if (current != m_current) {
        m_current = current;
        emit currentChanged(current);
    }
}

void TableStore::rowRemovedFromTable(quint32 row, int oldPos, quint32 currentRow)
{
    if (oldPos < 0)
        return;
    if (!m_allShown)
        m_view.erase(m_view.begin() + oldPos);
    emit rowsRemoved(oldPos, oldPos);
    // When the cursor's row went, the cursor keeps its position, now on the following row or
    // clamped to the last.
    if (currentRow == row) {
        setCurrent(oldPos, CurrentNotice::Always);
    } else if (oldPos < m_current) {
        --m_current;
        emit currentChanged(m_current);
    }
}

void TableStore::rowsRemovedFromTable(bool remover, int shownBefore, quint32 currentRow)
{
    const Columns &rows = cols();
    const auto gone = [&rows](quint32 r) {
        // The bound check makes kNoRow and kPendingRow count as not removed.
        return r < rows.rowCount() && (rows.flags(r) & Columns::Deleted);
    };
    if (!m_allShown)
        m_view.erase(std::remove_if(m_view.begin(), m_view.end(), gone), m_view.end());
    if (remover) {
        // In the store that removed them every shown row is gone, so the whole former range is
        // reported at once.
        emit rowsRemoved(0, shownBefore - 1);
        setCurrent(0, CurrentNotice::Always);
        return;
    }
    const int count = rowsShown();
    if (count == shownBefore)
        return;
    const int pos = gone(currentRow) ? -1 : findInView(currentRow);
    // The cursor follows its row; if that row was removed it keeps its index, clamped: 10 rows
    // down to 4 with the cursor at 7 gives 3.
    m_current = count == 0 ? -1 : std::clamp(pos >= 0 ? pos : m_current, 0, count - 1);
    if (count == 0)
        m_eof = m_bof = true;
    emit reset();
    emit currentChanged(m_current);
}

void TableStore::tableReloaded()
{
    // The rows are others now: nothing being edited here refers to them any more.
    m_pendingShown = false;
    if (isEditing())
        setState(State::Browse);
    // A store that adopts layouts takes the reloaded file's fields before the order and filter are
    // applied.
    if (m_adoptsLayout)
        m_fields = cols().fields();
    m_termMasks.clear();
    takeOrder();
    rebuildView(kNoRow);
}

void TableStore::remapRows(const std::vector<quint32> &map)
{
    // map is indexed by the old row number, so it must cover every row in m_view.
    for (quint32 &r : m_view)
        r = map[r];
}
