// Speed of a transfer between two copies on loopback: the four account files, with a history of a
// million rows, sent by one peer manager to another and written out by the receiver, each file over
// a connection of its own as the program sends them. Against it, in the same run, the same number
// of bytes through a bare TLS socket pair. Also the memory the process gains during the transfer
// and the longest the event loop waits meanwhile (both copies share this one loop).
#include "BenchSupport.h"
#include "core/transfer/PeerIdentity.h"
#include "core/transfer/PeerManager.h"
#include "gui/seams/MessageBox.h"
#include "gui/transfer/TransferPanel.h"

#include <QEventLoop>
#include <QSslServer>
#include <QSslSocket>

#include <optional>

namespace {
const QLatin1String kManagerText("TethMangr1");
const QLatin1String kPassword("7314");
const qint64 kBlock = 1024 * 1024;
const int kTickMs = 5;
const int kGiveUpMs = 600000;
const double kGoalRatio = 0.7;
const qint64 kGoalGrowthKb = 32 * 1024;
const double kGoalGapMs = 50;

const QLatin1String kFour[]
        = {TableFileName::Summary, TableFileName::Purchases, TableFileName::History, TableFileName::Accounts};

// A figure of /proc/self/status in kB: VmRSS now, or VmHWM, the most since the last resetPeak().
qint64 statusKb(const QByteArray &field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

void resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// Ticks every 5 ms while a transfer runs: the longest gap between ticks is the longest any window
// event would have waited. The peak resident size the kernel saw is the transfer's memory, even
// while the loop was held up.
class Watch : public QObject
{
public:
    explicit Watch(QObject *parent)
        : QObject(parent)
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        connect(&m_timer, &QTimer::timeout, this, &Watch::tick);
    }
    void start()
    {
        resetPeak();
        m_startKb = statusKb("VmRSS");
        m_longestNs = 0;
        m_clock.start();
        m_lastNs = 0;
        m_timer.start(kTickMs);
    }
    void stop()
    {
        tick();
        m_timer.stop();
        m_peakKb = statusKb("VmHWM");
    }
    double seconds() const { return m_lastNs / 1e9; }
    double longestGapMs() const { return m_longestNs / 1e6; }
    qint64 growthKb() const { return m_peakKb - m_startKb; }

private:
    void tick()
    {
        const qint64 now = m_clock.nsecsElapsed();
        m_longestNs = std::max(m_longestNs, now - m_lastNs);
        m_lastNs = now;
    }
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_lastNs = 0;
    qint64 m_longestNs = 0;
    qint64 m_startKb = 0;
    qint64 m_peakKb = 0;
};

// Runs the event loop until done() holds; false when it never did.
template<typename Done>
bool runUntil(Done done)
{
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    QTimer::singleShot(kGiveUpMs, &loop, &QEventLoop::quit);
    poll.start(1);
    if (!done())
        loop.exec();
    return done();
}

// Starts a call of the manager and runs the event loop until its end for copyId; whether it went well.
template<typename Start>
bool endsWell(PeerManager &manager,
              void (PeerManager::*signal)(const QByteArray &, bool),
              const QByteArray &copyId,
              Start start)
{
    std::optional<bool> ok;
    QObject context;
    QObject::connect(&manager, signal, &context, [&](const QByteArray &id, bool good) {
        if (id == copyId && !ok)
            ok = good;
    });
    return start() && runUntil([&] { return ok.has_value(); }) && *ok;
}

// total bytes from one socket to the other, a block at a time, as fast as TLS carries them.
bool bareTls(qint64 total, const PeerIdentity &client, const PeerIdentity &serverIdentity, Watch &watch)
{
    QSslServer server;
    server.setSslConfiguration(peerTlsConfiguration(serverIdentity, QSslSocket::QueryPeer));
    if (!server.listen(QHostAddress::LocalHost, 0))
        return false;
    QSslSocket *accepted = nullptr;
    qint64 received = 0;
    QObject::connect(&server, &QTcpServer::pendingConnectionAvailable, &server, [&] {
        accepted = qobject_cast<QSslSocket *>(server.nextPendingConnection());
        QObject::connect(
                accepted, &QSslSocket::readyRead, accepted, [&] { received += accepted->readAll().size(); });
    });
    QSslSocket socket;
    socket.setSslConfiguration(peerTlsConfiguration(client, QSslSocket::VerifyNone));
    socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), server.serverPort());
    if (!runUntil([&] { return socket.isEncrypted() && accepted && accepted->isEncrypted(); }))
        return false;
    QByteArray block(kBlock, '\0');
    QRandomGenerator(7).fillRange(reinterpret_cast<quint32 *>(block.data()), block.size() / 4);
    qint64 sent = 0;
    const auto fill = [&] {
        while (sent < total && socket.bytesToWrite() < 2 * kBlock) {
            const qint64 n = std::min(kBlock, total - sent);
            socket.write(block.constData(), n);
            sent += n;
        }
    };
    QObject::connect(&socket, &QSslSocket::encryptedBytesWritten, &socket, fill);
    watch.start();
    fill();
    const bool whole = runUntil([&] { return received == total; });
    watch.stop();
    return whole;
}

struct Copy
{
    QTemporaryDir keys;
    PeerManager manager;
    explicit Copy(const QString &profile)
        : manager(kManagerText, keys.path())
    {
        manager.setProfileText(profile);
        manager.setPassword(kPassword);
        manager.setDiscoveryTime(300);
        // Both users say the code matches.
        QObject::connect(&manager,
                         &PeerManager::confirmPairing,
                         &manager,
                         [](const QString &, const QString &, bool *yes) { *yes = true; });
        QObject::connect(&manager, &PeerManager::pairingRequested, &manager, [this](quint64 ticket) {
            manager.answerPairing(ticket, true);
        });
    }
};

// Pairs sender with the copy whose id is receiverId; the profile to send to, or none.
std::optional<RemoteProfile> pairWith(Copy &sender, const QByteArray &receiverId, QObject &context)
{
    QObject::connect(&sender.manager,
                     &PeerManager::requestManagerPassword,
                     &context,
                     [](const QString &, QString *password) { *password = kPassword; });
    QList<RemoteManager> found;
    QObject::connect(&sender.manager,
                     &PeerManager::endManagersDiscovery,
                     &context,
                     [&](const QList<RemoteManager> &managers) { found = managers; });
    sender.manager.discoverManagers();
    if (!runUntil([&] { return !found.isEmpty(); }))
        return std::nullopt;
    for (const RemoteManager &m : found) {
        if (m.copyId == receiverId && !endsWell(sender.manager, &PeerManager::managerPaired, receiverId, [&] {
                return sender.manager.pairManager(m);
            }))
            return std::nullopt;
    }
    for (const RemoteProfile &p : sender.manager.remoteProfiles()) {
        if (p.copyId != receiverId)
            continue;
        // Paired by the code before the clock starts.
        const bool paired = endsWell(sender.manager,
                                     &PeerManager::profileConnected,
                                     receiverId,
                                     [&] { return sender.manager.connectProfile(p); })
                            && endsWell(sender.manager, &PeerManager::profilePaired, receiverId, [&] {
                                   return sender.manager.pairProfile(p);
                               });
        sender.manager.disconnectProfile(p);
        if (!paired)
            std::fprintf(stderr, "pairing: %s\n", qPrintable(sender.manager.errorString()));
        return paired ? std::optional<RemoteProfile>(p) : std::nullopt;
    }
    return std::nullopt;
}

bool sendFour(const QString &from, Copy &sender, const RemoteProfile &peer)
{
    for (const QLatin1String &name : kFour) {
        auto file = std::make_unique<QFile>(from + u'/' + name);
        const bool sent = file->open(QIODevice::ReadOnly)
                          && endsWell(sender.manager,
                                      &PeerManager::profileConnected,
                                      peer.copyId,
                                      [&] { return sender.manager.connectProfile(peer); })
                          && endsWell(sender.manager, &PeerManager::streamSent, peer.copyId, [&] {
                                 return sender.manager.sendStream(
                                         peer, QStringLiteral("File") + name + u'2', std::move(file));
                             });
        if (!sent) {
            std::fprintf(stderr, "%s: %s\n", name.data(), qPrintable(sender.manager.errorString()));
            return false;
        }
        sender.manager.disconnectProfile(peer);
    }
    return true;
}

// The four files from one copy to the other. writeOut: the receiver writes each into its own folder
// in its handler, as the program does; otherwise it only takes the stream the manager kept.
bool facility(
        const QString &from, const QString &to, Copy &sender, Copy &receiver, Watch &watch, bool writeOut)
{
    QObject context; // the connections last for this run only
    int written = 0;
    QObject::connect(
            &receiver.manager, &PeerManager::resourceReceived, &context, [&](const ReceivedResource &r) {
                if (!writeOut) {
                    ++written;
                    return;
                }
                QFile out(to + u'/' + r.hint);
                bool ok = out.open(QIODevice::WriteOnly);
                while (ok && !r.data->atEnd()) {
                    const QByteArray block = r.data->read(kBlock);
                    ok = !block.isEmpty() && out.write(block) == block.size();
                }
                written += ok ? 1 : 0;
            });
    if (!sender.manager.setEnabled(true) || !receiver.manager.setEnabled(true))
        return false;
    const std::optional<RemoteProfile> peer = pairWith(sender, receiver.manager.copyId(), context);
    if (!peer)
        return false;
    watch.start();
    if (!sendFour(from, sender, *peer))
        return false;
    const bool whole = runUntil([&] { return written == 4; });
    watch.stop();
    return whole;
}

// The same four files taken in by the program's main window, which checks each table before it
// keeps it and asks its question with the fourth (answered No here, so nothing is replaced).
bool windowReceives(const QString &from, Copy &sender, Watch &watch)
{
    startWindows();
    Tillwick1->transfer()->setStartNewCopy([] {});
    QObject context;
    MessageBox::setNextAnswer(QMessageBox::Yes); // the window's user confirms the code
    const std::optional<RemoteProfile> peer
            = pairWith(sender, Tillwick1->findChild<PeerManager *>(kManagerText)->copyId(), context);
    const int asked = MessageBox::askedCount();
    MessageBox::setNextAnswer(QMessageBox::No);
    watch.start();
    const bool whole = peer && sendFour(from, sender, *peer)
                       && runUntil([&] { return MessageBox::askedCount() > asked; });
    watch.stop();
    MessageBox::setNextAnswer(QMessageBox::NoButton);
    DestroyWindows();
    return whole;
}

bool seedFour(const QString &folder, int historyRows)
{
    std::vector<SeedHolding> holdings;
    for (int i = 0; i < 20; ++i)
        holdings.push_back({QStringLiteral("100"),
                            QStringLiteral("SYM%1").arg(i),
                            QStringLiteral("Company %1").arg(i),
                            double(10 + i),
                            50.0 + i,
                            55.0 + i});
    return writeAccounts(folder + u'/' + TableFileName::Accounts,
                         {{QStringLiteral("100"), "Main", "Bench"}},
                         holdings)
           && writeSummary(folder + u'/' + TableFileName::Summary, holdings)
           && writeTable(folder + u'/' + TableFileName::Purchases,
                         TableFileName::Purchases,
                         [](TableStore &, auto) { return true; })
           && writeHistory(folder + u'/' + TableFileName::History, holdings, historyRows, 11);
}

QString mbPerSecond(qint64 bytes, double seconds)
{
    return QStringLiteral("%1 MB/s").arg(bytes / 1e6 / seconds, 0, 'f', 1);
}
} // namespace

int main(int argc, char *argv[])
{
    prepareBenchEnvironment();
    if (qEnvironmentVariableIsEmpty("TILLWICK_PEER_PORT"))
        qputenv("TILLWICK_PEER_PORT", "47598");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tillwick"));
    // The window closes itself after its question; the run goes on.
    QApplication::setQuitOnLastWindowClosed(false);
    const int historyRows = historyRowsArgument(argc, argv, 1000000, 1000, "bench_transfer");
    if (historyRows < 0)
        return 2;
    const BenchFolder dir("Transfer benchmark");
    const QString from = dir.path() + QStringLiteral("/from");
    const QString to = dir.path() + QStringLiteral("/to");
    if (!dir.isValid() || !QDir().mkpath(from) || !QDir().mkpath(to) || !seedFour(from, historyRows))
        return 1;
    qint64 total = 0;
    for (const QLatin1String &name : kFour)
        total += QFileInfo(from + u'/' + name).size();
    std::printf("four files, %s bytes, history of %s rows\n",
                qPrintable(thousands(total)),
                qPrintable(thousands(historyRows)));

    Copy sender(QStringLiteral("Tillwick3:1"));
    Copy receiver(QStringLiteral("Tillwick3:2"));
    Watch bareWatch(&app);
    Watch handedWatch(&app);
    Watch watch(&app);
    Watch windowWatch(&app);
    QString why;
    const PeerIdentity a = loadOrMakePeerIdentity(sender.keys.path(), &why);
    const PeerIdentity b = loadOrMakePeerIdentity(receiver.keys.path(), &why);
    if (a.isNull() || b.isNull() || !bareTls(total, a, b, bareWatch)) {
        std::fprintf(stderr, "the bare TLS pair failed %s\n", qPrintable(why));
        return 1;
    }
    if (!facility(from, to, sender, receiver, handedWatch, false)
        || !facility(from, to, sender, receiver, watch, true) || !windowReceives(from, sender, windowWatch))
        return 1;
    bool same = true;
    for (const QLatin1String &name : kFour) {
        QFile x(from + u'/' + name), y(to + QStringLiteral("/File") + name + u'2');
        same = same && x.open(QIODevice::ReadOnly) && y.open(QIODevice::ReadOnly) && x.size() == y.size();
        while (same && !x.atEnd())
            same = x.read(kBlock) == y.read(kBlock);
    }

    figure(QStringLiteral("bare TLS pair, same bytes"), mbPerSecond(total, bareWatch.seconds()));
    figure(QStringLiteral("  its longest event-loop wait"), ms(bareWatch.longestGapMs()));
    const auto report = [&](const QString &what, const Watch &w) {
        const double ratio = bareWatch.seconds() / w.seconds();
        figure(what, mbPerSecond(total, w.seconds()), times(ratio));
        figure(QStringLiteral("  its time"), ms(w.seconds() * 1000));
        figure(QStringLiteral("  resident memory growth"),
               QStringLiteral("%1 MB").arg(w.growthKb() / 1024.0, 0, 'f', 1));
        figure(QStringLiteral("  longest event-loop wait"), ms(w.longestGapMs()));
        checkLine(ratio >= kGoalRatio,
                  QStringLiteral("%1: throughput at least %2x the bare pair's").arg(what).arg(kGoalRatio));
        checkLine(w.growthKb() < kGoalGrowthKb,
                  QStringLiteral("%1: memory grows by less than 32 MB").arg(what));
        checkLine(w.longestGapMs() <= kGoalGapMs,
                  QStringLiteral("%1: no event waits more than 50 ms").arg(what));
    };
    report(QStringLiteral("four files, handed to the receiver"), handedWatch);
    report(QStringLiteral("four files, written out by it"), watch);
    report(QStringLiteral("four files, taken in by the window"), windowWatch);
    checkLine(same, QStringLiteral("the receiver has the four files byte for byte"));
    printTable();
    std::printf("\nRatio: the bare pair's time to the transfer's. The receiver's handler writes each file "
                "out in one go, as the program's does.\n");
    return 0;
}
