#pragma once

// Filling columns from the rows table of a table file: in rowid order on one connection, or in
// rowid ranges read at once by connections of their own.
#include "core/data/Columns.h"

#include <QString>

#include <SQLiteCpp/Exception.h>
#include <sqlite3.h>

#include <atomic>
#include <string>

namespace TableFile {

// A prepared statement that finalizes itself; errors throw as SQLiteCpp's own calls do.
class Stmt
{
public:
    Stmt(sqlite3 *db, const std::string &sql)
        : m_db(db)
    {
        if (sqlite3_prepare_v2(m_db, sql.c_str(), int(sql.size()), &m_stmt, nullptr) != SQLITE_OK)
            throw SQLite::Exception(m_db, sqlite3_errcode(m_db));
    }
    ~Stmt() { sqlite3_finalize(m_stmt); }
    Stmt(const Stmt &) = delete;
    Stmt &operator=(const Stmt &) = delete;
    sqlite3_stmt *get() const { return m_stmt; }
    bool step()
    {
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW)
            return true;
        if (rc != SQLITE_DONE)
            throw SQLite::Exception(m_db, rc);
        return false;
    }
    void run()
    {
        step();
        sqlite3_reset(m_stmt);
    }

private:
    sqlite3 *m_db;
    sqlite3_stmt *m_stmt = nullptr;
};

// What reading the rows of one file needs to know.
struct RowSource
{
    QString path;
    FieldList fields;
    std::string columns;  // "rowid" and every field, quoted, for a SELECT
    bool keepKeys = true; // false: the rows are numbered 1, 2, ... in rowid order instead
    quint64 writeId = 0;  // the write that the reading connection sees
    const std::atomic<bool> *cancel = nullptr;
};

// Reads every row in rowid order on db, which holds the read transaction.
void readRowsInOrder(sqlite3 *db, const RowSource &source, Columns &rows);

// Reads the rows with ids in [minRowid, maxRowid], which must span fewer than UINT32_MAX / 2 ids,
// in ranges that connections of their own read at once, each into its own rows of the columns.
// False, with rows to be reset, when a connection saw a later write than source.writeId.
bool readRowsInRanges(
        const RowSource &source, qint64 minRowid, qint64 maxRowid, int connections, Columns &rows);

} // namespace TableFile
