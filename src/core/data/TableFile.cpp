#include "core/data/TableFile.h"

#include "core/data/TableRows.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QThread>

#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <set>
#include <string>

namespace TableFile {
namespace {

constexpr int kFormatVersion = 1;
constexpr const char *kFormatName = "tillwick-table";

QString tr(const char *text)
{
    return QCoreApplication::translate("TableFile", text);
}

Result failure(Error error, const QString &path, const QString &reason)
{
    Result r;
    r.error = error;
    r.message = tr("%1: %2").arg(QDir::toNativeSeparators(path), reason);
    return r;
}

Error errorOf(int code)
{
    switch (code & 0xff) {
    case SQLITE_NOTADB:
    case SQLITE_ERROR: // a database without our tables
        return Error::NotATableFile;
    case SQLITE_CORRUPT:
    case SQLITE_FORMAT:
        return Error::Damaged;
    default:
        return Error::Io;
    }
}

// Why a write failed, in words a user can act on; SQLite's or the system's own words go to the log.
Result writeFailure(const QString &path, int code, const QString &detail)
{
    qWarning("Writing %s failed: %s", qUtf8Printable(path), qUtf8Printable(detail));
    switch (code & 0xff) {
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_CANTOPEN:
        return failure(Error::Io,
                       path,
                       tr("the file or its folder cannot be written (it may be read-only, or "
                          "belong to another user)."));
    case SQLITE_FULL:
        return failure(Error::Io, path, tr("the disk is full."));
    case SQLITE_IOERR:
        return failure(Error::Io, path, tr("the disk is full or the file could not be written."));
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return failure(Error::Io, path, tr("another program is using the file."));
    default:
        return failure(errorOf(code), path, detail);
    }
}

Result writeFailure(const QString &path, const SQLite::Exception &e)
{
    const int code = e.getExtendedErrorCode() ? e.getExtendedErrorCode() : e.getErrorCode();
    return writeFailure(path, code, QString::fromUtf8(e.what()));
}

Result renameFailure(const QString &path, int error)
{
    const QString detail = QString::fromLocal8Bit(strerror(error));
    switch (error) {
    case EACCES:
    case EPERM:
    case EROFS:
        return writeFailure(path, SQLITE_READONLY, detail);
    case ENOSPC:
    case EDQUOT:
        return writeFailure(path, SQLITE_FULL, detail);
    default:
        return writeFailure(path, SQLITE_IOERR, detail);
    }
}

std::string quoted(const QString &name)
{
    QString q = name;
    q.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return ('"' + q + '"').toStdString();
}

// Numbers get no declared type: a REAL column would store -0.0 as the integer 0.
const char *columnType(FieldType type)
{
    switch (type) {
    case FieldType::Text:
        return " TEXT";
    case FieldType::Number:
        return "";
    default:
        return " INTEGER";
    }
}

// A file cut short after its last commit shows as fewer bytes than its header counts.
bool looksTruncated(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray header = f.read(100);
    if (header.size() < 100)
        return header.size() > 0;
    const auto be32 = [&](int at) {
        return quint32(quint8(header[at])) << 24 | quint32(quint8(header[at + 1])) << 16
               | quint32(quint8(header[at + 2])) << 8 | quint32(quint8(header[at + 3]));
    };
    quint32 pageSize = quint32(quint8(header[16])) << 8 | quint8(header[17]);
    if (pageSize == 1)
        pageSize = 65536;
    const quint32 pages = be32(28);
    const bool countValid = pages != 0 && be32(24) == be32(92);
    return countValid && qint64(pages) * pageSize > f.size();
}

FieldList readFields(SQLite::Database &db, const QString &path, Result *bad)
{
    SQLite::Statement meta(db, "SELECT value FROM meta WHERE key = 'format'");
    if (!meta.executeStep() || meta.getColumn(0).getString() != kFormatName) {
        *bad = failure(Error::NotATableFile, path, tr("this is not a table file of this program."));
        return {};
    }
    SQLite::Statement version(db, "SELECT value FROM meta WHERE key = 'version'");
    if (!version.executeStep() || version.getColumn(0).getInt() > kFormatVersion) {
        *bad = failure(
                Error::NotATableFile, path, tr("the file was written by a newer version of the program."));
        return {};
    }
    FieldList fields;
    SQLite::Statement q(db, "SELECT pos, name, type, width FROM fields ORDER BY pos");
    while (q.executeStep()) {
        FieldDef def;
        def.name = QString::fromStdString(q.getColumn(1).getString());
        def.width = q.getColumn(3).getInt();
        if (q.getColumn(0).getInt() != fields.size()
            || !fieldTypeFromName(QString::fromStdString(q.getColumn(2).getString()), &def.type)
            || def.name.isEmpty()) {
            *bad = failure(Error::Damaged, path, tr("its field definitions are damaged."));
            return {};
        }
        fields.append(def);
    }
    if (fields.isEmpty() || fields.size() > 64)
        *bad = failure(Error::Damaged, path, tr("its field definitions are damaged."));
    return fields;
}

// Whether the rows table has a column for every field. SQLite reads a quoted name that is no
// column as a text literal, so a column renamed or dropped by another tool would otherwise read
// as that text in every row.
bool rowsHoldFields(SQLite::Database &db, const FieldList &fields)
{
    std::set<std::string> columns;
    SQLite::Statement q(db, "SELECT name FROM pragma_table_info('rows')");
    while (q.executeStep())
        columns.insert(q.getColumn(0).getString());
    return std::all_of(fields.cbegin(), fields.cend(), [&](const FieldDef &f) {
        return columns.count(f.name.toStdString()) > 0;
    });
}

quint64 readWriteId(SQLite::Database &db)
{
    SQLite::Statement q(db, "SELECT value FROM meta WHERE key = 'write_id'");
    return q.executeStep() ? quint64(q.getColumn(0).getInt64()) : 0;
}

quint64 newWriteId(SQLite::Database &db)
{
    quint64 id = 0;
    while (id == 0)
        id = QRandomGenerator::global()->generate64() >> 1; // kept positive in SQLite's int64
    SQLite::Statement q(db, "INSERT OR REPLACE INTO meta(key, value) VALUES('write_id', ?)");
    q.bind(1, static_cast<int64_t>(id));
    q.exec();
    return id;
}

void createSchema(SQLite::Database &db, const FieldList &fields)
{
    db.exec("CREATE TABLE meta(key TEXT PRIMARY KEY, value)");
    db.exec("CREATE TABLE fields(pos INTEGER PRIMARY KEY, name TEXT NOT NULL, type TEXT NOT NULL, "
            "width INTEGER NOT NULL)");
    SQLite::Statement meta(db, "INSERT INTO meta(key, value) VALUES(?, ?)");
    meta.bind(1, "format");
    meta.bind(2, kFormatName);
    meta.exec();
    meta.reset();
    meta.bind(1, "version");
    meta.bind(2, kFormatVersion);
    meta.exec();
    std::string columns;
    SQLite::Statement def(db, "INSERT INTO fields(pos, name, type, width) VALUES(?, ?, ?, ?)");
    for (int i = 0; i < fields.size(); ++i) {
        const FieldDef &f = fields.at(i);
        def.reset();
        def.bind(1, i);
        def.bind(2, f.name.toStdString());
        def.bind(3, fieldTypeName(f.type).toStdString());
        def.bind(4, f.width);
        def.exec();
        columns += (i ? ", " : "") + quoted(f.name) + columnType(f.type);
    }
    db.exec("CREATE TABLE rows(" + columns + ")");
}

// Inserts or replaces rows (all live rows when which is null) under their keys.
void insertRows(SQLite::Database &db, const Columns &rows, const std::vector<quint32> *which)
{
    const FieldList &fields = rows.fields();
    std::string names = "rowid";
    std::string marks = "?";
    for (const FieldDef &f : fields) {
        names += ", " + quoted(f.name);
        marks += ", ?";
    }
    Stmt insert(db.getHandle(), "INSERT OR REPLACE INTO rows(" + names + ") VALUES(" + marks + ")");
    sqlite3_stmt *s = insert.get();
    // A whole write converts each distinct text once; a write of a few rows converts only theirs.
    std::vector<std::vector<QByteArray>> utf8(fields.size());
    for (int f = 0; f < fields.size() && !which; ++f) {
        if (fields.at(f).type != FieldType::Text)
            continue;
        const TextPool &pool = rows.pool(f);
        utf8[f].reserve(pool.size());
        for (quint32 i = 0; i < pool.size(); ++i)
            utf8[f].push_back(pool.at(i).toUtf8());
    }
    const auto writeRow = [&](quint32 r) {
        if (rows.flags(r) & Columns::Deleted)
            return;
        sqlite3_bind_int64(s, 1, rows.key(r));
        for (int f = 0; f < fields.size(); ++f) {
            const int col = f + 2;
            if (rows.isNull(r, f)) {
                sqlite3_bind_null(s, col);
                continue;
            }
            switch (fields.at(f).type) {
            case FieldType::Text: {
                if (which) {
                    const QByteArray text = rows.pool(f).at(rows.textIndex(r, f)).toUtf8();
                    sqlite3_bind_text(s, col, text.constData(), int(text.size()), SQLITE_TRANSIENT);
                } else {
                    const QByteArray &text = utf8[f][rows.textIndex(r, f)];
                    sqlite3_bind_text(s, col, text.constData(), int(text.size()), SQLITE_STATIC);
                }
                break;
            }
            case FieldType::Number:
                sqlite3_bind_double(s, col, rows.number(r, f));
                break;
            default:
                sqlite3_bind_int64(s, col, rows.integer(r, f));
            }
        }
        insert.run();
    };
    if (which) {
        for (quint32 r : *which)
            writeRow(r);
    } else {
        for (quint32 r = 0; r < rows.rowCount(); ++r)
            writeRow(r);
    }
}

// Lets SQLite roll back a write that a crash left half done, before the file is replaced.
void settleJournal(const QString &path)
{
    if (!QFileInfo::exists(path + QLatin1String("-journal")))
        return;
    try {
        SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE);
        db.exec("SELECT count(*) FROM sqlite_master");
    } catch (const SQLite::Exception &) {
    }
    QFile::remove(path + QLatin1String("-journal"));
}

} // namespace

namespace {
// What every read checks before it reads rows; the file's fields go to fields.
Result checkFile(SQLite::Database &db, const QString &path, const FieldList *expected, FieldList *fields)
{
    Result result;
    *fields = readFields(db, path, &result);
    if (!result)
        return result;
    if (looksTruncated(path))
        return failure(Error::Damaged, path, tr("the file is cut short."));
    if (!rowsHoldFields(db, *fields))
        return failure(Error::Damaged, path, tr("its rows do not match its field definitions."));
    if (expected && *expected != *fields)
        return failure(Error::OtherLayout, path, tr("the file holds a table of another layout."));
    result.writeId = readWriteId(db);
    return result;
}

Result readFailure(const QString &path, const SQLite::Exception &e)
{
    const Error error = errorOf(e.getErrorCode());
    const QString reason = error == Error::NotATableFile ? tr("this is not a table file of this program.")
                           : error == Error::Damaged     ? tr("the file is damaged (%1).").arg(e.what())
                                                         : QString::fromUtf8(e.what());
    return failure(error, path, reason);
}

// How many connections read the rows at once. Each range gets room for one row per row id, so
// only ids about as many as the rows the file can hold are split.
int connectionsFor(
        const ReadOptions &options, qint64 fileSize, qint64 minRowid, qint64 maxRowid, qint64 mostRows)
{
    if (fileSize < options.parallelFrom)
        return 1;
    const quint64 lastOffset = quint64(maxRowid) - quint64(minRowid);
    if (lastOffset >= quint64(mostRows) || lastOffset >= UINT32_MAX / 4)
        return 1;
    const int wanted = options.connections > 0 ? options.connections : QThread::idealThreadCount();
    return int(std::clamp<quint64>(quint64(std::max(wanted, 1)), 1, std::min<quint64>(64, lastOffset + 1)));
}
} // namespace

Result inspect(const QString &path, const FieldList *expected)
{
    try {
        SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_NOMUTEX);
        FieldList fields;
        return checkFile(db, path, expected, &fields);
    } catch (const std::bad_alloc &) {
        return failure(Error::Io, path, tr("there is not enough memory to load the table."));
    } catch (const SQLite::Exception &e) {
        return readFailure(path, e);
    }
}

Result read(const QString &path, const FieldList *expected, Columns &rows, const ReadOptions &options)
{
    Result result;
    try {
        // The connection never leaves this call, so SQLite need not lock it on every column read.
        SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_NOMUTEX);
        // One read transaction from the checks to the last row, so that connections reading
        // ranges of the rows beside this one read the same write.
        db.exec("BEGIN");
        RowSource source;
        source.path = path;
        source.cancel = options.cancel;
        result = checkFile(db, path, expected, &source.fields);
        if (!result)
            return result;
        source.writeId = result.writeId;
        const FieldList &fields = source.fields;
        rows.reset(fields);
        // One of min() or max() alone is a look at one end of the table; both at once would read
        // every row.
        const qint64 minRowid = db.execAndGet("SELECT min(rowid) FROM rows").getInt64();
        const qint64 maxRowid = db.execAndGet("SELECT max(rowid) FROM rows").getInt64();
        // Keys are 32-bit and unsigned: a wider or negative row id would be kept as another
        // row's key, so a change to it would land on the wrong row.
        if (minRowid < 0 || maxRowid > qint64(UINT32_MAX) - 1)
            result.renumbered = true; // the next write must be a whole one
        source.keepKeys = !result.renumbered;
        source.columns = "rowid";
        for (const FieldDef &f : fields)
            source.columns += ", " + quoted(f.name);
        // The largest id says nothing of how many rows there are; the file's size bounds them,
        // as every row takes a few bytes of it.
        const qint64 fileSize = QFileInfo(path).size();
        const qint64 mostRows = fileSize / (fields.size() + 5) + 1;
        const int connections = connectionsFor(options, fileSize, minRowid, maxRowid, mostRows);
        result.connections = 1;
        if (connections > 1) {
            if (readRowsInRanges(source, minRowid, maxRowid, connections, rows)) {
                result.connections = connections;
                return result;
            }
            rows.reset(fields); // another program wrote meanwhile: this connection's view holds
        }
        rows.reserveForLoad(quint32(std::clamp<qint64>(std::min(maxRowid, mostRows), 0, UINT32_MAX / 2)));
        readRowsInOrder(db.getHandle(), source, rows);
    } catch (const std::bad_alloc &) {
        rows.reset(expected ? *expected : FieldList());
        return failure(Error::Io, path, tr("there is not enough memory to load the table."));
    } catch (const SQLite::Exception &e) {
        rows.reset(expected ? *expected : FieldList());
        return readFailure(path, e);
    }
    return result;
}

Result write(const QString &path, const Columns &rows, const Changes &changes)
{
    if (!QFileInfo::exists(path))
        return writeWhole(path, rows);
    Result result;
    try {
        SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE);
        SQLite::Transaction transaction(db, SQLite::TransactionBehavior::IMMEDIATE);
        const FieldList fields = readFields(db, path, &result);
        if (!result)
            return result;
        if (fields != rows.fields())
            return failure(Error::OtherLayout, path, tr("the file holds a table of another layout."));
        if (!changes.replaceAny && readWriteId(db) != changes.knownWriteId) {
            return failure(Error::Replaced,
                           path,
                           tr("the file was replaced since it was read, so it is not overwritten."));
        }
        if (changes.whole || changes.replaceAny) {
            db.exec("DELETE FROM rows");
            insertRows(db, rows, nullptr);
            result.whole = true;
        } else {
            if (!changes.deletedKeys.empty()) {
                Stmt del(db.getHandle(), "DELETE FROM rows WHERE rowid = ?");
                for (quint32 key : changes.deletedKeys) {
                    sqlite3_bind_int64(del.get(), 1, key);
                    del.run();
                }
            }
            insertRows(db, rows, &changes.dirtyRows);
        }
        result.writeId = newWriteId(db);
        transaction.commit();
    } catch (const SQLite::Exception &e) {
        return writeFailure(path, e);
    }
    return result;
}

Result writeWhole(const QString &path, const Columns &rows)
{
    const QFileInfo info(path);
    if (!info.absoluteDir().exists())
        return failure(Error::Io, path, tr("the folder does not exist."));
    const QString temp = QStringLiteral("%1/.%2.%3.tmp")
                                 .arg(info.absolutePath(), info.fileName())
                                 .arg(QRandomGenerator::global()->generate64(), 0, 16);
    Result result;
    try {
        SQLite::Database db(temp.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        SQLite::Transaction transaction(db);
        createSchema(db, rows.fields());
        insertRows(db, rows, nullptr);
        result.writeId = newWriteId(db);
        result.whole = true;
        transaction.commit();
    } catch (const SQLite::Exception &e) {
        QFile::remove(temp);
        QFile::remove(temp + QLatin1String("-journal"));
        return writeFailure(path, e);
    }
    settleJournal(path);
    if (std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(path).constData()) != 0) {
        const int error = errno;
        QFile::remove(temp);
        return renameFailure(path, error);
    }
    return result;
}

} // namespace TableFile
