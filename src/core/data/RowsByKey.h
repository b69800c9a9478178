#pragma once

#include "core/data/TableStore.h"

#include <QString>
#include <QStringList>

// The rows of one table that filter texts pick (a holding's, an account's), counted or removed
// through a cursor of their own on the table: the stores in use keep their filter, order and
// current row, and see the removals at once. A table already open is shared, not read again; a
// file that does not exist holds no rows and is not made.
class RowsByKey
{
public:
    RowsByKey(const FieldList &fields, const QString &fileName);
    ~RowsByKey();
    RowsByKey(const RowsByKey &) = delete;
    RowsByKey &operator=(const RowsByKey &) = delete;

    // The keys pick rows apart: a row picked by two keys counts twice.
    int count(const QStringList &keys);
    // Removes the rows and writes the table; false, with lastError(), when a key or the write
    // failed.
    bool remove(const QStringList &keys);
    QString lastError() const { return m_cursor.lastError(); }

private:
    TableStore m_cursor;
};
