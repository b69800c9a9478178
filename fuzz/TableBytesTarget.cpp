// A table file of any bytes at all: read in ranges as a large one is, opened as the program opens
// its tables, read through, written.
#include "FuzzInput.h"
#include "FuzzScratch.h"
#include "FuzzTargets.h"

#include "core/data/Layouts.h"
#include "core/data/TableFile.h"
#include "core/data/TableStore.h"

#include <QFile>

namespace {

// Reads every value of every row, sorted on each field in turn.
void readThrough(TableStore &store)
{
    for (int f = 0; f < store.fieldCount(); ++f) {
        store.setIndexFieldNames(store.fields().at(f).name);
        for (store.first(); !store.eof(); store.next()) {
            for (int g = 0; g < store.fieldCount(); ++g)
                store.value(g);
        }
    }
}

} // namespace

int fuzzTableBytes(const uint8_t *data, size_t size)
{
    FuzzInput in(data, size);
    // Either the history layout the program expects, or whatever layout the file gives.
    const bool expectLayout = in.flag();
    const QString path = freshTablePath();
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(in.rest()) < 0)
            return 0;
    }
    {
        // Read in row-id ranges on several connections at once, as a large file is.
        TableFile::ReadOptions split;
        split.connections = 3;
        split.parallelFrom = 0;
        Columns rows;
        const TableFile::Result result = TableFile::read(path, nullptr, rows, split);
        FUZZ_CHECK(result || rows.rowCount() == 0, result.message);
    }
    TableStore store(expectLayout ? historyFields() : FieldList());
    store.setFileName(path);
    store.open();
    FUZZ_CHECK(store.isOpen() || !expectLayout, store.lastError());
    readThrough(store);
    if (store.fieldCount() > 0 && store.append()) {
        store.post();
        store.write();
    }
    store.close();
    return 0;
}
