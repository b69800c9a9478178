// Writes cut short by the file-size limit: each fails in words a user can act on, leaves the file
// as it was, is told once, and the rows are written by the first write that gets through.
#include "core/data/TableStore.h"
#include "core/data/WriteFailures.h"
#include "support/ChildRun.h"
#include "support/ScopedWorkDir.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTest>

#include <sys/resource.h>

#include <csignal>
#include <cstdio>

namespace {
const char *const kWriteVariable = "TILLWICK_WRITE_LIMITED";
const int kRowsBefore = 100;
const int kRowsAdded = 4000;

FieldList fields()
{
    return {{QStringLiteral("ID"), FieldType::AutoInc, 0},
            {QStringLiteral("Name"), FieldType::Text, 80},
            {QStringLiteral("Price"), FieldType::Number, 0}};
}

bool addRows(TableStore &store, int count, int from)
{
    for (int i = from; i < from + count; ++i) {
        if (!store.append()
            || !store.setValue(QStringLiteral("Name"), QStringLiteral("holding %1 ").arg(i).repeated(6))
            || !store.setValue(QStringLiteral("Price"), i) || !store.post())
            return false;
    }
    return true;
}

int rowsOnDisk(const QString &path)
{
    TableStore reader(fields());
    reader.setShared(false);
    reader.setFileName(path);
    return reader.open() ? reader.recordCount() : -1;
}

// The child: adds rows, then writes under a file-size limit that doubles after each failure.
int writeLimited(const QString &path)
{
    std::signal(SIGXFSZ, SIG_IGN); // a write past the limit fails instead of ending the process
    int told = 0;
    QObject::connect(&WriteFailures::instance(),
                     &WriteFailures::failureAdded,
                     &WriteFailures::instance(),
                     [&told] { ++told; });
    TableStore store(fields());
    store.setFileName(path);
    if (!store.open() || !addRows(store, kRowsAdded, kRowsBefore))
        return 2;
    rlim_t limit = rlim_t(QFileInfo(path).size()) + 4096;
    for (;;) {
        const rlimit size{limit, RLIM_INFINITY};
        setrlimit(RLIMIT_FSIZE, &size);
        if (store.write())
            break;
        std::printf("failed %s\nkept %d\n", qPrintable(store.lastError()), rowsOnDisk(path));
        limit *= 2;
    }
    std::printf("written\ntold %d\n", told);
    return 0;
}
} // namespace

class TestWriteFailures : public QObject
{
    Q_OBJECT

private slots:
    void writeCutShortIsRepeatedUntilItSucceeds();
};

void TestWriteFailures::writeCutShortIsRepeatedUntilItSucceeds()
{
    ScopedWorkDir dir;
    const QString path = dir.filePath(QStringLiteral("History.cds"));
    {
        TableStore store(fields());
        store.setFileName(path);
        QVERIFY(store.createDataSet());
        QVERIFY(addRows(store, kRowsBefore, 0));
        QVERIFY(store.close());
    }
    const ChildRun child = runThisProgramWith(kWriteVariable, path);
    QVERIFY(child.finished);
    QCOMPARE(child.exitCode, 0);

    const QStringList lines = QString::fromLocal8Bit(child.output).split(u'\n', Qt::SkipEmptyParts);
    QVERIFY2(lines.size() >= 4, qPrintable(lines.join(u'\n')));
    QCOMPARE(lines.mid(lines.size() - 2), QStringList({QStringLiteral("written"), QStringLiteral("told 1")}));
    for (int i = 0; i + 2 < lines.size(); i += 2) {
        QVERIFY2(lines.at(i).contains(
                         QStringLiteral("History.cds: the disk is full or the file could not be written.")),
                 qPrintable(lines.at(i)));
        QCOMPARE(lines.at(i + 1), QStringLiteral("kept %1").arg(kRowsBefore)); // as it was before the write
    }
    QCOMPARE(rowsOnDisk(path), kRowsBefore + kRowsAdded);
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsSet(kWriteVariable))
        return writeLimited(qEnvironmentVariable(kWriteVariable));
    TestWriteFailures test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_writefailures.moc"
