/*
 * Finds other running copies on the local network, pairs with them and moves byte streams between
 * them over TLS. Discovery uses UDP: a query goes out from an ephemeral socket, and each copy
 * answers from its socket on the shared discovery port with its text, profile, server port and
 * certificate fingerprint. Pairing and sending open a TLS connection, check the fingerprint, send
 * a hello with a password and expect a welcome; after that, any number of stream headers, each
 * followed by its raw bytes, may follow on one connection. setEnabled(true) must succeed before
 * discovery, pairing or sending do anything, and the adapter can be changed only while disabled.
 */
#include "transfer/PeerManager.h"

#include "transfer/PeerWire.h"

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
// Used unless TILLWICK_PEER_PORT holds a valid port.
const quint16 kDefaultPort = 47474;
// The only target when TILLWICK_PEER_SCOPE is "loopback", so copies on one host can find each
// other without touching the network.
const QHostAddress kLoopbackBroadcast(QStringLiteral("127.255.255.255"));
const QHostAddress kGroupV4(QStringLiteral("239.255.74.74"));
// An ff02 group is link-local, so each interface's target gets its own scope id in targetsFor.
const QHostAddress kGroupV6(QStringLiteral("ff02::7a:74"));
// Bounds the TLS handshake, reaching a copy, and waiting for its welcome.
const int kConnectMs = 5000;
// Bounds each wait for send room while streaming, and the wait for the final answer.
const int kAnswerMs = 60000;
// Together with kWrongPasswords: the third wrong password from one address shuts that address out
// for a minute.
const int kLockOutMs = 60000;
const int kWrongPasswords = 3;
// A stream is accepted only if its size plus this margin is free, so a 100 MiB stream needs 164
// MiB free.
const qint64 kSpareBytes = 64 * 1024 * 1024;

// Where datagrams go: one address, and for multicast the interface that carries it.
struct Target
{
    QHostAddress address;
    QNetworkInterface interface;
    bool multicast = false;
};

// Keeps interfaces that are up, running and have the needed flag; loopback interfaces are always
// left out.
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

// One connection another copy opened to this one.
struct PeerManager::Incoming
{
    QSslSocket *socket = nullptr;
    QByteArray buffer;
    // Set only after a hello with the right password; until then, no other message is accepted.
    bool welcomed = false;
    QByteArray peerId;
    QString peerProfile;
    QString description;
    // Non-null only while a stream body is arriving; remaining then counts the body bytes still
    // expected.
    std::unique_ptr<QTemporaryFile> file; // the stream coming in
    qint64 remaining = 0;
};

// One connection this copy opened to a profile of a paired copy.
struct PeerManager::Outgoing
{
    // A QPointer, so a socket already deleted through deleteLater reads as null rather than
    // dangling.
    QPointer<QSslSocket> socket;
    // Holds answer bytes received but not yet parsed; leftovers stay here for the next wait.
    QByteArray buffer;
};

PeerManager::PeerManager(const QString &text, const QString &keyFolder, QObject *parent)
    : QObject(parent)
    , m_text(text)
    , m_keyFolder(keyFolder)
{
    // Fills 16 random bytes as four 32-bit words. The id lets a copy ignore its own datagrams and
    // tell other copies apart.
    m_copyId.resize(16);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(m_copyId.data()), 4);
    m_discoveryEnd = new QTimer(this);
    m_discoveryEnd->setSingleShot(true);
    // When the discovery window closes, everything announced during it is handed over at once.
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
    // A missing, non-numeric or out-of-range value falls back to the default, so "70000" gives
    // 47474.
    return ok && port > 0 && port < 65536 ? quint16(port) : kDefaultPort;
}

bool PeerManager::loopbackOnly()
{
    return qEnvironmentVariable("TILLWICK_PEER_SCOPE") == QLatin1String("loopback");
}

bool PeerManager::setAllowedAdapters(Adapter adapter)
{
    // Sockets are bound and groups joined for one adapter when enabling, so a change while enabled
    // would not take effect.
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
        // Must come before the sockets are deleted: sayGoodbye needs m_discovery and m_enabled
        // still set.
        sayGoodbye();
        m_discoveryEnd->stop();
        // The list is emptied before dropping, so nothing walks a list that is changing.
        for (Incoming *in : std::exchange(m_incoming, {}))
            dropIncoming(in);
        for (const std::shared_ptr<Outgoing> &out : std::exchange(m_connections, {})) {
            if (out->socket)
                out->socket->deleteLater();
        }
        delete m_server;
        delete m_discovery;
        delete m_query;
        m_server = nullptr;
        m_discovery = m_query = nullptr;
        // Pairings do not survive a disable and must be made again.
        m_paired.clear();
        m_enabled = false;
        return true;
    }

    // The identity is loaded or made once and kept across later disables.
    if (m_identity.isNull())
        m_identity = loadOrMakePeerIdentity(m_keyFolder, &m_error);
    if (m_identity.isNull())
        return false;
    // Loopback mode always uses IPv4, whatever the adapter.
    const bool v6 = m_adapter == Adapter::NetworkV6 && !loopbackOnly();
    const QHostAddress any(v6 ? QHostAddress::AnyIPv6 : QHostAddress::AnyIPv4);

    m_server = new QSslServer(this);
    // QueryPeer asks a connecting copy for its certificate without requiring one; its digest is
    // passed on with each received stream.
    m_server->setSslConfiguration(peerTlsConfiguration(m_identity, QSslSocket::QueryPeer));
    m_server->setHandshakeTimeout(kConnectMs);
    connect(m_server, &QTcpServer::pendingConnectionAvailable, this, &PeerManager::acceptConnection);
    m_discovery = new QUdpSocket(this);
    m_query = new QUdpSocket(this);
    const auto share = QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint;
    // The server takes any free port, which is announced in answers. The discovery socket shares
    // its fixed port so several copies on one host can bind it. The query socket's own port lets
    // answers be told apart from queries.
    if (!m_server->listen(loopbackOnly() ? QHostAddress(QHostAddress::LocalHost) : any, 0)
        || !m_discovery->bind(any, discoveryPort(), share) || !m_query->bind(any, 0)) {
        m_error = tr("the network could not be used: %1")
                          .arg(m_server->isListening() ? m_discovery->errorString()
                                                       : m_server->errorString());
        // Marked enabled so the call below does not return early and instead removes the objects
        // made so far.
        m_enabled = true;
        setEnabled(false);
        return false;
    }
    for (const Target &t : targetsFor(m_adapter)) {
        // Each multicast target's group is joined on its own interface; broadcast targets need no
        // join.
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
    // The outgoing interface is chosen before each multicast target, since one socket serves every
    // interface.
    for (const Target &t : targetsFor(m_adapter)) {
        if (t.multicast)
            socket.setMulticastInterface(t.interface);
        socket.writeDatagram(bytes, t.address, discoveryPort());
    }
}

// Sending from the query socket makes announcements come back to it, where handleDatagram accepts
// them. Calling again clears earlier results and restarts the window.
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
        // The buffer is capped at one byte over kMaxDatagram, so a huge datagram cannot force a
        // huge allocation; readDatagram drops whatever does not fit.
        QByteArray bytes(int(std::min<qint64>(socket->pendingDatagramSize(), kMaxDatagram + 1)), '\0');
        const qint64 size = socket->readDatagram(bytes.data(), bytes.size(), &from, &port);
        // A datagram on the query socket is an answer to this copy's own query.
        if (size >= 0)
            handleDatagram(bytes.left(size), from, port, socket == m_query);
    }
}

void PeerManager::handleDatagram(const QByteArray &bytes, const QHostAddress &from, quint16 port, bool answer)
{
    // In loopback mode, datagrams from any other address are dropped.
    if (loopbackOnly() && !from.isLoopback())
        return;
    const std::optional<Datagram> d = decodeDatagram(bytes);
    // Undecodable datagrams are dropped, and so are this copy's own broadcasts, which come back to
    // it.
    if (!d || d->copyId == m_copyId)
        return;
    switch (d->kind) {
    case Datagram::Kind::Query: {
        // Queries are answered only when they arrive on the discovery port.
        if (answer)
            return;
        Datagram me;
        me.kind = Datagram::Kind::Announce;
        me.copyId = m_copyId;
        me.manager = m_text;
        me.profiles = {m_profileText};
        me.port = m_server->serverPort();
        me.fingerprint = fingerprint();
        // Sent back to the sender's own address and port, which is its query socket.
        m_discovery->writeDatagram(encodeDatagram(me), from, port);
        break;
    }
    case Datagram::Kind::Announce: {
        // Announcements count only on the query socket and only while the window is open. A copy
        // heard on two interfaces is listed once, with the first address heard.
        if (!answer || !m_discoveryEnd->isActive())
            return;
        const bool known = std::any_of(m_found.cbegin(), m_found.cend(), [&](const RemoteManager &m) {
            return m.copyId == d->copyId;
        });
        if (!known)
            m_found.append({d->copyId, d->manager, d->profiles, from, d->port, d->fingerprint});
        break;
    }
    case Datagram::Kind::Bye: {
        // Only the copy itself says goodbye: a goodbye from another address is ignored.
        const RemoteManager *m = answer ? nullptr : pairedManager(d->copyId);
        // TolerantConversion lets an IPv4 address and its IPv4-mapped IPv6 form compare equal.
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

// Sends a Bye to every target so paired copies drop this one. It does nothing once disabled.
void PeerManager::sayGoodbye()
{
    if (!m_enabled || !m_discovery)
        return;
    Datagram bye;
    bye.kind = Datagram::Kind::Bye;
    bye.copyId = m_copyId;
    sendDatagram(*m_discovery, encodeDatagram(bye));
}

// The returned pointer points into m_paired and is invalid after any change to that list.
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
    // Lock-outs are kept by address text, with an end time in milliseconds since the epoch.
    const auto it = m_strikes.constFind(address.toString());
    return it != m_strikes.cend() && it->until > QDateTime::currentMSecsSinceEpoch();
}

// A right password does not clear the count, so two wrong tries now and one later still lock the
// address out. After a lock-out, the count starts again from zero.
void PeerManager::countWrongPassword(const QHostAddress &address)
{
    Strikes &s = m_strikes[address.toString()];
    if (++s.wrong >= kWrongPasswords) {
        s.wrong = 0;
        s.until = QDateTime::currentMSecsSinceEpoch() + kLockOutMs;
    }
}

void PeerManager::acceptConnection()
{
    // Takes every pending connection. Non-TLS sockets and locked-out addresses are dropped before
    // anything is read.
    while (QTcpSocket *next = m_server->nextPendingConnection()) {
        auto *socket = qobject_cast<QSslSocket *>(next);
        if (!socket || isLockedOut(socket->peerAddress())) {
            next->abort();
            next->deleteLater();
            continue;
        }
        auto *in = new Incoming;
        in->socket = socket;
        // Capping the read buffer leaves unread data in TCP, which slows the sender down.
        socket->setReadBufferSize(4 * kBlock); // the sender waits while the disk catches up
        m_incoming.append(in);
        connect(socket, &QSslSocket::readyRead, this, [this, in] { readIncoming(in); });
        connect(socket, &QSslSocket::disconnected, this, [this, in] {
            // removeOne guards against dropping twice, for example after setEnabled has already
            // taken the connection out of the list.
            if (m_incoming.removeOne(in))
                dropIncoming(in);
        });
        // Data may already have arrived along with the handshake, and readyRead would not repeat
        // for it.
        readIncoming(in);
    }
}

void PeerManager::dropIncoming(Incoming *in)
{
    // A stream cut short goes with its temporary file.
    in->socket->disconnect(this);
    in->socket->abort();
    in->socket->deleteLater();
    delete in;
}

void PeerManager::readIncoming(Incoming *in)
{
    // Answers with a denied frame, then closes gracefully so the frame is delivered. Any partly
    // written file is discarded.
    const auto refuse = [in](const QString &why) {
        in->socket->write(frame(denied(why)));
        in->socket->flush();
        in->socket->disconnectFromHost();
        in->file.reset();
        in->remaining = 0;
    };
    in->buffer += in->socket->readAll();
    for (;;) {
        if (in->file) {
            // Takes only the bytes that belong to the body: with 10 remaining and 25 buffered, 10
            // are written and 15 stay to be parsed as the next message.
            const qint64 take = std::min<qint64>(in->remaining, in->buffer.size());
            if (take > 0 && in->file->write(in->buffer.constData(), take) != take) {
                refuse(tr("the stream could not be kept"));
                return;
            }
            in->buffer.remove(0, take);
            in->remaining -= take;
            if (in->remaining > 0)
                return;
            // Moving the file out clears in->file, so the loop goes back to reading messages. The
            // file now lives only in the queued lambda, so resource.data is valid only while
            // resourceReceived is being handled.
            std::shared_ptr<QTemporaryFile> file = std::move(in->file);
            // Rewound so the receiver reads the stream from its start.
            if (!file->flush() || !file->seek(0)) {
                refuse(tr("the stream could not be kept"));
                return;
            }
            // The sender hears at once that the stream is whole, whatever the receiver then asks.
            in->socket->write(frame(received()));
            in->socket->flush();
            // Told from the event loop: a receiver that asks the user runs events, and this
            // connection may end meanwhile.
            ReceivedResource resource{in->description,
                                      nullptr,
                                      in->peerId,
                                      in->peerProfile,
                                      in->socket->peerAddress(),
                                      in->socket->peerCertificate().digest(QCryptographicHash::Sha256)};
            QTimer::singleShot(0, this, [this, file, resource]() mutable {
                resource.data = file.get();
                emit resourceReceived(resource);
            });
            continue;
        }
        bool broken = false;
        const std::optional<QJsonObject> message = takeMessage(in->buffer, &broken);
        // A broken frame ends the connection with no answer.
        if (broken) {
            in->socket->abort();
            return;
        }
        if (!message)
            return;
        const QString type = message->value(QStringLiteral("t")).toString();
        if (!in->welcomed) {
            // A first message that is not a hello, or has the wrong password, counts as a wrong
            // try.
            if (type != QLatin1String("hello")
                || message->value(QStringLiteral("password")).toString() != m_password) {
                countWrongPassword(in->socket->peerAddress());
                refuse(tr("wrong password"));
                return;
            }
            in->welcomed = true;
            // The hex id is cut to 16 bytes and the profile text to kMaxText.
            in->peerId = QByteArray::fromHex(message->value(QStringLiteral("id")).toString().toLatin1())
                                 .left(16);
            in->peerProfile = message->value(QStringLiteral("profile")).toString().left(kMaxText);
            // The welcome carries this copy's id, text and single profile, which pairManager
            // stores.
            in->socket->write(frame(welcome(m_copyId, m_text, {m_profileText})));
            continue;
        }
        const std::optional<StreamHeader> header = readStreamHeader(*message);
        // A malformed header is not answered.
        if (!header) {
            in->socket->abort();
            return;
        }
        if (header->size > kMaxStream) {
            refuse(tr("the stream is larger than any table"));
            return;
        }
        const QString folder = m_receiveFolder.isEmpty() ? QDir::tempPath() : m_receiveFolder;
        if (QStorageInfo(folder).bytesAvailable() < header->size + kSpareBytes) {
            refuse(tr("there is not enough free disk space"));
            return;
        }
        // The hidden file goes in the target folder, so keepAs can usually move it by renaming it
        // in place.
        in->file = std::make_unique<QTemporaryFile>(folder + QStringLiteral("/.incoming-XXXXXX"));
        if (!in->file->open()) {
            refuse(tr("the stream could not be kept"));
            return;
        }
        in->description = header->description;
        // A size of 0 leaves nothing to write, so the next pass completes the stream at once as an
        // empty file.
        in->remaining = header->size;
    }
}

bool ReceivedResource::keepAs(const QString &path) const
{
    // A temporary file is first moved by rename. Auto-remove is turned off just before, so a
    // successful rename leaves the new file in place.
    if (auto *file = qobject_cast<QTemporaryFile *>(data)) {
        file->close();
        file->setAutoRemove(false);
        if (std::rename(QFile::encodeName(file->fileName()).constData(), QFile::encodeName(path).constData())
            == 0)
            return true;
        // Reopening puts the read position at the start for the copy below.
        file->setAutoRemove(true); // another volume: copied below, then removed with the file
        if (!file->open())
            return false;
    }
    QFile out(path);
    bool written = out.open(QIODevice::WriteOnly | QIODevice::Truncate);
    // Copies from the device's current position in kBlock pieces. An empty read before the end
    // counts as failure.
    while (written && !data->atEnd()) {
        const QByteArray block = data->read(PeerWire::kBlock);
        written = !block.isEmpty() && out.write(block) == block.size();
    }
    // The flush comes first so it runs even after a failed write. Failed output is removed rather
    // than left partly written.
    written = out.flush() && written;
    out.close();
    if (!written)
        out.remove();
    return written;
}

// --- sending ---

bool PeerManager::waitFor(QSslSocket *socket, const std::function<bool()> &done, int timeoutMs)
{
    // Runs a nested event loop until done() holds, the socket disconnects or the time runs out.
    // Other events, such as incoming connections and datagrams, are handled meanwhile, so callers
    // must allow re-entry. The time limit covers the whole wait, not just idle periods.
    if (done())
        return true;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    const auto check = [&] {
        if (done() || socket->state() == QAbstractSocket::UnconnectedState)
            loop.quit();
    };
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    connect(socket, &QSslSocket::encrypted, &loop, check);
    connect(socket, &QSslSocket::readyRead, &loop, check);
    connect(socket, &QSslSocket::encryptedBytesWritten, &loop, check);
    connect(socket, &QSslSocket::disconnected, &loop, check);
    connect(socket, &QSslSocket::errorOccurred, &loop, check);
    timer.start(timeoutMs);
    // A socket that is already unconnected can produce no more signals, so there is nothing to
    // wait for.
    if (socket->state() != QAbstractSocket::UnconnectedState)
        loop.exec();
    return done();
}

std::optional<QJsonObject> PeerManager::waitForMessage(Outgoing &out, int timeoutMs)
{
    std::optional<QJsonObject> message;
    bool broken = false;
    QSslSocket *socket = out.socket;
    waitFor(
            socket,
            [&] {
                if (message || broken)
                    return true;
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
    QSslSocket *socket = out->socket;
    // Normal certificate checks are switched off. The copy is known only by the fingerprint it
    // announced, which is checked below.
    socket->setSslConfiguration(peerTlsConfiguration(m_identity, QSslSocket::VerifyNone));
    socket->connectToHostEncrypted(manager.address.toString(), manager.port);
    // The fail lambda returns nullptr, which becomes an empty result. The socket is then deleted
    // through deleteLater.
    const auto fail = [&](const QString &why) {
        m_error = why;
        socket->abort();
        socket->deleteLater();
        return nullptr;
    };
    if (!waitFor(
                socket, [socket] { return socket->isEncrypted(); }, kConnectMs))
        return fail(tr("%1 could not be reached: %2").arg(manager.address.toString(), socket->errorString()));
    // The certificate must be the one the copy announced.
    if (socket->peerCertificate().digest(QCryptographicHash::Sha256) != manager.fingerprint)
        return fail(tr("%1 did not show the certificate it announced").arg(manager.address.toString()));
    QString password;
    // The password comes back through a pointer to this local variable, so only a handler that
    // runs during the emit can supply it; otherwise it stays empty.
    emit requestManagerPassword(manager.text, &password);
    socket->write(frame(hello(m_copyId, m_profileText, password)));
    const std::optional<QJsonObject> message = waitForMessage(*out, kConnectMs);
    // A timeout, a denied answer or any other reply fails the connection.
    if (!message || message->value(QStringLiteral("t")).toString() != QLatin1String("welcome"))
        return fail(tr("%1 refused the connection").arg(manager.address.toString()));
    if (answer)
        *answer = *message;
    return out;
}

void PeerManager::pairManager(const RemoteManager &manager)
{
    if (!m_enabled)
        return;
    QJsonObject answer;
    // This connection only checks the password and collects the profile list, then it is closed.
    std::shared_ptr<Outgoing> out = openConnection(manager, &answer);
    if (!out)
        return;
    out->socket->disconnectFromHost();
    out->socket->deleteLater();
    RemoteManager paired = manager;
    paired.profiles.clear();
    const QJsonArray profiles = answer.value(QStringLiteral("profiles")).toArray();
    // At most kMaxProfiles profiles are kept; empty texts and texts over kMaxText are skipped.
    for (int i = 0; i < std::min<int>(profiles.size(), kMaxProfiles); ++i) {
        const QString text = profiles.at(i).toString();
        if (!text.isEmpty() && text.size() <= kMaxText)
            paired.profiles.append(text);
    }
    // Pairing again replaces the earlier entry for the same copy instead of adding another.
    m_paired.removeIf([&](const RemoteManager &m) { return m.copyId == manager.copyId; });
    m_paired.append(paired);
    // Queued so the signal fires from the event loop, after this call returns.
    QTimer::singleShot(0, this, &PeerManager::endProfilesDiscovery);
}

void PeerManager::unpairManager(const RemoteManager &manager)
{
    m_paired.removeIf([&](const RemoteManager &m) { return m.copyId == manager.copyId; });
    // The open connection is dropped without a graceful close.
    if (std::shared_ptr<Outgoing> out = m_connections.take(manager.copyId); out && out->socket)
        out->socket->deleteLater();
}

// One entry for each profile of each paired copy.
QList<RemoteProfile> PeerManager::remoteProfiles() const
{
    QList<RemoteProfile> profiles;
    for (const RemoteManager &m : m_paired) {
        for (const QString &text : m.profiles)
            profiles.append({m.copyId, text});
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
    // Connections are kept per copy, not per profile, so every profile of one copy shares one
    // connection. An encrypted one is reused.
    if (std::shared_ptr<Outgoing> out = m_connections.value(profile.copyId);
        out && out->socket && out->socket->isEncrypted())
        return true;
    std::shared_ptr<Outgoing> out = openConnection(*manager, nullptr);
    if (!out)
        return false;
    m_connections.insert(profile.copyId, out);
    return true;
}

void PeerManager::disconnectProfile(const RemoteProfile &profile)
{
    // Closing by copy id ends the connection for every profile of that copy.
    if (std::shared_ptr<Outgoing> out = m_connections.take(profile.copyId); out && out->socket) {
        out->socket->disconnectFromHost();
        out->socket->deleteLater();
    }
}

bool PeerManager::sendStream(const RemoteProfile &profile, const QString &description, QIODevice &stream)
{
    const std::shared_ptr<Outgoing> out = m_connections.value(profile.copyId);
    QSslSocket *socket = out ? out->socket.data() : nullptr;
    if (!socket || !socket->isEncrypted()) {
        m_error = tr("not connected");
        return false;
    }
    // Only the bytes from the device's current position onward are sent.
    const qint64 total = stream.size() - stream.pos();
    if (total < 0 || total > kMaxStream) {
        m_error = tr("the file is too large to send");
        return false;
    }
    socket->write(frame(streamHeader(description, total)));
    qint64 sent = 0;
    while (sent < total) {
        // At most two blocks wait in the socket: memory stays flat whatever the file's size.
        if (!waitFor(
                    socket, [socket] { return socket->bytesToWrite() < 2 * kBlock; }, kAnswerMs)) {
            m_error = tr("the connection was lost: %1").arg(socket->errorString());
            return false;
        }
        // The last block is smaller: a 300 KiB stream with 128 KiB blocks goes out as 128, 128 and
        // 44 KiB.
        const QByteArray block = stream.read(std::min(kBlock, total - sent));
        if (block.isEmpty()) {
            m_error = tr("the file could not be read: %1").arg(stream.errorString());
            return false;
        }
        socket->write(block);
        sent += block.size();
        emit sendProgress(sent, total);
    }
    // The receiver answers "received" once every byte is in its file, or denied with a reason in
    // "why".
    const std::optional<QJsonObject> answer = waitForMessage(*out, kAnswerMs);
    if (!answer || answer->value(QStringLiteral("t")).toString() != QLatin1String("received")) {
        m_error = answer ? tr("the other copy refused it: %1")
                                   .arg(answer->value(QStringLiteral("why")).toString())
                         : tr("the other copy did not confirm it");
        return false;
    }
    return true;
}
