#pragma once

#include "core/data/Columns.h"
#include "core/data/Field.h"

#include <QString>

#include <atomic>
#include <vector>

// The file form of a table: one SQLite database holding the rows (one column per field), the
// field definitions and a meta table with the format version and the id of the last write.
// Every write is one transaction, so a reader never sees half of one.
namespace TableFile {

enum class Error { None, NotATableFile, Damaged, OtherLayout, Io, Replaced };

struct Result
{
    Error error = Error::None;
    QString message; // names the file and the reason
    quint64 writeId = 0;
    bool whole = false;      // every row was written, not only the changes
    bool renumbered = false; // read: the file's row ids could not be kept as keys, so rows got new ones
    int connections = 0;     // read: how many connections read the rows at once
    explicit operator bool() const { return error == Error::None; }
};

// From this size on a file's rows are read in ranges by a connection per core at once; a smaller
// file is read as soon by one connection alone (measured on two cores: 0.3 MB of history no sooner
// in two, 1 MB a quarter sooner).
inline constexpr qint64 kParallelReadBytes = 1024 * 1024;

struct ReadOptions
{
    int connections = 0; // how many may read at once; 0 for one per core
    qint64 parallelFrom = kParallelReadBytes;
    const std::atomic<bool> *cancel = nullptr; // once set, the read stops and fails
};

// Reads path into rows. With expected set, a file of any other layout is refused; without it
// rows take the file's layout.
Result read(const QString &path, const FieldList *expected, Columns &rows, const ReadOptions &options = {});

// What read() checks before it reads any row: a file it would refuse is refused here at once.
Result inspect(const QString &path, const FieldList *expected);

// Writes rows into their own file: only the listed changes, or every row when whole is set or
// the file does not exist. A file that no longer carries knownWriteId was replaced since it was
// read (a restore, another program) and is refused with Error::Replaced, unless replaceAny says
// that whatever it holds is to be replaced. A file that is not a table file of this layout is
// never touched.
struct Changes
{
    const std::vector<quint32> &dirtyRows;
    const std::vector<quint32> &deletedKeys;
    quint64 knownWriteId;
    bool whole = false;
    bool replaceAny = false;
};
Result write(const QString &path, const Columns &rows, const Changes &changes);

// Writes the whole table into a new file and renames it into place over path.
Result writeWhole(const QString &path, const Columns &rows);

} // namespace TableFile
