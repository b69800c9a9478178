#pragma once

#include "core/data/BackgroundLoad.h"
#include "core/data/Columns.h"
#include "core/data/RowOrder.h"
#include "core/data/TableFile.h"
#include "core/data/TableStore.h"

#include <QString>

#include <algorithm>
#include <limits>
#include <memory>
#include <vector>

// The rows of one table file, shared by every store open on that file in this program: each
// store is a cursor on them, so a change posted through one is at once in every other's view and
// the file is written once. A store of no file, or one that reads its file on its own, has a
// table nobody else sees.
class SharedTable : public std::enable_shared_from_this<SharedTable>
{
public:
    // The table of path that stores already have open, or a new one that later stores will find.
    static std::shared_ptr<SharedTable> acquire(const QString &path, const FieldList &fields);
    static std::shared_ptr<SharedTable> makePrivate(const QString &path, const FieldList &fields);
    // The open table of path, if any store has one.
    static std::shared_ptr<SharedTable> find(const QString &path);
    // Keeps a table whose last store closed without writing its changes, so that the next store
    // on the file shows them and its next write saves them.
    static void keepUnwritten(const std::shared_ptr<SharedTable> &table);
    // The form of a path under which its table is known.
    static QString keyOf(const QString &path);

    ~SharedTable();
    SharedTable(const SharedTable &) = delete;
    SharedTable &operator=(const SharedTable &) = delete;

    const QString &path() const { return m_path; }

    // Reads path into the table. Own file: the rows are the file's again and unwritten changes are
    // dropped. Any other file: its rows replace the table's and count as unwritten. A load going
    // on in the background is given up.
    TableFile::Result load(const QString &path, const FieldList *expected);
    // Reads the own file, which must have fields, on other threads and sorted by orderFields; the
    // table holds no rows until they are in. Nothing may change it meanwhile: every call that
    // needs the rows finishes the load first.
    void loadInBackground(const FieldList &fields, const std::vector<int> &orderFields);
    bool isLoading() const { return m_loading != nullptr; }
    // Waits for the rows of a background load and takes them, or the failure to read them.
    void finishLoad();
    // Starts empty. replaceFile: the next write replaces whatever the file holds.
    void startEmpty(const FieldList &fields, bool replaceFile);
    void protect(const TableFile::Result &failure, const FieldList &fields);
    TableFile::Result write();

    // The rows in the order of fields, shared with every store that orders by them.
    std::shared_ptr<RowOrder> orderBy(const std::vector<int> &fields);
    // A row posted, one removed, or every row flagged removed: each order and each store's view
    // follows.
    void rowPosted(TableStore &poster, quint32 row, bool inserted);
    void rowRemoved(quint32 row);
    void shownRowsRemoved(TableStore &remover);
    // The table becomes the one of path, registered under key unless that is empty or taken;
    // its next write replaces whatever the file holds.
    void moveTo(const QString &key, const QString &path);

    void markDirty(quint32 row);
    void markRemoved(quint32 row);
    // The stores other than except, still open on this table when their turn comes.
    template<typename F>
    void forEachOther(const TableStore *except, F &&f);

    // Record numbers are 32-bit.
    static constexpr qint64 kLastId = std::numeric_limits<qint32>::max();

private:
    friend class TableStore; // a store is a cursor on these rows

    Columns m_cols;
    bool m_changed = false;
    bool m_fileProtected = false;
    TableFile::Result m_loadFailure;
    quint32 m_nextKey = 1;
    qint64 m_nextId = 1;
    quint32 m_deletedCount = 0;
    std::vector<quint32> m_dirtyRows;
    std::vector<quint32> m_deletedKeys;
    std::vector<TableStore *> m_stores; // the open stores on it, in the order they opened

    SharedTable() = default;
    void adoptLoaded(Columns &&rows);
    // The rows are those the own file held at the read of result.
    void holdsTheFile(const TableFile::Result &result);
    // Gives up a background load that other rows replace; false when there was none.
    bool abandonLoad();
    // Tells every store that the rows it waited for are in, or could not be read.
    void loadEnded(const TableFile::Result &result);
    void reloaded(const std::shared_ptr<RowOrder> &sorted = {});
    void compactIfWorthIt();

    std::vector<std::shared_ptr<RowOrder>> liveOrders();

    std::vector<std::weak_ptr<RowOrder>> m_orders;
    QString m_path;
    QString m_key; // in the registry under it; empty for a private table
    quint64 m_knownWriteId = 0;
    bool m_writeWhole = false; // the file's row ids could not be kept
    bool m_replaceAny = false; // the rows did not come from the file
    std::unique_ptr<BackgroundLoad> m_loading;
    bool m_finishing = false;
};

template<typename F>
void SharedTable::forEachOther(const TableStore *except, F &&f)
{
    // A store's notifications may open or close stores on this table.
    const std::vector<TableStore *> stores = m_stores;
    for (TableStore *s : stores) {
        if (s != except && std::find(m_stores.begin(), m_stores.end(), s) != m_stores.end())
            f(*s);
    }
}
