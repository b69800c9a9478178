// Table stores and their files: values back exactly, replaced and unreadable files untouched.
#include "core/data/TableStore.h"
#include "support/ScopedWorkDir.h"
#include "support/SqlFile.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QTest>

#include <cmath>
#include <cstring>
#include <limits>

namespace {
// Field layout shared by every test: field 0 is the AutoInc ID, and fields 1 to 7 line up, in
// order, with the seven entries of each values row in valuesComeBackExactly_data.
FieldList allTypes()
{
    return {{QStringLiteral("ID"), FieldType::AutoInc, 0},
            {QStringLiteral("Name"), FieldType::Text, 100},
            {QStringLiteral("Amount"), FieldType::Number, 0},
            {QStringLiteral("Count"), FieldType::Integer, 0},
            {QStringLiteral("Colour"), FieldType::LargeInt, 0},
            {QStringLiteral("Flag"), FieldType::Boolean, 0},
            {QStringLiteral("When"), FieldType::DateTime, 0},
            {QStringLiteral("Transaction"), FieldType::Text, 20}};
}

// Returns the raw bit pattern of a double, so comparisons tell -0.0 (sign bit set) from 0.0 and
// check exact bits rather than numeric equality; memcpy copies the bytes without casting the
// pointer.
quint64 bits(double d)
{
    quint64 b;
    std::memcpy(&b, &d, sizeof b);
    return b;
}

// SHA-256 of the whole file, used to prove a file stayed byte-for-byte the same; a file that
// cannot be opened gives an empty array.
QByteArray digest(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Appends one row with only Name set and posts it. A failing QVERIFY returns from this helper
// only, so the test is marked failed but the caller goes on.
void addNamed(TableStore &store, const QString &name)
{
    QVERIFY(store.append());
    QVERIFY(store.setValue(QStringLiteral("Name"), name));
    QVERIFY(store.post());
}

// Walks from the first row to eof, so it reflects the store's current order and leaves the cursor
// at eof.
QStringList names(TableStore &store)
{
    QStringList out;
    for (store.first(); !store.eof(); store.next())
        out << store.value(QStringLiteral("Name")).toString();
    return out;
}

// Runs SQL directly on the file; runSqlOn reports failure as a non-empty error text, which is
// printed in the test log.
void writeSqlite(const QString &path, const char *sql)
{
    const QString error = runSqlOn(path, sql);
    QVERIFY2(error.isEmpty(), qPrintable(error));
}
} // namespace

class TestTableFile : public QObject
{
    Q_OBJECT

private slots:
    void valuesComeBackExactly_data();
    void valuesComeBackExactly();
    void closeWritesOnlyWhenNeeded();
    void replacedFileIsNeverWrittenOver_data();
    void replacedFileIsNeverWrittenOver();
    void incrementalWritesKeepDeletesAndEdits();
    void unreadableFilesAreLeftAlone_data();
    void unreadableFilesAreLeftAlone();
    void scratchStoreTakesTheLayoutItLoads();
    void writeToAndLoadFrom();
};

void TestTableFile::valuesComeBackExactly_data()
{
    QTest::addColumn<QVariantList>("values");
    const QDateTime when(QDate(2024, 4, 29), QTime(9, 5, 3, 789));
    const QString longName = QString(QStringLiteral("Société Générale ÄÖÜ ñ 株式 ")).repeated(4).left(100);
    // Low ends: Name fills the full 100-character width with non-Latin text, Amount is a tiny
    // double, and Count is the smallest int, written as -2147483647 - 1 because 2147483648 alone
    // does not fit in an int.
    QTest::newRow("tiny") << QVariantList{
            longName, 1e-300, -2147483647 - 1, qlonglong(0xFF336699), true, when, "Sell"};
    QTest::newRow("huge") << QVariantList{
            "", 1e300, 2147483647, qlonglong(-1), false, when.addYears(-500), "Purchase"};
    // -0.0 only comes back right if the store keeps the sign bit, which bits() checks; the quotes
    // in Name test escaping.
    QTest::newRow("negative zero") << QVariantList{
            "O'Hara \"quoted\"", -0.0, 0, qlonglong(0), false, when, "Split"};
    // 0.1 + 0.2 is 0.30000000000000004, not 0.3, so any rounding on the way to the file shows; 1
    // << 40 needs more than 32 bits; one extra millisecond tests time precision.
    QTest::newRow("sum") << QVariantList{"x", 0.1 + 0.2, -1, qlonglong(1) << 40, true, when.addMSecs(1), ""};
    QTest::newRow("infinity") << QVariantList{
            "y", std::numeric_limits<double>::infinity(), 1, qlonglong(2), true, when, "z"};
    // Every field null must come back null, not as 0, false or empty text.
    QTest::newRow("nulls") << QVariantList{
            QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant()};
}

void TestTableFile::valuesComeBackExactly()
{
    QFETCH(QVariantList, values);
    ScopedWorkDir dir;
    const QString path = dir.filePath(QStringLiteral("Values.cds"));
    {
        TableStore store(allTypes());
        store.setFileName(path);
        QVERIFY(store.open());
        QVERIFY(store.append());
        // f starts at 1 because the store fills the AutoInc ID itself; the values row is indexed
        // by f - 1.
        for (int f = 1; f < allTypes().size(); ++f)
            QVERIFY2(store.setValue(f, values.at(f - 1)), qPrintable(store.lastError()));
        QVERIFY(store.post());
        QVERIFY2(store.close(), qPrintable(store.lastError()));
    }
    TableStore store(allTypes());
    store.setFileName(path);
    QVERIFY2(store.open(), qPrintable(store.lastError()));
    QCOMPARE(store.recordCount(), 1);
    // The first row appended to a new file gets ID 1.
    QCOMPARE(store.value(0), QVariant(1));
    for (int f = 1; f < allTypes().size(); ++f) {
        const QVariant expected = values.at(f - 1);
        const QVariant actual = store.value(f);
        QCOMPARE(actual.isNull(), expected.isNull());
        if (expected.isNull())
            continue;
        // Numbers are compared by bits, so -0.0 against 0.0 or 0.1 + 0.2 against 0.3 would fail;
        // DateTimes by milliseconds since the epoch, so only a lost millisecond counts; everything
        // else as text.
        if (allTypes().at(f).type == FieldType::Number)
            QCOMPARE(bits(actual.toDouble()), bits(expected.toDouble()));
        else if (allTypes().at(f).type == FieldType::DateTime)
            QCOMPARE(actual.toDateTime().toMSecsSinceEpoch(), expected.toDateTime().toMSecsSinceEpoch());
        else
            QCOMPARE(actual.toString(), expected.toString());
    }
}

void TestTableFile::closeWritesOnlyWhenNeeded()
{
    ScopedWorkDir dir;
    const QString path = dir.filePath(QStringLiteral("T.cds"));
    TableStore store(allTypes());
    store.setFileName(path);
    QVERIFY(store.write()); // not open: nothing happens
    QVERIFY(!QFile::exists(path));

    QVERIFY(store.open());
    QVERIFY(!QFile::exists(path)); // created at its first write
    QVERIFY(store.close());        // or when closed without one
    QVERIFY(QFile::exists(path));

    QVERIFY(store.open());
    addNamed(store, QStringLiteral("a"));
    QVERIFY(store.close());
    // Digest after a real change; the next open and close change nothing, so the file must stay
    // identical.
    const QByteArray afterChange = digest(path);
    QVERIFY(store.open());
    QCOMPARE(names(store), QStringList{"a"});
    QVERIFY(store.close());
    QCOMPARE(digest(path), afterChange); // nothing changed, nothing written

    // Closing drops a row that was never posted; writing posts it first.
    QVERIFY(store.open());
    // The appended row is edited but never posted, so close drops it and only "a" is read back.
    QVERIFY(store.append());
    QVERIFY(store.edit());
    QVERIFY(store.setValue(QStringLiteral("Name"), QStringLiteral("dropped")));
    QVERIFY(store.close());
    QVERIFY(store.open());
    QCOMPARE(names(store), QStringList{"a"});
    QVERIFY(store.edit());
    QVERIFY(store.setValue(QStringLiteral("Name"), QStringLiteral("b")));
    // write first posts the pending edit, which is why the state afterwards is Browse.
    QVERIFY(store.write());
    QCOMPARE(store.state(), TableStore::State::Browse);
    QVERIFY(store.close());
    QVERIFY(store.open());
    QCOMPARE(names(store), QStringList{"b"});
}

void TestTableFile::replacedFileIsNeverWrittenOver_data()
{
    QTest::addColumn<bool>("byAnotherProgram");
    QTest::newRow("another program wrote it") << true;
    QTest::newRow("a copy was renamed into place") << false;
}

// A restore, a received transfer or another program replaces the file: rows read before that,
// and rows posted since, never go over what replaced them.
void TestTableFile::replacedFileIsNeverWrittenOver()
{
    // Two ways the file gets replaced: another store with setShared(false) writes to it, or a
    // scratch store loads it, adds a row and puts it back through writeTo.
    QFETCH(bool, byAnotherProgram);
    ScopedWorkDir dir;
    const QString path = dir.filePath(QStringLiteral("Summary.cds"));
    TableStore first(allTypes());
    first.setFileName(path);
    QVERIFY(first.open());
    addNamed(first, QStringLiteral("base"));
    // Only "base" reaches the file; the next row exists in first's memory alone when the file is
    // replaced.
    QVERIFY(first.write());
    addNamed(first, QStringLiteral("posted, unwritten"));

    if (byAnotherProgram) {
        TableStore other(allTypes());
        other.setShared(false);
        other.setFileName(path);
        QVERIFY(other.open());
        addNamed(other, QStringLiteral("from elsewhere"));
        QVERIFY(other.close());
        // The write finds the file replaced, refuses and reports Replaced; the other case attempts
        // no write before names(first).
        QVERIFY(!first.write());
        QCOMPARE(first.lastErrorKind(), TableStore::ErrorKind::Replaced);
    } else {
        TableStore scratch;
        QVERIFY(scratch.loadFrom(path));
        addNamed(scratch, QStringLiteral("from elsewhere"));
        QVERIFY(scratch.writeTo(path));
    }
    // Either way first now holds the replacing file's rows: the unwritten row is gone and nothing
    // is left pending.
    QCOMPARE(names(first), QStringList({"base", "from elsewhere"}));
    QVERIFY(!first.hasUnwrittenChanges());
    // A row posted after that is written on top of the replacing contents at close, as reader
    // confirms.
    addNamed(first, QStringLiteral("after"));
    QVERIFY(first.close());

    TableStore reader(allTypes());
    reader.setFileName(path);
    QVERIFY(reader.open());
    QCOMPARE(names(reader), QStringList({"base", "from elsewhere", "after"}));
}

void TestTableFile::incrementalWritesKeepDeletesAndEdits()
{
    ScopedWorkDir dir;
    const QString path = dir.filePath(QStringLiteral("History.cds"));
    TableStore store(allTypes());
    store.setFileName(path);
    QVERIFY(store.open());
    for (const char *n : {"a", "b", "c", "d"})
        addNamed(store, QString::fromLatin1(n));
    // The first write puts a to d, with IDs 1 to 4, in the file; the later write must carry a
    // delete and an edit as well as a new row.
    QVERIFY(store.write());
    QVERIFY(store.locate(QStringLiteral("Name"), QStringLiteral("b")));
    QVERIFY(store.remove());
    QVERIFY(store.locate(QStringLiteral("Name"), QStringLiteral("c")));
    QVERIFY(store.edit());
    QVERIFY(store.setValue(QStringLiteral("Name"), QStringLiteral("C")));
    QVERIFY(store.post());
    addNamed(store, QStringLiteral("e"));
    QVERIFY(store.write());

    TableStore reader(allTypes());
    reader.setFileName(path);
    QVERIFY(reader.open());
    QCOMPARE(names(reader), QStringList({"a", "C", "d", "e"}));
    // Ordering by ID makes last() the highest ID: "e" has 5 though only four rows remain, since
    // b's ID 2 is not reused, and the next append takes 6.
    QVERIFY(reader.setIndexFieldNames(QStringLiteral("ID")));
    reader.last();
    QCOMPARE(reader.value(0), QVariant(5)); // IDs go on from the highest in the file
    QVERIFY(reader.append());
    QCOMPARE(reader.value(0), QVariant(6));
}

void TestTableFile::unreadableFilesAreLeftAlone_data()
{
    QTest::addColumn<QByteArray>("kind");
    QTest::addColumn<int>("error");
    // Error kinds are kept as int so they fit a plain test column and compare as numbers.
    QTest::newRow("random bytes") << QByteArray("random") << int(TableStore::ErrorKind::NotATableFile);
    QTest::newRow("cut short") << QByteArray("truncated") << int(TableStore::ErrorKind::Damaged);
    QTest::newRow("another database") << QByteArray("foreign") << int(TableStore::ErrorKind::NotATableFile);
    QTest::newRow("another layout") << QByteArray("layout") << int(TableStore::ErrorKind::OtherLayout);
    QTest::newRow("empty file") << QByteArray("empty") << int(TableStore::ErrorKind::NotATableFile);
    // Changed with an SQLite tool: the rows no longer hold a column their field definitions name.
    QTest::newRow("a column renamed") << QByteArray("renamed") << int(TableStore::ErrorKind::Damaged);
    QTest::newRow("a column dropped") << QByteArray("dropped") << int(TableStore::ErrorKind::Damaged);
}

void TestTableFile::unreadableFilesAreLeftAlone()
{
    QFETCH(QByteArray, kind);
    QFETCH(int, error);
    ScopedWorkDir dir;
    const QString path = dir.filePath(QStringLiteral("Accounts.cds"));
    // The empty case writes nothing, leaving a file of zero bytes.
    if (kind == "random" || kind == "empty") {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        if (kind == "random") {
            QByteArray noise(8192, Qt::Uninitialized);
            for (int i = 0; i < noise.size(); ++i)
                noise[i] = char((i * 7919 + 13) % 251);
            f.write(noise);
        }
    } else if (kind == "foreign") {
        // A valid SQLite database holding none of the store's own tables.
        writeSqlite(path, "CREATE TABLE people(name TEXT); INSERT INTO people VALUES('x');");
    } else {
        // The layout case writes a one-field Number layout unlike allTypes, setting field 0; the
        // others write Name rows in the allTypes layout and then damage the file.
        TableStore big(kind == "layout" ? FieldList{{QStringLiteral("Other"), FieldType::Number, 0}}
                                        : allTypes());
        big.setFileName(path);
        QVERIFY(big.open());
        for (int i = 0; i < 2000; ++i) {
            QVERIFY(big.append());
            const QVariant value
                    = kind == "layout" ? QVariant(i) : QVariant(QStringLiteral("row %1 text").arg(i));
            QVERIFY(big.setValue(kind == "layout" ? 0 : 1, value));
            QVERIFY(big.post());
        }
        QVERIFY(big.close());
        // truncated halves the file; renamed and dropped change the Name column of table rows with
        // plain SQL.
        if (kind == "truncated") {
            QFile f(path);
            QVERIFY(f.resize(f.size() / 2));
        } else if (kind == "renamed") {
            writeSqlite(path, "ALTER TABLE rows RENAME COLUMN Name TO Title");
        } else if (kind == "dropped") {
            writeSqlite(path, "ALTER TABLE rows DROP COLUMN Name");
        }
    }
    // Taken after setup; every later step must leave this digest unchanged.
    const QByteArray before = digest(path);

    TableStore store(allTypes());
    store.setFileName(path);
    // open fails, yet the store is open and empty, and the error text names the file.
    QVERIFY(!store.open());
    QCOMPARE(int(store.lastErrorKind()), error);
    QVERIFY2(store.lastError().contains(QStringLiteral("Accounts.cds")), qPrintable(store.lastError()));
    // The program carries on with the table empty, and nothing it does replaces the file.
    QVERIFY(store.isOpen());
    QCOMPARE(store.recordCount(), 0);
    addNamed(store, QStringLiteral("new"));
    // write refuses because the file was never read; close's result is not checked, since only the
    // digest matters.
    QVERIFY(!store.write());
    store.close();
    QCOMPARE(digest(path), before);

    // Nor does another store that never read it.
    TableStore other(allTypes());
    // other opens a different name, adds a row, and is then pointed at the unreadable file; having
    // never read it, its write there is refused too.
    other.setFileName(path + QStringLiteral(".x"));
    QVERIFY(other.open());
    addNamed(other, QStringLiteral("x"));
    other.setFileName(path);
    QVERIFY(!other.write());
    QCOMPARE(digest(path), before);
}

void TestTableFile::scratchStoreTakesTheLayoutItLoads()
{
    ScopedWorkDir dir;
    const QString a = dir.filePath(QStringLiteral("A.cds"));
    const QString b = dir.filePath(QStringLiteral("B.cds"));
    {
        TableStore store(allTypes());
        store.setFileName(a);
        QVERIFY(store.open());
        addNamed(store, QStringLiteral("one"));
        QVERIFY(store.close());
        // B gets a two-field layout and no rows from createDataSet and close.
        TableStore other({{QStringLiteral("ID"), FieldType::AutoInc, 0},
                          {QStringLiteral("Total"), FieldType::Number, 0}});
        other.setFileName(b);
        QVERIFY(other.createDataSet());
        QVERIFY(other.close());
    }
    // Built with no layout: loadFrom adopts the fields stored in the file, and a second loadFrom
    // swaps in B's two fields and empty table.
    TableStore scratch;
    QVERIFY(scratch.loadFrom(a));
    QCOMPARE(scratch.fields(), allTypes());
    QCOMPARE(names(scratch), QStringList{"one"});
    // The copy is written before the reload; reopening it with allTypes shows the written file
    // reads back.
    QVERIFY(scratch.writeTo(dir.filePath(QStringLiteral("copy.cds"))));
    QVERIFY(scratch.loadFrom(b));
    QCOMPARE(scratch.fieldCount(), 2);
    QCOMPARE(scratch.recordCount(), 0);

    TableStore copy(allTypes());
    copy.setFileName(dir.filePath(QStringLiteral("copy.cds")));
    QVERIFY(copy.open());
    QCOMPARE(names(copy), QStringList{"one"});
}

void TestTableFile::writeToAndLoadFrom()
{
    ScopedWorkDir dir;
    const QString own = dir.filePath(QStringLiteral("Summary.cds"));
    const QString backup = dir.filePath(QStringLiteral("backup.cds"));
    TableStore store(allTypes());
    store.setFileName(own);
    QVERIFY(store.open());
    addNamed(store, QStringLiteral("kept"));
    // writeTo goes to the backup only: the store's own file is not created and no hidden .tmp file
    // is left.
    QVERIFY(store.writeTo(backup));
    QVERIFY(!QFile::exists(own)); // a backup is not the store's own write
    QVERIFY(QDir(dir.path())
                    .entryList(QStringList{QStringLiteral("*.tmp")}, QDir::Hidden | QDir::Files)
                    .isEmpty());

    addNamed(store, QStringLiteral("later"));
    // loadFrom replaces the rows in memory, dropping "later", and marks them unwritten, so close
    // saves the backup's contents to Summary.cds.
    QVERIFY(store.loadFrom(backup));
    QCOMPARE(names(store), QStringList{"kept"});
    QVERIFY(store.hasUnwrittenChanges());
    QVERIFY(store.close());
    QVERIFY(store.open());
    QCOMPARE(names(store), QStringList{"kept"});

    // A failed load leaves the current rows as they were.
    QVERIFY(!store.loadFrom(dir.filePath(QStringLiteral("missing.cds"))));
    QCOMPARE(names(store), QStringList{"kept"});
}

QTEST_GUILESS_MAIN(TestTableFile)
#include "tst_tablefile.moc"
