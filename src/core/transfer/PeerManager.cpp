#include "core/transfer/PeerManager.h"

#include "core/transfer/PeerWire.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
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
const int kWrongPasswords = 3;
const int kPairAnswerMs = 180000;
const int kDeclinedMs = 60000;
const int kRefusedCloseMs = 5000;
const int kMaxIncoming = 8;
const int kMaxIncomingPerAddress = 2;
const int kMaxFound = 64;
const qint64 kSpareBytes = 64 * 1024 * 1024;

// Where datagrams go: one address, and for multicast the interface that carries it.
struct Target
{
    QHostAddress address;
    QNetworkInterface interface;
    bool multicast = false;
};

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
    if (PeerManager::loopbackOnly())
        return {{kLoopbackBroadcast, {}, false}};
    QList<Target> targets;
    switch (adapter) {
    case PeerManager::Adapter::Network:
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
    quint64 ticket = 0;
    QPointer<QSslSocket> socket;
    QPointer<QTimer> idle;
    QHostAddress address;
    QByteArray fingerprint;
    std::unique_ptr<IncomingSteps> steps;
    std::unique_ptr<QTemporaryFile> file; // the stream coming in
    QString description;
    bool finished = false;
    bool closing = false; // refused: its last words are on their way
};

// One connection this copy opened to a profile of a paired copy.
struct PeerManager::Outgoing
{
    QPointer<QSslSocket> socket;
    QByteArray buffer;
    QString name;           // the other copy's, from its welcome
    QByteArray fingerprint; // the certificate its TLS session shows
    bool knowsUs = false;   // its welcome said it keeps this copy as paired
};

PeerManager::PeerManager(const QString &text, const QString &keyFolder, QObject *parent)
    : QObject(parent)
    , m_text(text)
    , m_keyFolder(keyFolder)
{
    m_copyId.resize(16);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(m_copyId.data()), 4);
    m_discoveryEnd = new QTimer(this);
    m_discoveryEnd->setSingleShot(true);
    connect(m_discoveryEnd, &QTimer::timeout, this, [this] { emit endManagersDiscovery(m_found); });
}

PeerManager::~PeerManager()
{
    setEnabled(false);
}

quint16 PeerManager::discoveryPort()
{
    bool ok = false;
    const int port = qEnvironmentVariableIntValue("TILLWICK_PEER_PORT", &ok);
    return ok && port > 0 && port < 65536 ? quint16(port) : kDefaultPort;
}

bool PeerManager::loopbackOnly()
{
    return qEnvironmentVariable("TILLWICK_PEER_SCOPE") == QLatin1String("loopback");
}

bool PeerManager::setAllowedAdapters(Adapter adapter)
{
    if (m_enabled)
        return false;
    m_adapter = adapter;
    return true;
}

bool PeerManager::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return true;
    if (!enabled) {
        sayGoodbye();
        m_discoveryEnd->stop();
        for (const quint64 ticket : m_incoming.keys())
            finishIncoming(ticket);
        for (const std::shared_ptr<Outgoing> &out : std::exchange(m_connections, {})) {
            if (out->socket)
                out->socket->deleteLater();
        }
        delete m_server;
        delete m_discovery;
        delete m_query;
        m_server = nullptr;
        m_discovery = m_query = nullptr;
        m_paired.clear();
        m_enabled = false;
        return true;
    }

    if (m_identity.isNull())
        m_identity = loadOrMakePeerIdentity(m_keyFolder, &m_error);
    if (m_identity.isNull())
        return false;
    m_pairedCopies = PairedCopies(QDir(m_keyFolder).filePath(QLatin1String(PairedCopies::kFileName)));
    QString unreadable;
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
    if (!m_server->listen(loopbackOnly() ? QHostAddress(QHostAddress::LocalHost) : any, 0)
        || !m_discovery->bind(any, discoveryPort(), share) || !m_query->bind(any, 0)) {
        m_error = tr("the network could not be used: %1")
                          .arg(m_server->isListening() ? m_discovery->errorString()
                                                       : m_server->errorString());
        m_enabled = true;
        setEnabled(false);
        return false;
    }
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
        if (t.multicast)
            socket.setMulticastInterface(t.interface);
        socket.writeDatagram(bytes, t.address, discoveryPort());
    }
}

void PeerManager::discoverManagers()
{
    if (!m_enabled)
        return;
    m_found.clear();
    Datagram query;
    query.kind = Datagram::Kind::Query;
    query.copyId = m_copyId;
    sendDatagram(*m_query, encodeDatagram(query));
    m_discoveryEnd->start(m_discoveryMs);
}

void PeerManager::readDatagrams(QUdpSocket *socket)
{
    while (socket && socket->hasPendingDatagrams()) {
        QHostAddress from;
        quint16 port = 0;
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
    if (!d || d->copyId == m_copyId)
        return;
    switch (d->kind) {
    case Datagram::Kind::Query: {
        if (answer)
            return;
        Datagram me;
        me.kind = Datagram::Kind::Announce;
        me.copyId = m_copyId;
        me.manager = m_text;
        me.profiles = {m_profileText};
        me.port = m_server->serverPort();
        me.fingerprint = fingerprint();
        m_discovery->writeDatagram(encodeDatagram(me), from, port);
        break;
    }
    case Datagram::Kind::Announce: {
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
        m_paired.removeIf([&](const RemoteManager &p) { return p.copyId == d->copyId; });
        if (std::shared_ptr<Outgoing> out = m_connections.take(d->copyId); out && out->socket)
            out->socket->deleteLater();
        emit remoteManagerShutdown(d->copyId);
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
    const auto it = m_strikes.constFind(address.toString());
    return it != m_strikes.cend() && it->until > QDateTime::currentMSecsSinceEpoch();
}

void PeerManager::countWrongPassword(const QHostAddress &address)
{
    Strikes &s = m_strikes[address.toString()];
    if (++s.wrong >= kWrongPasswords) {
        s.wrong = 0;
        s.until = QDateTime::currentMSecsSinceEpoch() + kLockOutMs;
    }
}

void PeerManager::setIdleLimits(int helloMs, int streamMs, int otherMs)
{
    m_helloMs = helloMs;
    m_streamMs = streamMs;
    m_otherMs = otherMs;
}

void PeerManager::acceptConnection()
{
    while (QTcpSocket *next = m_server->nextPendingConnection()) {
        auto *socket = qobject_cast<QSslSocket *>(next);
        const QHostAddress address = next->peerAddress();
        const auto fromThere = std::count_if(m_incoming.cbegin(), m_incoming.cend(), [&](const auto &in) {
            return in->address.isEqual(address, QHostAddress::TolerantConversion);
        });
        // Bounded, so no stranger can use up this copy's file descriptors.
        if (!socket || isLockedOut(address) || m_incoming.size() >= kMaxIncoming
            || fromThere >= kMaxIncomingPerAddress) {
            next->disconnect();
            next->abort();
            next->deleteLater();
            continue;
        }
        auto in = std::make_shared<Incoming>();
        in->ticket = ++m_nextTicket;
        in->socket = socket;
        in->address = address;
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
        if (!policy.nameAllowed)
            policy.nameAllowed = [](const QString &) {
                return true;
            };
        policy.pairingRefusal = [this, address] {
            return pairingRefusal(address);
        };
        in->steps = std::make_unique<IncomingSteps>(std::move(policy));
        in->idle = new QTimer(socket);
        in->idle->setSingleShot(true);
        in->idle->start(m_helloMs);
        socket->setReadBufferSize(4 * kBlock); // the sender waits while the disk catches up
        m_incoming.insert(in->ticket, in);
        const quint64 ticket = in->ticket;
        const std::weak_ptr<Incoming> weak = in;
        connect(in->idle, &QTimer::timeout, this, [this, ticket] { finishIncoming(ticket); });
        connect(socket, &QSslSocket::readyRead, this, [this, weak] {
            if (const std::shared_ptr<Incoming> in = weak.lock())
                readIncoming(in);
        });
        connect(socket, &QSslSocket::disconnected, this, [this, ticket] { finishIncoming(ticket); });
        readIncoming(in);
    }
}

void PeerManager::finishIncoming(quint64 ticket)
{
    const std::shared_ptr<Incoming> in = m_incoming.take(ticket);
    if (!in || in->finished)
        return;
    in->finished = true;
    in->file.reset(); // a stream cut short goes with its temporary file
    if (QSslSocket *socket = in->socket) {
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
}

QString PeerManager::pairingRefusal(const QHostAddress &address) const
{
    if (m_pairingAsked != 0 && m_incoming.contains(m_pairingAsked))
        return QStringLiteral("another pairing is being answered: try again later");
    if (m_pairingDeclined.value(address.toString()) > QDateTime::currentMSecsSinceEpoch())
        return QStringLiteral("pairing was declined: try again in a minute");
    return {};
}

void PeerManager::restartIdle(const std::shared_ptr<Incoming> &in)
{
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
            if (QStorageInfo(folder).bytesAvailable() < step.size + kSpareBytes) {
                refuseIncoming(in, QStringLiteral("there is not enough free disk space"));
                break;
            }
            in->file = std::make_unique<QTemporaryFile>(folder + QStringLiteral("/.incoming-XXXXXX"));
            if (!in->file->open())
                refuseIncoming(in, QStringLiteral("the stream could not be kept"));
            in->description = step.text;
            break;
        }
        case Kind::StreamBytes:
            if (!in->file || in->file->write(step.bytes) != step.bytes.size())
                refuseIncoming(in, QStringLiteral("the stream could not be kept"));
            break;
        case Kind::StreamEnd: {
            std::shared_ptr<QTemporaryFile> file = std::move(in->file);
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
            QTimer::singleShot(0, this, [this, file, resource]() mutable {
                resource.data = file.get();
                emit resourceReceived(resource);
            });
            in->socket->write(frame(received()));
            break;
        }
        case Kind::PairCode: {
            m_pairingAsked = in->ticket;
            const quint64 ticket = in->ticket;
            const QString name = in->steps->peerName();
            const QString code = step.text;
            QTimer::singleShot(
                    0, this, [this, ticket, name, code] { emit pairingRequested(ticket, name, code); });
            break;
        }
        case Kind::Paired: {
            m_pairingAsked = 0;
            keepPaired(in->steps->peerName(), in->fingerprint);
            emit pairingEnded(true, {});
            break;
        }
        case Kind::NotPaired:
            m_pairingAsked = 0;
            m_pairingDeclined.insert(in->address.toString(),
                                     QDateTime::currentMSecsSinceEpoch() + kDeclinedMs);
            emit pairingEnded(false, step.text);
            break;
        }
    }
}

void PeerManager::answerPairing(quint64 ticket, bool yes)
{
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
    m_pairedCopies.add({name, fingerprint, QDateTime::currentDateTime()});
    QString error;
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
    if (!saved)
        m_error = error;
    emit pairedCopiesChanged();
    return saved;
}

bool ReceivedResource::keepAs(const QString &path) const
{
    if (auto *file = qobject_cast<QTemporaryFile *>(data)) {
        file->close();
        file->setAutoRemove(false);
        if (std::rename(QFile::encodeName(file->fileName()).constData(), QFile::encodeName(path).constData())
            == 0)
            return true;
        file->setAutoRemove(true); // another volume: copied below, then removed with the file
        if (!file->open())
            return false;
    }
    QFile out(path);
    bool written = out.open(QIODevice::WriteOnly | QIODevice::Truncate);
    while (written && !data->atEnd()) {
        const QByteArray block = data->read(PeerWire::kBlock);
        written = !block.isEmpty() && out.write(block) == block.size();
    }
    written = out.flush() && written;
    out.close();
    if (!written)
        out.remove();
    return written;
}

// --- sending ---

bool PeerManager::waitFor(const QPointer<QSslSocket> &socket,
                          const std::function<bool()> &done,
                          int timeoutMs)
{
    if (!socket)
        return false;
    if (done())
        return true;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    // The socket may go while the loop runs (a goodbye, the facility turned off): then it is over.
    const auto check = [&] {
        if (!socket || socket->state() == QAbstractSocket::UnconnectedState || done())
            loop.quit();
    };
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    connect(socket, &QSslSocket::encrypted, &loop, check);
    connect(socket, &QSslSocket::readyRead, &loop, check);
    connect(socket, &QSslSocket::encryptedBytesWritten, &loop, check);
    connect(socket, &QSslSocket::disconnected, &loop, check);
    connect(socket, &QSslSocket::errorOccurred, &loop, check);
    connect(socket, &QObject::destroyed, &loop, &QEventLoop::quit);
    timer.start(timeoutMs);
    if (socket->state() != QAbstractSocket::UnconnectedState)
        loop.exec();
    return socket && done();
}

std::optional<QJsonObject> PeerManager::waitForMessage(Outgoing &out, int timeoutMs)
{
    std::optional<QJsonObject> message;
    bool broken = false;
    const QPointer<QSslSocket> socket = out.socket;
    waitFor(
            socket,
            [&] {
                if (message || broken)
                    return true;
                if (socket)
                    out.buffer += socket->readAll();
                message = takeMessage(out.buffer, &broken);
                return message.has_value() || broken;
            },
            timeoutMs);
    return message;
}

std::shared_ptr<PeerManager::Outgoing> PeerManager::openConnection(const RemoteManager &manager,
                                                                   QJsonObject *answer)
{
    auto out = std::make_shared<Outgoing>();
    out->socket = new QSslSocket(this);
    const QPointer<QSslSocket> socket = out->socket;
    socket->setSslConfiguration(peerTlsConfiguration(m_identity, QSslSocket::VerifyNone));
    socket->connectToHostEncrypted(manager.address.toString(), manager.port);
    const auto fail = [&](const QString &why) {
        m_error = why;
        if (socket) {
            socket->abort();
            socket->deleteLater();
        }
        return nullptr;
    };
    if (!waitFor(
                socket, [socket] { return socket && socket->isEncrypted(); }, kConnectMs))
        return fail(tr("%1 could not be reached: %2")
                            .arg(manager.address.toString(), socket ? socket->errorString() : QString()));
    // The certificate must be the one the copy announced.
    out->fingerprint = socket->peerCertificate().digest(QCryptographicHash::Sha256);
    if (out->fingerprint != manager.fingerprint)
        return fail(tr("%1 did not show the certificate it announced").arg(manager.address.toString()));
    QString password;
    emit requestManagerPassword(manager.text, &password);
    if (!socket)
        return fail(tr("the connection was lost"));
    socket->write(frame(hello(m_copyId, m_profileText, password, m_name)));
    const std::optional<QJsonObject> message = waitForMessage(*out, kConnectMs);
    if (!message || message->value(QStringLiteral("t")).toString() != QLatin1String("welcome"))
        return fail(tr("%1 refused the connection").arg(manager.address.toString()));
    out->name = message->value(QStringLiteral("name")).toString().left(kMaxText);
    out->knowsUs = message->value(QStringLiteral("paired")).toBool();
    if (answer)
        *answer = *message;
    return out;
}

bool PeerManager::ensurePaired(Outgoing &out)
{
    const PairedCopy *known = m_pairedCopies.byFingerprint(out.fingerprint);
    if (!known) {
        if (const PairedCopy *same = m_pairedCopies.byName(out.name)) {
            m_error = tr("%1 shows certificate %2, not %3 it was paired with: nothing was sent. Forget it on "
                         "the Options tab to pair with it again.")
                              .arg(out.name,
                                   shortFingerprint(out.fingerprint),
                                   shortFingerprint(same->fingerprint));
            return false;
        }
    }
    if (known && out.knowsUs)
        return true;

    // Committed before the receiver's nonce is seen, so neither side can steer the code.
    const QByteArray nonce = pairingNonce();
    const auto refused = [this](const std::optional<QJsonObject> &message) {
        m_error = message && message->value(QStringLiteral("t")).toString() == QLatin1String("denied")
                          ? tr("the other copy refused to pair: %1")
                                    .arg(message->value(QStringLiteral("why")).toString().left(kMaxText))
                          : tr("the other copy did not answer the pairing");
        return false;
    };
    out.socket->write(frame(pairCommit(pairingCommitment(nonce))));
    const std::optional<QJsonObject> theirs = waitForMessage(out, kAnswerMs);
    const QByteArray theirNonce
            = theirs && theirs->value(QStringLiteral("t")).toString() == QLatin1String("pairnonce")
                      ? hexBytes(*theirs, QStringLiteral("nonce"), kNonce)
                      : QByteArray();
    if (theirNonce.isEmpty() || !out.socket)
        return refused(theirs);
    out.socket->write(frame(pairReveal(nonce)));
    const QString code = pairingCode(fingerprint(), out.fingerprint, nonce, theirNonce);
    bool yes = false;
    emit confirmPairing(out.name, code, &yes);
    if (!out.socket) {
        m_error = tr("the connection was lost");
        return false;
    }
    out.socket->write(frame(pairAnswer(yes)));
    const std::optional<QJsonObject> answer = waitForMessage(out, kPairAnswerMs);
    if (!answer || answer->value(QStringLiteral("t")).toString() != QLatin1String("pairanswer"))
        return refused(answer);
    if (!yes || !answer->value(QStringLiteral("yes")).toBool()) {
        m_error = yes ? tr("the other screen did not show the same code") : tr("the code was not confirmed");
        return false;
    }
    keepPaired(out.name, out.fingerprint);
    out.knowsUs = true;
    return true;
}

void PeerManager::pairManager(const RemoteManager &manager)
{
    if (!m_enabled)
        return;
    QJsonObject answer;
    std::shared_ptr<Outgoing> out = openConnection(manager, &answer);
    if (!out)
        return;
    if (out->socket) {
        out->socket->disconnectFromHost();
        out->socket->deleteLater();
    }
    RemoteManager paired = manager;
    paired.name = out->name;
    paired.profiles.clear();
    const QJsonArray profiles = answer.value(QStringLiteral("profiles")).toArray();
    for (int i = 0; i < std::min<int>(profiles.size(), kMaxProfiles); ++i) {
        const QString text = profiles.at(i).toString();
        if (!text.isEmpty() && text.size() <= kMaxText)
            paired.profiles.append(text);
    }
    m_paired.removeIf([&](const RemoteManager &m) { return m.copyId == manager.copyId; });
    m_paired.append(paired);
    QTimer::singleShot(0, this, &PeerManager::endProfilesDiscovery);
}

void PeerManager::unpairManager(const RemoteManager &manager)
{
    m_paired.removeIf([&](const RemoteManager &m) { return m.copyId == manager.copyId; });
    if (std::shared_ptr<Outgoing> out = m_connections.take(manager.copyId); out && out->socket)
        out->socket->deleteLater();
}

QList<RemoteProfile> PeerManager::remoteProfiles() const
{
    QList<RemoteProfile> profiles;
    for (const RemoteManager &m : m_paired) {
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
    if (std::shared_ptr<Outgoing> out = m_connections.value(profile.copyId);
        out && out->socket && out->socket->isEncrypted())
        return true;
    const RemoteManager copy = *manager; // the list may change while the connection opens
    std::shared_ptr<Outgoing> out = openConnection(copy, nullptr);
    if (!out)
        return false;
    m_connections.insert(profile.copyId, out);
    return true;
}

void PeerManager::disconnectProfile(const RemoteProfile &profile)
{
    if (std::shared_ptr<Outgoing> out = m_connections.take(profile.copyId); out && out->socket) {
        out->socket->disconnectFromHost();
        out->socket->deleteLater();
    }
}

bool PeerManager::pairProfile(const RemoteProfile &profile)
{
    const std::shared_ptr<Outgoing> out = m_connections.value(profile.copyId);
    if (!out || !out->socket || !out->socket->isEncrypted()) {
        m_error = tr("not connected");
        return false;
    }
    return ensurePaired(*out);
}

bool PeerManager::sendStream(const RemoteProfile &profile, const QString &description, QIODevice &stream)
{
    // Held here: a goodbye heard while this waits takes it off the list.
    const std::shared_ptr<Outgoing> out = m_connections.value(profile.copyId);
    if (!out || !out->socket || !out->socket->isEncrypted()) {
        m_error = tr("not connected");
        return false;
    }
    const qint64 total = stream.size() - stream.pos();
    if (total < 0 || total > kMaxStream) {
        m_error = tr("the file is too large to send");
        return false;
    }
    if (!ensurePaired(*out))
        return false;
    const QPointer<QSslSocket> socket = out->socket;
    if (!socket) {
        m_error = tr("the connection was lost");
        return false;
    }
    socket->write(frame(streamHeader(description, total)));
    qint64 sent = 0;
    while (sent < total) {
        // At most two blocks wait in the socket: memory stays flat whatever the file's size.
        if (!waitFor(
                    socket, [&socket] { return socket && socket->bytesToWrite() < 2 * kBlock; }, kAnswerMs)) {
            // A refusal may be waiting: it says more than the lost connection.
            bool broken = false;
            if (socket)
                out->buffer += socket->readAll();
            const std::optional<QJsonObject> denial = takeMessage(out->buffer, &broken);
            m_error = denial ? tr("the other copy refused it: %1")
                                       .arg(denial->value(QStringLiteral("why")).toString().left(kMaxText))
                             : tr("the connection was lost: %1")
                                       .arg(socket ? socket->errorString() : QString());
            return false;
        }
        const QByteArray block = stream.read(std::min(kBlock, total - sent));
        if (block.isEmpty()) {
            m_error = tr("the file could not be read: %1").arg(stream.errorString());
            return false;
        }
        socket->write(block);
        sent += block.size();
        emit sendProgress(sent, total);
    }
    const std::optional<QJsonObject> answer = waitForMessage(*out, kAnswerMs);
    if (!answer || answer->value(QStringLiteral("t")).toString() != QLatin1String("received")) {
        m_error = answer ? tr("the other copy refused it: %1")
                                   .arg(answer->value(QStringLiteral("why")).toString().left(kMaxText))
                         : tr("the other copy did not confirm it");
        return false;
    }
    return true;
}
