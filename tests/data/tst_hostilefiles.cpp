// Table files whose numbers would size memory or overflow a counter: each opens in a child process
// held to a memory limit, and a table that has used its last record number refuses new records.
#include "core/data/TableStore.h"
#include "support/ChildRun.h"
#include "support/Sanitizers.h"
#include "support/ScopedWorkDir.h"
#include "support/SqlFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QTest>

#include <sys/resource.h>

#include <cstdio>

namespace {
// When this variable is set, main runs openLimited on the path it holds instead of the tests. This
// is how the same binary serves as the limited child.
const char *const kOpenVariable = "TILLWICK_OPEN_LIMITED";
// 768 MiB, used as both the soft and the hard address-space limit, or passed to the sanitizer in
// megabytes.
const rlim_t kMemoryLimit = rlim_t(768) * 1024 * 1024;

// AddressSanitizer reserves terabytes of address space up front, so there the child is held to the
// limit by the sanitizer's allocator: a larger block is refused, and a process that grows past
// twice the limit is ended.
void limitMemoryOf(QProcessEnvironment &env)
{
#ifdef TILLWICK_ASAN
    // The allocation cap is the limit in megabytes, and the resident-size cap is twice that. The
    // options are appended to any ASAN_OPTIONS already set.
    const QString mb = QString::number(kMemoryLimit / (1024 * 1024));
    const QString options = env.value(QStringLiteral("ASAN_OPTIONS"));
    env.insert(QStringLiteral("ASAN_OPTIONS"),
               options
                       + QStringLiteral(":allocator_may_return_null=1:max_allocation_size_mb=%1"
                                        ":hard_rss_limit_mb=%2")
                                 .arg(mb)
                                 .arg(2 * kMemoryLimit / (1024 * 1024)));
#else
    // Without the sanitizer the child caps itself with setrlimit, so the environment is left as it
    // is.
    Q_UNUSED(env);
#endif
}

// The writer, the limited child and the tests all open the file with this same layout: an
// auto-increment ID, a 10-wide Symbol and a numeric Price.
FieldList fields()
{
    return {{QStringLiteral("ID"), FieldType::AutoInc, 0},
            {QStringLiteral("Symbol"), FieldType::Text, 10},
            {QStringLiteral("Price"), FieldType::Number, 0}};
}

// Returns empty when the file can't be opened, so a comparison of two failed reads would see no
// change.
QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Two rows written by a store, then changed behind its back by sql.
void makeFile(const QString &path, const QByteArray &sql)
{
    {
        // The store lives in its own block, so it is destroyed before runSqlOn works on the file.
        TableStore store(fields());
        store.setFileName(path);
        // QVERIFY here leaves only makeFile on failure. The calling test records the failure and
        // returns at its next failing check.
        QVERIFY(store.open());
        for (const char *symbol : {"IBM", "T"}) {
            QVERIFY(store.append());
            QVERIFY(store.setValue(QStringLiteral("Symbol"), QString::fromLatin1(symbol)));
            QVERIFY(store.setValue(QStringLiteral("Price"), 10));
            QVERIFY(store.post());
        }
        QVERIFY(store.close());
    }
    // The sql in each test addresses the rows as rowid 1 and 2 in the table rows; a non-empty
    // result is the error text.
    const QString error = runSqlOn(path, sql);
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

// The child: opens the file under the memory limit and prints what it holds.
int openLimited(const QString &path)
{
#ifndef TILLWICK_ASAN
    // Soft and hard limits are equal, so the child can't raise its own limit again. The return
    // value of setrlimit is not checked.
    const rlimit limit{kMemoryLimit, kMemoryLimit};
    setrlimit(RLIMIT_AS, &limit);
#endif
    TableStore store(fields());
    store.setFileName(path);
    const bool opened = store.open();
    QStringList symbols;
    // The rows are walked even when open failed, and the output then reads "refused" with whatever
    // symbols the store gives.
    for (store.first(); !store.eof(); store.next())
        symbols << store.value(QStringLiteral("Symbol")).toString();
    // The parent compares this single line, so both symbols must appear in file order for the test
    // to pass.
    std::printf("%s %s\n", opened ? "opened" : "refused", qPrintable(symbols.join(u',')));
    return 0;
}
} // namespace

class TestHostileFiles : public QObject
{
    Q_OBJECT

private slots:
    void largeNumbersDoNotSizeMemory_data();
    void largeNumbersDoNotSizeMemory();
    void lastRecordNumberIsNeverPassed_data();
    void lastRecordNumberIsNeverPassed();
    void changesLandOnTheirOwnRows_data();
    void changesLandOnTheirOwnRows();
};

void TestHostileFiles::largeNumbersDoNotSizeMemory_data()
{
    QTest::addColumn<QByteArray>("sql");
    // Each row moves the second row to a huge rowid or ID. An open that sized memory from these
    // numbers would hit the limit in the child instead of taking down the test run.
    QTest::newRow("row id 20,000,000") << QByteArray("UPDATE rows SET rowid = 20000000 WHERE rowid = 2");
    QTest::newRow("row id 2,147,483,647") << QByteArray("UPDATE rows SET rowid = 2147483647 WHERE rowid = 2");
    QTest::newRow("the largest row id")
            << QByteArray("UPDATE rows SET rowid = 9223372036854775807 WHERE rowid = 2");
    QTest::newRow("the largest ID") << QByteArray("UPDATE rows SET ID = 9223372036854775807 WHERE rowid = 2");
}

void TestHostileFiles::largeNumbersDoNotSizeMemory()
{
    QFETCH(QByteArray, sql);
    ScopedWorkDir dir;
    const QString path = dir.filePath(QStringLiteral("History.cds"));
    makeFile(path, sql);
    // The parent requires the child to finish, exit with 0 and print both rows in order.
    const ChildRun child = runThisProgramWith(kOpenVariable, path, 60000, limitMemoryOf);
    QVERIFY(child.finished);
    QCOMPARE(child.exitCode, 0);
    QCOMPARE(child.output.trimmed(), QByteArray("opened IBM,T"));
}

void TestHostileFiles::lastRecordNumberIsNeverPassed_data()
{
    QTest::addColumn<QByteArray>("id");
    QTest::newRow("the last 32-bit number") << QByteArray("2147483647");
    QTest::newRow("the largest 64-bit number") << QByteArray("9223372036854775807");
}

void TestHostileFiles::lastRecordNumberIsNeverPassed()
{
    QFETCH(QByteArray, id);
    ScopedWorkDir dir;
    const QString path = dir.filePath(QStringLiteral("History.cds"));
    // The second row's ID is set to the largest value, so the next auto-increment number would
    // overflow.
    makeFile(path, "UPDATE rows SET ID = " + id + " WHERE rowid = 2");
    const QByteArray before = bytesOf(path);
    TableStore store(fields());
    store.setFileName(path);
    QVERIFY(store.open());
    // append is refused with a State error whose text names the file. The store stays in Browse
    // with both rows.
    QVERIFY(!store.append());
    QCOMPARE(store.lastErrorKind(), TableStore::ErrorKind::State);
    QVERIFY2(store.lastError().contains(QStringLiteral("History.cds")), qPrintable(store.lastError()));
    QCOMPARE(store.state(), TableStore::State::Browse);
    QCOMPARE(store.recordCount(), 2);
    // The rows there are can still change.
    QVERIFY(store.locate(QStringLiteral("Symbol"), QStringLiteral("IBM")));
    QVERIFY(store.edit());
    QVERIFY(store.setValue(QStringLiteral("Price"), 11));
    QVERIFY(store.post());
    QVERIFY(store.close());
    // The byte comparison shows the edit reached the file despite the refused append.
    QVERIFY(bytesOf(path) != before);
    QVERIFY(store.open());
    QVERIFY(store.locate(QStringLiteral("Symbol"), QStringLiteral("T")));
    // The stored ID survives unchanged as a 64-bit value after reopening.
    QCOMPARE(store.value(QStringLiteral("ID")).toLongLong(), id.toLongLong());
}

// Row ids another program may give rows: a change to one row must never reach another or come
// back after it was removed.
void TestHostileFiles::changesLandOnTheirOwnRows_data()
{
    QTest::addColumn<QByteArray>("sql");
    QTest::newRow("negative row id") << QByteArray("UPDATE rows SET rowid = -5 WHERE rowid = 1");
    // -4294967294 plus 2^32 is 2, so the low 32 bits of this rowid equal the second row's rowid.
    QTest::newRow("negative id that wraps onto another row's")
            << QByteArray("UPDATE rows SET rowid = -4294967294 WHERE rowid = 1");
    QTest::newRow("row id 0") << QByteArray("UPDATE rows SET rowid = 0 WHERE rowid = 1");
}

void TestHostileFiles::changesLandOnTheirOwnRows()
{
    QFETCH(QByteArray, sql);
    ScopedWorkDir dir;
    const QString path = dir.filePath(QStringLiteral("History.cds"));
    makeFile(path, sql);
    TableStore store(fields());
    store.setFileName(path);
    QVERIFY(store.open());
    QVERIFY(store.locate(QStringLiteral("Symbol"), QStringLiteral("IBM")));
    QVERIFY(store.edit());
    QVERIFY(store.setValue(QStringLiteral("Price"), 11));
    QVERIFY(store.post());
    // Editing the first row and then removing the second must leave exactly the edited row after
    // reopening.
    QVERIFY(store.locate(QStringLiteral("Symbol"), QStringLiteral("T")));
    QVERIFY(store.remove());
    QVERIFY(store.close());

    QVERIFY(store.open());
    QCOMPARE(store.recordCount(), 1);
    QCOMPARE(store.value(QStringLiteral("Symbol")).toString(), QStringLiteral("IBM"));
    QCOMPARE(store.value(QStringLiteral("Price")).toDouble(), 11.0);
}

// The environment check comes before QTest parses arguments, so the child never runs any test
// slots.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsSet(kOpenVariable))
        return openLimited(qEnvironmentVariable(kOpenVariable));
    TestHostileFiles test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_hostilefiles.moc"
