// A well-formed table file whose field definitions, meta values and row values come from the
// input: what a user or another program may leave in a file that any SQLite tool can edit.
#include "FuzzInput.h"
#include "FuzzScratch.h"
#include "FuzzTargets.h"

#include "core/data/Layouts.h"
#include "core/data/TableStore.h"

#include <QFile>

#include <sqlite3.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Seven type names, chosen by kind % 7 when the input does not supply its own type text.
const char *const kTypeNames[] = {"autoinc", "text", "number", "integer", "largeint", "boolean", "datetime"};

QByteArray quoted(QByteArray name)
{
    // Embedded quotes are doubled, e.g. a"b becomes "a""b", so any name stays a single identifier
    // in CREATE TABLE.
    name.replace('"', "\"\"");
    return '"' + name + '"';
}

// A value of any of SQLite's kinds, with the edges of each.
void bindValue(sqlite3_stmt *s, int col, FuzzInput &in)
{
    // Values 7 to 11 all fall to the default, so text is bound for five of the twelve choices.
    switch (in.byte() % 12) {
    case 0:
        sqlite3_bind_null(s, col);
        break;
    case 1:
        sqlite3_bind_int64(s, col, in.raw<int64_t>());
        break;
    case 2:
        // An 8-bit read gives small integers, which fit every integer field.
        sqlite3_bind_int64(s, col, in.raw<int8_t>());
        break;
    case 3:
        sqlite3_bind_double(s, col, in.raw<double>());
        break;
    case 4: {
        const double edges[] = {std::numeric_limits<double>::quiet_NaN(),
                                std::numeric_limits<double>::infinity(),
                                -std::numeric_limits<double>::infinity(),
                                -0.0,
                                1e300,
                                9.3e18,
                                -9.3e18,
                                std::numeric_limits<double>::denorm_min()};
        // The next byte picks one of the eight edge values.
        sqlite3_bind_double(s, col, edges[in.byte() % 8]);
        break;
    }
    case 5: {
        const int64_t edges[] = {
                INT64_MIN, INT64_MAX, INT32_MIN, INT32_MAX, UINT32_MAX, 253402300799999, -62135596800000, 0};
        sqlite3_bind_int64(s, col, edges[in.byte() % 8]);
        break;
    }
    case 6: {
        const QByteArray blob = in.bytes(64);
        // SQLITE_TRANSIENT makes SQLite copy the bytes, since blob is destroyed at the end of this
        // case.
        sqlite3_bind_blob(s, col, blob.constData(), int(blob.size()), SQLITE_TRANSIENT);
        break;
    }
    default: {
        const QByteArray text = in.bytes(64); // any bytes, valid UTF-8 or not
        sqlite3_bind_text(s, col, text.constData(), int(text.size()), SQLITE_TRANSIENT);
    }
    }
}

bool exec(sqlite3 *db, const QByteArray &sql)
{
    // Any error is dropped; only SQLITE_OK counts as success.
    return sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

// Writes the file; false when SQLite itself refuses what the input asks for.
bool makeFile(const QString &path, FuzzInput &in, const FieldList &layout)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open(QFile::encodeName(path).constData(), &db) != SQLITE_OK) {
        // sqlite3_open can hand back a handle even when it fails, and it must still be closed.
        sqlite3_close(db);
        return false;
    }
    // Every statement up to COMMIT goes into one transaction.
    exec(db, "BEGIN");
    exec(db, "CREATE TABLE meta(key TEXT PRIMARY KEY, value)");
    exec(db,
         "CREATE TABLE fields(pos INTEGER PRIMARY KEY, name TEXT NOT NULL, type TEXT NOT NULL, width INTEGER "
         "NOT NULL)");

    sqlite3_stmt *meta = nullptr;
    sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO meta(key, value) VALUES(?, ?)", -1, &meta, nullptr);
    const auto setMeta = [&](const char *key, auto bind) {
        // Resetting lets one prepared statement write all three keys; the callback binds parameter
        // 2, the value.
        sqlite3_reset(meta);
        sqlite3_bind_text(meta, 1, key, -1, SQLITE_STATIC);
        bind();
        sqlite3_step(meta);
    };
    setMeta("format", [&] { sqlite3_bind_text(meta, 2, "tillwick-table", -1, SQLITE_STATIC); });
    setMeta("version", [&] {
        // Bytes 0 to 239 write version 1, and the other 16 of 256 write any value at all.
        if (in.byte() < 240)
            sqlite3_bind_int(meta, 2, 1);
        else
            bindValue(meta, 2, in);
    });
    setMeta("write_id", [&] { bindValue(meta, 2, in); });
    sqlite3_finalize(meta);

    // The program's own layout, or one the input makes up.
    FieldList fields = layout;
    QList<QByteArray> names;
    if (fields.isEmpty()) {
        // Between 0 and 69 fields are made up.
        const int count = in.byte() % 70;
        for (int i = 0; i < count; ++i) {
            // Bits of kind: 0x80 takes the name from the input instead of "F<i>", 0x40 the
            // position, 0x20 the type text and 0x10 the width; otherwise the position is i, the
            // type comes from kTypeNames and the width is 10.
            const uint8_t kind = in.byte();
            const QByteArray name = kind & 0x80 ? in.bytes(16) : QByteArray("F") + QByteArray::number(i);
            names << name;
            fields.append({QString::fromUtf8(name), FieldType::Text, 0});
            sqlite3_stmt *def = nullptr;
            sqlite3_prepare_v2(
                    db, "INSERT INTO fields(pos, name, type, width) VALUES(?, ?, ?, ?)", -1, &def, nullptr);
            // pos is the primary key, so a repeated position makes that insert fail, while the
            // name still becomes a column of the rows table.
            sqlite3_bind_int(def, 1, kind & 0x40 ? in.byte() : i);
            sqlite3_bind_text(def, 2, name.constData(), int(name.size()), SQLITE_TRANSIENT);
            const QByteArray type = kind & 0x20 ? in.bytes(12) : QByteArray(kTypeNames[kind % 7]);
            sqlite3_bind_text(def, 3, type.constData(), int(type.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int(def, 4, kind & 0x10 ? in.raw<int32_t>() : 10);
            sqlite3_step(def);
            sqlite3_finalize(def);
        }
    } else {
        sqlite3_stmt *def = nullptr;
        sqlite3_prepare_v2(
                db, "INSERT INTO fields(pos, name, type, width) VALUES(?, ?, ?, ?)", -1, &def, nullptr);
        // The program's own layout is written faithfully: position i, its name, its type's name
        // and its width.
        for (int i = 0; i < fields.size(); ++i) {
            names << fields.at(i).name.toUtf8();
            sqlite3_reset(def);
            sqlite3_bind_int(def, 1, i);
            sqlite3_bind_text(def, 2, names.last().constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(def, 3, qPrintable(fieldTypeName(fields.at(i).type)), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(def, 4, fields.at(i).width);
            sqlite3_step(def);
        }
        sqlite3_finalize(def);
    }

    // The first mark is for the rowid, e.g. names a and b give the columns "a", "b" and the marks
    // "?, ?, ?".
    QByteArray columns;
    QByteArray marks = "?";
    for (const QByteArray &name : names) {
        columns += (columns.isEmpty() ? "" : ", ") + quoted(name);
        marks += ", ?";
    }
    // With no fields, or a CREATE that SQLite refuses, for example over a repeated column name,
    // the file keeps only meta and fields and still counts as made.
    if (names.isEmpty() || !exec(db, "CREATE TABLE rows(" + columns + ")")) {
        exec(db, "COMMIT");
        sqlite3_close(db);
        return true;
    }
    sqlite3_stmt *insert = nullptr;
    // If preparing fails, insert stays null and the loop below runs no rows.
    sqlite3_prepare_v2(db,
                       "INSERT OR REPLACE INTO rows(rowid, " + columns + ") VALUES(" + marks + ")",
                       -1,
                       &insert,
                       nullptr);
    // Between 0 and 15 rows.
    const int rows = in.byte() % 16;
    for (int r = 0; r < rows && insert; ++r) {
        sqlite3_reset(insert);
        // An odd byte takes the rowid from the input, and INSERT OR REPLACE lets a repeated rowid
        // overwrite an earlier row.
        if (in.byte() & 1)
            sqlite3_bind_int64(insert, 1, in.raw<int64_t>());
        else
            sqlite3_bind_int64(insert, 1, r + 1);
        // Parameter 1 is the rowid, so field f binds to f + 2.
        for (int f = 0; f < names.size(); ++f)
            bindValue(insert, f + 2, in);
        sqlite3_step(insert);
    }
    sqlite3_finalize(insert);
    exec(db, "COMMIT");
    sqlite3_close(db);
    // After a successful open this returns true whatever the later statements did; false comes
    // only from sqlite3_open.
    return true;
}

// Every value of every row, in each field's order, and a filter on each field.
void readThrough(TableStore &store)
{
    for (int f = 0; f < store.fieldCount(); ++f) {
        const QString name = store.fields().at(f).name;
        // Sorting on each field in turn runs the store's ordering over every value kind the file
        // holds.
        store.setIndexFieldNames(name);
        for (store.first(); !store.eof(); store.next()) {
            for (int g = 0; g < store.fieldCount(); ++g)
                store.value(g);
        }
        store.first();
        if (!store.eof()) {
            const QVariant v = store.value(f);
            // The filter compares the field with the first row's value in that order, so at least
            // that row should pass.
            store.setFilter(QStringLiteral("[%1] >= '%2'").arg(name, v.toString()));
        }
        // Cleared before the next field, so each sort sees every row again.
        store.setFilter(QString());
    }
    // Leaves the store in its unsorted order for the writes that follow.
    store.setIndexFieldNames(QString());
}

QList<QVariantList> rowsOf(TableStore &store)
{
    QList<QVariantList> rows;
    // Rows come in the store's current order, so two calls compare alike only under the same sort
    // and filter.
    for (store.first(); !store.eof(); store.next()) {
        QVariantList row;
        for (int f = 0; f < store.fieldCount(); ++f)
            row << store.value(f);
        rows << row;
    }
    return rows;
}

// Values come back exactly: doubles bit for bit (any NaN is NaN), nulls as nulls.
bool sameValue(const QVariant &a, const QVariant &b)
{
    // Two nulls are equal; a null and a value differ.
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull();
    if (a.typeId() == QMetaType::Double && b.typeId() == QMetaType::Double) {
        const double x = a.toDouble();
        const double y = b.toDouble();
        // Bitwise comparison tells -0.0 from 0.0, which == does not; any two NaNs pass whatever
        // their payload.
        return std::memcmp(&x, &y, sizeof x) == 0 || (std::isnan(x) && std::isnan(y));
    }
    return a == b;
}

QString differenceOf(const QList<QVariantList> &before, const QList<QVariantList> &after)
{
    // E.g. "3 rows read back of 4"; an empty result means every row and field matched.
    if (before.size() != after.size())
        return QStringLiteral("%1 rows read back of %2").arg(after.size()).arg(before.size());
    for (int r = 0; r < before.size(); ++r) {
        // The field count is taken from before, since both lists come from the same store.
        for (int f = 0; f < before.at(r).size(); ++f) {
            if (!sameValue(before.at(r).at(f), after.at(r).at(f))) {
                return QStringLiteral("row %1 field %2: %3 read back as %4")
                        .arg(r)
                        .arg(f)
                        .arg(before.at(r).at(f).toString(), after.at(r).at(f).toString());
            }
        }
    }
    return {};
}

} // namespace

int fuzzTableFields(const uint8_t *data, size_t size)
{
    FuzzInput in(data, size);
    const uint8_t mode = in.byte();
    const FieldList layouts[]
            = {historyFields(), summaryFields(), transactionFields(), accountFields(), optionsFields()};
    // Modes 0 to 199 pick one of the five layouts by mode % 5, 40 modes each; 200 to 255 give an
    // empty layout, so makeFile invents the fields.
    const FieldList layout = mode < 5 * 40 ? layouts[mode % 5] : FieldList();
    const QString path = freshTablePath();
    if (!makeFile(path, in, layout))
        return 0;

    TableStore store(layout);
    store.setFileName(path);
    store.open();
    // With a layout given the file must open; with none, a refusal to open is allowed.
    FUZZ_CHECK(store.isOpen() || layout.isEmpty(), store.lastError());
    readThrough(store);
    // Append, edit and remove are all tried before writing, so the write covers new, changed and
    // deleted rows.
    if (store.fieldCount() > 0) {
        if (store.append())
            store.post();
        store.first();
        if (!store.eof() && store.edit()) {
            for (int f = 0; f < store.fieldCount(); ++f)
                store.setValue(f, store.value(f));
            store.post();
        }
        store.first();
        if (!store.eof())
            store.remove();
        // A file that read without a fault can be written back.
        FUZZ_CHECK(store.write() || store.isFileProtected(), store.lastError());
        // What was written reads back as it is in memory.
        const QList<QVariantList> before = rowsOf(store);
        // The read-back is checked only when everything reached the file.
        const bool written = !store.hasUnwrittenChanges() && !store.isFileProtected();
        // Closing and opening again makes the rows come from the file rather than from memory.
        store.close();
        if (written) {
            store.open();
            const QString difference = differenceOf(before, rowsOf(store));
            FUZZ_CHECK(difference.isEmpty(), difference);
        }
    }
    store.close();
    return 0;
}
