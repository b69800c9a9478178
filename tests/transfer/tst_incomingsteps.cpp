// The receiver's side of a connection without a socket: hello, streams taken or refused by name and
// pairing, the pairing exchange and its code, and bytes that are not the protocol.
#include "core/transfer/IncomingSteps.h"
#include "core/transfer/Pairing.h"
#include "core/transfer/PeerWire.h"

#include <QTest>

using namespace PeerWire;
using Kind = IncomingSteps::Step::Kind;
// Lets Kind, and QList<Kind> built on it, be used as test data columns and with QFETCH.
Q_DECLARE_METATYPE(Kind)

namespace {
// Fixed fingerprints for this copy and for the sender, and fixed nonces of kNonce bytes, so the
// test can work out the expected pairing code itself.
const QByteArray kOwn(32, 'r');
const QByteArray kPeer(32, 's');
const QByteArray kReceiverNonce(kNonce, 'n');
const QByteArray kSenderNonce(kNonce, 'm');

// The receiver's policy: password 7314, only the stream name FileSummary.cds2 allowed, and paired
// telling whether the sender is already paired.
IncomingSteps::Policy policy(bool paired)
{
    IncomingSteps::Policy p;
    p.password = QStringLiteral("7314");
    p.ownFingerprint = kOwn;
    p.peerFingerprint = kPeer;
    p.peerPaired = paired;
    p.name = QStringLiteral("me@here");
    p.nameAllowed = [](const QString &d) {
        return d == QLatin1String("FileSummary.cds2");
    };
    p.nonce = kReceiverNonce;
    return p;
}

// A framed hello from you@there. The default password matches the policy's, so only an explicit
// other password is wrong.
QByteArray helloBytes(const QString &password = QStringLiteral("7314"))
{
    return frame(
            hello(QByteArray(16, 'i'), QStringLiteral("Tillwick3:1"), password, QStringLiteral("you@there")));
}

QList<Kind> kinds(const QList<IncomingSteps::Step> &steps)
{
    QList<Kind> out;
    for (const IncomingSteps::Step &s : steps)
        out.append(s.kind);
    return out;
}

// The first message a Send step writes.
QJsonObject sent(const IncomingSteps::Step &step)
{
    QByteArray bytes = step.bytes;
    bool broken = false;
    // takeMessage consumes from a local copy of the step's bytes. When no whole message can be
    // taken, the result is an empty object.
    return takeMessage(bytes, &broken).value_or(QJsonObject());
}

// Fed in pieces of one byte, as a slow network may deliver it.
QList<IncomingSteps::Step> feedByteByByte(IncomingSteps &steps, const QByteArray &bytes)
{
    // Steps from every one-byte feed are joined in order, so the result can be checked as if the
    // bytes had come whole.
    QList<IncomingSteps::Step> out;
    for (char c : bytes)
        out += steps.feed(QByteArray(1, c));
    return out;
}
} // namespace

class TestIncomingSteps : public QObject
{
    Q_OBJECT

private slots:
    void hello_data();
    void hello();
    void streams_data();
    void streams();
    void pairing_data();
    void pairing();
    void revealThatBreaksItsCommitment();
    void pairingRefusedWhenItMayNotStart();
    void notTheProtocol_data();
    void notTheProtocol();
};

void TestIncomingSteps::hello_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("paired");
    QTest::addColumn<QList<Kind>>("expected");
    // Being paired or not does not change the hello's outcome, since both get a welcome. Only a
    // wrong password is refused.
    QTest::newRow("paired") << QStringLiteral("7314") << true << QList<Kind>{Kind::Send, Kind::Welcomed};
    QTest::newRow("not paired") << QStringLiteral("7314") << false << QList<Kind>{Kind::Send, Kind::Welcomed};
    QTest::newRow("wrong password") << QStringLiteral("0000") << true
                                    << QList<Kind>{Kind::WrongPassword, Kind::Refuse};
}

void TestIncomingSteps::hello()
{
    QFETCH(QString, password);
    QFETCH(bool, paired);
    QFETCH(QList<Kind>, expected);
    IncomingSteps steps(policy(paired));
    const QList<IncomingSteps::Step> out = steps.feed(helloBytes(password));
    QCOMPARE(kinds(out), expected);
    // The welcome is the first step, so its message is where the paired flag is read.
    if (expected.first() == Kind::Send) {
        // The welcome tells the sender whether it must pair.
        QCOMPARE(sent(out.first()).value(QStringLiteral("paired")).toBool(), paired);
        QCOMPARE(steps.peerName(), QStringLiteral("you@there"));
    } else {
        // A wrong password leaves the connection closed.
        QCOMPARE(steps.state(), IncomingSteps::State::Closed);
    }
}

void TestIncomingSteps::streams_data()
{
    QTest::addColumn<bool>("paired");
    QTest::addColumn<QString>("description");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QString>("refusal"); // empty: taken
    QTest::newRow("paired, expected name")
            << true << QStringLiteral("FileSummary.cds2") << qint64(10) << QString();
    // With a size of 0 there is no body, and the header alone must still give a start and an end.
    QTest::newRow("empty stream") << true << QStringLiteral("FileSummary.cds2") << qint64(0) << QString();
    QTest::newRow("not paired") << false << QStringLiteral("FileSummary.cds2") << qint64(10)
                                << QStringLiteral("not paired: pair again");
    // The policy allows only FileSummary.cds2, so this name is refused with it quoted in the text.
    QTest::newRow("path out of the folder") << true << QStringLiteral("File../../x.cds2") << qint64(10)
                                            << QStringLiteral("not taken: File../../x.cds2");
    QTest::newRow("the key") << true << QStringLiteral("FilePeerKey.pem") << qint64(10)
                             << QStringLiteral("not taken: FilePeerKey.pem");
    // One byte over kMaxStream is refused from the header's size alone, before any body arrives.
    QTest::newRow("larger than any table") << true << QStringLiteral("FileSummary.cds2") << kMaxStream + 1
                                           << QStringLiteral("the stream is larger than any table");
}

void TestIncomingSteps::streams()
{
    QFETCH(bool, paired);
    QFETCH(QString, description);
    QFETCH(qint64, size);
    QFETCH(QString, refusal);
    IncomingSteps steps(policy(paired));
    steps.feed(helloBytes());
    // At most 10 body bytes are sent. For a size of 0 the body is empty, and for the oversized
    // case the header alone is enough to refuse.
    const QByteArray body = QByteArray(int(std::min<qint64>(size, 10)), 'b');
    // Twice over, so a second stream on the same connection is read the same way.
    const QByteArray one = frame(streamHeader(description, size)) + body;
    const QList<IncomingSteps::Step> out = feedByteByByte(steps, one + one);
    if (!refusal.isEmpty()) {
        // Refused from the header: no byte is kept and nothing is said to be whole.
        QCOMPARE(kinds(out), QList<Kind>{Kind::Refuse});
        QCOMPARE(out.first().text, refusal);
        QCOMPARE(steps.state(), IncomingSteps::State::Closed);
        return;
    }
    QByteArray kept;
    int starts = 0;
    int ends = 0;
    // Counts starts and ends, joins every piece of stream bytes, and checks that each start
    // carries the size from its header.
    for (const IncomingSteps::Step &s : out) {
        starts += s.kind == Kind::StreamStart;
        ends += s.kind == Kind::StreamEnd;
        if (s.kind == Kind::StreamBytes)
            kept += s.bytes;
        if (s.kind == Kind::StreamStart)
            QCOMPARE(s.size, size);
    }
    // Two starts, two ends and both bodies in order, with the connection still Ready for more.
    QCOMPARE(starts, 2);
    QCOMPARE(ends, 2);
    QCOMPARE(kept, body + body);
    QCOMPARE(steps.state(), IncomingSteps::State::Ready);
}

void TestIncomingSteps::pairing_data()
{
    QTest::addColumn<bool>("ours");
    QTest::addColumn<bool>("theirs");
    QTest::addColumn<bool>("theyAnswerFirst");
    // theyAnswerFirst makes the sender's answer arrive before this copy's user answers. Only yes
    // from both sides pairs.
    QTest::newRow("both yes") << true << true << false;
    QTest::newRow("both yes, theirs first") << true << true << true;
    QTest::newRow("we say no") << false << true << false;
    QTest::newRow("they say no") << true << false << true;
}

void TestIncomingSteps::pairing()
{
    QFETCH(bool, ours);
    QFETCH(bool, theirs);
    QFETCH(bool, theyAnswerFirst);
    IncomingSteps steps(policy(false));
    steps.feed(helloBytes());
    // The sender commits to its nonce first, and the receiver's reply carries its own nonce, read
    // back as kNonce hex bytes.
    QList<IncomingSteps::Step> out = steps.feed(frame(pairCommit(pairingCommitment(kSenderNonce))));
    QCOMPARE(kinds(out), QList<Kind>{Kind::Send});
    QCOMPARE(hexBytes(sent(out.first()), QStringLiteral("nonce"), kNonce), kReceiverNonce);
    // A reveal that matches the commitment gives the code to show the user.
    out = steps.feed(frame(pairReveal(kSenderNonce)));
    QCOMPARE(kinds(out), QList<Kind>{Kind::PairCode});
    // The code each side works out from what it sees: the sender's certificate first.
    QCOMPARE(out.first().text, pairingCode(kPeer, kOwn, kSenderNonce, kReceiverNonce));
    QVERIFY(steps.isPairing());

    QList<IncomingSteps::Step> all;
    if (theyAnswerFirst) {
        all += steps.feed(frame(pairAnswer(theirs)));
        QVERIFY(all.isEmpty()); // nothing is decided before this copy's user answers
    }
    // This copy's answer is always sent, and the outcome comes once both answers are in, whichever
    // arrived first.
    all += steps.answerPairing(ours);
    if (!theyAnswerFirst)
        all += steps.feed(frame(pairAnswer(theirs)));
    const bool paired = ours && theirs;
    // The Send carries this copy's own yes, followed by Paired or NotPaired.
    QCOMPARE(kinds(all), (QList<Kind>{Kind::Send, paired ? Kind::Paired : Kind::NotPaired}));
    QCOMPARE(sent(all.first()).value(QStringLiteral("yes")).toBool(), ours);
    QCOMPARE(steps.peerPaired(), paired);

    // A stream after the pairing is taken only when both said Yes.
    out = steps.feed(frame(streamHeader(QStringLiteral("FileSummary.cds2"), 1)) + "x");
    // Only the first step is checked: a start when paired, otherwise a refusal.
    QCOMPARE(kinds(out).first(), paired ? Kind::StreamStart : Kind::Refuse);
}

void TestIncomingSteps::revealThatBreaksItsCommitment()
{
    IncomingSteps steps(policy(false));
    steps.feed(helloBytes());
    steps.feed(frame(pairCommit(pairingCommitment(kSenderNonce))));
    // A sender that saw the receiver's nonce and then chose its own could steer the code.
    const QList<IncomingSteps::Step> out = steps.feed(frame(pairReveal(QByteArray(kNonce, 'z'))));
    // A reveal that breaks its commitment ends the pairing and closes the connection.
    QCOMPARE(kinds(out), (QList<Kind>{Kind::NotPaired, Kind::Refuse}));
    QCOMPARE(steps.state(), IncomingSteps::State::Closed);
    QVERIFY(!steps.peerPaired());
}

void TestIncomingSteps::pairingRefusedWhenItMayNotStart()
{
    IncomingSteps::Policy p = policy(false);
    // A non-empty refusal text refuses the pair commit, and that text is the refusal's own.
    p.pairingRefusal = [] {
        return QStringLiteral("pairing was declined: try again in a minute");
    };
    IncomingSteps steps(p);
    steps.feed(helloBytes());
    const QList<IncomingSteps::Step> out = steps.feed(frame(pairCommit(pairingCommitment(kSenderNonce))));
    QCOMPARE(kinds(out), QList<Kind>{Kind::Refuse});
    QCOMPARE(out.first().text, QStringLiteral("pairing was declined: try again in a minute"));

    // Without a certificate there is nothing to pair with.
    IncomingSteps::Policy anonymous = policy(false);
    // With the peer fingerprint cleared, the same commit is refused.
    anonymous.peerFingerprint.clear();
    IncomingSteps none(anonymous);
    none.feed(helloBytes());
    QCOMPARE(kinds(none.feed(frame(pairCommit(pairingCommitment(kSenderNonce))))), QList<Kind>{Kind::Refuse});
}

void TestIncomingSteps::notTheProtocol_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QList<Kind>>("expected");
    // A length prefix far beyond any message closes the connection at once, before any body is
    // waited for.
    QTest::newRow("length beyond any message")
            << QByteArray("\x7f\xff\xff\xff", 4) << QList<Kind>{Kind::Close};
    // A four-byte length of 3 followed by abc frames a complete message that is not JSON.
    QTest::newRow("not json") << QByteArray("\0\0\0\x03"
                                            "abc",
                                            7)
                              << QList<Kind>{Kind::Close};
    // A stream header with no hello before it is handled as a wrong password.
    QTest::newRow("stream before hello") << frame(streamHeader(QStringLiteral("FileSummary.cds2"), 1))
                                         << QList<Kind>{Kind::WrongPassword, Kind::Refuse};
    // After the welcome, an answer sent while no pairing is under way closes the connection.
    QTest::newRow("answer with no pairing")
            << helloBytes() + frame(pairAnswer(true)) << QList<Kind>{Kind::Send, Kind::Welcomed, Kind::Close};
    // A commit field of two hex digits is not a valid commitment, so it closes the connection.
    QTest::newRow("short commitment")
            << helloBytes()
                       + frame(QJsonObject{{QStringLiteral("t"), QStringLiteral("pair")},
                                           {QStringLiteral("commit"), QStringLiteral("ab")}})
            << QList<Kind>{Kind::Send, Kind::Welcomed, Kind::Close};
}

void TestIncomingSteps::notTheProtocol()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QList<Kind>, expected);
    // The policy is paired, so none of these cases is refused only for lack of pairing.
    IncomingSteps steps(policy(true));
    QCOMPARE(kinds(steps.feed(bytes)), expected);
    QCOMPARE(steps.state(), IncomingSteps::State::Closed);
    // Whatever follows is not read.
    QVERIFY(steps.feed(helloBytes()).isEmpty());
}

QTEST_GUILESS_MAIN(TestIncomingSteps)
#include "tst_incomingsteps.moc"
