/*
 * Keeps one SharedTable per path key in a registry of weak pointers, so stores that acquire the
 * same path share its rows, orders and write state. Rows come from a synchronous load, a
 * background load whose end is queued to the event loop, an empty start, or an empty protected
 * state after a failed read; load, startEmpty and protect each give up a pending background load
 * and report its end through loadEnded. A write hands dirty rows, deleted keys and the known write
 * id to TableFile::write. Row changes update every live RowOrder and walk each store through steps
 * before and after them.
 */
#include "core/data/SharedTable.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <QScopedValueRollback>

#include <system_error>

namespace {
// Weak pointers, so the registry never keeps a table alive; an expired entry reads as absent.
QHash<QString, std::weak_ptr<SharedTable>> &registry()
{
    static QHash<QString, std::weak_ptr<SharedTable>> tables;
    return tables;
}
// Strong pointers: a table listed here outlives its last store until a successful write.
std::vector<std::shared_ptr<SharedTable>> &unwrittenTables()
{
    static std::vector<std::shared_ptr<SharedTable>> tables;
    return tables;
}
} // namespace

void SharedTable::keepUnwritten(const std::shared_ptr<SharedTable> &table)
{
    auto &kept = unwrittenTables();
    // A private table, with no key, is never kept; one already listed is not added twice.
    if (!table->m_key.isEmpty() && std::find(kept.begin(), kept.end(), table) == kept.end())
        kept.push_back(table);
}

// Only the folder is made canonical, as the file may not exist yet; a missing folder keeps its
// absolute path. An empty path gives an empty key.
QString SharedTable::keyOf(const QString &path)
{
    if (path.isEmpty())
        return {};
    const QFileInfo info(path);
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return (folder.isEmpty() ? info.absolutePath() : folder) + QLatin1Char('/') + info.fileName();
}

std::shared_ptr<SharedTable> SharedTable::find(const QString &path)
{
    const auto it = registry().constFind(keyOf(path));
    return it == registry().cend() ? nullptr : it->lock();
}

std::shared_ptr<SharedTable> SharedTable::makePrivate(const QString &path, const FieldList &fields)
{
    std::shared_ptr<SharedTable> table(new SharedTable);
    table->m_path = path;
    table->m_cols.reset(fields);
    return table;
}

std::shared_ptr<SharedTable> SharedTable::acquire(const QString &path, const FieldList &fields)
{
    // An open table comes back as it is, whatever fields it holds; fields then go unused.
    if (std::shared_ptr<SharedTable> table = find(path))
        return table;
    std::shared_ptr<SharedTable> table = makePrivate(path, fields);
    table->m_key = keyOf(path);
    registry().insert(table->m_key, table);
    return table;
}

SharedTable::~SharedTable()
{
    if (m_key.isEmpty())
        return;
    const auto it = registry().find(m_key);
    if (it != registry().end() && it->expired())
        registry().erase(it);
}

void SharedTable::moveTo(const QString &key, const QString &path)
{
    if (!m_key.isEmpty())
        registry().remove(m_key);
    m_key.clear();
    if (!key.isEmpty() && !find(key)) {
        m_key = keyOf(key);
        registry().insert(m_key, weak_from_this());
    }
    m_path = path;
    // With no known write id and m_replaceAny set, the next write skips the write-id check and
    // replaces every row.
    m_knownWriteId = 0;
    m_replaceAny = true;
    m_fileProtected = false;
    m_loadFailure = {};
}

void SharedTable::adoptLoaded(Columns &&rows)
{
    m_cols = std::move(rows);
    m_dirtyRows.clear();
    m_deletedKeys.clear();
    m_deletedCount = 0;
    m_nextKey = 1;
    // m_nextKey ends one past the largest key, m_nextId one past the largest id in a leading
    // AutoInc field; keys 1, 5 and 3 give m_nextKey 6.
    qint64 maxId = 0;
    const bool hasId = m_cols.fieldCount() > 0 && m_cols.fields().first().type == FieldType::AutoInc;
    for (quint32 r = 0; r < m_cols.rowCount(); ++r) {
        m_nextKey = std::max(m_nextKey, m_cols.key(r) + 1);
        if (hasId && !m_cols.isNull(r, 0))
            maxId = std::max(maxId, m_cols.integer(r, 0));
    }
    // Record numbers are 32-bit: a file that used the last one leaves none for new rows.
    m_nextId = std::min<qint64>(maxId, kLastId) + 1;
}

TableFile::Result SharedTable::load(const QString &path, const FieldList *expected)
{
    // Read into a local, so a failed read returns with the table unchanged.
    Columns rows;
    const TableFile::Result result = TableFile::read(path, expected, rows);
    if (!result)
        return result;
    const bool abandoned = abandonLoad();
    adoptLoaded(std::move(rows));
    // An empty m_path never matches, so rows loaded into a table of no file always count as
    // unwritten.
    if (!m_path.isEmpty() && keyOf(path) == keyOf(m_path)) {
        holdsTheFile(result);
    } else {
        m_replaceAny = true; // rows that did not come from the own file
        m_changed = true;
    }
    reloaded();
    if (abandoned)
        loadEnded(result);
    return result;
}

void SharedTable::holdsTheFile(const TableFile::Result &result)
{
    m_knownWriteId = result.writeId;
    m_writeWhole = result.renumbered;
    m_replaceAny = false;
    m_changed = false;
    m_fileProtected = false;
    m_loadFailure = {};
}

void SharedTable::loadInBackground(const FieldList &fields, const std::vector<int> &orderFields)
{
    adoptLoaded(Columns());
    m_cols.reset(fields);
    m_changed = false;
    const std::weak_ptr<SharedTable> weak = weak_from_this();
    // Once the rows are in, the table takes them at the next turn of the event loop, unless a
    // call that needed them took them first.
    const auto done = [weak] {
        // With no application object nothing is queued, and the rows wait until finishLoad is
        // called.
        if (QCoreApplication *app = QCoreApplication::instance()) {
            QMetaObject::invokeMethod(
                    app,
                    [weak] {
                        const std::shared_ptr<SharedTable> table = weak.lock();
                        if (table && table->m_loading && table->m_loading->isDone())
                            table->finishLoad();
                    },
                    Qt::QueuedConnection);
        }
    };
    try {
        m_loading = std::make_unique<BackgroundLoad>(m_path, fields, orderFields, done);
    } catch (const std::system_error &) {
        const TableFile::Result result = load(m_path, &fields); // no thread to be had
        if (!result)
            protect(result, fields);
    }
}

void SharedTable::finishLoad()
{
    // m_finishing stops handlers of the notifications sent below from starting a second finish.
    if (!m_loading || m_finishing)
        return;
    const QScopedValueRollback finishing(m_finishing, true);
    if (!m_loading->isDone())
        forEachOther(nullptr, [](TableStore &store) { emit store.waitingForRows(); });
    m_loading->wait();
    // Moved out first, so isLoading is already false when reloaded and loadEnded notify the
    // stores.
    const std::unique_ptr<BackgroundLoad> loaded = std::move(m_loading);
    const TableFile::Result &result = loaded->result();
    if (result) {
        adoptLoaded(std::move(loaded->rows()));
        holdsTheFile(result);
        // The order that came sorted with the rows replaces every old one.
        reloaded(loaded->order());
    } else {
        protect(result, m_cols.fields());
    }
    loadEnded(result);
}

bool SharedTable::abandonLoad()
{
    if (!m_loading)
        return false;
    m_loading.reset();
    return true;
}

void SharedTable::loadEnded(const TableFile::Result &result)
{
    // A failed result reaches each store through tableFailure before the rowsLoaded signal that
    // carries the outcome.
    forEachOther(nullptr, [&result](TableStore &store) {
        if (!result)
            store.tableFailure(result);
        emit store.rowsLoaded(bool(result), result.message);
    });
}

void SharedTable::startEmpty(const FieldList &fields, bool replaceFile)
{
    const bool abandoned = abandonLoad();
    adoptLoaded(Columns());
    m_cols.reset(fields);
    m_knownWriteId = 0;
    m_writeWhole = false;
    m_replaceAny = replaceFile;
    m_changed = false;
    m_fileProtected = false;
    m_loadFailure = {};
    reloaded();
    // A default Result counts as success, so stores that waited for an abandoned load see it end
    // with no message.
    if (abandoned)
        loadEnded({});
}

void SharedTable::protect(const TableFile::Result &failure, const FieldList &fields)
{
    const bool abandoned = abandonLoad();
    adoptLoaded(Columns());
    m_cols.reset(fields);
    m_changed = false;
    m_fileProtected = true;
    m_loadFailure = failure;
    reloaded();
    if (abandoned)
        loadEnded(failure);
}

void SharedTable::markDirty(quint32 row)
{
    // The Dirty flag keeps m_dirtyRows free of duplicates, so a row changed twice is written once.
    if (!(m_cols.flags(row) & Columns::Dirty)) {
        m_cols.setFlags(row, m_cols.flags(row) | Columns::Dirty);
        m_dirtyRows.push_back(row);
    }
    m_changed = true;
}

void SharedTable::markRemoved(quint32 row)
{
    const quint8 flags = m_cols.flags(row);
    // Only a row the file already holds needs its key deleted there; a row never written just
    // disappears.
    if (flags & Columns::Persisted)
        m_deletedKeys.push_back(m_cols.key(row));
    // Dirty is cleared but the row may stay in m_dirtyRows; the row writer skips Deleted rows, so
    // it is not written back.
    m_cols.setFlags(row, (flags | Columns::Deleted) & ~Columns::Dirty);
    ++m_deletedCount;
    m_changed = true;
}

TableFile::Result SharedTable::write()
{
    const TableFile::Result result = TableFile::write(
            m_path, m_cols, {m_dirtyRows, m_deletedKeys, m_knownWriteId, m_writeWhole, m_replaceAny});
    if (!result) {
        // Replaced is reported only when the file's write id differs from the known one and
        // m_replaceAny is clear.
        if (result.error == TableFile::Error::Replaced) {
            // The replacing file wins: the table shows what it holds, never writes its old rows over it.
            const FieldList fields = m_cols.fields();
            const TableFile::Result reread = load(m_path, &fields);
            if (!reread)
                protect(reread, fields);
        }
        return result;
    }
    // A whole write leaves every live row flagged exactly Persisted; a partial one clears Dirty
    // only on the rows it wrote.
    if (result.whole) {
        for (quint32 r = 0; r < m_cols.rowCount(); ++r) {
            if (!(m_cols.flags(r) & Columns::Deleted))
                m_cols.setFlags(r, Columns::Persisted);
        }
    } else {
        for (quint32 r : m_dirtyRows)
            m_cols.setFlags(r, (m_cols.flags(r) & ~Columns::Dirty) | Columns::Persisted);
    }
    m_dirtyRows.clear();
    m_deletedKeys.clear();
    auto &kept = unwrittenTables();
    kept.erase(std::remove_if(kept.begin(),
                              kept.end(),
                              [this](const std::shared_ptr<SharedTable> &t) { return t.get() == this; }),
               kept.end());
    m_knownWriteId = result.writeId;
    m_writeWhole = false;
    m_replaceAny = false;
    m_changed = false;
    // Compaction runs after m_deletedKeys was cleared, so dropping removed rows loses no key still
    // to be deleted from the file.
    compactIfWorthIt();
    return result;
}

void SharedTable::compactIfWorthIt()
{
    // Needs at least 1024 removed rows making at least an eighth of all rows: 2000 of 10000
    // compacts, 1100 of 10000 does not.
    if (m_deletedCount < 1024 || m_deletedCount < m_cols.rowCount() / 8)
        return;
    // map gives each old row's new index; every live order and store is rewritten through it.
    const std::vector<quint32> map = m_cols.compact();
    m_deletedCount = 0;
    for (const std::shared_ptr<RowOrder> &order : liveOrders()) {
        for (quint32 &r : order->rows)
            r = map[r];
    }
    for (TableStore *store : m_stores)
        store->remapRows(map);
}

void SharedTable::reloaded(const std::shared_ptr<RowOrder> &sorted)
{
    // Orders of the old rows are dropped; the first store to ask for one again sorts it, unless
    // it comes sorted with the rows.
    m_orders.clear();
    if (sorted)
        m_orders.push_back(sorted);
    for (TableStore *store : m_stores)
        store->m_order.reset();
    forEachOther(nullptr, [](TableStore &store) { store.tableReloaded(); });
}

std::vector<std::shared_ptr<RowOrder>> SharedTable::liveOrders()
{
    std::vector<std::shared_ptr<RowOrder>> live;
    m_orders.erase(std::remove_if(m_orders.begin(),
                                  m_orders.end(),
                                  [&live](const std::weak_ptr<RowOrder> &weak) {
                                      std::shared_ptr<RowOrder> order = weak.lock();
                                      if (!order)
                                          return true;
                                      live.push_back(std::move(order));
                                      return false;
                                  }),
                   m_orders.end());
    return live;
}

std::shared_ptr<RowOrder> SharedTable::orderBy(const std::vector<int> &fields)
{
    for (const std::shared_ptr<RowOrder> &order : liveOrders()) {
        // Fields must match exactly, in order: {1, 2} and {2, 1} are two orders.
        if (order->fields == fields)
            return order;
    }
    auto order = std::make_shared<RowOrder>();
    order->fields = fields;
    // A new order is sorted here and listed, so later requests for the same fields get it while
    // any holder keeps it alive.
    sortRows(m_cols, fields, order->rows);
    m_orders.push_back(order);
    return order;
}

void SharedTable::rowPosted(TableStore &poster, quint32 row, bool inserted)
{
    // Copies, so a store's notification that opens or closes stores does not disturb these loops;
    // moves keeps each store's state across its three steps.
    const std::vector<std::shared_ptr<RowOrder>> orders = liveOrders();
    const std::vector<TableStore *> stores = m_stores;
    std::vector<TableStore::Move> moves(stores.size());
    for (size_t i = 0; i < stores.size(); ++i)
        stores[i]->beginMove(row, inserted, stores[i] == &poster, moves[i]);
    poster.setState(TableStore::State::Browse);
    // The row leaves every order and every view...
    if (!inserted) {
        for (const std::shared_ptr<RowOrder> &order : orders) {
            const auto it = std::find(order->rows.begin(), order->rows.end(), row);
            if (it != order->rows.end())
                order->rows.erase(it);
        }
    }
    for (size_t i = 0; i < stores.size(); ++i)
        stores[i]->leaveView(row, stores[i] == &poster, moves[i]);
    // ...and comes back where its values now place it.
    for (const std::shared_ptr<RowOrder> &order : orders) {
        // The rest of each order is still sorted, so lower_bound finds the place; ties broken by
        // creation order make it one place only.
        const auto it = std::lower_bound(
                order->rows.begin(), order->rows.end(), row, [this, &order](quint32 a, quint32 b) {
                    return rowLess(m_cols, order->fields, a, b);
                });
        order->rows.insert(it, row);
    }
    for (size_t i = 0; i < stores.size(); ++i)
        stores[i]->finishMove(row, stores[i] == &poster, moves[i]);
}

void SharedTable::rowRemoved(quint32 row)
{
    const std::vector<TableStore *> stores = m_stores;
    std::vector<std::pair<int, quint32>> places; // position in the view, current row
    for (TableStore *store : stores) {
        // m_current indexes the view; viewRow turns it into a table row, and quint32(-1) means no
        // current row.
        const quint32 current = store->m_current >= 0 ? store->viewRow(store->m_current) : quint32(-1);
        // An edit on the removed row is cancelled before the row leaves the orders.
        if (store->m_state == TableStore::State::Edit && current == row)
            store->cancel(); // the row is gone
        places.emplace_back(store->findInView(row), current);
    }
    for (const std::shared_ptr<RowOrder> &order : liveOrders()) {
        const auto it = std::find(order->rows.begin(), order->rows.end(), row);
        if (it != order->rows.end())
            order->rows.erase(it);
    }
    for (size_t i = 0; i < stores.size(); ++i)
        stores[i]->rowRemovedFromTable(row, places[i].first, places[i].second);
}

void SharedTable::shownRowsRemoved(TableStore &remover)
{
    // The range check keeps quint32(-1), the no-current-row value, from reading flags; it is never
    // gone.
    const auto gone = [this](quint32 r) {
        return r < m_cols.rowCount() && (m_cols.flags(r) & Columns::Deleted);
    };
    const std::vector<TableStore *> stores = m_stores;
    std::vector<std::pair<int, quint32>> before; // rows shown, current row
    for (TableStore *store : stores) {
        const quint32 current = store->m_current >= 0 ? store->viewRow(store->m_current) : quint32(-1);
        if (store->m_state == TableStore::State::Edit && gone(current))
            store->cancel();
        before.emplace_back(store->rowsShown(), current);
    }
    for (const std::shared_ptr<RowOrder> &order : liveOrders())
        order->rows.erase(std::remove_if(order->rows.begin(), order->rows.end(), gone), order->rows.end());
    for (size_t i = 0; i < stores.size(); ++i)
        stores[i]->rowsRemovedFromTable(stores[i] == &remover, before[i].first, before[i].second);
}
