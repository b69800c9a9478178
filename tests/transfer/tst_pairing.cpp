// The pairing code and the kept list of paired copies.
#include "core/transfer/Pairing.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

// Each slot pair below follows the QTest data-driven pattern: the _data slot adds columns and
// rows, and the slot of the same name runs once per row after QFETCH.
class TestPairing : public QObject
{
    Q_OBJECT

private slots:
    void codeDependsOnEverySide_data();
    void codeDependsOnEverySide();
    void keptPrivatelyAndReadBack();
    void damagedListPairsNothing_data();
    void damagedListPairsNothing();
};

void TestPairing::codeDependsOnEverySide_data()
{
    QTest::addColumn<QByteArray>("sender");
    QTest::addColumn<QByteArray>("receiver");
    QTest::addColumn<QByteArray>("senderNonce");
    QTest::addColumn<QByteArray>("receiverNonce");
    // These four 32-byte values, in this order, are the inputs of the reference code; each row
    // below copies them and replaces exactly one part.
    const QByteArray s(32, 's'), r(32, 'r'), m(32, 'm'), n(32, 'n');
    // Each row changes one input of the reference: a relay shows each side its own certificate.
    QTest::newRow("relay seen by the sender") << s << QByteArray(32, 'x') << m << n;
    QTest::newRow("relay seen by the receiver") << QByteArray(32, 'x') << r << m << n;
    QTest::newRow("other sender nonce") << s << r << QByteArray(32, 'o') << n;
    QTest::newRow("other receiver nonce") << s << r << m << QByteArray(32, 'o');
    // The same two certificates in the other order must give another code, so which side is the
    // sender is part of what the code covers.
    QTest::newRow("sides swapped") << r << s << m << n;
    // One byte moves from the start of the receiver's certificate to the end of the sender's: 33
    // plus 31 bytes joined give the same 64 bytes as 32 plus 32, so a code taken over the plain
    // concatenation would match here.
    QTest::newRow("parts run together") << s + r.left(1) << r.mid(1) << m << n;
}

void TestPairing::codeDependsOnEverySide()
{
    QFETCH(QByteArray, sender);
    QFETCH(QByteArray, receiver);
    QFETCH(QByteArray, senderNonce);
    QFETCH(QByteArray, receiverNonce);
    const QString reference
            = pairingCode(QByteArray(32, 's'), QByteArray(32, 'r'), QByteArray(32, 'm'), QByteArray(32, 'n'));
    // The code is six decimal digits in two groups of three with one space, the form both users
    // read out and compare.
    QVERIFY(QRegularExpression(QStringLiteral("^\\d{3} \\d{3}$")).match(reference).hasMatch());
    // Both sides that see the same things get the same code.
    QCOMPARE(pairingCode(QByteArray(32, 's'), QByteArray(32, 'r'), QByteArray(32, 'm'), QByteArray(32, 'n')),
             reference);
    // Every row differs from the reference in one input, so each must give a code other than the
    // reference.
    QVERIFY(pairingCode(sender, receiver, senderNonce, receiverNonce) != reference);
}

void TestPairing::keptPrivatelyAndReadBack()
{
    QTemporaryDir dir;
    // The file name the managers themselves use, so this checks the same file they read and write.
    const QString path = dir.filePath(QLatin1String(PairedCopies::kFileName));
    PairedCopies copies(path);
    // A missing file is not an error: load succeeds and leaves the list empty.
    QVERIFY(copies.load()); // no file yet: nothing paired
    QVERIFY(copies.all().isEmpty());
    const QDateTime when(QDate(2026, 12, 13), QTime(18, 30));
    copies.add({QStringLiteral("ann@desk"), QByteArray(32, 'a'), when});
    copies.add({QStringLiteral("bob@laptop"), QByteArray(32, 'b'), when});
    // The fingerprint is the key of the list: a third add with an already listed fingerprint
    // replaces that entry, so two entries remain and the later name is kept.
    copies.add({QStringLiteral("ann@desk again"), QByteArray(32, 'a'), when}); // same certificate: replaced
    QVERIFY(copies.save());
    // No group or other read or write bit may be set: only the owner can read or change the saved
    // list.
    QCOMPARE(QFile::permissions(path)
                     & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
             QFile::Permissions());

    PairedCopies back(path);
    QVERIFY(back.load());
    QCOMPARE(back.all().size(), 2);
    QVERIFY(back.byFingerprint(QByteArray(32, 'a')));
    QCOMPARE(back.byFingerprint(QByteArray(32, 'a'))->name, QStringLiteral("ann@desk again"));
    QCOMPARE(back.byName(QStringLiteral("bob@laptop"))->when, when);
    // An empty fingerprint matches no entry, not even by accident.
    QVERIFY(!back.byFingerprint(QByteArray()));
    QVERIFY(back.forget(QByteArray(32, 'b')));
    // Forgetting returns true only when an entry was removed; the second call finds nothing and
    // returns false.
    QVERIFY(!back.forget(QByteArray(32, 'b')));
    QVERIFY(back.save());
    // A third object over the same file sees one entry, so the removal was written by save, not
    // only kept in memory.
    PairedCopies again(path);
    QVERIFY(again.load());
    QCOMPARE(again.all().size(), 1);
}

void TestPairing::damagedListPairsNothing_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<bool>("readable");
    // The readable column is what load returns: text that does not parse as JSON, or is not an
    // array, fails with an error message.
    QTest::newRow("cut short") << QByteArray("[{\"name\":\"a\",\"finger") << false;
    QTest::newRow("not a list") << QByteArray("{\"name\":\"a\"}") << false;
    // These rows parse as an array but no entry is usable, so load succeeds with no error and
    // nothing is paired.
    QTest::newRow("short fingerprint") << QByteArray("[{\"name\":\"a\",\"fingerprint\":\"abcd\"}]") << true;
    QTest::newRow("wrong types") << QByteArray("[1,\"x\",null,{\"fingerprint\":7}]") << true;
}

void TestPairing::damagedListPairsNothing()
{
    QFETCH(QByteArray, contents);
    QFETCH(bool, readable);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("paired.json"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(contents);
    file.close();
    PairedCopies copies(path);
    QString error;
    QCOMPARE(copies.load(&error), readable);
    QCOMPARE(error.isEmpty(), readable);
    // In every row, damaged or not, the list ends empty: a bad file pairs no copy.
    QVERIFY(copies.all().isEmpty());
}

QTEST_GUILESS_MAIN(TestPairing)
#include "tst_pairing.moc"
