/*
 * Presents the rows a TableStore shows as a Qt table model, one column per field. Cell values are
 * read from the store on demand and turned into text with FieldText and the column's display or
 * edit format. Single-row changes, inserts and removes from the store become the matching model
 * signals; anything else becomes resync, a full reset. m_following counts the updates made to
 * catch up with the store, and setData refuses edits while it is above zero. During an insert or
 * remove, storeRow maps the model's old row numbers onto the store's new ones. Edits come back
 * through setData, which parses the text, moves the store's cursor and writes the value.
 */
#include "gui/binding/TableModel.h"

#include "core/data/FieldText.h"
#include "core/data/TableStore.h"

#include <QPersistentModelIndex>

TableModel::TableModel(QObject *parent)
    : QAbstractTableModel(parent)
{}

TableModel::TableModel(TableStore *store, const QString &formatStoreName, QObject *parent)
    : QAbstractTableModel(parent)
{
    setStore(store, formatStoreName);
}

TableModel::~TableModel()
{
    disconnectStore();
}

void TableModel::setStore(TableStore *store, const QString &formatStoreName)
{
    disconnectStore();
    beginResetModel();
    // Header texts survive setting the same store again, for example with another format name; a
    // different store starts with none.
    if (store != m_store)
        m_headers.clear();
    m_store = store;
    m_formatStoreName = formatStoreName;
    m_fields = store ? store->fields() : FieldList();
    refreshFormats();
    // A detached model shows no rows but keeps its fields, so the views keep their columns.
    m_rowCount = store && m_attached ? store->rowsShown() : 0;
    endResetModel();
    if (m_attached)
        connectStore();
    // Tells the views where the cursor is, or -1 when there is none.
    emit currentRowChanged(store && m_attached ? store->recNo() : -1);
}

TableStore *TableModel::store() const
{
    return m_store;
}

void TableModel::detach()
{
    if (!m_attached)
        return;
    m_attached = false;
    disconnectStore();
    resync();
}

void TableModel::attach()
{
    if (m_attached)
        return;
    m_attached = true;
    connectStore();
    resync();
}

void TableModel::connectStore()
{
    if (!m_store)
        return;
    TableStore *s = m_store;
    m_connections = {
            connect(s, &TableStore::rowChanged, this, &TableModel::onRowChanged),
            connect(s, &TableStore::rowsInserted, this, &TableModel::onRowsInserted),
            connect(s, &TableStore::rowsRemoved, this, &TableModel::onRowsRemoved),
            connect(s, &TableStore::currentChanged, this, &TableModel::onCurrentChanged),
            connect(s, &TableStore::reset, this, &TableModel::onStoreReset),
            connect(s,
                    &TableStore::stateChanged,
                    this,
                    [this](TableStore::State state) {
                        // A store that goes inactive is handled like a reset, so its rows
                        // disappear from the views.
                        if (state == TableStore::State::Inactive)
                            onStoreReset();
                    }),
            // The store is gone: forget it without touching it.
            connect(s,
                    &QObject::destroyed,
                    this,
                    [this] {
                        // Fields, formats and row count are emptied, so the views ask for no cell
                        // afterwards.
                        disconnectStore();
                        beginResetModel();
                        m_fields.clear();
                        m_formats.clear();
                        m_rowCount = 0;
                        endResetModel();
                    }),
    };
}

void TableModel::disconnectStore()
{
    for (const QMetaObject::Connection &c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
}

void TableModel::refreshFormats()
{
    // A per-field override from setFieldFormat, matched by lower-cased name, takes precedence over
    // the format table entry for the store's name.
    m_formats.assign(m_fields.size(), FieldFormat());
    for (int f = 0; f < m_fields.size(); ++f) {
        const QString name = m_fields.at(f).name;
        const auto it = m_formatOverrides.constFind(name.toLower());
        m_formats[f] = it != m_formatOverrides.constEnd() ? *it : ::fieldFormat(m_formatStoreName, name);
    }
}

// Brings the views up to the store after it changed its rows wholesale (filter, order, open,
// close, another layout). The views keep their column layout across a reset.
void TableModel::resync()
{
    TableStore *s = m_store;
    // Raised while the views react to the reset, so setData refuses and the grid does not move the
    // store.
    ++m_following;
    beginResetModel();
    m_fields = s ? s->fields() : FieldList();
    refreshFormats();
    m_rowCount = s && m_attached ? s->rowsShown() : 0;
    endResetModel();
    --m_following;
    // The reset leaves the views with no current cell; this signal puts it back through the grid's
    // followStore.
    emit currentRowChanged(s && m_attached ? s->recNo() : -1);
}

int TableModel::storeRow(int row) const
{
    // Example: rows 3 to 4 are removed (shift -2). Model row 2 stays 2, rows 3 and 4 map to -1,
    // and row 6 maps to store row 4. For an insert at 3 of 2 rows, model row 3 maps to 5.
    if (m_changeFirst < 0 || row < m_changeFirst)
        return row;
    if (m_changeGone && row <= m_changeLast)
        return -1;
    return row + m_changeShift;
}

void TableModel::onRowChanged(int row)
{
    if (row >= 0 && row < m_rowCount && !m_fields.isEmpty())
        emit dataChanged(index(row, 0), index(row, int(m_fields.size()) - 1));
}

void TableModel::onRowsInserted(int first, int last)
{
    const int count = last - first + 1;
    // The counts must add up. With 10 rows shown, inserting 10 to 11 needs rowsShown to be 12; any
    // mismatch or out-of-range first falls back to a full resync.
    if (first < 0 || count <= 0 || first > m_rowCount || m_rowCount + count != m_store->rowsShown()) {
        resync();
        return;
    }
    ++m_following;
    m_changeFirst = first;
    m_changeShift = count;
    m_changeGone = false;
    // Between begin and the reset of m_changeFirst, views may still read cells by old numbers, and
    // storeRow maps them.
    beginInsertRows(QModelIndex(), first, last);
    m_rowCount += count;
    // Back to -1 before endInsertRows, when the model's numbers match the store's again.
    m_changeFirst = -1;
    endInsertRows();
    --m_following;
}

void TableModel::onRowsRemoved(int first, int last)
{
    const int count = last - first + 1;
    // Removing past the model's last row, or counts that do not agree, also fall back to a full
    // resync.
    if (first < 0 || count <= 0 || last >= m_rowCount || m_rowCount - count != m_store->rowsShown()) {
        resync();
        return;
    }
    ++m_following;
    m_changeFirst = first;
    m_changeLast = last;
    m_changeShift = -count;
    m_changeGone = true;
    beginRemoveRows(QModelIndex(), first, last);
    m_rowCount -= count;
    m_changeFirst = -1;
    endRemoveRows();
    --m_following;
}

void TableModel::onCurrentChanged(int row)
{
    emit currentRowChanged(row);
}

void TableModel::onStoreReset()
{
    resync();
}

void TableModel::setFieldFormat(const QString &fieldName, const FieldFormat &format)
{
    // Lower-cased, so the case of the field name does not matter.
    m_formatOverrides.insert(fieldName.toLower(), format);
    refreshFormats();
    // Every cell is repainted with the new format.
    if (m_rowCount > 0 && !m_fields.isEmpty())
        emit dataChanged(index(0, 0), index(m_rowCount - 1, int(m_fields.size()) - 1));
}

FieldFormat TableModel::fieldFormatAt(int column) const
{
    return column >= 0 && column < int(m_formats.size()) ? m_formats[column] : FieldFormat();
}

void TableModel::setHeaderText(int column, const QString &text)
{
    m_headers.insert(column, text);
    // The text is stored even for a column beyond the current fields, and it shows once the fields
    // reach that column.
    if (column >= 0 && column < m_fields.size())
        emit headerDataChanged(Qt::Horizontal, column, column);
}

QString TableModel::headerText(int column) const
{
    const auto it = m_headers.constFind(column);
    if (it != m_headers.constEnd())
        return *it;
    return column >= 0 && column < m_fields.size() ? m_fields.at(column).name : QString();
}

void TableModel::setReadOnly(bool readOnly)
{
    // No signal is sent; flags reads the flag on each call, and StringGrid changes its edit
    // triggers itself.
    m_readOnly = readOnly;
}

void TableModel::setTextColor(const QColor &color)
{
    m_textColor = color;
    if (m_rowCount > 0 && !m_fields.isEmpty())
        emit dataChanged(index(0, 0), index(m_rowCount - 1, int(m_fields.size()) - 1), {Qt::ForegroundRole});
}

int TableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rowCount;
}

int TableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_fields.size());
}

QVariant TableModel::data(const QModelIndex &index, int role) const
{
    if (!m_store || !index.isValid() || index.row() >= m_rowCount || index.column() >= m_fields.size())
        return {};
    const int column = index.column();
    const FieldType type = m_fields.at(column).type;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: {
        // Mapped because views may ask for cells in the middle of an insert or remove.
        const int row = storeRow(index.row());
        if (row < 0)
            return {};
        const QVariant value = m_store->valueAt(row, column);
        return role == Qt::DisplayRole ? FieldText::display(value, type, m_formats[column].display)
                                       : FieldText::edit(value, type, m_formats[column].edit);
    }
    case Qt::TextAlignmentRole:
        // Numbers are aligned right; text, booleans and dates keep the default alignment.
        if (type != FieldType::Text && type != FieldType::Boolean && type != FieldType::DateTime)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    case Qt::ForegroundRole:
        return m_textColor.isValid() ? QVariant(m_textColor) : QVariant();
    default:
        return {};
    }
}

QVariant TableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_fields.size())
        return headerText(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags TableModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    // Auto-increment fields are never editable, and neither is any cell of a read-only or detached
    // model.
    if (!m_readOnly && m_store && m_attached && index.column() < m_fields.size()
        && m_fields.at(index.column()).type != FieldType::AutoInc)
        f |= Qt::ItemIsEditable;
    return f;
}

bool TableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Edits are refused while the model is still catching up with the store.
    if (role != Qt::EditRole || !index.isValid() || index.model() != this || m_following > 0
        || !(flags(index) & Qt::ItemIsEditable) || !m_store->isOpen())
        return false;
    const int column = index.column();
    const QString text = value.toString();
    // An editor closed without a change leaves the row as it is (and keeps what the edit
    // format would round off).
    if (text == data(index, Qt::EditRole).toString())
        return true;
    QVariant typed;
    QString error;
    if (!FieldText::read(text, m_fields.at(column).type, headerText(column), &typed, &error)) {
        emit editRefused(error);
        return false;
    }

    TableStore *s = m_store;
    // An edit in a row that is not current first posts any pending edit, then moves the cursor to
    // that row.
    if (s->recNo() != index.row()) {
        // Posting the row being edited may move rows; the persistent index follows its row.
        const QPersistentModelIndex target(index);
        if (s->isEditing() && !s->post()) {
            emit editRefused(s->lastError());
            return false;
        }
        // The target is invalid when posting removed its row; the edit is then dropped without a
        // message.
        if (!target.isValid() || !s->setRecNo(target.row()))
            return false;
    }
    // Only an edit begun here is cancelled on failure.
    const bool wasBrowsing = s->state() == TableStore::State::Browse;
    if (!s->edit() || !s->setValue(column, typed)) {
        const QString reason = s->lastError();
        if (wasBrowsing)
            s->cancel();
        // StringGrid holds this message until the editor has closed.
        emit editRefused(tr("%1 could not be changed. %2").arg(headerText(column), reason));
        return false;
    }
    return true;
}
