// The lock that keeps a second running copy off a data folder, and takes over one left by a crash.
#include "gui/app/DataFolderLock.h"
#include "support/GoneOwnerLock.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QTemporaryDir>
#include <QTest>

class TestDataFolderLock : public QObject
{
    Q_OBJECT

private slots:
    void takenAndReleased();
    void secondLockOnTheFolderIsRefused();
    void heldByAnotherLockFile_data();
    void heldByAnotherLockFile();
    void lockOfAGoneCopyIsTakenOver();
    void foreignHostIsNeverTakenOver();
};

void TestDataFolderLock::takenAndReleased()
{
    QTemporaryDir dir;
    // The folder does not exist yet, and the path ends in a slash.
    const QString folder = dir.filePath(QStringLiteral("DataFiles/"));
    DataFolderLock lock(folder);
    QCOMPARE(lock.tryTake(), DataFolderLock::Result::Taken); // makes the folder when there is none
    QVERIFY(lock.isTaken());
    const QString lockPath = QDir(folder).filePath(DataFolderLock::lockFileName());
    QVERIFY(QFile::exists(lockPath));
    // A second tryTake on a lock already held by this object gives Taken and does not block on its
    // own file.
    QCOMPARE(lock.tryTake(), DataFolderLock::Result::Taken); // taking it again is harmless
    lock.release();
    QVERIFY(!lock.isTaken());
    QVERIFY(!QFile::exists(lockPath));
    QCOMPARE(lock.tryTake(), DataFolderLock::Result::Taken);
}

void TestDataFolderLock::secondLockOnTheFolderIsRefused()
{
    QTemporaryDir dir;
    DataFolderLock first(dir.path());
    // The same folder with a trailing slash must still meet the first lock's file, so the test
    // requires that the two spellings resolve to one lock.
    DataFolderLock second(dir.path() + QStringLiteral("/"));
    QCOMPARE(first.tryTake(), DataFolderLock::Result::Taken);
    QCOMPARE(second.tryTake(), DataFolderLock::Result::HeldByOther);
    QVERIFY(!second.isTaken());
    first.release();
    QCOMPARE(second.tryTake(), DataFolderLock::Result::Taken);
}

void TestDataFolderLock::heldByAnotherLockFile_data()
{
    QTest::addColumn<int>("ageInHours");
    QTest::newRow("just taken") << 0;
    // A copy that has run for days is still running: age alone never makes a lock stale.
    QTest::newRow("taken days ago") << 72;
}

void TestDataFolderLock::heldByAnotherLockFile()
{
    QFETCH(int, ageInHours);
    QTemporaryDir dir;
    QLockFile other(dir.filePath(DataFolderLock::lockFileName()));
    // A timeout of 0 means no waiting. This QLockFile is a second owner in the same process and
    // writes its own details into the file.
    QVERIFY(other.tryLock(0));
    if (ageInHours > 0) {
        QFile file(dir.filePath(DataFolderLock::lockFileName()));
        QVERIFY(file.open(QIODevice::ReadWrite));
        // The file is backdated by 72 hours, far past QLockFile's default stale-lock age, while
        // its owner stays alive and locked.
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-3600 * ageInHours),
                                 QFileDevice::FileModificationTime));
    }
    // The file's bytes are kept from before the refused attempt, so the later compare shows the
    // refusal neither rewrote nor removed it.
    const QByteArray ownersLock = [&] {
        QFile file(dir.filePath(DataFolderLock::lockFileName()));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();

    DataFolderLock lock(dir.path());
    QCOMPARE(lock.tryTake(), DataFolderLock::Result::HeldByOther);
    QVERIFY(!lock.isTaken());
    QVERIFY(other.isLocked());
    QFile file(dir.filePath(DataFolderLock::lockFileName()));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), ownersLock);
    file.close();

    // After the owner lets go, the same object that was refused can take the lock, so a refusal
    // leaves it reusable.
    other.unlock();
    QCOMPARE(lock.tryTake(), DataFolderLock::Result::Taken);
}

void TestDataFolderLock::lockOfAGoneCopyIsTakenOver()
{
    QTemporaryDir dir;
    const QString lockPath = dir.filePath(DataFolderLock::lockFileName());
    // The helper writes a lock file whose owner the test expects to be gone, on this host.
    QVERIFY(writeLockOfGoneProcess(lockPath));

    DataFolderLock lock(dir.path());
    QCOMPARE(lock.tryTake(), DataFolderLock::Result::Taken);
    QLockFile probe(lockPath);
    qint64 owner = 0;
    QString host;
    QString app;
    QVERIFY(probe.getLockInfo(&owner, &host, &app));
    // Taking over rewrote the file, so it now names this test process as the owner.
    QCOMPARE(owner, QCoreApplication::applicationPid());
}

void TestDataFolderLock::foreignHostIsNeverTakenOver()
{
    // A folder shared over the network: whether the owner runs cannot be seen from here.
    QTemporaryDir dir;
    // A lock naming another host must be refused, whatever its process id would mean here.
    QVERIFY(writeLockOfGoneProcess(dir.filePath(DataFolderLock::lockFileName()),
                                   QStringLiteral("another-machine.invalid")));

    DataFolderLock lock(dir.path());
    QCOMPARE(lock.tryTake(), DataFolderLock::Result::HeldByOther);
}

QTEST_MAIN(TestDataFolderLock)
#include "tst_datafolderlock.moc"
