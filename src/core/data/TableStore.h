#pragma once

#include "core/data/Columns.h"
#include "core/data/Field.h"
#include "core/data/Filter.h"
#include "core/data/RowOrder.h"

namespace TableFile {
struct Result;
}
class SharedTable;

#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// An in-memory table with a cursor: typed fields in a fixed order, rows appended, edited,
// posted and removed through a browse/edit/insert state, navigation over the rows that pass
// the filter in index order, and one table file it is read from and written to.
//
// Rows shown ("the view") are those that pass the filter, ordered by the index fields and then
// by creation. While a row is being inserted it is shown last until it is posted.
//
// Stores open on the same file share one set of rows: each keeps its own cursor, state, filter,
// order and hooks, a row posted or removed through one is at once in the others' views, and the
// file is written once. A row being edited or inserted is seen by its own store alone until it
// is posted. The rows are dropped when the last store on the file closes.
class TableStore : public QObject
{
    Q_OBJECT

public:
    enum class State { Inactive, Browse, Edit, Insert };
    enum class ErrorKind { None, NotATableFile, Damaged, OtherLayout, Io, Filter, Value, State, Replaced };
    using Hook = std::function<void(TableStore &)>;

    explicit TableStore(QObject *parent = nullptr);
    explicit TableStore(const FieldList &fields, QObject *parent = nullptr);
    ~TableStore() override;

    // Definition. A store without fields takes the layout of the file it opens or loads.
    void setFields(const FieldList &fields);
    const FieldList &fields() const { return m_fields; }
    int fieldCount() const { return int(m_fields.size()); }
    int fieldIndex(QStringView name) const;
    QString fileName() const { return m_fileName; }
    // A table shared with other open stores stays on its file until this store reopens.
    void setFileName(const QString &fileName);
    // Not shared: the store reads and writes its file on its own, as another program would.
    void setShared(bool shared) { m_shared = shared; }
    // A file of at least bytes is opened at once and its rows read in the background: the store
    // is open, and a call that needs the rows waits for them. Negative (the default): never.
    void setLoadInBackgroundFrom(qint64 bytes) { m_backgroundFrom = bytes; }
    // Its rows are still being read in the background; waitForRows() returns once they are in.
    bool isLoading() const;
    void waitForRows() { settle(); }

    // Life cycle. open() reads the file, or starts empty when there is none; a file that cannot
    // be read leaves the store open and empty, with the file protected from being written.
    bool createDataSet();
    bool open();
    bool close();
    bool isOpen() const { return m_state != State::Inactive; }
    State state() const { return m_state; }
    bool isEditing() const { return m_state == State::Edit || m_state == State::Insert; }
    bool write();
    // Writes the rows posted so far and leaves a row being edited or inserted as it is.
    bool writePosted();
    // A whole copy into another file; a table open on that file reads it again.
    bool writeTo(const QString &path);
    // The rows of path replace the table's, for every store on it.
    bool loadFrom(const QString &path);
    bool hasUnwrittenChanges() const;
    bool isFileProtected() const;

    // Rows.
    bool append();
    bool edit();
    bool post();
    void cancel();
    bool remove();
    // Removes every row shown; much faster than remove() in a loop.
    bool removeShown();

    // Navigation over the rows shown.
    void first();
    void last();
    void next();
    void prior();
    bool eof() const;
    bool bof() const;
    int recordCount() const;
    int recNo() const;
    bool setRecNo(int row);
    bool locate(const QString &field, const QVariant &value);

    // Values of the current row; a null QVariant is a null field.
    QVariant value(const QString &field) const;
    QVariant value(int field) const;
    bool setValue(const QString &field, const QVariant &value);
    bool setValue(int field, const QVariant &value);
    // Value of any row shown, for views.
    QVariant valueAt(int row, int field) const;
    int rowsShown() const;

    // Filter and index order.
    bool setFilter(const QString &text);
    QString filter() const { return m_filterText; }
    void setFiltered(bool filtered);
    bool isFiltered() const { return m_filtered; }
    void setCaseInsensitive(bool insensitive);
    bool setIndexFieldNames(const QString &names);
    QString indexFieldNames() const { return m_indexText; }

    void setOnNewRecord(Hook hook) { m_onNewRecord = std::move(hook); }
    void setBeforePost(Hook hook) { m_beforePost = std::move(hook); }
    void setAfterPost(Hook hook) { m_afterPost = std::move(hook); }

    QString lastError() const { return m_error; }
    ErrorKind lastErrorKind() const { return m_errorKind; }

Q_SIGNALS:
    void rowChanged(int row);
    void rowsInserted(int first, int last);
    void rowsRemoved(int first, int last);
    void reset();
    void currentChanged(int row);
    void stateChanged(TableStore::State state);
    // Rows read in the background: a call is about to wait for them (its handlers must not use
    // the store), and they are in; when ok is false the file could not be read, as message says,
    // and the store is open and empty with the file protected.
    void waitingForRows();
    void rowsLoaded(bool ok, const QString &message);
    // Rows were posted or removed through this store: its table holds them, not yet written.
    void tableChanged();

private:
    friend class SharedTable;

    // Waits for rows still being read in the background.
    void settle() const;
    bool fail(ErrorKind kind, const QString &message);
    void clearError();
    void setState(State state);
    // The row under the cursor may change even when its position does not (a post, a remove).
    enum class CurrentNotice { WhenMoved, Always };
    void setCurrent(int row, CurrentNotice notice = CurrentNotice::WhenMoved);
    bool ensureBrowse();
    Columns &cols() { return *m_rows; }
    const Columns &cols() const { return *m_rows; }
    void startPending();
    void attach(std::shared_ptr<SharedTable> table);
    void detach();
    void showRows();
    bool tableFailure(const TableFile::Result &result);
    bool writeTable(bool postFirst);

    bool indexFieldsOf(const QString &names, std::vector<int> *out);
    bool lessInIndex(quint32 a, quint32 b) const;
    bool passesFilter(quint32 row) const;
    void prepareFilterMasks() const;
    bool showsEveryRow() const;
    void takeOrder();
    void rebuildView(quint32 keepRow);

    // The rows shown: the order itself, or those of it that pass the filter. A row being inserted
    // is shown after them.
    const std::vector<quint32> &shownRows() const
    {
        static const std::vector<quint32> none;
        return !m_order ? none : m_allShown ? m_order->rows : m_view;
    }
    quint32 viewRow(int pos) const;
    int viewPosition(quint32 row) const;
    int findInView(quint32 row) const;

    // A change to the shared rows, brought into this store's view by the table in two steps: the
    // row leaves every view, then comes back where it now belongs.
    struct Move
    {
        int oldPos = -1;
        int newPos = -1;
        quint32 currentRow = 0;
    };
    void beginMove(quint32 row, bool inserted, bool posting, Move &move) const;
    void leaveView(quint32 row, bool posting, Move &move);
    void finishMove(quint32 row, bool posting, const Move &move);
    void rowRemovedFromTable(quint32 row, int oldPos, quint32 currentRow);
    void rowsRemovedFromTable(bool remover, int shownBefore, quint32 currentRow);
    void tableReloaded();
    void remapRows(const std::vector<quint32> &map);

    std::shared_ptr<SharedTable> m_table; // while open
    Columns *m_rows = nullptr;            // the table's rows, while open
    FieldList m_fields;
    QString m_fileName;
    bool m_shared = true;
    qint64 m_backgroundFrom = -1;
    State m_state = State::Inactive;
    bool m_adoptsLayout = false; // made without fields: takes the layout of each file it reads
    Columns m_pending;           // the row being edited or inserted, seen by no other store

    std::shared_ptr<RowOrder> m_order; // the table's rows in this store's index order, while open
    std::vector<quint32> m_view;       // the rows shown while a filter is in force
    bool m_allShown = true;            // no filter: the order itself is shown
    bool m_pendingShown = false;       // a row being inserted is shown last
    int m_current = -1;
    bool m_eof = true;
    bool m_bof = true;

    QString m_filterText;
    std::optional<Filter> m_filter;
    bool m_filtered = true;
    Qt::CaseSensitivity m_filterCase = Qt::CaseSensitive;
    // Per text term, whether each distinct text of the column passes it.
    mutable std::vector<std::vector<char>> m_termMasks;
    QString m_indexText;
    std::vector<int> m_indexFields;

    Hook m_onNewRecord;
    Hook m_beforePost;
    Hook m_afterPost;

    QString m_error;
    ErrorKind m_errorKind = ErrorKind::None;
};
