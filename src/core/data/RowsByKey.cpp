/*
 * Counts or removes the rows each filter text picks through one TableStore cursor, which opens its
 * file only if the file exists; count skips a key whose filter fails.
 */
#include "core/data/RowsByKey.h"

#include <QFileInfo>

RowsByKey::RowsByKey(const FieldList &fields, const QString &fileName)
    : m_cursor(fields)
{
    m_cursor.setFileName(fileName);
    if (QFileInfo::exists(fileName))
        m_cursor.open();
}

RowsByKey::~RowsByKey()
{
    m_cursor.close();
}

int RowsByKey::count(const QStringList &keys)
{
    int rows = 0;
    for (const QString &key : keys) {
        if (m_cursor.setFilter(key))
            rows += m_cursor.recordCount();
    }
    return rows;
}

bool RowsByKey::remove(const QStringList &keys)
{
    // Every key is read before any row goes, so a bad one removes nothing.
    for (const QString &key : keys) {
        if (!m_cursor.setFilter(key))
            return false;
    }
    bool removed = false;
    for (const QString &key : keys) {
        m_cursor.setFilter(key);
        removed = removed || m_cursor.recordCount() > 0;
        if (!m_cursor.removeShown())
            return false;
    }
    // A removal that picked no row writes nothing and returns true; otherwise the table is written
    // once, after every key.
    return !removed || m_cursor.write();
}
