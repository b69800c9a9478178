// Two and three peer managers in one process, on loopback: discovery, pairing with the password,
// the lock-out, streams carried whole or not at all, and a copy that shuts down.
#include "transfer/PeerManager.h"
#include "transfer/PeerWire.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>

#include <memory>

namespace {
const QString kPassword = QStringLiteral("4321");

struct Peer
{
    QTemporaryDir keys;
    std::unique_ptr<PeerManager> manager;
    QList<ReceivedResource> received;
    QList<QByteArray> receivedBytes;

    Peer(const QString &text, const QString &profile, const QString &password = kPassword)
        : manager(std::make_unique<PeerManager>(text, keys.path()))
    {
        manager->setProfileText(profile);
        manager->setPassword(kPassword);
        manager->setDiscoveryTime(300);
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

QList<RemoteManager> discover(PeerManager &m)
{
    QSignalSpy end(&m, &PeerManager::endManagersDiscovery);
    m.discoverManagers();
    if (!end.wait(5000))
        return {};
    return end.at(0).at(0).value<QList<RemoteManager>>();
}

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
    QSignalSpy listed(&m, &PeerManager::endProfilesDiscovery);
    m.pairManager(other);
    return listed.wait(2000);
}

// A client that speaks the wire itself, as a hostile copy could.
std::unique_ptr<QSslSocket> rawClient(const RemoteManager &to, const QString &password)
{
    auto s = std::make_unique<QSslSocket>();
    QSslConfiguration c = QSslConfiguration::defaultConfiguration();
    c.setPeerVerifyMode(QSslSocket::VerifyNone);
    s->setSslConfiguration(c);
    s->connectToHostEncrypted(to.address.toString(), to.port);
    // The server lives on this thread: wait with its events running.
    if (!QTest::qWaitFor([&] { return s->isEncrypted(); }, 5000))
        return nullptr;
    s->write(PeerWire::frame(PeerWire::hello(QByteArray(16, 'x'), QStringLiteral("Tillwick3:1"), password)));
    return s;
}
} // namespace

Q_DECLARE_METATYPE(RemoteManager)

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
};

void TestPeerManager::initTestCase()
{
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
    const QList<RemoteManager> found = discover(*a.manager);
    QCOMPARE(found.size(), 2);
    const RemoteManager *other = byText(found, QStringLiteral("Other"));
    QVERIFY(other);
    QCOMPARE(other->profiles, QStringList{QStringLiteral("Something")});
    QCOMPARE(other->fingerprint, c.manager->fingerprint());
    QVERIFY(other->address.isLoopback());
    QVERIFY(byText(found, QStringLiteral("TethMangr1")));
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
    Peer a(QStringLiteral("TethMangr1"), QStringLiteral("Tillwick3:1"), password);
    Peer b(QStringLiteral("TethMangr1"), QStringLiteral("Tillwick3:2"));
    QVERIFY(a.manager->setEnabled(true));
    QVERIFY(b.manager->setEnabled(true));
    const QList<RemoteManager> found = discover(*a.manager);
    QCOMPARE(found.size(), 1);
    const bool didPair = pair(*a.manager, found.at(0));
    QCOMPARE(didPair, paired);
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
    QVERIFY(a.manager->connectProfile(to));

    QByteArray bytes(3 * 1024 * 1024 + 17, '\0'); // more than a block, not a whole number of them
    QRandomGenerator(7).fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
    QBuffer stream(&bytes);
    QVERIFY(stream.open(QIODevice::ReadOnly));
    QVERIFY2(a.manager->sendStream(to, QStringLiteral("FileSummary.cds2"), stream),
             qPrintable(a.manager->errorString()));
    QTRY_COMPARE(b.received.size(), 1);
    QCOMPARE(b.received.at(0).hint, QStringLiteral("FileSummary.cds2"));
    QCOMPARE(b.received.at(0).senderId, a.manager->copyId());
    QCOMPARE(b.received.at(0).senderProfile, QStringLiteral("Tillwick3:1"));
    QCOMPARE(b.received.at(0).senderFingerprint, a.manager->fingerprint());
    QCOMPARE(QCryptographicHash::hash(b.receivedBytes.at(0), QCryptographicHash::Sha256),
             QCryptographicHash::hash(bytes, QCryptographicHash::Sha256));
    a.manager->disconnectProfile(to);
}

void TestPeerManager::streamsThatMustNotBeKept_data()
{
    QTest::addColumn<qint64>("announced");
    QTest::addColumn<int>("sent");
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
    s->write(PeerWire::frame(PeerWire::streamHeader(QStringLiteral("FileSummary.cds2"), announced)));
    s->write(QByteArray(sent, 'z'));
    QTRY_COMPARE(s->bytesToWrite(), 0);
    QTest::qWait(100);
    if (refused) {
        QByteArray answer;
        QTRY_VERIFY((answer += s->readAll()).contains("denied"));
        QTRY_COMPARE(s->state(), QAbstractSocket::UnconnectedState);
    }
    s->abort();
    QTest::qWait(200);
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
    b.reset();
    QVERIFY(gone.wait(2000));
    QCOMPARE(gone.at(0).at(0).toByteArray(), id);
    QVERIFY(a.manager->remoteProfiles().isEmpty());
}

QTEST_GUILESS_MAIN(TestPeerManager)
#include "tst_peermanager.moc"
