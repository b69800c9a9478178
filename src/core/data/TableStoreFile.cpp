// Reading and writing a table store's rows through its table file.
#include "core/data/SharedTable.h"
#include "core/data/TableFile.h"
#include "core/data/TableStore.h"
#include "core/data/WriteFailures.h"

#include <QCoreApplication>

bool TableStore::write()
{
    return writeTable(true);
}

bool TableStore::writePosted()
{
    return writeTable(false);
}

bool TableStore::writeTable(bool postFirst)
{
    clearError();
    // Rows still being read cannot have changed: the file holds them already.
    if (!isOpen() || m_table->path().isEmpty() || m_table->isLoading())
        return true;
    if (m_table->m_fileProtected) {
        return fail(ErrorKind::Damaged,
                    QCoreApplication::translate("TableStore",
                                                "%1 could not be read when it was opened, so it is "
                                                "not overwritten.")
                            .arg(m_table->path()));
    }
    if (postFirst && !ensureBrowse())
        return false;
    const QString key = SharedTable::keyOf(m_table->path());
    if (tableFailure(m_table->write())) {
        WriteFailures::instance().succeeded(key);
        return true;
    }
    // Unless the file was replaced, the rows stay in memory and the next write saves them.
    WriteFailures::instance().failed(
            key,
            m_errorKind == ErrorKind::Replaced
                    ? m_error
                    : tr("Tillwick could not save %1\n\nThe changes stay in memory and are saved by the "
                         "next save that succeeds.")
                              .arg(m_error));
    return false;
}

bool TableStore::writeTo(const QString &path)
{
    settle();
    clearError();
    if (!isOpen())
        return true;
    const QString target = SharedTable::keyOf(path);
    if (!m_table->path().isEmpty() && target == SharedTable::keyOf(m_table->path()))
        return write();
    if (!ensureBrowse())
        return false;
    if (!tableFailure(TableFile::writeWhole(path, cols())))
        return false;
    // The file was replaced under any table open on it: its stores show the new rows.
    if (std::shared_ptr<SharedTable> other = SharedTable::find(path)) {
        const FieldList fields = other->m_cols.fields();
        const TableFile::Result result = other->load(path, &fields);
        if (!result)
            other->protect(result, fields);
    }
    return true;
}

bool TableStore::loadFrom(const QString &path)
{
    clearError();
    if (isEditing())
        cancel();
    const bool wasOpen = isOpen();
    std::shared_ptr<SharedTable> table = m_table;
    if (!table) {
        table = m_shared && !m_fileName.isEmpty() ? SharedTable::acquire(m_fileName, m_fields)
                                                  : SharedTable::makePrivate(m_fileName, m_fields);
    }
    // A table others share keeps its layout; a store of its own takes the file's when it has none.
    const bool alone = table->m_stores.empty() || (table->m_stores.size() == 1 && wasOpen);
    const FieldList expected = alone ? m_fields : table->m_cols.fields();
    const TableFile::Result result = table->load(path, alone && m_adoptsLayout ? nullptr : &expected);
    if (!result)
        return tableFailure(result);
    if (!wasOpen)
        attach(std::move(table));
    return true;
}
