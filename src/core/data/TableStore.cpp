#include "core/data/TableStore.h"

#include "core/data/SharedTable.h"
#include "core/data/TableFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {
// Stands in the view for the row being inserted, which lives outside the shared rows.
constexpr quint32 kPendingRow = quint32(-2);
} // namespace

TableStore::TableStore(QObject *parent)
    : QObject(parent)
    , m_adoptsLayout(true)
{}

TableStore::TableStore(const FieldList &fields, QObject *parent)
    : QObject(parent)
{
    setFields(fields);
}

TableStore::~TableStore()
{
    // Unwritten rows stay with the table for the stores still open on it.
    detach();
}

void TableStore::setFields(const FieldList &fields)
{
    Q_ASSERT(!isOpen());
    m_fields = fields;
    m_adoptsLayout = fields.isEmpty();
    // An index or filter naming fields of an earlier layout is taken up again at open.
}

int TableStore::fieldIndex(QStringView name) const
{
    return ::fieldIndex(fields(), name);
}

void TableStore::setFileName(const QString &fileName)
{
    if (fileName == m_fileName)
        return;
    settle(); // the rows still coming belong to the table, wherever it goes
    m_fileName = fileName;
    // A table this store holds alone goes with it to the new file, and replaces what is there.
    if (m_table && m_table->m_stores.size() == 1)
        m_table->moveTo(m_shared ? fileName : QString(), fileName);
}

bool TableStore::hasUnwrittenChanges() const
{
    return m_table && m_table->m_changed;
}

bool TableStore::isFileProtected() const
{
    settle();
    return m_table && m_table->m_fileProtected;
}

bool TableStore::isLoading() const
{
    return m_table && m_table->isLoading();
}

void TableStore::settle() const
{
    if (m_table && m_table->isLoading())
        m_table->finishLoad();
}

bool TableStore::fail(ErrorKind kind, const QString &message)
{
    m_errorKind = kind;
    m_error = message;
    return false;
}

void TableStore::clearError()
{
    m_errorKind = ErrorKind::None;
    m_error.clear();
}

void TableStore::setState(State state)
{
    if (m_state != state) {
        m_state = state;
        emit stateChanged(state);
    }
}

void TableStore::setCurrent(int row, CurrentNotice notice)
{
    const int count = rowsShown();
    row = count == 0 ? -1 : std::clamp(row, 0, count - 1);
    m_bof = m_eof = count == 0;
    if (row != m_current || notice == CurrentNotice::Always) {
        m_current = row;
        emit currentChanged(row);
    }
}

// Leaving a row posts what was typed into it, as the user would expect of a grid.
bool TableStore::ensureBrowse()
{
    if (isEditing())
        return post();
    return true;
}

void TableStore::startPending()
{
    m_pending.reset(m_fields);
    m_pending.appendRow(0);
}

void TableStore::attach(std::shared_ptr<SharedTable> table)
{
    m_table = std::move(table);
    m_rows = &m_table->m_cols;
    m_table->m_stores.push_back(this);
    if (m_adoptsLayout)
        m_fields = cols().fields();
    showRows();
}

void TableStore::detach()
{
    if (!m_table)
        return;
    auto &stores = m_table->m_stores;
    stores.erase(std::remove(stores.begin(), stores.end(), this), stores.end());
    m_table.reset();
    m_rows = nullptr;
    m_order.reset();
}

// Shows the table's rows through this store's index and filter, which stay with the store
// across close and open.
// Shows the table's rows through this store's index and filter, which stay with the store
// across close and open; one that no longer fits the layout is dropped.
void TableStore::showRows()
{
    m_pending.reset({});
    m_termMasks.clear();
    setState(State::Browse);
    m_indexFields.clear();
    if (!indexFieldsOf(m_indexText, &m_indexFields)) {
        m_indexText.clear();
        m_indexFields.clear();
    }
    m_filter.reset();
    if (!m_filterText.trimmed().isEmpty()) {
        QString error;
        m_filter = Filter::parse(m_filterText, fields(), &error);
        if (!m_filter)
            m_filterText.clear();
    }
    clearError();
    if (m_table->isLoading())
        return; // shown once they are in
    takeOrder();
    rebuildView(quint32(-1));
}

bool TableStore::tableFailure(const TableFile::Result &result)
{
    switch (result.error) {
    case TableFile::Error::None:
        return true;
    case TableFile::Error::NotATableFile:
        return fail(ErrorKind::NotATableFile, result.message);
    case TableFile::Error::Damaged:
        return fail(ErrorKind::Damaged, result.message);
    case TableFile::Error::OtherLayout:
        return fail(ErrorKind::OtherLayout, result.message);
    case TableFile::Error::Replaced:
        return fail(ErrorKind::Replaced,
                    result.message + QLatin1Char(' ')
                            + tr("The table shows the file's rows again; changes made here since the "
                                 "last save were not written."));
    case TableFile::Error::Io:
        break;
    }
    return fail(ErrorKind::Io, result.message);
}

bool TableStore::createDataSet()
{
    clearError();
    if (isOpen())
        close();
    if (fields().isEmpty())
        return fail(ErrorKind::State, tr("The table has no fields."));
    if (m_shared && !m_fileName.isEmpty()) {
        // Stores already open on the file hold its rows, written or not.
        if (std::shared_ptr<SharedTable> table = SharedTable::find(m_fileName)) {
            if (table->m_cols.fields() == m_fields) {
                attach(std::move(table));
                return true;
            }
        }
    }
    std::shared_ptr<SharedTable> table = m_shared && !m_fileName.isEmpty()
                                                 ? SharedTable::acquire(m_fileName, m_fields)
                                                 : SharedTable::makePrivate(m_fileName, m_fields);
    table->startEmpty(m_fields, true);
    attach(std::move(table));
    return true;
}

bool TableStore::open()
{
    clearError();
    if (isOpen())
        return true;
    const bool exists = !m_fileName.isEmpty() && QFileInfo::exists(m_fileName);
    std::shared_ptr<SharedTable> table;
    if (m_shared && !m_fileName.isEmpty()) {
        table = SharedTable::find(m_fileName);
        if (table && !m_adoptsLayout && table->m_cols.fields() != m_fields) {
            // Another layout on the same file: this store cannot share it, and must not write it.
            table = SharedTable::makePrivate(m_fileName, m_fields);
            TableFile::Result refused;
            refused.error = TableFile::Error::OtherLayout;
            refused.message = tr("%1: the file holds a table of another layout.").arg(m_fileName);
            table->protect(refused, m_fields);
        }
    }
    if (!table) {
        if (!exists && m_adoptsLayout)
            return fail(ErrorKind::Io, tr("%1 does not exist.").arg(m_fileName));
        table = m_shared && !m_fileName.isEmpty() ? SharedTable::acquire(m_fileName, m_fields)
                                                  : SharedTable::makePrivate(m_fileName, m_fields);
        if (!exists) {
            table->startEmpty(m_fields, false);
        } else if (m_backgroundFrom >= 0 && !m_adoptsLayout
                   && QFileInfo(m_fileName).size() >= m_backgroundFrom) {
            // A file that would be refused is refused now; only reading the rows is left for later.
            const TableFile::Result checked = TableFile::inspect(m_fileName, &m_fields);
            std::vector<int> order;
            if (!checked || !indexFieldsOf(m_indexText, &order))
                order.clear();
            if (checked)
                table->loadInBackground(m_fields, order);
            else
                table->protect(checked, m_fields);
        } else {
            const TableFile::Result result = table->load(m_fileName, m_adoptsLayout ? nullptr : &m_fields);
            // Carry on empty in memory, but never let a write replace what could not be read.
            if (!result)
                table->protect(result, m_fields);
        }
    }
    attach(std::move(table));
    if (m_table->m_fileProtected)
        return tableFailure(m_table->m_loadFailure);
    return true;
}

bool TableStore::close()
{
    if (!isOpen())
        return true;
    // A row still being edited or inserted was never posted: closing drops it, as a cancel does.
    cancel();
    bool ok = true;
    const SharedTable &t = *m_table;
    // Rows still being read cannot have changed; the read stops when no store wants them.
    if (!t.isLoading() && !t.path().isEmpty() && !t.m_fileProtected
        && (t.m_changed || !QFileInfo::exists(t.path())))
        ok = write();
    // Rows that could not be written stay in memory for the next write that succeeds.
    if (!ok && m_table->m_changed && m_table->m_stores.size() == 1)
        SharedTable::keepUnwritten(m_table);
    detach();
    std::vector<quint32>().swap(m_view);
    m_pendingShown = false;
    m_termMasks.clear();
    m_pending.reset({});
    m_current = -1;
    m_eof = m_bof = true;
    setState(State::Inactive);
    emit reset();
    return ok;
}

int TableStore::recordCount() const
{
    settle();
    return int(shownRows().size());
}

int TableStore::rowsShown() const
{
    settle();
    return int(shownRows().size()) + (m_pendingShown ? 1 : 0);
}

bool TableStore::eof() const
{
    settle();
    return m_eof;
}

bool TableStore::bof() const
{
    settle();
    return m_bof;
}

int TableStore::recNo() const
{
    settle();
    return m_current;
}

QVariant TableStore::value(int field) const
{
    return valueAt(m_current, field);
}

QVariant TableStore::value(const QString &field) const
{
    return value(fieldIndex(field));
}

QVariant TableStore::valueAt(int row, int field) const
{
    settle();
    if (row < 0 || row >= rowsShown() || field < 0 || field >= fieldCount())
        return {};
    const quint32 r = viewRow(row);
    if (r == kPendingRow || (row == m_current && m_state == State::Edit))
        return m_pending.value(0, field);
    return cols().value(r, field);
}

bool TableStore::setValue(const QString &field, const QVariant &value)
{
    const int index = fieldIndex(field);
    if (index < 0)
        return fail(ErrorKind::Value, tr("There is no field %1.").arg(field));
    return setValue(index, value);
}

bool TableStore::setValue(int field, const QVariant &value)
{
    settle();
    if (!isEditing())
        return fail(ErrorKind::State, tr("The table is not being edited."));
    if (field < 0 || field >= fieldCount())
        return fail(ErrorKind::Value, tr("There is no field %1.").arg(field));
    const FieldDef &def = fields().at(field);
    if (def.type == FieldType::AutoInc)
        return fail(ErrorKind::Value, tr("%1 is set by the table and cannot be changed.").arg(def.name));
    if (!m_pending.setValue(0, field, value)) {
        return fail(ErrorKind::Value,
                    tr("\"%1\" is not a valid value for %2.").arg(value.toString(), def.name));
    }
    emit rowChanged(m_current);
    return true;
}

bool TableStore::append()
{
    settle();
    clearError();
    if (!isOpen())
        return fail(ErrorKind::State, tr("The table is not open."));
    if (!ensureBrowse())
        return false;
    const bool numbered = !fields().isEmpty() && fields().first().type == FieldType::AutoInc;
    if (numbered && m_table->m_nextId > SharedTable::kLastId) {
        return fail(ErrorKind::State,
                    tr("%1 has used every record number, so no record can be added.")
                            .arg(QDir::toNativeSeparators(m_table->path())));
    }
    startPending();
    if (numbered)
        m_pending.setInteger(0, 0, m_table->m_nextId++);
    m_pendingShown = true;
    setState(State::Insert);
    const int pos = rowsShown() - 1;
    emit rowsInserted(pos, pos);
    setCurrent(pos);
    if (m_onNewRecord)
        m_onNewRecord(*this);
    return true;
}

bool TableStore::edit()
{
    settle();
    clearError();
    if (isEditing())
        return true;
    if (!isOpen())
        return fail(ErrorKind::State, tr("The table is not open."));
    if (m_current < 0)
        return fail(ErrorKind::State, tr("There is no record to edit."));
    startPending();
    m_pending.copyRow(0, cols(), viewRow(m_current));
    setState(State::Edit);
    return true;
}

bool TableStore::post()
{
    settle();
    if (!isEditing())
        return true;
    clearError();
    if (m_beforePost)
        m_beforePost(*this);
    if (!isEditing())
        return true; // the hook cancelled
    const bool inserting = m_state == State::Insert;
    SharedTable &t = *m_table;
    const quint32 row = inserting ? t.m_cols.appendRow(t.m_nextKey++) : viewRow(m_current);
    t.m_cols.copyRow(row, m_pending, 0);
    t.markDirty(row);
    // Every store on the table shows the row where it now belongs, this one first among equals.
    const std::shared_ptr<SharedTable> keep = m_table;
    t.rowPosted(*this, row, inserting);
    if (m_afterPost)
        m_afterPost(*this);
    emit tableChanged();
    return true;
}

void TableStore::cancel()
{
    if (m_state == State::Edit) {
        setState(State::Browse);
        emit rowChanged(m_current);
    } else if (m_state == State::Insert) {
        const int pos = rowsShown() - 1;
        m_pendingShown = false;
        setState(State::Browse);
        emit rowsRemoved(pos, pos);
        setCurrent(pos, CurrentNotice::Always);
    }
}

bool TableStore::remove()
{
    settle();
    clearError();
    if (m_state == State::Insert) {
        cancel();
        return true;
    }
    if (m_state == State::Edit)
        cancel();
    if (m_current < 0)
        return fail(ErrorKind::State, tr("There is no record to delete."));
    const quint32 row = viewRow(m_current);
    const std::shared_ptr<SharedTable> keep = m_table;
    keep->markRemoved(row);
    keep->rowRemoved(row);
    emit tableChanged();
    return true;
}

bool TableStore::removeShown()
{
    settle();
    clearError();
    if (isEditing())
        cancel();
    if (rowsShown() == 0)
        return true;
    const std::shared_ptr<SharedTable> keep = m_table;
    for (quint32 row : shownRows())
        keep->markRemoved(row);
    keep->shownRowsRemoved(*this);
    emit tableChanged();
    return true;
}

void TableStore::first()
{
    // Rows still being read come with the cursor on the first.
    if (isLoading() || !ensureBrowse())
        return;
    setCurrent(0, CurrentNotice::Always);
}

void TableStore::last()
{
    settle();
    if (!ensureBrowse())
        return;
    setCurrent(rowsShown() - 1, CurrentNotice::Always);
}

void TableStore::next()
{
    settle();
    if (!ensureBrowse())
        return;
    m_bof = false;
    if (m_current + 1 < rowsShown()) {
        setCurrent(m_current + 1);
        m_bof = false;
    } else {
        m_eof = true;
    }
}

void TableStore::prior()
{
    settle();
    if (!ensureBrowse())
        return;
    m_eof = false;
    if (m_current > 0) {
        setCurrent(m_current - 1);
        m_eof = false;
    } else {
        m_bof = true;
    }
}

bool TableStore::setRecNo(int row)
{
    settle();
    if (row < 0 || row >= rowsShown() || !ensureBrowse())
        return false;
    setCurrent(row);
    m_eof = m_bof = false;
    return true;
}

bool TableStore::locate(const QString &field, const QVariant &value)
{
    settle();
    clearError();
    const int f = fieldIndex(field);
    if (f < 0)
        return fail(ErrorKind::Value, tr("There is no field %1.").arg(field));
    if (!ensureBrowse())
        return false;
    const std::vector<quint32> &rows = shownRows();
    for (int i = 0; i < int(rows.size()); ++i) {
        const QVariant v = cols().value(rows[i], f);
        if (v.isNull() != value.isNull())
            continue;
        const bool same
                = fields().at(f).type == FieldType::Text ? v.toString() == value.toString() : v == value;
        if (value.isNull() || same) {
            setCurrent(i);
            m_eof = m_bof = false;
            return true;
        }
    }
    return false;
}
