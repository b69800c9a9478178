// A table file read in row-id ranges on several connections at once comes back as one connection
// reads it: the same rows in the same order, keys, nulls and values, one copy of each text.
#include "core/data/TableFile.h"
#include "core/data/TableStore.h"
#include "support/ScopedWorkDir.h"
#include "support/SqlFile.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QThread>

#include <cstring>

namespace {
// Builds the full layout with every field type that compareColumns checks: text pools, number bits
// and integer values.
FieldList fields()
{
    return {{QStringLiteral("ID"), FieldType::AutoInc, 0},
            {QStringLiteral("Symbol"), FieldType::Text, 10},
            {QStringLiteral("Price"), FieldType::Number, 0},
            {QStringLiteral("Count"), FieldType::Integer, 0},
            {QStringLiteral("Colour"), FieldType::LargeInt, 0},
            {QStringLiteral("Flag"), FieldType::Boolean, 0},
            {QStringLiteral("When"), FieldType::DateTime, 0},
            {QStringLiteral("Note"), FieldType::Text, 30}};
}

// Symbols repeat through the whole table, so every range meets them; notes are mostly unique, and
// every field but ID is null now and then.
void writeTable(const QString &path, int rows)
{
    TableStore store(fields());
    QVERIFY(store.createDataSet());
    const QDateTime start(QDate(2024, 4, 29), QTime(9, 30), Qt::UTC);
    for (int i = 0; i < rows; ++i) {
        QVERIFY(store.append());
        // Makes a field null on every row where i % every == 3, so with every 11 the Symbol is
        // null on rows 3, 14, 25 and so on. Each field uses a different period, so the null rows
        // of different fields seldom line up.
        const auto maybe = [i](int every, const QVariant &v) {
            return i % every == 3 ? QVariant() : v;
        };
        QVERIFY(store.setValue(1, maybe(11, QStringLiteral("SYM%1").arg(i % 37))));
        // Every 17th row stores -0.0. Only the bit comparison in compareColumns can tell that
        // value from 0.0.
        QVERIFY(store.setValue(2, maybe(13, i % 17 == 0 ? -0.0 : i * 0.1 + 1e-9)));
        QVERIFY(store.setValue(3, maybe(7, i - 1000)));
        // Shifting by 33 puts every non-zero value past 32 bits, so a reader that kept only the
        // low half would fail here.
        QVERIFY(store.setValue(4, maybe(5, qlonglong(i) << 33)));
        QVERIFY(store.setValue(5, maybe(9, i % 2 == 0)));
        QVERIFY(store.setValue(6, maybe(19, start.addMSecs(qint64(i) * 40017))));
        // i / 2 gives rows 2k and 2k + 1 the same note, so the notes are mostly, but not wholly,
        // unique.
        QVERIFY(store.setValue(7, maybe(4, i % 3 == 0 ? QString() : QStringLiteral("note %1").arg(i / 2))));
        QVERIFY(store.post());
    }
    QVERIFY2(store.writeTo(path), qPrintable(store.lastError()));
}

// Copies the double's bytes, so that -0.0 and 0.0 compare as different where == would call them
// equal.
quint64 bits(double d)
{
    quint64 b;
    std::memcpy(&b, &d, sizeof b);
    return b;
}

// Row for row, value for value, and text for text in the same place of the same pools.
void compareColumns(const Columns &got, const Columns &want)
{
    // The fields and the row counts are compared first, so the loops below never index past the
    // shorter table.
    QCOMPARE(got.fields(), want.fields());
    QCOMPARE(got.rowCount(), want.rowCount());
    for (int f = 0; f < want.fieldCount(); ++f) {
        if (want.fields().at(f).type != FieldType::Text)
            continue;
        // The pools have to match entry for entry, and not just as sets, because rows are compared
        // below by pool index.
        QCOMPARE(got.pool(f).size(), want.pool(f).size());
        for (quint32 i = 0; i < want.pool(f).size(); ++i)
            QCOMPARE(got.pool(f).at(i), want.pool(f).at(i));
    }
    for (quint32 r = 0; r < want.rowCount(); ++r) {
        QCOMPARE(got.key(r), want.key(r));
        QCOMPARE(got.flags(r), want.flags(r));
        for (int f = 0; f < want.fieldCount(); ++f) {
            QCOMPARE(got.isNull(r, f), want.isNull(r, f));
            if (want.isNull(r, f))
                continue;
            // Text is compared by its index in the pool, Number by its bit pattern, and every
            // other type through integer.
            switch (want.fields().at(f).type) {
            case FieldType::Text:
                QCOMPARE(got.textIndex(r, f), want.textIndex(r, f));
                break;
            case FieldType::Number:
                QCOMPARE(bits(got.number(r, f)), bits(want.number(r, f)));
                break;
            default:
                QCOMPARE(got.integer(r, f), want.integer(r, f));
            }
        }
    }
}

// A single connection reads the file in one piece and gives the baseline that the split reads must
// match.
TableFile::ReadOptions inOnePiece()
{
    TableFile::ReadOptions options;
    options.connections = 1;
    return options;
}
} // namespace

class TestParallelRead : public QObject
{
    Q_OBJECT

private slots:
    void rangesReadWhatOneConnectionReads_data();
    void rangesReadWhatOneConnectionReads();
    void theDefaultSplitsLargeFilesOverTheCores();
    void textsAlikeAtBothEndsStayApart();
    void bytesThatMakeTheSameTextAreOneText();
    void aDamagedRangeFailsTheWholeRead();
};

void TestParallelRead::rangesReadWhatOneConnectionReads_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("connections");
    // parallelFrom is set to the file size plus this value. With 0 the file is exactly at the
    // threshold and splits; with 1 it is a byte under and reads on one connection.
    QTest::addColumn<qint64>("pastTheSize"); // where the split starts, from the file's size
    QTest::addColumn<QByteArray>("sql");     // run on the file after it was written
    QTest::addColumn<int>("connectionsUsed");

    QTest::newRow("at the threshold") << 3000 << 2 << qint64(0) << QByteArray() << 2;
    QTest::newRow("a byte below it") << 3000 << 2 << qint64(1) << QByteArray() << 1;
    QTest::newRow("three connections") << 3000 << 3 << qint64(0) << QByteArray() << 3;
    // Only three rows exist, so at most three of the eight connections are used.
    QTest::newRow("more connections than rows") << 3 << 8 << qint64(0) << QByteArray() << 3;
    QTest::newRow("one row") << 1 << 4 << qint64(0) << QByteArray() << 1;
    // With no rows there is nothing to split, so one connection reads the file.
    QTest::newRow("no rows") << 0 << 4 << qint64(0) << QByteArray() << 1;
    QTest::newRow("deleted rows leave gaps")
            << 3000 << 3 << qint64(0) << QByteArray("DELETE FROM rows WHERE rowid % 3 = 0") << 3;
    QTest::newRow("a whole range deleted")
            << 3000 << 3 << qint64(0) << QByteArray("DELETE FROM rows WHERE rowid BETWEEN 900 AND 2100") << 3;
    // Only the ids below 2 and above 2999 survive, yet all four connections are still expected, so
    // some of the ranges come back empty.
    QTest::newRow("only the ends kept")
            << 3000 << 4 << qint64(0) << QByteArray("DELETE FROM rows WHERE rowid BETWEEN 2 AND 2999") << 4;
    QTest::newRow("row ids past 32 bits, renumbered")
            << 3000 << 2 << qint64(0) << QByteArray("UPDATE rows SET rowid = rowid + 5000000000") << 2;
    QTest::newRow("negative row ids, renumbered")
            << 3000 << 2 << qint64(0) << QByteArray("UPDATE rows SET rowid = rowid - 1500") << 2;
    // Ids spread far wider than the rows there are would size memory: read in one piece.
    QTest::newRow("a row id far past the others")
            << 3000 << 2 << qint64(0) << QByteArray("UPDATE rows SET rowid = 2000000000 WHERE rowid = 17")
            << 1;
}

void TestParallelRead::rangesReadWhatOneConnectionReads()
{
    QFETCH(int, rows);
    QFETCH(int, connections);
    QFETCH(qint64, pastTheSize);
    QFETCH(QByteArray, sql);
    QFETCH(int, connectionsUsed);
    ScopedWorkDir dir;
    const QString path = dir.filePath(QStringLiteral("History.cds"));
    writeTable(path, rows);
    // runSqlOn returns error text, which is empty on success. Rows with no SQL skip it.
    const QString error = sql.isEmpty() ? QString() : runSqlOn(path, sql);
    QVERIFY2(error.isEmpty(), qPrintable(error));

    const FieldList expected = fields();
    Columns one;
    const TableFile::Result whole = TableFile::read(path, &expected, one, inOnePiece());
    QVERIFY2(whole, qPrintable(whole.message));
    QCOMPARE(whole.connections, 1);

    TableFile::ReadOptions options;
    options.connections = connections;
    // The threshold is measured from the file as written and changed, so pastTheSize alone decides
    // between splitting and one piece.
    options.parallelFrom = QFileInfo(path).size() + pastTheSize;
    Columns split;
    const TableFile::Result result = TableFile::read(path, &expected, split, options);
    QVERIFY2(result, qPrintable(result.message));
    QCOMPARE(result.connections, connectionsUsed);
    // The split read reports the same writeId and renumbering as the single read, as well as the
    // same rows.
    QCOMPARE(result.writeId, whole.writeId);
    QCOMPARE(result.renumbered, whole.renumbered);
    compareColumns(split, one);
}

void TestParallelRead::theDefaultSplitsLargeFilesOverTheCores()
{
    ScopedWorkDir dir;
    const QString path = dir.filePath(QStringLiteral("History.cds"));
    writeTable(path, 1000);
    // Measures the bytes per row from a 1000-row file, then rewrites the file with enough rows for
    // about twice kParallelReadBytes. The check below makes sure the estimate reached the
    // threshold.
    const qint64 bytesPerRow = QFileInfo(path).size() / 1000;
    writeTable(path, int(TableFile::kParallelReadBytes * 2 / bytesPerRow));
    QVERIFY(QFileInfo(path).size() >= TableFile::kParallelReadBytes);
    const FieldList expected = fields();
    Columns one;
    QVERIFY(TableFile::read(path, &expected, one, inOnePiece()));
    Columns split;
    // Default options: the file's size alone decides the split, and the connection count is
    // expected to equal idealThreadCount.
    const TableFile::Result result = TableFile::read(path, &expected, split);
    QVERIFY2(result, qPrintable(result.message));
    QCOMPARE(result.connections, QThread::idealThreadCount());
    compareColumns(split, one);
}

// Texts read from a file are told apart by their ends when short, and by every byte when not.
void TestParallelRead::textsAlikeAtBothEndsStayApart()
{
    // The pairs differ only in the middle, only at one end, in case, in length, by a trailing NUL,
    // or by being empty. A comparison that looks only at the ends or the length would merge some
    // of them.
    const QStringList texts = {QStringLiteral("Holdings AAAA Corp."),
                               QStringLiteral("Holdings AAAB Corp."),
                               QStringLiteral("Holdings BAAA Corp."),
                               QStringLiteral("0123456789abcdef"),
                               QStringLiteral("0123456789abcdeF"),
                               QStringLiteral("0123456_89abcdef"),
                               QStringLiteral("01234567xabcdef"),
                               QStringLiteral("01234567yabcdef"),
                               QStringLiteral("01234567Xabcdefgh"),
                               QStringLiteral("01234567Yabcdefgh"),
                               QStringLiteral("a"),
                               QStringLiteral("a\u0000"),
                               QString()};
    ScopedWorkDir dir;
    const QString path = dir.filePath(QStringLiteral("Names.cds"));
    const FieldList layout = {{QStringLiteral("Note"), FieldType::Text, 30}};
    {
        TableStore store(layout);
        QVERIFY(store.createDataSet());
        for (int i = 0; i < 4000; ++i) {
            QVERIFY(store.append());
            // There are 13 texts and 7 shares no factor with 13, so i * 7 % 13 cycles through
            // every text once each 13 rows, and each range meets all of them.
            QVERIFY(store.setValue(0, texts.at(i * 7 % texts.size())));
            QVERIFY(store.post());
        }
        QVERIFY(store.writeTo(path));
    }
    for (int connections : {1, 2}) {
        TableFile::ReadOptions options;
        options.connections = connections;
        // parallelFrom 0 lets even this small file split when two connections are asked for.
        options.parallelFrom = 0;
        Columns rows;
        QVERIFY(TableFile::read(path, &layout, rows, options));
        QCOMPARE(rows.rowCount(), 4000u);
        // Exactly 13 pool entries show that no two texts were merged and that none was pooled
        // twice across ranges.
        QCOMPARE(rows.pool(0).size(), quint32(texts.size()));
        for (quint32 r = 0; r < rows.rowCount(); ++r)
            QCOMPARE(rows.value(r, 0).toString(), texts.at(int(r) * 7 % texts.size()));
    }
}

// Bytes that are no UTF-8 read as the replacement character: different bytes can make the same
// text, which the pool must hold once, or sorting and filtering would tell equal texts apart.
void TestParallelRead::bytesThatMakeTheSameTextAreOneText()
{
    ScopedWorkDir dir;
    const QString path = dir.filePath(QStringLiteral("History.cds"));
    writeTable(path, 3000);
    // Three different byte sequences spread over the rows by rowid % 3. Each is expected to read
    // back as the same text.
    const QString error = runSqlOn(path,
                                   "UPDATE rows SET Note = CAST(X'FF41' AS TEXT) WHERE rowid % 3 = 0;"
                                   "UPDATE rows SET Note = CAST(X'FE41' AS TEXT) WHERE rowid % 3 = 1;"
                                   "UPDATE rows SET Note = CAST(X'EFBFBD41' AS TEXT) WHERE rowid % 3 = 2;");
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const FieldList expected = fields();
    const int note = 7;
    for (int connections : {1, 2}) {
        TableFile::ReadOptions options;
        options.connections = connections;
        options.parallelFrom = 0;
        Columns rows;
        QVERIFY(TableFile::read(path, &expected, rows, options));
        // One pool entry and index 0 on every row show that the three sequences became a single
        // text in every range.
        QCOMPARE(rows.pool(note).size(), 1u);
        QCOMPARE(rows.pool(note).at(0), QStringLiteral("\uFFFDA"));
        for (quint32 r = 0; r < rows.rowCount(); ++r)
            QCOMPARE(rows.textIndex(r, note), 0u);
    }
}

// A page of rows overwritten with noise, near the end of the file, where the last range reads.
void TestParallelRead::aDamagedRangeFailsTheWholeRead()
{
    ScopedWorkDir dir;
    const QString path = dir.filePath(QStringLiteral("History.cds"));
    writeTable(path, 6000);
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadWrite));
        const qint64 page = 4096;
        // Seeks to the start of the second-to-last whole 4096-byte page: for a file of 1,000,000
        // bytes that is 1000000 / 4096 = 244, minus 2, times 4096, which is offset 991232.
        QVERIFY(f.seek((f.size() / page - 2) * page));
        f.write(QByteArray(int(page), char(0x7f)));
    }
    const FieldList expected = fields();
    for (int connections : {1, 3}) {
        TableFile::ReadOptions options;
        options.connections = connections;
        options.parallelFrom = 0;
        Columns rows;
        const TableFile::Result result = TableFile::read(path, &expected, rows, options);
        // The error kind must be Damaged, the message must name the file, and no rows are kept,
        // even when the other two ranges read cleanly.
        QCOMPARE(int(result.error), int(TableFile::Error::Damaged));
        QVERIFY2(result.message.contains(QStringLiteral("History.cds")), qPrintable(result.message));
        QCOMPARE(rows.rowCount(), 0u);
    }
}

QTEST_GUILESS_MAIN(TestParallelRead)
#include "tst_parallelread.moc"
