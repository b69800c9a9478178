// Received files are checked off the window's thread, yet told one at a time and in the order
// they came, whatever the receiver does meanwhile.
#include "core/transfer/ReceivedChecks.h"

#include <QFile>
#include <QFileInfo>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QTimer>

#include <atomic>

namespace {
ReceivedFile fileAt(const QTemporaryDir &dir, const QString &name)
{
    const QString part = dir.filePath(name + QStringLiteral(".part"));
    QFile out(part);
    if (out.open(QIODevice::WriteOnly))
        out.write(name.toUtf8());
    return {ReceivedResource{}, name, part};
}
} // namespace

class TestReceivedChecks : public QObject
{
    Q_OBJECT

private slots:
    void toldInOrderWhileTheLoopAnswers();
    void oneAtATimeWhileTheReceiverAsks();
    void clearedFilesAreRemovedAndNeverTold();
};

void TestReceivedChecks::toldInOrderWhileTheLoopAnswers()
{
    QTemporaryDir dir;
    QSemaphore slowCheck;
    ReceivedChecks checks([&](const QString &path, const QString &name) -> qint64 {
        if (name == QLatin1String("Summary.cds"))
            slowCheck.acquire(); // held until the loop has shown it still answers
        return QFileInfo(path).size();
    });
    QStringList told;
    connect(&checks, &ReceivedChecks::checked, this, [&](const ReceivedFile &f) {
        told << f.sentName;
        QCOMPARE(f.rows, f.sentName.size());
    });
    for (const char *name : {"Summary.cds", "Purchases.cds", "History.cds"})
        checks.enqueue(fileAt(dir, QLatin1String(name)));
    bool answered = false;
    QTimer::singleShot(20, this, [&] {
        answered = told.isEmpty(); // the first check still runs, and events are handled
        slowCheck.release();
    });
    QTRY_COMPARE(told, (QStringList{"Summary.cds", "Purchases.cds", "History.cds"}));
    QVERIFY(answered);
    QVERIFY(checks.isIdle());
}

void TestReceivedChecks::oneAtATimeWhileTheReceiverAsks()
{
    QTemporaryDir dir;
    ReceivedChecks checks([](const QString &, const QString &) -> qint64 { return 1; });
    QStringList told;
    int inside = 0;
    int most = 0;
    connect(&checks, &ReceivedChecks::checked, this, [&](const ReceivedFile &f) {
        most = std::max(most, ++inside);
        told << f.sentName;
        if (f.sentName == QLatin1String("Summary.cds")) {
            // As a question to the user does: events run, and more files arrive.
            checks.enqueue(fileAt(dir, QStringLiteral("Accounts.cds")));
            QTest::qWait(100);
        }
        --inside;
    });
    checks.enqueue(fileAt(dir, QStringLiteral("Summary.cds")));
    checks.enqueue(fileAt(dir, QStringLiteral("Purchases.cds")));
    QTRY_COMPARE(told, (QStringList{"Summary.cds", "Purchases.cds", "Accounts.cds"}));
    QCOMPARE(most, 1);
}

void TestReceivedChecks::clearedFilesAreRemovedAndNeverTold()
{
    QTemporaryDir dir;
    QSemaphore firstCheck;
    std::atomic<int> checked{0};
    QStringList told;
    QStringList parts;
    {
        ReceivedChecks checks([&](const QString &, const QString &) -> qint64 {
            if (checked++ == 0)
                firstCheck.acquire();
            return 1;
        });
        connect(&checks, &ReceivedChecks::checked, this, [&](const ReceivedFile &f) { told << f.sentName; });
        for (const char *name : {"Summary.cds", "Purchases.cds"}) {
            checks.enqueue(fileAt(dir, QLatin1String(name)));
            parts << dir.filePath(QLatin1String(name) + QStringLiteral(".part"));
        }
        checks.clear();
        for (const QString &part : parts)
            QVERIFY(!QFile::exists(part));
        firstCheck.release();
        QTest::qWait(50);
        QVERIFY(told.isEmpty());

        // What waits when the receiver goes away goes with it.
        checks.enqueue(fileAt(dir, QStringLiteral("History.cds")));
    }
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("History.cds.part"))));
    QThreadPool::globalInstance()->waitForDone(); // its check used this function's counters
    QVERIFY(told.isEmpty());
}

QTEST_MAIN(TestReceivedChecks)
#include "tst_receivedchecks.moc"
