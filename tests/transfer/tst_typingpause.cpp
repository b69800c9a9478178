// The pause in the user's typing that a question waits for, from the times of key presses.
#include "core/transfer/TypingPause.h"

#include <QTest>

class TestTypingPause : public QObject
{
    Q_OBJECT

private slots:
    void waitsForQuietAfterTheLastKey_data();
    void waitsForQuietAfterTheLastKey();
};

void TestTypingPause::waitsForQuietAfterTheLastKey_data()
{
    QTest::addColumn<QList<qint64>>("keys"); // times of key presses, as they come
    QTest::addColumn<qint64>("now");
    QTest::addColumn<qint64>("waitLeft");
    // With no key pressed there is nothing to wait for.
    QTest::newRow("nothing typed yet") << QList<qint64>{} << qint64(0) << qint64(0);
    QTest::newRow("a key just pressed") << QList<qint64>{1000} << qint64(1000) << qint64(1500);
    QTest::newRow("part of the pause gone") << QList<qint64>{1000} << qint64(2000) << qint64(500);
    QTest::newRow("the pause just over") << QList<qint64>{1000} << qint64(2500) << qint64(0);
    QTest::newRow("long after") << QList<qint64>{1000} << qint64(90000) << qint64(0);
    // The wait counts from the latest key: 2200 + 1500 − 2500 = 1200.
    QTest::newRow("every key starts it again")
            << QList<qint64>{1000, 1400, 1800, 2200} << qint64(2500) << qint64(1200);
    // The latest time seen, 2000, sets the wait, 2000 + 1500 − 2500 = 1000; the older 500 is
    // ignored.
    QTest::newRow("a late-told older key changes nothing")
            << QList<qint64>{2000, 500} << qint64(2500) << qint64(1000);
    // The wait is held to the full pause of 1500, not 5000 + 1500 − 1000 = 5500.
    QTest::newRow("a key timed after now waits the whole pause")
            << QList<qint64>{5000} << qint64(1000) << qint64(1500);
}

void TestTypingPause::waitsForQuietAfterTheLastKey()
{
    QFETCH(QList<qint64>, keys);
    QFETCH(qint64, now);
    QFETCH(qint64, waitLeft);
    // A fresh TypingPause for each row.
    TypingPause pause;
    for (qint64 at : keys)
        pause.keyPressed(at);
    QCOMPARE(pause.waitLeft(now), waitLeft);
    // isPaused must be true exactly when no wait is left, so the two methods agree on every row.
    QCOMPARE(pause.isPaused(now), waitLeft == 0);
}

QTEST_GUILESS_MAIN(TestTypingPause)
#include "tst_typingpause.moc"
