/*
 * Runs this copy's side of finding, pairing with and sending to other copies on the local network.
 * UDP datagrams carry queries, announces and goodbyes. A TLS server takes the connections other
 * copies open; each is driven by an IncomingSteps machine whose steps runSteps carries out.
 * Outgoing TLS connections walk the Outgoing stages from handshake through password, welcome,
 * optional pairing, stream and confirmation. Incoming and Outgoing are held by shared pointers,
 * with weak pointers in signal handlers, and after each emit the code checks finished, ended or a
 * QPointer, because a slot may end the connection or this object. Each job gives at most one
 * result signal through finishJob.
 */
#include "core/transfer/PeerManager.h"

#include "core/transfer/PeerWire.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QJsonArray>
#include <QNetworkInterface>
#include <QRandomGenerator>
#include <QSslConfiguration>
#include <QSslServer>
#include <QSslSocket>
#include <QStorageInfo>
#include <QTemporaryFile>
#include <QTimer>
#include <QUdpSocket>

#include <cstdio>
#include <optional>

using namespace PeerWire;

namespace {
const quint16 kDefaultPort = 47474;
const QHostAddress kLoopbackBroadcast(QStringLiteral("127.255.255.255"));
const QHostAddress kGroupV4(QStringLiteral("239.255.74.74"));
const QHostAddress kGroupV6(QStringLiteral("ff02::7a:74"));
const int kConnectMs = 5000;
const int kAnswerMs = 60000;
const int kLockOutMs = 60000;
// After three wrong passwords, an address is locked out for kLockOutMs.
const int kWrongPasswords = 3;
const int kPairAnswerMs = 180000;
const int kDeclinedMs = 60000;
const int kRefusedCloseMs = 5000;
// At most 8 incoming connections are held in all, and at most 2 from any one address.
const int kMaxIncoming = 8;
const int kMaxIncomingPerAddress = 2;
const int kMaxFound = 64;
// A stream is refused unless its folder keeps this much free space beyond the stream's own size.
const qint64 kSpareBytes = 64 * 1024 * 1024;

// Where datagrams go: one address, and for multicast the interface that carries it.
struct Target
{
    QHostAddress address;
    QNetworkInterface interface;
    bool multicast = false;
};

// Keeps interfaces that are up, running, not loopback, and have the flag the adapter needs.
QList<QNetworkInterface> usableInterfaces(QNetworkInterface::InterfaceFlag need)
{
    QList<QNetworkInterface> out;
    for (const QNetworkInterface &i : QNetworkInterface::allInterfaces()) {
        const auto flags = i.flags();
        if ((flags & QNetworkInterface::IsUp) && (flags & QNetworkInterface::IsRunning) && (flags & need)
            && !(flags & QNetworkInterface::IsLoopBack))
            out.append(i);
    }
    return out;
}

QList<Target> targetsFor(PeerManager::Adapter adapter)
{
    // In loopback scope, only the loopback broadcast address is used, whatever the adapter.
    if (PeerManager::loopbackOnly())
        return {{kLoopbackBroadcast, {}, false}};
    QList<Target> targets;
    switch (adapter) {
    case PeerManager::Adapter::Network:
        // IPv4 broadcast goes to each interface's broadcast address, so an interface with several
        // IPv4 addresses gives several targets.
        for (const QNetworkInterface &i : usableInterfaces(QNetworkInterface::CanBroadcast)) {
            for (const QNetworkAddressEntry &e : i.addressEntries()) {
                if (e.ip().protocol() == QAbstractSocket::IPv4Protocol && !e.broadcast().isNull())
                    targets.append({e.broadcast(), i, false});
            }
        }
        break;
    case PeerManager::Adapter::NetworkV4:
        for (const QNetworkInterface &i : usableInterfaces(QNetworkInterface::CanMulticast))
            targets.append({kGroupV4, i, true});
        break;
    case PeerManager::Adapter::NetworkV6:
        for (const QNetworkInterface &i : usableInterfaces(QNetworkInterface::CanMulticast)) {
            // The IPv6 group address needs a scope, so each interface gets its own copy of the
            // group, scoped by the interface's name.
            QHostAddress group = kGroupV6;
            group.setScopeId(i.name());
            targets.append({group, i, true});
        }
        break;
    }
    return targets;
}

} // namespace

// One connection another copy opened to this one. Held by shared pointers: a handler that runs
// while the socket emits (a write meeting a closed connection) may finish it, and the caller still
// holding it then sees finished instead of freed memory.
struct PeerManager::Incoming
{
    // The key of the connection in m_incoming; m_pairingAsked uses 0 for none.
    quint64 ticket = 0;
    QPointer<QSslSocket> socket;
    QPointer<QTimer> idle;
    QHostAddress address;
    // Empty when the sender showed no certificate.
    QByteArray fingerprint;
    std::unique_ptr<IncomingSteps> steps;
    std::unique_ptr<QTemporaryFile> file; // the stream coming in
    QString description;
    // Set only by finishIncoming; every handler checks it before touching the socket.
    bool finished = false;
    bool closing = false; // refused: its last words are on their way
};

// One connection this copy opened to another: to read its welcome (pairManager), or to a profile
// of a paired copy. Held by shared pointers, as Incoming is: a signal raised while it works may end
// it, and the handler still holding it then sees it ended instead of freed memory.
struct PeerManager::Outgoing
{
    // What it waits for.
    enum class Stage { Tls, Asking, Welcome, Idle, PairNonce, PairAnswer, Streaming, Confirming };

    RemoteManager manager; // the copy as found
    Job job = Job::None;
    Stage stage = Stage::Tls;
    // Set by dropOutgoing; once it is set, every handler returns at once.
    bool ended = false;
    QPointer<QSslSocket> socket;
    QPointer<QTimer> timer; // how long the stage may wait
    QByteArray buffer;
    QString name;           // the other copy's, from its welcome
    QByteArray fingerprint; // the certificate its TLS session shows
    bool knowsUs = false;   // its welcome said it keeps this copy as paired
    QByteArray nonce;       // this side's of a pairing
    QString code;           // the code both users compare
    bool yes = false;       // this user's answer to it
    // The data being sent, read block by block in pump and released when the job ends.
    std::unique_ptr<QIODevice> stream;
    QString description;
    // total is the bytes from the stream's position to its end, as measured in sendStream; sent
    // counts those already handed to the socket.
    qint64 total = 0;
    qint64 sent = 0;

    // Each stage gets its own time limit, and when the timer runs out the connection counts as
    // broken.
    void expect(Stage next, int ms)
    {
        stage = next;
        if (timer)
            timer->start(ms);
    }
    // A socket that closed meanwhile is written nothing; its end is on its way.
    void say(const QByteArray &bytes)
    {
        if (socket && socket->state() == QAbstractSocket::ConnectedState)
            socket->write(bytes);
    }
};

PeerManager::PeerManager(const QString &text, const QString &keyFolder, QObject *parent)
    : QObject(parent)
    , m_text(text)
    , m_keyFolder(keyFolder)
{
    // A random 16-byte id for this instance, made of four 32-bit values. It tells this copy's own
    // datagrams apart and names it to other copies.
    m_copyId.resize(16);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(m_copyId.data()), 4);
    m_discoveryEnd = new QTimer(this);
    m_discoveryEnd->setSingleShot(true);
    // When the discovery window closes, the copies found during it are reported in one signal.
    connect(m_discoveryEnd, &QTimer::timeout, this, [this] { emit endManagersDiscovery(m_found); });
}

PeerManager::~PeerManager()
{
    // With m_destroying set, finishJob emits nothing while the teardown below runs.
    m_destroying = true;
    setEnabled(false);
}

quint16 PeerManager::discoveryPort()
{
    bool ok = false;
    const int port = qEnvironmentVariableIntValue("TILLWICK_PEER_PORT", &ok);
    // An environment variable may choose the discovery port. A value that is not a number, is 0 or
    // less, or is above 65535 gives the default.
    return ok && port > 0 && port < 65536 ? quint16(port) : kDefaultPort;
}

bool PeerManager::loopbackOnly()
{
    // In loopback scope, only loopback datagrams are handled and the server listens on localhost
    // alone.
    return qEnvironmentVariable("TILLWICK_PEER_SCOPE") == QLatin1String("loopback");
}

bool PeerManager::setAllowedAdapters(Adapter adapter)
{
    // The adapter can change only while the facility is off, because sockets are bound and groups
    // joined for it when it is turned on.
    if (m_enabled)
        return false;
    m_adapter = adapter;
    return true;
}

bool PeerManager::setEnabled(bool enabled)
{
    // Turning on when already on, or off when already off, does nothing and counts as success.
    if (enabled == m_enabled)
        return true;
    if (!enabled) {
        // The goodbye goes out first, while the discovery socket still exists.
        sayGoodbye();
        m_discoveryEnd->stop();
        // keys() is a copy, so finishIncoming may remove entries while this loop runs.
        for (const quint64 ticket : m_incoming.keys())
            finishIncoming(ticket);
        // Copied before dropping, because dropOutgoing removes entries from both hashes; this list
        // keeps them alive for the signals below.
        const QList<OutgoingPtr> outgoing = m_connections.values() + m_probes.values();
        for (const OutgoingPtr &out : outgoing)
            dropOutgoing(out, false);
        delete m_server;
        delete m_discovery;
        delete m_query;
        m_server = nullptr;
        m_discovery = m_query = nullptr;
        m_paired.clear();
        m_enabled = false;
        // Told once nothing is left half done, so a receiver may start anew.
        const QPointer<PeerManager> alive(this);
        // The job signals come only after every connection is dropped. They stop if a handler has
        // destroyed this object.
        for (const OutgoingPtr &out : outgoing) {
            if (alive && out->job != Job::None) {
                m_error = tr("the connection was lost");
                finishJob(*out, false);
            }
        }
        return true;
    }

    if (m_identity.isNull())
        m_identity = loadOrMakePeerIdentity(m_keyFolder, &m_error);
    if (m_identity.isNull())
        return false;
    m_pairedCopies = PairedCopies(QDir(m_keyFolder).filePath(QLatin1String(PairedCopies::kFileName)));
    QString unreadable;
    // A list that cannot be read counts as no pairing. Only a warning is given, and the network
    // still starts.
    if (!m_pairedCopies.load(&unreadable))
        qWarning("%s", qPrintable(unreadable));
    const bool v6 = m_adapter == Adapter::NetworkV6 && !loopbackOnly();
    const QHostAddress any(v6 ? QHostAddress::AnyIPv6 : QHostAddress::AnyIPv4);

    m_server = new QSslServer(this);
    m_server->setSslConfiguration(peerTlsConfiguration(m_identity, QSslSocket::QueryPeer));
    m_server->setHandshakeTimeout(kConnectMs);
    connect(m_server, &QTcpServer::pendingConnectionAvailable, this, &PeerManager::acceptConnection);
    m_discovery = new QUdpSocket(this);
    m_query = new QUdpSocket(this);
    const auto share = QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint;
    // The server takes any free port, since announces tell other copies which one. The discovery
    // socket binds the shared port with address sharing, so several copies on one machine can all
    // listen on it.
    if (!m_server->listen(loopbackOnly() ? QHostAddress(QHostAddress::LocalHost) : any, 0)
        || !m_discovery->bind(any, discoveryPort(), share) || !m_query->bind(any, 0)) {
        // When the server listens, the discovery socket's error is reported; otherwise the
        // server's own error is.
        m_error = tr("the network could not be used: %1")
                          .arg(m_server->isListening() ? m_discovery->errorString()
                                                       : m_server->errorString());
        // Marked as on so that the call below takes the turn-off path and deletes whatever was
        // already made.
        m_enabled = true;
        setEnabled(false);
        return false;
    }
    // The multicast group is joined on each usable interface, so datagrams sent to it there reach
    // the discovery socket.
    for (const Target &t : targetsFor(m_adapter)) {
        if (t.multicast)
            m_discovery->joinMulticastGroup(t.address, t.interface);
    }
    connect(m_discovery, &QUdpSocket::readyRead, this, [this] { readDatagrams(m_discovery); });
    connect(m_query, &QUdpSocket::readyRead, this, [this] { readDatagrams(m_query); });
    m_enabled = true;
    return true;
}

void PeerManager::sendDatagram(QUdpSocket &socket, const QByteArray &bytes)
{
    for (const Target &t : targetsFor(m_adapter)) {
        // A multicast datagram is sent once per interface, after choosing that interface; a
        // broadcast needs no interface.
        if (t.multicast)
            socket.setMulticastInterface(t.interface);
        socket.writeDatagram(bytes, t.address, discoveryPort());
    }
}

void PeerManager::discoverManagers()
{
    if (!m_enabled)
        return;
    // A new round forgets the copies found in the last one.
    m_found.clear();
    Datagram query;
    query.kind = Datagram::Kind::Query;
    query.copyId = m_copyId;
    sendDatagram(*m_query, encodeDatagram(query));
    // Announces are taken only while this timer runs.
    m_discoveryEnd->start(m_discoveryMs);
}

void PeerManager::readDatagrams(QUdpSocket *udp)
{
    // A handler of a signal raised here may turn the facility off, and the socket goes with it.
    const QPointer<QUdpSocket> socket(udp);
    while (socket && socket->hasPendingDatagrams()) {
        QHostAddress from;
        quint16 port = 0;
        // At most one byte more than kMaxDatagram is read, so memory stays bounded whatever size
        // is pending, and a longer datagram still arrives longer than the limit.
        QByteArray bytes(int(std::min<qint64>(socket->pendingDatagramSize(), kMaxDatagram + 1)), '\0');
        const qint64 size = socket->readDatagram(bytes.data(), bytes.size(), &from, &port);
        if (size >= 0)
            handleDatagram(bytes.left(size), from, port, socket == m_query);
    }
}

void PeerManager::handleDatagram(const QByteArray &bytes, const QHostAddress &from, quint16 port, bool answer)
{
    if (loopbackOnly() && !from.isLoopback())
        return;
    const std::optional<Datagram> d = decodeDatagram(bytes);
    // Broadcast and multicast bring this copy's own datagrams back to it; its id drops them.
    if (!d || d->copyId == m_copyId)
        return;
    switch (d->kind) {
    case Datagram::Kind::Query: {
        // A query that reached the query socket is ignored; only the discovery socket answers
        // queries.
        if (answer)
            return;
        Datagram me;
        me.kind = Datagram::Kind::Announce;
        me.copyId = m_copyId;
        me.manager = m_text;
        me.profiles = {m_profileText};
        me.port = m_server->serverPort();
        me.fingerprint = fingerprint();
        // The announce goes back to the sender's address and port, which belong to the socket that
        // sent the query.
        m_discovery->writeDatagram(encodeDatagram(me), from, port);
        break;
    }
    case Datagram::Kind::Announce: {
        // Announces count only on the query socket and only within the window. Repeats of a known
        // id, and any copy past 64, are dropped.
        if (!answer || !m_discoveryEnd->isActive())
            return;
        const bool known = std::any_of(m_found.cbegin(), m_found.cend(), [&](const RemoteManager &m) {
            return m.copyId == d->copyId;
        });
        if (!known && m_found.size() < kMaxFound)
            m_found.append({d->copyId, d->manager, d->profiles, from, d->port, d->fingerprint, {}});
        break;
    }
    case Datagram::Kind::Bye: {
        // Only the copy itself says goodbye: a goodbye from another address is ignored.
        const RemoteManager *m = answer ? nullptr : pairedManager(d->copyId);
        if (!m || !m->address.isEqual(from, QHostAddress::TolerantConversion))
            return;
        const QByteArray id = d->copyId;
        m_paired.removeIf([&](const RemoteManager &p) { return p.copyId == id; });
        const QPointer<PeerManager> alive(this);
        // Connections to that copy end first, then the signal is emitted; alive guards against a
        // handler of those ends having destroyed this object.
        endCopy(id);
        if (alive)
            emit remoteManagerShutdown(id);
        break;
    }
    }
}

void PeerManager::sayGoodbye()
{
    if (!m_enabled || !m_discovery)
        return;
    Datagram bye;
    bye.kind = Datagram::Kind::Bye;
    bye.copyId = m_copyId;
    sendDatagram(*m_discovery, encodeDatagram(bye));
}

const RemoteManager *PeerManager::pairedManager(const QByteArray &copyId) const
{
    for (const RemoteManager &m : m_paired) {
        if (m.copyId == copyId)
            return &m;
    }
    return nullptr;
}

// --- receiving ---

bool PeerManager::isLockedOut(const QHostAddress &address) const
{
    // Strikes are keyed by the address text. A lockout lasts until its time passes, with no other
    // reset.
    const auto it = m_strikes.constFind(address.toString());
    return it != m_strikes.cend() && it->until > QDateTime::currentMSecsSinceEpoch();
}

void PeerManager::countWrongPassword(const QHostAddress &address)
{
    Strikes &s = m_strikes[address.toString()];
    // The count restarts after each lockout, so three more wrong passwords are needed for the next
    // one.
    if (++s.wrong >= kWrongPasswords) {
        s.wrong = 0;
        s.until = QDateTime::currentMSecsSinceEpoch() + kLockOutMs;
    }
}

// Sets the idle limit for a connection still owing its hello, for one in a stream, and for one in
// any other state.
void PeerManager::setIdleLimits(int helloMs, int streamMs, int otherMs)
{
    m_helloMs = helloMs;
    m_streamMs = streamMs;
    m_otherMs = otherMs;
}

void PeerManager::acceptConnection()
{
    // All waiting connections are taken at once; each is either dropped at once or given its own
    // IncomingSteps.
    while (QTcpSocket *next = m_server->nextPendingConnection()) {
        auto *socket = qobject_cast<QSslSocket *>(next);
        const QHostAddress address = next->peerAddress();
        const auto fromThere = std::count_if(m_incoming.cbegin(), m_incoming.cend(), [&](const auto &in) {
            return in->address.isEqual(address, QHostAddress::TolerantConversion);
        });
        // Bounded, so no stranger can use up this copy's file descriptors.
        if (!socket || isLockedOut(address) || m_incoming.size() >= kMaxIncoming
            || fromThere >= kMaxIncomingPerAddress) {
            // Its signals are cut before the abort, so a rejected socket never reaches a handler
            // of this object.
            next->disconnect();
            next->abort();
            next->deleteLater();
            continue;
        }
        auto in = std::make_shared<Incoming>();
        in->ticket = ++m_nextTicket;
        in->socket = socket;
        in->address = address;
        // The server queries for a certificate but does not require one, so the fingerprint may
        // stay empty. IncomingSteps then refuses to pair, and byFingerprint finds no paired copy.
        if (!socket->peerCertificate().isNull())
            in->fingerprint = socket->peerCertificate().digest(QCryptographicHash::Sha256);
        IncomingSteps::Policy policy;
        policy.password = m_password;
        policy.ownFingerprint = fingerprint();
        policy.peerFingerprint = in->fingerprint;
        policy.peerPaired = m_pairedCopies.byFingerprint(in->fingerprint) != nullptr;
        policy.copyId = m_copyId;
        policy.manager = m_text;
        policy.profiles = {m_profileText};
        policy.name = m_name;
        policy.nameAllowed = m_nameCheck;
        // Without a name check, every description is allowed.
        if (!policy.nameAllowed)
            policy.nameAllowed = [](const QString &) {
                return true;
            };
        // Called when a pairing is about to start, so it sees the state at that moment, not at
        // connection time.
        policy.pairingRefusal = [this, address] {
            return pairingRefusal(address);
        };
        in->steps = std::make_unique<IncomingSteps>(std::move(policy));
        // The timer is a child of the socket and is deleted with it; idle is a QPointer and reads
        // null afterwards.
        in->idle = new QTimer(socket);
        in->idle->setSingleShot(true);
        // The hello limit runs from the connection's start; restartIdle does not restart it while
        // the state is Hello.
        in->idle->start(m_helloMs);
        socket->setReadBufferSize(4 * kBlock); // the sender waits while the disk catches up
        m_incoming.insert(in->ticket, in);
        const quint64 ticket = in->ticket;
        // The readyRead handler holds only a weak pointer. Once finishIncoming takes the
        // connection out of m_incoming, it is freed, even while the socket lingers until
        // deleteLater.
        const std::weak_ptr<Incoming> weak = in;
        connect(in->idle, &QTimer::timeout, this, [this, ticket] { finishIncoming(ticket); });
        connect(socket, &QSslSocket::readyRead, this, [this, weak] {
            if (const std::shared_ptr<Incoming> in = weak.lock())
                readIncoming(in);
        });
        connect(socket, &QSslSocket::disconnected, this, [this, ticket] { finishIncoming(ticket); });
        // Bytes already waiting are read at once, without waiting for another readyRead.
        readIncoming(in);
    }
}

void PeerManager::finishIncoming(quint64 ticket)
{
    // Taking the connection out of the map first means a second call, from the timer or from
    // disconnected, finds nothing.
    const std::shared_ptr<Incoming> in = m_incoming.take(ticket);
    if (!in || in->finished)
        return;
    in->finished = true;
    in->file.reset(); // a stream cut short goes with its temporary file
    if (QSslSocket *socket = in->socket) {
        // The socket is disconnected from this object before the abort, so the abort's own
        // disconnected signal does not call back in.
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
}

QString PeerManager::pairingRefusal(const QHostAddress &address) const
{
    // Only one pairing question at a time: a new pairing is refused while another connection is
    // still waiting for its user's answer.
    if (m_pairingAsked != 0 && m_incoming.contains(m_pairingAsked))
        return QStringLiteral("another pairing is being answered: try again later");
    // After a No or a mismatch, that address may not ask to pair again until kDeclinedMs have
    // passed.
    if (m_pairingDeclined.value(address.toString()) > QDateTime::currentMSecsSinceEpoch())
        return QStringLiteral("pairing was declined: try again in a minute");
    return {};
}

void PeerManager::restartIdle(const std::shared_ptr<Incoming> &in)
{
    // Refused connections keep the short close timer that refuseIncoming started.
    if (in->finished || in->closing || !in->idle)
        return;
    switch (in->steps->state()) {
    case IncomingSteps::State::Hello:
        break; // counted from the connection's start
    case IncomingSteps::State::Stream:
        in->idle->start(m_streamMs);
        break;
    default:
        in->idle->start(m_otherMs);
        break;
    }
}

void PeerManager::refuseIncoming(const std::shared_ptr<Incoming> &in, const QString &why)
{
    // A partly received stream is dropped, and its temporary file goes with it.
    in->file.reset();
    in->closing = true;
    if (in->idle)
        in->idle->start(kRefusedCloseMs); // a sender that never reads its refusal is cut off
    if (QSslSocket *socket = in->socket) {
        socket->write(frame(denied(why)));
        socket->disconnectFromHost(); // may finish the connection here and now
    }
}

void PeerManager::readIncoming(const std::shared_ptr<Incoming> &in)
{
    if (in->finished || in->closing || !in->socket)
        return;
    // Everything available is fed at once, and the steps are carried out in order.
    runSteps(in, in->steps->feed(in->socket->readAll()));
    if (!in->finished)
        restartIdle(in);
}

void PeerManager::runSteps(const std::shared_ptr<Incoming> &in, const QList<IncomingSteps::Step> &steps)
{
    using Kind = IncomingSteps::Step::Kind;
    for (const IncomingSteps::Step &step : steps) {
        // Any write may end the connection: it is looked at again before each step.
        if (in->finished || in->closing || !in->socket)
            return;
        switch (step.kind) {
        case Kind::Send:
            in->socket->write(step.bytes);
            break;
        case Kind::Refuse:
            refuseIncoming(in, step.text);
            break;
        case Kind::Close:
            finishIncoming(in->ticket);
            break;
        case Kind::WrongPassword:
            countWrongPassword(in->address);
            break;
        case Kind::Welcomed:
            break;
        case Kind::StreamStart: {
            const QString folder = m_receiveFolder.isEmpty() ? QDir::tempPath() : m_receiveFolder;
            // Free space must cover the stream plus 64 MiB; for example, a 100 MiB stream needs
            // 164 MiB free in the folder.
            if (QStorageInfo(folder).bytesAvailable() < step.size + kSpareBytes) {
                refuseIncoming(in, QStringLiteral("there is not enough free disk space"));
                break;
            }
            // The temporary file sits in the receiving folder, so keepAs can usually move it with
            // a rename instead of copying it.
            in->file = std::make_unique<QTemporaryFile>(folder + QStringLiteral("/.incoming-XXXXXX"));
            if (!in->file->open())
                refuseIncoming(in, QStringLiteral("the stream could not be kept"));
            in->description = step.text;
            break;
        }
        case Kind::StreamBytes:
            // A missing file, or a failed or short write, refuses the stream, and refuseIncoming
            // drops the file.
            if (!in->file || in->file->write(step.bytes) != step.bytes.size())
                refuseIncoming(in, QStringLiteral("the stream could not be kept"));
            break;
        case Kind::StreamEnd: {
            // The file moves into a shared pointer that the queued lambda holds. It lives until
            // the receiver's handler has returned and is then removed, unless keepAs moved it.
            std::shared_ptr<QTemporaryFile> file = std::move(in->file);
            // The file is flushed and rewound, so the receiver reads it from the start.
            if (!file || !file->flush() || !file->seek(0)) {
                refuseIncoming(in, QStringLiteral("the stream could not be kept"));
                break;
            }
            // Told from the event loop: a receiver that asks the user runs events, and this
            // connection may end meanwhile.
            ReceivedResource resource{in->description,
                                      nullptr,
                                      in->steps->peerId(),
                                      in->steps->peerProfile(),
                                      in->address,
                                      in->fingerprint};
            // resource.data points at the file the lambda holds, so it is valid only while the
            // handlers of this signal run.
            QTimer::singleShot(0, this, [this, file, resource]() mutable {
                resource.data = file.get();
                emit resourceReceived(resource);
            });
            // received goes to the sender right away; keeping the data is left to the receiver's
            // handler later.
            in->socket->write(frame(received()));
            break;
        }
        case Kind::PairCode: {
            // Marked before the question is asked, so other pairings are refused until this one is
            // answered or its connection is gone.
            m_pairingAsked = in->ticket;
            const quint64 ticket = in->ticket;
            const QString name = in->steps->peerName();
            const QString code = step.text;
            // Queued, so the user is asked from the event loop rather than in the middle of this
            // step list.
            QTimer::singleShot(
                    0, this, [this, ticket, name, code] { emit pairingRequested(ticket, name, code); });
            break;
        }
        case Kind::Paired: {
            m_pairingAsked = 0;
            keepPaired(in->steps->peerName(), in->fingerprint);
            // Emitted directly; the loop checks finished and closing again before the next step.
            emit pairingEnded(true, {});
            break;
        }
        case Kind::NotPaired:
            m_pairingAsked = 0;
            // Both a No and a code that did not match hold off further pairing from that address
            // for one minute.
            m_pairingDeclined.insert(in->address.toString(),
                                     QDateTime::currentMSecsSinceEpoch() + kDeclinedMs);
            emit pairingEnded(false, step.text);
            break;
        }
    }
}

void PeerManager::answerPairing(quint64 ticket, bool yes)
{
    // The mark is cleared first, whether or not the connection still exists.
    if (m_pairingAsked == ticket)
        m_pairingAsked = 0;
    const std::shared_ptr<Incoming> in = m_incoming.value(ticket);
    if (!in || in->finished || in->closing)
        return;
    runSteps(in, in->steps->answerPairing(yes));
    if (!in->finished)
        restartIdle(in);
}

void PeerManager::keepPaired(const QString &name, const QByteArray &fingerprint)
{
    // add replaces any entry with the same fingerprint, so pairing again only refreshes its name
    // and time.
    m_pairedCopies.add({name, fingerprint, QDateTime::currentDateTime()});
    QString error;
    // A failed save still keeps the pairing in memory for this run; only a warning is given.
    if (!m_pairedCopies.save(&error))
        qWarning("%s", qPrintable(error));
    emit pairedCopiesChanged();
}

bool PeerManager::forgetPairedCopy(const QByteArray &fingerprint)
{
    if (!m_pairedCopies.forget(fingerprint))
        return false;
    QString error;
    const bool saved = m_pairedCopies.save(&error);
    // The copy is forgotten in memory even when the file cannot be written; the error is kept and
    // false is returned.
    if (!saved)
        m_error = error;
    emit pairedCopiesChanged();
    return saved;
}

bool ReceivedResource::keepAs(const QString &path) const
{
    // A temporary file is moved by rename when it can be; any other device, or a rename that
    // fails, is copied block by block.
    if (auto *file = qobject_cast<QTemporaryFile *>(data)) {
        file->close();
        file->setAutoRemove(false);
        // The file is closed and its auto-removal turned off before the rename, so its destructor
        // does not delete the moved file.
        if (std::rename(QFile::encodeName(file->fileName()).constData(), QFile::encodeName(path).constData())
            == 0)
            return true;
        file->setAutoRemove(true); // another volume: copied below, then removed with the file
        // Reopening puts the read position back at the start for the copy below.
        if (!file->open())
            return false;
    }
    QFile out(path);
    bool written = out.open(QIODevice::WriteOnly | QIODevice::Truncate);
    while (written && !data->atEnd()) {
        const QByteArray block = data->read(PeerWire::kBlock);
        // An empty read before the end counts as a failure, so a device that stops giving data
        // cannot loop for ever.
        written = !block.isEmpty() && out.write(block) == block.size();
    }
    written = out.flush() && written;
    out.close();
    // A partial copy is removed, so a failure leaves no half-written file at path.
    if (!written)
        out.remove();
    return written;
}

// --- sending ---

PeerManager::OutgoingPtr PeerManager::openOutgoing(const RemoteManager &manager, Job job)
{
    auto out = std::make_shared<Outgoing>();
    out->manager = manager;
    out->job = job;
    // The socket is a child of this object; dropOutgoing deletes it later.
    auto *socket = new QSslSocket(this);
    out->socket = socket;
    // The chain is not verified, since the certificates are self-signed; tlsReady compares the
    // peer's fingerprint with the announced one instead.
    socket->setSslConfiguration(peerTlsConfiguration(m_identity, QSslSocket::VerifyNone));
    out->timer = new QTimer(socket);
    out->timer->setSingleShot(true);
    const std::weak_ptr<Outgoing> weak = out;
    // Every socket event re-enters advance, which uses the stage to decide what the event means.
    const auto onEvent = [this, weak] {
        if (const OutgoingPtr out = weak.lock())
            advance(out);
    };
    // An error that leaves the socket connected is followed by disconnected, or by the timeout.
    const auto onEnd = [this, weak] {
        const OutgoingPtr out = weak.lock();
        // Acts only once the socket is really unconnected, so an error that leaves it connected
        // waits for disconnected or the timeout.
        if (out && (!out->socket || out->socket->state() == QAbstractSocket::UnconnectedState))
            outgoingBroken(out);
    };
    connect(socket, &QSslSocket::encrypted, this, onEvent);
    connect(socket, &QSslSocket::readyRead, this, onEvent);
    // Both written signals drive pump, so the next blocks go out as soon as the socket has room.
    connect(socket, &QSslSocket::bytesWritten, this, onEvent);
    connect(socket, &QSslSocket::encryptedBytesWritten, this, onEvent);
    connect(socket, &QSslSocket::disconnected, this, onEnd);
    connect(socket, &QSslSocket::errorOccurred, this, onEnd);
    connect(out->timer, &QTimer::timeout, this, [this, weak] {
        if (const OutgoingPtr out = weak.lock())
            outgoingBroken(out);
    });
    // The TLS handshake must finish within kConnectMs.
    out->expect(Outgoing::Stage::Tls, kConnectMs);
    // Started from the event loop: even a failure at once is told after the caller has returned.
    const QString host = manager.address.toString();
    const quint16 port = manager.port;
    QTimer::singleShot(0, socket, [socket, host, port] { socket->connectToHostEncrypted(host, port); });
    return out;
}

void PeerManager::advance(const OutgoingPtr &out)
{
    using Stage = Outgoing::Stage;
    QSslSocket *const socket = out->socket;
    if (out->ended || !socket)
        return;
    switch (out->stage) {
    case Stage::Tls:
        // encrypted fires once; a readyRead before it finds the stage still Tls and changes
        // nothing.
        if (socket->isEncrypted())
            tlsReady(out);
        return;
    case Stage::Asking:
        return; // read once the user has answered
    case Stage::Idle:
        // Nothing was asked of it: a copy that speaks unasked is not this protocol.
        if (socket->bytesAvailable() > 0)
            endOutgoing(out, tr("the connection was lost"));
        return;
    default:
        break;
    }
    // A whole message, or bytes that can never form one, go to takeAnswer. With neither, a
    // Streaming connection uses the event to push more blocks.
    bool broken = false;
    out->buffer += socket->readAll();
    const std::optional<QJsonObject> message = takeMessage(out->buffer, &broken);
    if (message || broken)
        takeAnswer(out, message);
    else if (out->stage == Stage::Streaming)
        pump(out);
}

QString PeerManager::stageFailure(const Outgoing &out, const std::optional<QJsonObject> &last) const
{
    using Stage = Outgoing::Stage;
    // The refusal's reason, capped at kMaxText, taken from the last message if it gave one.
    const QString why = last ? last->value(QStringLiteral("why")).toString().left(kMaxText) : QString();
    const QString socketError = out.socket ? out.socket->errorString() : QString();
    switch (out.stage) {
    case Stage::Tls:
        return tr("%1 could not be reached: %2").arg(out.manager.address.toString(), socketError);
    case Stage::Welcome:
        return tr("%1 refused the connection").arg(out.manager.address.toString());
    case Stage::PairNonce:
    case Stage::PairAnswer:
        // Only a denied message counts as a refusal to pair; any other message, or none, means the
        // other copy did not answer.
        return last && last->value(QStringLiteral("t")).toString() == QLatin1String("denied")
                       ? tr("the other copy refused to pair: %1").arg(why)
                       : tr("the other copy did not answer the pairing");
    case Stage::Streaming:
        // A refusal says more than the lost connection.
        return last ? tr("the other copy refused it: %1").arg(why)
                    : tr("the connection was lost: %1").arg(socketError);
    case Stage::Confirming:
        return last ? tr("the other copy refused it: %1").arg(why) : tr("the other copy did not confirm it");
    case Stage::Asking:
    case Stage::Idle:
        break;
    }
    // Asking and Idle have no step of their own that can fail, so they get the general text.
    return tr("the connection was lost");
}

void PeerManager::tlsReady(const OutgoingPtr &out)
{
    // The certificate must be the one the copy announced.
    out->fingerprint = out->socket->peerCertificate().digest(QCryptographicHash::Sha256);
    // An empty or different fingerprint ends the connection before any password is sent.
    if (out->fingerprint != out->manager.fingerprint) {
        endOutgoing(out,
                    tr("%1 did not show the certificate it announced").arg(out->manager.address.toString()));
        return;
    }
    askLater(out, &PeerManager::askPassword);
}

void PeerManager::askLater(const OutgoingPtr &out, void (PeerManager::*ask)(const OutgoingPtr &))
{
    out->stage = Outgoing::Stage::Asking;
    if (out->timer)
        out->timer->stop(); // people take their time; the other copy has limits of its own
    const std::weak_ptr<Outgoing> weak = out;
    // Queued, so the question is asked from the event loop after the current signal handler has
    // returned. The weak pointer lets a connection that ended meanwhile be skipped.
    QTimer::singleShot(0, this, [this, weak, ask] {
        if (const OutgoingPtr out = weak.lock(); out && !out->ended)
            (this->*ask)(out);
    });
}

void PeerManager::askPassword(const OutgoingPtr &out)
{
    QString password;
    const QPointer<PeerManager> alive(this);
    // The password is filled in by a directly connected slot, which may run a dialog; afterwards
    // this object or the connection may be gone.
    emit requestManagerPassword(out->manager.text, &password);
    if (!alive || out->ended)
        return;
    // say writes nothing to a socket that closed during the question; resume below then treats it
    // as broken.
    out->say(frame(hello(m_copyId, m_profileText, password, m_name)));
    out->expect(Outgoing::Stage::Welcome, kConnectMs);
    // Bytes that arrived while the user was being asked were left unread, so resume reads them
    // now.
    resume(out);
}

void PeerManager::askPairingCode(const OutgoingPtr &out)
{
    bool yes = false;
    const QPointer<PeerManager> alive(this);
    // yes stays false unless a slot sets it, so with no slot connected the code counts as not
    // confirmed.
    emit confirmPairing(out->name, out->code, &yes);
    if (!alive || out->ended)
        return;
    out->yes = yes;
    out->say(frame(pairAnswer(yes)));
    // The other user may take a while to answer, so this stage waits kPairAnswerMs.
    out->expect(Outgoing::Stage::PairAnswer, kPairAnswerMs);
    resume(out);
}

void PeerManager::resume(const OutgoingPtr &out)
{
    // If the socket was deleted during the question, the job ends. A socket that closed is handled
    // as broken, so its last message is still read; otherwise the stage goes on.
    if (!out->socket)
        endOutgoing(out, tr("the connection was lost"));
    else if (out->socket->state() != QAbstractSocket::ConnectedState)
        outgoingBroken(out);
    else
        advance(out);
}

void PeerManager::takeAnswer(const OutgoingPtr &out, const std::optional<QJsonObject> &message)
{
    using Stage = Outgoing::Stage;
    const QString type = message ? message->value(QStringLiteral("t")).toString() : QString();
    switch (out->stage) {
    case Stage::Welcome:
        if (type == QLatin1String("welcome"))
            return welcomed(out, *message);
        break;
    case Stage::PairNonce: {
        // A message of another type, or a nonce hexBytes does not accept, ends the pairing.
        const QByteArray theirNonce = type == QLatin1String("pairnonce")
                                              ? hexBytes(*message, QStringLiteral("nonce"), kNonce)
                                              : QByteArray();
        if (theirNonce.isEmpty())
            break;
        // This side's nonce is revealed only after the receiver's nonce is in, which completes the
        // commit and reveal.
        out->say(frame(pairReveal(out->nonce)));
        // The same order the receiver uses: the sender's fingerprint, the receiver's, the sender's
        // nonce, then the receiver's nonce.
        out->code = pairingCode(fingerprint(), out->fingerprint, out->nonce, theirNonce);
        return askLater(out, &PeerManager::askPairingCode);
    }
    case Stage::PairAnswer:
        if (type == QLatin1String("pairanswer"))
            return pairingAnswered(out, *message);
        break;
    case Stage::Confirming:
        if (type == QLatin1String("received"))
            return succeed(out);
        break;
    default:
        break; // nothing is said while a stream goes but a refusal
    }
    endOutgoing(out, stageFailure(*out, message));
}

void PeerManager::welcomed(const OutgoingPtr &out, const QJsonObject &welcome)
{
    out->name = welcome.value(QStringLiteral("name")).toString().left(kMaxText);
    // knowsUs is only the other copy's word; isPaired also needs the fingerprint to be in this
    // copy's own list.
    out->knowsUs = welcome.value(QStringLiteral("paired")).toBool();
    // Only a probe closes here. A Connect job succeeds and stays open, Idle, ready for later pair
    // and send requests.
    if (out->job != Job::Probe)
        return succeed(out);
    RemoteManager paired = out->manager;
    paired.name = out->name;
    paired.profiles.clear();
    const QJsonArray profiles = welcome.value(QStringLiteral("profiles")).toArray();
    // At most kMaxProfiles are looked at; an empty profile, or one longer than kMaxText, is
    // skipped.
    for (int i = 0; i < std::min<int>(profiles.size(), kMaxProfiles); ++i) {
        const QString text = profiles.at(i).toString();
        if (!text.isEmpty() && text.size() <= kMaxText)
            paired.profiles.append(text);
    }
    // The probe only reads the welcome, so it closes gracefully before the lists change.
    dropOutgoing(out, true);
    // One entry per copy id: a new probe replaces the old entry.
    m_paired.removeIf([&](const RemoteManager &m) { return m.copyId == paired.copyId; });
    m_paired.append(paired);
    const QPointer<PeerManager> alive(this);
    finishJob(*out, true);
    if (alive)
        emit endProfilesDiscovery();
}

void PeerManager::pairingAnswered(const OutgoingPtr &out, const QJsonObject &answer)
{
    // Pairing needs both Yes answers; the text tells whose No it was, in the same words the
    // receiving side uses.
    if (!out->yes || !answer.value(QStringLiteral("yes")).toBool()) {
        endOutgoing(out,
                    out->yes ? tr("the other screen did not show the same code")
                             : tr("the code was not confirmed"));
        return;
    }
    out->knowsUs = true;
    const QPointer<PeerManager> alive(this);
    keepPaired(out->name, out->fingerprint);
    // keepPaired emits pairedCopiesChanged, and a handler of that signal may end the connection or
    // destroy this object.
    if (!alive || out->ended)
        return;
    // A send that needed pairing goes straight on to its stream; a Pair job ends here with
    // success.
    if (out->job == Job::Send)
        startStream(out);
    else
        succeed(out);
}

void PeerManager::startPairing(Outgoing &out)
{
    // Committed before the receiver's nonce is seen, so neither side can steer the code.
    out.nonce = pairingNonce();
    out.say(frame(pairCommit(pairingCommitment(out.nonce))));
    // The receiver answers the commitment with its own nonce.
    out.expect(Outgoing::Stage::PairNonce, kAnswerMs);
}

void PeerManager::startStream(const OutgoingPtr &out)
{
    // The blocks follow as the socket reports the header written.
    out->say(frame(streamHeader(out->description, out->total)));
    out->expect(Outgoing::Stage::Streaming, kAnswerMs);
}

void PeerManager::pump(const OutgoingPtr &out)
{
    QSslSocket *const socket = out->socket;
    const QPointer<PeerManager> alive(this);
    // At most two blocks wait in the socket: memory stays flat whatever the stream's size.
    while (out->sent < out->total && socket->state() == QAbstractSocket::ConnectedState
           && socket->bytesToWrite() + socket->encryptedBytesToWrite() < 2 * kBlock) {
        // Never reads past total, so a stream that grew after sendStream measured it still sends
        // only total bytes.
        const QByteArray block = out->stream->read(std::min(kBlock, out->total - out->sent));
        // An empty read before total is reached means the data ended early or could not be read.
        if (block.isEmpty()) {
            endOutgoing(out, tr("the file could not be read: %1").arg(out->stream->errorString()));
            return;
        }
        socket->write(block);
        out->sent += block.size();
        // Each block restarts the limit, so a long stream times out only when progress stops.
        out->timer->start(kAnswerMs);
        emit sendProgress(out->sent, out->total);
        // A handler of sendProgress may end this connection or destroy this object.
        if (!alive || out->ended)
            return;
    }
    // Once every byte is out, the connection waits for the receiver's received message.
    if (out->sent == out->total)
        out->expect(Outgoing::Stage::Confirming, kAnswerMs);
}

void PeerManager::succeed(const OutgoingPtr &out)
{
    out->stream.reset();
    // Idle keeps the connection open for the next request; advance ends it if the other copy
    // speaks unasked.
    out->stage = Outgoing::Stage::Idle;
    if (out->timer)
        out->timer->stop();
    finishJob(*out, true);
}

void PeerManager::outgoingBroken(const OutgoingPtr &out)
{
    // While the user is being asked, the socket's end is left for resume to find after the answer.
    if (out->ended || out->stage == Outgoing::Stage::Asking)
        return;
    // What the other copy said before the end: the answer awaited, or why it refused.
    std::optional<QJsonObject> last;
    // A peer that closes may have sent a last message first; it is read here so its reason is not
    // lost.
    if (out->socket && out->stage != Outgoing::Stage::Tls) {
        bool broken = false;
        out->buffer += out->socket->readAll();
        last = takeMessage(out->buffer, &broken);
    }
    // The receiver may close right after saying received, and that still counts as sent.
    if (out->stage == Outgoing::Stage::Confirming && last
        && last->value(QStringLiteral("t")).toString() == QLatin1String("received")) {
        dropOutgoing(out, false);
        finishJob(*out, true);
        return;
    }
    endOutgoing(out, stageFailure(*out, last));
}

void PeerManager::endOutgoing(OutgoingPtr out, const QString &why, bool gracefully)
{
    if (out->ended)
        return;
    dropOutgoing(out, gracefully);
    // A connection with no job left, such as an Idle one, ends without a signal.
    if (out->job == Job::None)
        return;
    m_error = why;
    finishJob(*out, false);
}

void PeerManager::dropOutgoing(OutgoingPtr out, bool gracefully)
{
    out->ended = true;
    out->stream.reset();
    // An entry is removed only where it is this connection, so an ended connection never removes a
    // newer one for the same copy.
    for (QHash<QByteArray, OutgoingPtr> *list : {&m_connections, &m_probes}) {
        if (list->value(out->manager.copyId) == out)
            list->remove(out->manager.copyId);
    }
    if (out->timer)
        out->timer->stop();
    if (QSslSocket *socket = out->socket) {
        // The socket is cut from this object first, so the close or abort does not re-enter its
        // handlers.
        socket->disconnect(this);
        if (gracefully)
            socket->disconnectFromHost();
        else
            socket->abort();
        socket->deleteLater();
    }
}

void PeerManager::finishJob(Outgoing &out, bool ok)
{
    // exchange sets the job to None before any signal, so a second call emits nothing.
    const Job job = std::exchange(out.job, Job::None);
    if (m_destroying)
        return;
    const QByteArray id = out.manager.copyId;
    switch (job) {
    case Job::None:
        break;
    case Job::Probe:
        emit managerPaired(id, ok);
        break;
    case Job::Connect:
        emit profileConnected(id, ok);
        break;
    case Job::Pair:
        emit profilePaired(id, ok);
        break;
    case Job::Send:
        emit streamSent(id, ok);
        break;
    }
}

void PeerManager::endCopy(const QByteArray &copyId)
{
    const QPointer<PeerManager> alive(this);
    // Both the profile connection and any probe for that copy are ended; alive stops the loop if a
    // handler destroyed this object.
    for (const OutgoingPtr &out : {m_connections.value(copyId), m_probes.value(copyId)}) {
        if (alive && out)
            endOutgoing(out, tr("the connection was lost"));
    }
}

bool PeerManager::pairManager(const RemoteManager &manager)
{
    if (!m_enabled) {
        m_error = tr("finding other copies is turned off");
        return false;
    }
    // Only one probe per copy may run at a time.
    if (m_probes.contains(manager.copyId)) {
        m_error = tr("the connection to that copy is busy with another request");
        return false;
    }
    m_probes.insert(manager.copyId, openOutgoing(manager, Job::Probe));
    return true;
}

void PeerManager::unpairManager(const RemoteManager &manager)
{
    m_paired.removeIf([&](const RemoteManager &m) { return m.copyId == manager.copyId; });
    endCopy(manager.copyId);
}

QList<RemoteProfile> PeerManager::remoteProfiles() const
{
    QList<RemoteProfile> profiles;
    for (const RemoteManager &m : m_paired) {
        // A copy counts as changed when its certificate is not in the list but a copy with its
        // name is; for example, the same name paired earlier under another certificate.
        const bool changed
                = !m_pairedCopies.byFingerprint(m.fingerprint) && m_pairedCopies.byName(m.name) != nullptr;
        for (const QString &text : m.profiles)
            profiles.append({m.copyId, text, changed});
    }
    return profiles;
}

bool PeerManager::connectProfile(const RemoteProfile &profile)
{
    const RemoteManager *manager = pairedManager(profile.copyId);
    if (!m_enabled || !manager) {
        m_error = tr("that copy is no longer paired");
        return false;
    }
    const QByteArray id = profile.copyId;
    if (const OutgoingPtr out = m_connections.value(id)) {
        if (out->job == Job::Connect)
            return true; // the opening's end answers this call too
        // Looked at again when told: a connection lost meanwhile is no longer open.
        QMetaObject::invokeMethod(
                this,
                [this, id] {
                    const OutgoingPtr out = m_connections.value(id);
                    if (out && out->job == Job::Connect)
                        return;
                    if (!out)
                        m_error = tr("the connection was lost");
                    emit profileConnected(id, out != nullptr);
                },
                Qt::QueuedConnection);
        return true;
    }
    m_connections.insert(id, openOutgoing(*manager, Job::Connect));
    return true;
}

void PeerManager::disconnectProfile(const RemoteProfile &profile)
{
    // Closed gracefully, so bytes still queued are written before the close; the job signal, if
    // any, reports failure.
    if (const OutgoingPtr out = m_connections.value(profile.copyId))
        endOutgoing(out, tr("the connection was lost"), true);
}

PeerManager::OutgoingPtr PeerManager::idleConnection(const QByteArray &copyId)
{
    const OutgoingPtr out = m_connections.value(copyId);
    if (!out || !out->socket) {
        m_error = tr("not connected");
        return nullptr;
    }
    // A connection already running a job cannot start another.
    if (out->job != Job::None) {
        m_error = tr("the connection to that copy is busy with another request");
        return nullptr;
    }
    return out;
}

bool PeerManager::mayPairWith(const Outgoing &out)
{
    // A known certificate, or a name never paired, may go on; a known name showing another
    // certificate is refused.
    if (m_pairedCopies.byFingerprint(out.fingerprint))
        return true;
    const PairedCopy *same = m_pairedCopies.byName(out.name);
    if (!same)
        return true;
    m_error = tr("%1 shows certificate %2, not %3 it was paired with: nothing was sent. Forget it on "
                 "the Options tab to pair with it again.")
                      .arg(out.name, shortFingerprint(out.fingerprint), shortFingerprint(same->fingerprint));
    return false;
}

bool PeerManager::isPaired(const Outgoing &out) const
{
    // Both sides must keep each other; if only one side does, pairing runs again before anything
    // is sent.
    return out.knowsUs && m_pairedCopies.byFingerprint(out.fingerprint);
}

bool PeerManager::pairProfile(const RemoteProfile &profile)
{
    const OutgoingPtr out = idleConnection(profile.copyId);
    if (!out || !mayPairWith(*out))
        return false;
    if (isPaired(*out)) {
        const QByteArray id = profile.copyId;
        // Already paired: success is told from the event loop after the caller returns, as the
        // other results are.
        QMetaObject::invokeMethod(
                this, [this, id] { emit profilePaired(id, true); }, Qt::QueuedConnection);
        return true;
    }
    out->job = Job::Pair;
    startPairing(*out);
    return true;
}

bool PeerManager::sendStream(const RemoteProfile &profile,
                             const QString &description,
                             std::unique_ptr<QIODevice> stream)
{
    const OutgoingPtr out = idleConnection(profile.copyId);
    if (!out)
        return false;
    if (!stream || !stream->isReadable()) {
        m_error = tr("the file could not be read: %1").arg(stream ? stream->errorString() : QString());
        return false;
    }
    // Counted from the stream's current position; for example, a 1000-byte file already read to
    // byte 200 sends 800 bytes.
    const qint64 total = stream->size() - stream->pos();
    if (total < 0 || total > kMaxStream) {
        m_error = tr("the file is too large to send");
        return false;
    }
    // The name and certificate check comes after the stream checks, so no pairing starts for a
    // stream that could not be sent.
    if (!mayPairWith(*out))
        return false;
    out->job = Job::Send;
    out->stream = std::move(stream);
    out->description = description;
    out->total = total;
    out->sent = 0;
    // An unpaired copy pairs first, and pairingAnswered then starts the stream.
    if (isPaired(*out))
        startStream(out);
    else
        startPairing(*out);
    return true;
}
