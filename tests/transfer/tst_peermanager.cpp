// Two and three peer managers in one process, on loopback: discovery, the password and its
// lock-out, pairing by the code both users compare, streams carried whole or not at all, hostile
// clients (resets, silence, floods, refused names), and a copy that shuts down.
#include "core/transfer/PeerManager.h"
#include "core/transfer/PeerWire.h"
#include "support/PeerCalls.h"

#include <QCryptographicHash>
#include <QDir>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QSslServer>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUdpSocket>

#include <functional>
#include <memory>

namespace {
// The password every manager in this file is given as its own; a peer may answer another when
// asked for the other manager's password.
const QString kPassword = QStringLiteral("4321");

// One copy under test, with the answers its user would give and what it has received so far.
struct Peer
{
    // Declared before manager so the folder exists when the manager is built from its path, and
    // outlives the manager on destruction; it holds the key, certificate and paired list and is
    // also the receive folder.
    QTemporaryDir keys;
    std::unique_ptr<PeerManager> manager;
    QList<ReceivedResource> received;
    // Each stream's bytes are read at once in the resourceReceived handler, in the same order as
    // received.
    QList<QByteArray> receivedBytes;
    // What its user answers to a pairing code, and the codes it was shown.
    bool sayYes = true;
    QStringList codes;

    // The password argument sets only the answer to requestManagerPassword; the manager's own
    // password is always kPassword, so a peer built with another argument fails to pair with the
    // others.
    Peer(const QString &text, const QString &profile, const QString &password = kPassword)
        : manager(std::make_unique<PeerManager>(text, keys.path()))
    {
        manager->setProfileText(profile);
        manager->setPassword(kPassword);
        manager->setName(profile);
        manager->setDiscoveryTime(300);
        manager->setReceiveFolder(keys.path());
        // The sender's user is asked synchronously: the handler records the code and writes the
        // answer through the bool pointer before the signal returns.
        QObject::connect(manager.get(),
                         &PeerManager::confirmPairing,
                         manager.get(),
                         [this](const QString &, const QString &code, bool *yes) {
                             codes.append(code);
                             *yes = sayYes;
                         });
        // On the receiving side the question comes with a ticket, and the answer is given by
        // calling answerPairing with it, here at once from inside the handler.
        QObject::connect(manager.get(),
                         &PeerManager::pairingRequested,
                         manager.get(),
                         [this](quint64 ticket, const QString &, const QString &code) {
                             codes.append(code);
                             manager->answerPairing(ticket, sayYes);
                         });
        QObject::connect(manager.get(),
                         &PeerManager::requestManagerPassword,
                         manager.get(),
                         [password](const QString &, QString *p) { *p = password; });
        QObject::connect(manager.get(),
                         &PeerManager::resourceReceived,
                         manager.get(),
                         [this](const ReceivedResource &r) {
                             received.append(r);
                             receivedBytes.append(r.data->readAll());
                         });
    }
};

// Keeps a certificate as paired before the manager starts, as a pairing made earlier would.
void keepPaired(const Peer &p, const QString &name, const QByteArray &fingerprint)
{
    // Same folder and file name as the manager's own list, so a manager started after this call
    // finds the entry.
    PairedCopies copies(QDir(p.keys.path()).filePath(QLatin1String(PairedCopies::kFileName)));
    QVERIFY(copies.load());
    copies.add({name, fingerprint, QDateTime::currentDateTime()});
    QVERIFY(copies.save());
}

// Files a receiver left in its folder beside its key and certificate.
QStringList strayFiles(const Peer &p)
{
    // Hidden files count too, so a half-written temporary file left by a cut stream would show up;
    // only names starting with Peer are left out.
    QStringList files = QDir(p.keys.path()).entryList(QDir::Files | QDir::Hidden);
    files.removeIf([](const QString &f) { return f.startsWith(QLatin1String("Peer")); });
    return files;
}

QList<RemoteManager> discover(PeerManager &m)
{
    // The spy exists before discoverManagers is called, so an end signal emitted during that call
    // is still caught.
    QSignalSpy end(&m, &PeerManager::endManagersDiscovery);
    m.discoverManagers();
    // An empty list on timeout lets callers use value(0), which gives a default RemoteManager with
    // port 0.
    if (!end.wait(5000))
        return {};
    // The list is the first argument of the first end signal; reading it as a QVariant needs the
    // metatype registered in initTestCase.
    return end.at(0).at(0).value<QList<RemoteManager>>();
}

// The pointer points into list and stays valid only while that list lives.
const RemoteManager *byText(const QList<RemoteManager> &list, const QString &text)
{
    for (const RemoteManager &m : list) {
        if (m.text == text)
            return &m;
    }
    return nullptr;
}

bool pair(PeerManager &m, const RemoteManager &other)
{
    // Made before the call so a profile list ending during pairing is counted; pairing counts only
    // if the other's profiles were listed too.
    QSignalSpy listed(&m, &PeerManager::endProfilesDiscovery);
    return pairManagerNow(m, other) && !listed.isEmpty();
}

// A TLS connection to a copy that says nothing yet; with an identity, it shows that certificate.
std::unique_ptr<QSslSocket> openTls(const RemoteManager &to, const PeerIdentity *identity = nullptr)
{
    auto s = std::make_unique<QSslSocket>();
    QSslConfiguration c = identity ? peerTlsConfiguration(*identity, QSslSocket::VerifyNone)
                                   : QSslConfiguration::defaultConfiguration();
    // Whatever configuration was chosen, the client does not check the server's certificate, so it
    // connects to whatever certificate the receiver shows.
    c.setPeerVerifyMode(QSslSocket::VerifyNone);
    s->setSslConfiguration(c);
    // Not waited for here: the caller runs the event loop until the handshake ends.
    s->connectToHostEncrypted(to.address.toString(), to.port);
    return s;
}

// A client that speaks the wire itself, as a hostile copy could; with an identity, it shows that
// certificate.
std::unique_ptr<QSslSocket>
rawClient(const RemoteManager &to, const QString &password, const PeerIdentity *identity = nullptr)
{
    auto s = openTls(to, identity);
    // The server lives on this thread: wait with its events running.
    if (!QTest::qWaitFor([&] { return s->isEncrypted(); }, 5000))
        return nullptr;
    // The hello frame goes out right after the handshake, with a fixed 16-byte value, a profile
    // name and the given password.
    s->write(PeerWire::frame(PeerWire::hello(QByteArray(16, 'x'), QStringLiteral("Tillwick3:1"), password)));
    return s;
}
// Everything a client was told until the connection closed.
QByteArray answerUntilClosed(QSslSocket &s)
{
    QByteArray answer;
    (void)QTest::qWaitFor(
            [&] {
                // Data is collected on each check, since bytes can be read while the socket is
                // still connected.
                answer += s.readAll();
                return s.state() == QAbstractSocket::UnconnectedState;
            },
            5000);
    // A last read picks up bytes that arrived together with the close.
    return answer + s.readAll();
}

// A copy in the middle: it takes the sender's TLS with its own certificate and opens its own to
// the receiver, passing the bytes between them.
class Relay : public QObject
{
public:
    Relay(const RemoteManager &to, const PeerIdentity &identity)
        : m_to(to)
        , m_identity(identity)
    {
        // QueryPeer asks the sender for its certificate without requiring one, so the relay
        // accepts the sender as the receiver would.
        m_server.setSslConfiguration(peerTlsConfiguration(identity, QSslSocket::QueryPeer));
        QVERIFY(m_server.listen(QHostAddress::LocalHost, 0));
        connect(&m_server, &QTcpServer::pendingConnectionAvailable, this, [this] {
            // Each incoming connection gets its own outgoing TLS connection to the real receiver,
            // shown the relay's certificate as well.
            while (QTcpSocket *in = m_server.nextPendingConnection()) {
                auto *out = new QSslSocket(this);
                out->setSslConfiguration(peerTlsConfiguration(m_identity, QSslSocket::VerifyNone));
                out->connectToHostEncrypted(m_to.address.toString(), m_to.port);
                connect(in, &QTcpSocket::readyRead, out, [in, out] { out->write(in->readAll()); });
                // Bytes the sender wrote while the outgoing handshake was still running are
                // forwarded once it is encrypted.
                connect(out, &QSslSocket::encrypted, in, [in, out] { out->write(in->readAll()); });
                connect(out, &QSslSocket::readyRead, in, [in, out] { in->write(out->readAll()); });
                // A close on either side closes the other, so each end sees the connection go as a
                // direct one would.
                connect(in, &QTcpSocket::disconnected, out, &QSslSocket::disconnectFromHost);
                connect(out, &QSslSocket::disconnected, in, &QTcpSocket::disconnectFromHost);
            }
        });
    }

    // The receiver as the sender finds it through the relay.
    RemoteManager asFound() const
    {
        // Address and everything else stay the receiver's; only port and fingerprint are the
        // relay's, so the sender connects to the relay and believes it holds the receiver's
        // certificate.
        RemoteManager m = m_to;
        m.port = m_server.serverPort();
        m.fingerprint = m_identity.fingerprint();
        return m;
    }

private:
    RemoteManager m_to;
    PeerIdentity m_identity;
    QSslServer m_server;
};

// Sends bytes to the first profile a found and paired with.
bool send(Peer &from,
          const QByteArray &bytes,
          const QString &description = QStringLiteral("FileSummary.cds2"))
{
    // value(0) gives a default profile when nothing was listed, so a copy that never paired fails
    // here rather than crashing.
    const RemoteProfile to = from.manager->remoteProfiles().value(0);
    if (!connectNow(*from.manager, to))
        return false;
    const bool sent = sendNow(*from.manager, to, description, bytes);
    // Disconnects whether or not the stream went, so each call starts from a new connection and a
    // new pairing check.
    from.manager->disconnectProfile(to);
    return sent;
}
// A sender and the copy it sends to, as each test of pairing and hostile clients starts them;
// target is the receiver as the sender finds it.
struct TwoCopies
{
    // Both copies share the same text and differ in profile, so discovery from a finds only b.
    Peer a{QStringLiteral("TethMangr1"), QStringLiteral("Tillwick3:1")};
    Peer b{QStringLiteral("TethMangr1"), QStringLiteral("Tillwick3:2")};
    RemoteManager target;

    bool start()
    {
        // Each manager must start listening before a's discovery can find b.
        if (!a.manager->setEnabled(true) || !b.manager->setEnabled(true))
            return false;
        target = discover(*a.manager).value(0);
        // A port of 0 means discovery timed out and value(0) gave a default.
        return target.port != 0;
    }
    bool startPaired() { return start() && pair(*a.manager, target); }
};

// Runs cut from the event loop once the first block of a stream is on its way.
void cutAtFirstBlock(PeerManager &sender, QObject &context, const std::function<void()> &cut)
{
    // Shared by the copies of the lambda, so the cut runs for the first sendProgress only, however
    // many follow.
    auto once = std::make_shared<bool>(false);
    QObject::connect(&sender, &PeerManager::sendProgress, &context, [&context, cut, once] {
        if (!std::exchange(*once, true))
            QTimer::singleShot(0, &context, cut);
    });
}

// Several blocks: a cut at the first falls in the middle of the stream.
QByteArray largeStream()
{
    // Eight full blocks, so a cut after the first leaves seven still to go.
    return QByteArray(8 * PeerWire::kBlock, 'x');
}

// A client of its own certificate, which the receiver may keep as paired.
struct RawSender
{
    QTemporaryDir keys;
    // Initialised after keys because of declaration order, so the folder exists when the identity
    // is loaded or made in it.
    PeerIdentity identity = loadOrMakePeerIdentity(keys.path());
};
} // namespace

// Needed by QFETCH and QSignalSpy, which carry these types in QVariant.
Q_DECLARE_METATYPE(RemoteManager)

enum class Cut { Nothing, ReceiverQuits, SenderTurnedOff, SenderDisconnects };
Q_DECLARE_METATYPE(Cut)
enum class Moment { PasswordAsked, CodeCompared, StreamGoing };
Q_DECLARE_METATYPE(Moment)

class TestPeerManager : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void discoveryFindsTheOthersNotItself();
    void pairingNeedsThePassword_data();
    void pairingNeedsThePassword();
    void threeWrongPasswordsLockTheAddressOut();
    void streamArrivesWhole();
    void streamsThatMustNotBeKept_data();
    void streamsThatMustNotBeKept();
    void shutdownDropsThePeer();
    void pairingByCode_data();
    void pairingByCode();
    void relayInTheMiddleShowsDifferentCodes();
    void pairedNameWithAnotherCertificateGetsNothing();
    void forgetThenPairAgain();
    void unpairedStreamIsRefused();
    void refusedNamesAreNeverReceived_data();
    void refusedNamesAreNeverReceived();
    void resetRightAfterAStream();
    void silentConnectionsAreClosed();
    void connectionsAreBounded();
    void sendEndsOnceWhateverCutsIt_data();
    void sendEndsOnceWhateverCutsIt();
    void managerDestroyedMidway_data();
    void managerDestroyedMidway();
    void busyConnectionRefusesASecondRequest();
};

void TestPeerManager::initTestCase()
{
    // Every test expects discovery and connections on loopback addresses only.
    QVERIFY(PeerManager::loopbackOnly());
    // A discovery port of this test's own, so tests running at once do not hear each other.
    QUdpSocket probe;
    QVERIFY(probe.bind(QHostAddress::LocalHost, 0));
    qputenv("TILLWICK_PEER_PORT", QByteArray::number(probe.localPort()));
    qRegisterMetaType<QList<RemoteManager>>();
}

void TestPeerManager::discoveryFindsTheOthersNotItself()
{
    Peer a(QStringLiteral("TethMangr1"), QStringLiteral("Tillwick3:1"));
    Peer b(QStringLiteral("TethMangr1"), QStringLiteral("Tillwick3:2"));
    Peer c(QStringLiteral("Other"), QStringLiteral("Something"));
    for (Peer *p : {&a, &b, &c})
        QVERIFY2(p->manager->setEnabled(true), qPrintable(p->manager->errorString()));
    // a does not find itself: three managers run, and two are found.
    const QList<RemoteManager> found = discover(*a.manager);
    QCOMPARE(found.size(), 2);
    const RemoteManager *other = byText(found, QStringLiteral("Other"));
    QVERIFY(other);
    QCOMPARE(other->profiles, QStringList{QStringLiteral("Something")});
    QCOMPARE(other->fingerprint, c.manager->fingerprint());
    QVERIFY(other->address.isLoopback());
    QVERIFY(byText(found, QStringLiteral("TethMangr1")));
    // With a absent from the list, the copy of the same text found must be b, checked by copy id.
    QCOMPARE(byText(found, QStringLiteral("TethMangr1"))->copyId, b.manager->copyId());
}

void TestPeerManager::pairingNeedsThePassword_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("paired");
    QTest::newRow("right") << kPassword << true;
    QTest::newRow("wrong") << QStringLiteral("1234") << false;
    QTest::newRow("empty") << QString() << false;
}

void TestPeerManager::pairingNeedsThePassword()
{
    QFETCH(QString, password);
    QFETCH(bool, paired);
    // Only a's answer to the password question varies; b's own password is always kPassword, so
    // only the right row pairs.
    Peer a(QStringLiteral("TethMangr1"), QStringLiteral("Tillwick3:1"), password);
    Peer b(QStringLiteral("TethMangr1"), QStringLiteral("Tillwick3:2"));
    QVERIFY(a.manager->setEnabled(true));
    QVERIFY(b.manager->setEnabled(true));
    const QList<RemoteManager> found = discover(*a.manager);
    QCOMPARE(found.size(), 1);
    const bool didPair = pair(*a.manager, found.at(0));
    QCOMPARE(didPair, paired);
    // A failed pairing leaves no paired manager behind.
    QCOMPARE(a.manager->pairedManagers().size(), paired ? 1 : 0);
    if (paired) {
        QCOMPARE(a.manager->remoteProfiles().size(), 1);
        QCOMPARE(a.manager->remoteProfiles().at(0).text, QStringLiteral("Tillwick3:2"));
    }
}

void TestPeerManager::threeWrongPasswordsLockTheAddressOut()
{
    Peer b(QStringLiteral("TethMangr1"), QStringLiteral("Tillwick3:2"));
    Peer a(QStringLiteral("TethMangr1"), QStringLiteral("Tillwick3:1"));
    QVERIFY(a.manager->setEnabled(true));
    QVERIFY(b.manager->setEnabled(true));
    const RemoteManager target = discover(*a.manager).value(0);
    // Three clients from loopback with wrong passwords, each waiting until the receiver closes it,
    // before the real pairing is tried from the same address.
    for (int i = 0; i < 3; ++i) {
        std::unique_ptr<QSslSocket> s = rawClient(target, QStringLiteral("000%1").arg(i));
        QVERIFY(s);
        QTRY_COMPARE(s->state(), QAbstractSocket::UnconnectedState);
    }
    // Now even the right password is not heard from that address.
    QVERIFY(!pair(*a.manager, target));
    QVERIFY(a.manager->pairedManagers().isEmpty());
}

void TestPeerManager::streamArrivesWhole()
{
    Peer a(QStringLiteral("TethMangr1"), QStringLiteral("Tillwick3:1"));
    Peer b(QStringLiteral("TethMangr1"), QStringLiteral("Tillwick3:2"));
    QVERIFY(a.manager->setEnabled(true));
    QVERIFY(b.manager->setEnabled(true));
    QVERIFY(pair(*a.manager, discover(*a.manager).value(0)));
    const RemoteProfile to = a.manager->remoteProfiles().value(0);
    QVERIFY(connectNow(*a.manager, to));

    // 3 MiB plus 17 bytes; the random fill writes size / 4 = 786436 words, 3145744 bytes, so the
    // last byte stays zero.
    QByteArray bytes(3 * 1024 * 1024 + 17, '\0'); // more than a block, not a whole number of them
    QRandomGenerator(7).fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
    QVERIFY2(sendNow(*a.manager, to, QStringLiteral("FileSummary.cds2"), bytes),
             qPrintable(a.manager->errorString()));
    QTRY_COMPARE(b.received.size(), 1);
    QCOMPARE(b.received.at(0).hint, QStringLiteral("FileSummary.cds2"));
    QCOMPARE(b.received.at(0).senderId, a.manager->copyId());
    QCOMPARE(b.received.at(0).senderProfile, QStringLiteral("Tillwick3:1"));
    QCOMPARE(b.received.at(0).senderFingerprint, a.manager->fingerprint());
    // Equal digests stand for equal bytes.
    QCOMPARE(QCryptographicHash::hash(b.receivedBytes.at(0), QCryptographicHash::Sha256),
             QCryptographicHash::hash(bytes, QCryptographicHash::Sha256));
    a.manager->disconnectProfile(to);
}

void TestPeerManager::streamsThatMustNotBeKept_data()
{
    QTest::addColumn<qint64>("announced");
    QTest::addColumn<int>("sent");
    // The first row announces 100000 bytes and sends 40000 before aborting, the second announces
    // one byte over kMaxStream and expects a refusal with "denied" and a close.
    QTest::addColumn<bool>("refused"); // told at once, before anything is kept
    QTest::newRow("cut in the middle") << qint64(100000) << 40000 << false;
    QTest::newRow("larger than any table") << PeerWire::kMaxStream + 1 << 1000 << true;
}

void TestPeerManager::streamsThatMustNotBeKept()
{
    QFETCH(qint64, announced);
    QFETCH(int, sent);
    QFETCH(bool, refused);
    Peer a(QStringLiteral("TethMangr1"), QStringLiteral("Tillwick3:1"));
    Peer b(QStringLiteral("TethMangr1"), QStringLiteral("Tillwick3:2"));
    QVERIFY(a.manager->setEnabled(true));
    QVERIFY(b.manager->setEnabled(true));
    std::unique_ptr<QSslSocket> s = rawClient(discover(*a.manager).value(0), kPassword);
    QVERIFY(s);
    // The client skips pairing by code and writes the stream header right after hello, so only the
    // size check and the cut decide what happens.
    s->write(PeerWire::frame(PeerWire::streamHeader(QStringLiteral("FileSummary.cds2"), announced)));
    s->write(QByteArray(sent, 'z'));
    // All bytes left the socket and the receiver had time to read them before anything is checked
    // or aborted.
    QTRY_COMPARE(s->bytesToWrite(), 0);
    QTest::qWait(100);
    if (refused) {
        QByteArray answer;
        QTRY_VERIFY((answer += s->readAll()).contains("denied"));
        QTRY_COMPARE(s->state(), QAbstractSocket::UnconnectedState);
    }
    s->abort();
    QTest::qWait(200);
    // In both rows nothing reaches resourceReceived.
    QVERIFY(b.received.isEmpty());
}

void TestPeerManager::shutdownDropsThePeer()
{
    Peer a(QStringLiteral("TethMangr1"), QStringLiteral("Tillwick3:1"));
    auto b = std::make_unique<Peer>(QStringLiteral("TethMangr1"), QStringLiteral("Tillwick3:2"));
    QVERIFY(a.manager->setEnabled(true));
    QVERIFY(b->manager->setEnabled(true));
    QVERIFY(pair(*a.manager, discover(*a.manager).value(0)));
    QSignalSpy gone(a.manager.get(), &PeerManager::remoteManagerShutdown);
    const QByteArray id = b->manager->copyId();
    // Destroying b's manager is all that happens; a must learn of it and drop b's profile.
    b.reset();
    QVERIFY(gone.wait(2000));
    // The first argument of the signal is the copy id of the manager that went away.
    QCOMPARE(gone.at(0).at(0).toByteArray(), id);
    QVERIFY(a.manager->remoteProfiles().isEmpty());
}

void TestPeerManager::pairingByCode_data()
{
    QTest::addColumn<bool>("senderSays");
    QTest::addColumn<bool>("receiverSays");
    QTest::newRow("both yes") << true << true;
    QTest::newRow("sender no") << false << true;
    QTest::newRow("receiver no") << true << false;
}

void TestPeerManager::pairingByCode()
{
    QFETCH(bool, senderSays);
    QFETCH(bool, receiverSays);
    TwoCopies copies;
    // Structured bindings name the members; they refer to the TwoCopies object, not to copies of
    // it.
    auto &[a, b, target] = copies;
    a.sayYes = senderSays;
    b.sayYes = receiverSays;
    QVERIFY(copies.startPaired());
    // Pairing by code holds only if both users say yes; the comparison itself happens on the first
    // send.
    const bool paired = senderSays && receiverSays;
    QCOMPARE(send(a, "first"), paired);
    // Both users were shown the same code.
    QCOMPARE(a.codes.size(), 1);
    // The receiver is asked through pairingRequested, which may come after the sender's send call
    // returns, so its count is waited for.
    QTRY_COMPARE(b.codes.size(), 1);
    QCOMPARE(a.codes, b.codes);
    QCOMPARE(a.manager->pairedCopies().size(), paired ? 1 : 0);
    QCOMPARE(b.manager->pairedCopies().size(), paired ? 1 : 0);
    if (!paired) {
        QVERIFY(b.received.isEmpty());
        QVERIFY(strayFiles(b).isEmpty());
        // After a No the same copy may not ask again for a while: nobody is asked.
        QVERIFY(!send(a, "again"));
        QVERIFY2(a.manager->errorString().contains(QLatin1String("try again in a minute")),
                 qPrintable(a.manager->errorString()));
        QCOMPARE(b.codes.size(), 1);
        return;
    }
    QCOMPARE(a.manager->pairedCopies().at(0).fingerprint, b.manager->fingerprint());
    QCOMPARE(b.manager->pairedCopies().at(0).fingerprint, a.manager->fingerprint());
    // The receiver keeps the sender under the sender's profile name.
    QCOMPARE(b.manager->pairedCopies().at(0).name, QStringLiteral("Tillwick3:1"));
    QTRY_COMPARE(b.receivedBytes, QList<QByteArray>{"first"});
    // The next send asks nobody, and the pairing outlives the copies.
    QVERIFY(send(a, "second"));
    QTRY_COMPARE(b.receivedBytes.size(), 2);
    QCOMPARE(a.codes.size(), 1);
    QCOMPARE(b.codes.size(), 1);
    // The new manager over the same key folder reads the kept list at start and still holds the
    // pairing; it has none of the handlers the Peer constructor connected.
    b.manager->setEnabled(false);
    b.manager = std::make_unique<PeerManager>(QStringLiteral("TethMangr1"), b.keys.path());
    QVERIFY(b.manager->setEnabled(true));
    QCOMPARE(b.manager->pairedCopies().size(), 1);
}

void TestPeerManager::relayInTheMiddleShowsDifferentCodes()
{
    TwoCopies copies;
    auto &[a, b, target] = copies;
    // The users compare and see two codes: both say No.
    a.sayYes = b.sayYes = false;
    QVERIFY(copies.start());
    const RawSender relayKeys;
    const Relay relay(target, relayKeys.identity);
    // The password step passes through the relay unchanged, so pairing by password succeeds; only
    // the code comparison can tell.
    QVERIFY(pair(*a.manager, relay.asFound()));
    QVERIFY(!send(a, "secret"));
    QCOMPARE(a.codes.size(), 1);
    QTRY_COMPARE(b.codes.size(), 1);
    // On failure the message prints the sender's code.
    QVERIFY2(a.codes.first() != b.codes.first(), qPrintable(a.codes.first()));
    QVERIFY(b.received.isEmpty());
    QVERIFY(a.manager->pairedCopies().isEmpty());
    QVERIFY(b.manager->pairedCopies().isEmpty());
}

void TestPeerManager::pairedNameWithAnotherCertificateGetsNothing()
{
    TwoCopies copies;
    auto &[a, b, target] = copies;
    // A paired Tillwick3:2 of another certificate.
    keepPaired(a, QStringLiteral("Tillwick3:2"), QByteArray(32, 'e'));
    QVERIFY(copies.startPaired());
    // The profile is found under a kept name but shows another certificate, and is marked so.
    QVERIFY(a.manager->remoteProfiles().value(0).certificateChanged);
    QVERIFY(!send(a, "secret"));
    const QString why = a.manager->errorString();
    // The error names both certificates by short fingerprint, the one shown now and the one kept.
    QVERIFY2(why.contains(shortFingerprint(b.manager->fingerprint()))
                     && why.contains(shortFingerprint(QByteArray(32, 'e'))),
             qPrintable(why));
    QVERIFY(a.codes.isEmpty()); // nobody was asked
    QVERIFY(b.codes.isEmpty());
    QVERIFY(b.received.isEmpty());
}

void TestPeerManager::forgetThenPairAgain()
{
    TwoCopies copies;
    auto &[a, b, target] = copies;
    QVERIFY(copies.startPaired());
    QVERIFY(send(a, "one"));
    QSignalSpy changed(a.manager.get(), &PeerManager::pairedCopiesChanged);
    // Forgetting on the sender's side emits pairedCopiesChanged once and empties the sender's
    // list; the receiver's list is not touched.
    QVERIFY(a.manager->forgetPairedCopy(b.manager->fingerprint()));
    QCOMPARE(changed.size(), 1);
    QVERIFY(a.manager->pairedCopies().isEmpty());
    // The receiver still knows the sender, but the sender asks its user again, and so does it.
    QVERIFY(send(a, "two"));
    QCOMPARE(a.codes.size(), 2);
    // Both counts reach two: the receiver's user is asked again too, even though the receiver
    // still has the sender listed.
    QTRY_COMPARE(b.codes.size(), 2);
    QTRY_COMPARE(b.receivedBytes, (QList<QByteArray>{"one", "two"}));
}

void TestPeerManager::unpairedStreamIsRefused()
{
    TwoCopies copies;
    QVERIFY(copies.start());
    const RawSender stranger;
    // The stranger has the right password but a certificate no copy keeps as paired.
    std::unique_ptr<QSslSocket> s = rawClient(copies.target, kPassword, &stranger.identity);
    QVERIFY(s);
    s->write(PeerWire::frame(PeerWire::streamHeader(QStringLiteral("FileSummary.cds2"), 5)) + "hello");
    const QByteArray answer = answerUntilClosed(*s);
    QVERIFY2(answer.contains("not paired: pair again"), answer.constData());
    // The receiver never acknowledges a stream it refused.
    QVERIFY(!answer.contains("received"));
    QTest::qWait(100);
    QVERIFY(copies.b.received.isEmpty());
    // The refused stream leaves no file in the receive folder.
    QCOMPARE(strayFiles(copies.b), QStringList());
}

void TestPeerManager::refusedNamesAreNeverReceived_data()
{
    QTest::addColumn<QString>("description");
    // Each name below fails the check set on b; the first reaches out of the folder, the others
    // are names of the copy's own files.
    QTest::newRow("out of the folder") << QStringLiteral("File../../x.cds2");
    QTest::newRow("the key") << QStringLiteral("FilePeerKey.pem");
    QTest::newRow("the options") << QStringLiteral("FileOptions.cds");
}

void TestPeerManager::refusedNamesAreNeverReceived()
{
    QFETCH(QString, description);
    TwoCopies copies;
    auto &[a, b, target] = copies;
    const RawSender sender;
    keepPaired(b, QStringLiteral("sender"), sender.identity.fingerprint());
    // Set before start: b accepts only streams named exactly FileSummary.cds2.
    b.manager->setStreamNameCheck([](const QString &d) { return d == QLatin1String("FileSummary.cds2"); });
    QVERIFY(copies.start());
    std::unique_ptr<QSslSocket> s = rawClient(target, kPassword, &sender.identity);
    QVERIFY(s);
    s->write(PeerWire::frame(PeerWire::streamHeader(description, 5)) + "hello");
    const QByteArray answer = answerUntilClosed(*s);
    QVERIFY2(answer.contains("not taken"), answer.constData());
    QVERIFY(!answer.contains("received"));
    QTest::qWait(100);
    QVERIFY(b.received.isEmpty());
    QCOMPARE(strayFiles(b), QStringList());
}

void TestPeerManager::resetRightAfterAStream()
{
    TwoCopies copies;
    auto &[a, b, target] = copies;
    const RawSender sender;
    // The raw sender is kept as paired by b, so its streams pass the pairing check and reach the
    // reset under test.
    keepPaired(b, QStringLiteral("sender"), sender.identity.fingerprint());
    QVERIFY(copies.start());
    // The receiver answers "received" and meets a closed connection, a hundred times over.
    for (int i = 0; i < 100; ++i) {
        std::unique_ptr<QSslSocket> s = rawClient(target, kPassword, &sender.identity);
        QVERIFY(s);
        s->write(PeerWire::frame(PeerWire::streamHeader(QStringLiteral("FileSummary.cds2"), 5)) + "hello");
        // The whole stream is written out before the reset, so the receiver may be answering when
        // the connection goes.
        QVERIFY(QTest::qWaitFor([&] { return s->bytesToWrite() == 0; }, 2000));
        // Waits 0, 1 or 2 in turn, so the reset falls before or after the receiver takes the whole
        // five bytes.
        QTest::qWait(i % 3); // now and then the stream is whole before the reset
        s->abort();
    }
    QTest::qWait(100);
    // And still answers.
    QVERIFY(pair(*a.manager, target));
    QVERIFY2(send(a, "after"), qPrintable(a.manager->errorString()));
    QTRY_VERIFY(b.receivedBytes.contains("after"));
}

void TestPeerManager::silentConnectionsAreClosed()
{
    TwoCopies copies;
    auto &[a, b, target] = copies;
    const RawSender sender;
    keepPaired(b, QStringLiteral("sender"), sender.identity.fingerprint());
    // Short idle limits so both connections below are closed well within the three seconds waited
    // for.
    b.manager->setIdleLimits(300, 300);
    QVERIFY(copies.start());
    // One that never says hello, and one that stops in the middle of a stream.
    std::unique_ptr<QSslSocket> silent = openTls(target);
    std::unique_ptr<QSslSocket> stalled = rawClient(target, kPassword, &sender.identity);
    QVERIFY(stalled);
    // The header announces 100 bytes and only four follow, so the receiver holds a stream it
    // cannot finish.
    stalled->write(PeerWire::frame(PeerWire::streamHeader(QStringLiteral("FileSummary.cds2"), 100)) + "half");
    QTRY_COMPARE_WITH_TIMEOUT(silent->state(), QAbstractSocket::UnconnectedState, 3000);
    QTRY_COMPARE_WITH_TIMEOUT(stalled->state(), QAbstractSocket::UnconnectedState, 3000);
    // What the stalled stream had written to the folder is gone once its connection is closed.
    QTRY_COMPARE(strayFiles(b), QStringList());
    QVERIFY(b.received.isEmpty());
}

void TestPeerManager::connectionsAreBounded()
{
    TwoCopies copies;
    QVERIFY(copies.start());
    const RemoteManager &target = copies.target;
    std::vector<std::unique_ptr<QSslSocket>> flood;
    // Thirty TLS connections from one address, none of which says hello.
    for (int i = 0; i < 30; ++i)
        flood.push_back(openTls(target));
    // Gives the receiver time to take in and close every connection over the limit.
    QTest::qWait(1500);
    const auto open = std::count_if(flood.cbegin(), flood.cend(), [](const auto &s) {
        return s->state() == QAbstractSocket::ConnectedState;
    });
    // Two from one address at most; the rest were closed at once.
    QCOMPARE(open, 2);
}

void TestPeerManager::sendEndsOnceWhateverCutsIt_data()
{
    QTest::addColumn<Cut>("cut");
    // Each row expects streamSent exactly once, with false, and the error starting with this text.
    QTest::addColumn<QString>("why"); // how the sender's errorString() begins
    const QString lost = QStringLiteral("the connection was lost");
    QTest::newRow("the receiver quits") << Cut::ReceiverQuits << lost;
    QTest::newRow("the sender is turned off") << Cut::SenderTurnedOff << lost;
    QTest::newRow("the sender disconnects") << Cut::SenderDisconnects << lost;
    // Nothing cuts the connection here: the receive folder is missing, so the receiver cannot keep
    // the stream and refuses it.
    QTest::newRow("the receiver cannot keep it")
            << Cut::Nothing << QStringLiteral("the other copy refused it: ");
}

void TestPeerManager::sendEndsOnceWhateverCutsIt()
{
    QFETCH(Cut, cut);
    QFETCH(QString, why);
    TwoCopies copies;
    auto &[a, b, target] = copies;
    QVERIFY(copies.startPaired());
    // After this send the pair is confirmed, so the next stream goes without a question and the
    // cut falls inside it.
    QVERIFY(send(a, "first")); // paired by the code now, so the cut falls in the stream
    if (cut == Cut::Nothing)
        b.manager->setReceiveFolder(b.keys.filePath(QStringLiteral("missing")));
    const RemoteProfile to = a.manager->remoteProfiles().value(0);
    QVERIFY(connectNow(*a.manager, to));
    // Owns the cut connection and its timer; it is destroyed at the end of the test, before the
    // copies it refers to.
    QObject context;
    cutAtFirstBlock(*a.manager, context, [&] {
        switch (cut) {
        case Cut::Nothing:
            break;
        case Cut::ReceiverQuits:
            // Destroys only the manager; b and its received list stay, so the first stream still
            // counts.
            b.manager.reset();
            break;
        case Cut::SenderTurnedOff:
            a.manager->setEnabled(false);
            break;
        case Cut::SenderDisconnects:
            a.manager->disconnectProfile(to);
            break;
        }
    });
    QSignalSpy ends(a.manager.get(), &PeerManager::streamSent);
    QVERIFY(a.manager->sendStream(to, QStringLiteral("FileSummary.cds2"), streamOf(largeStream())));
    QVERIFY(ends.wait(10000));
    // Waits a little after the first end signal to catch a second one.
    QTest::qWait(200); // and nothing more follows
    QCOMPARE(ends.size(), 1);
    QCOMPARE(ends.at(0).at(0).toByteArray(), to.copyId);
    QCOMPARE(ends.at(0).at(1).toBool(), false);
    QVERIFY2(a.manager->errorString().startsWith(why), qPrintable(a.manager->errorString()));
    // Only the first small stream arrived; the large one, cut or refused, was never handed over.
    QCOMPARE(b.received.size(), 1);
    // Whatever the cut, the half-written stream leaves no file behind.
    QTRY_COMPARE(strayFiles(b), QStringList());
}

void TestPeerManager::managerDestroyedMidway_data()
{
    QTest::addColumn<Moment>("moment");
    QTest::newRow("while its password is asked") << Moment::PasswordAsked;
    QTest::newRow("while its user compares the code") << Moment::CodeCompared;
    QTest::newRow("in the middle of a stream") << Moment::StreamGoing;
}

void TestPeerManager::managerDestroyedMidway()
{
    QFETCH(Moment, moment);
    TwoCopies copies;
    auto &[a, b, target] = copies;
    QVERIFY(copies.startPaired());
    if (moment == Moment::StreamGoing)
        QVERIFY(send(a, "first"));
    const RemoteProfile to = a.manager->remoteProfiles().value(0);
    QObject context;
    int ends = 0;
    // Counts each end a started call can report; the manager's destruction must add none.
    for (const auto signal :
         {&PeerManager::profileConnected, &PeerManager::profilePaired, &PeerManager::streamSent})
        QObject::connect(a.manager.get(), signal, &context, [&ends] { ++ends; });
    // A question's dialog runs the event loop, where anything may end the manager.
    const auto destroy = [&a] {
        a.manager.reset();
    };
    switch (moment) {
    case Moment::PasswordAsked:
        // Joined after the Peer constructor's answering handler, so the answer is given first and
        // the manager is then destroyed while still emitting.
        QObject::connect(a.manager.get(), &PeerManager::requestManagerPassword, &context, destroy);
        break;
    case Moment::CodeCompared:
        // The code is compared on the first stream after connecting; startPaired paired only by
        // password.
        QObject::connect(a.manager.get(), &PeerManager::confirmPairing, &context, destroy);
        break;
    case Moment::StreamGoing:
        cutAtFirstBlock(*a.manager, context, destroy);
        break;
    }
    QVERIFY(a.manager->connectProfile(to));
    // In the other two moments the connect itself ends first and counts once; the stream then
    // triggers the code question or reaches its first block.
    if (moment != Moment::PasswordAsked) {
        QTRY_COMPARE(ends, 1);
        QVERIFY(a.manager->sendStream(to, QStringLiteral("FileSummary.cds2"), streamOf(largeStream())));
    }
    // In every moment the manager is gone at some point, the destroy being run directly or after a
    // zero timer.
    QTRY_VERIFY(!a.manager);
    QTest::qWait(200);
    // The connect ended before; what was under way tells nobody.
    QCOMPARE(ends, moment == Moment::PasswordAsked ? 0 : 1);
    QTRY_COMPARE(strayFiles(b), QStringList());
    // Only the first small stream of the StreamGoing row arrives; the stream cut by destruction is
    // never received.
    QCOMPARE(b.received.size(), moment == Moment::StreamGoing ? 1 : 0);
}

void TestPeerManager::busyConnectionRefusesASecondRequest()
{
    TwoCopies copies;
    auto &[a, b, target] = copies;
    QVERIFY(copies.startPaired());
    QVERIFY(send(a, "first"));
    const RemoteProfile to = a.manager->remoteProfiles().value(0);
    // While it opens, the connection takes no stream; a second connect waits with the first.
    QVERIFY(a.manager->connectProfile(to));
    QVERIFY(!a.manager->sendStream(to, QStringLiteral("FileHistory.cds2"), streamOf("early")));
    const QString busy = a.manager->errorString();
    QVERIFY2(busy.contains(QLatin1String("busy")), qPrintable(busy));
    // Waits for the connection already opening rather than starting a second one.
    QVERIFY(connectNow(*a.manager, to));

    // While a stream goes, it takes no other stream and no pairing.
    QSignalSpy ends(a.manager.get(), &PeerManager::streamSent);
    const QByteArray bytes = largeStream();
    QVERIFY(a.manager->sendStream(to, QStringLiteral("FileSummary.cds2"), streamOf(bytes)));
    // While the large stream goes, another stream and a pairing request both fail with the same
    // busy message.
    QVERIFY(!a.manager->sendStream(to, QStringLiteral("FileHistory.cds2"), streamOf("second")));
    QCOMPARE(a.manager->errorString(), busy);
    QVERIFY(!a.manager->pairProfile(to));
    QCOMPARE(a.manager->errorString(), busy);
    QVERIFY(ends.wait(10000));
    QCOMPARE(ends.size(), 1);
    // Passes true: the refused requests did not disturb the stream under way.
    QVERIFY2(ends.at(0).at(1).toBool(), qPrintable(a.manager->errorString()));
    QTRY_COMPARE(b.receivedBytes.size(), 2);
    QCOMPARE(b.receivedBytes.at(1), bytes);

    // Free again once the stream has gone.
    QVERIFY(sendNow(*a.manager, to, QStringLiteral("FileHistory.cds2"), "second"));
    QTRY_COMPARE(b.receivedBytes.size(), 3);
}

QTEST_GUILESS_MAIN(TestPeerManager)
#include "tst_peermanager.moc"
