#pragma once

#include "core/transfer/IncomingSteps.h"
#include "core/transfer/Pairing.h"
#include "core/transfer/PeerIdentity.h"

#include <QHash>
#include <QHostAddress>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QIODevice;
class QSslServer;
class QSslSocket;
class QTimer;
class QUdpSocket;
class QNetworkInterface;

// Another running copy as discovery found it: its manager and the profiles it offers.
struct RemoteManager
{
    QByteArray copyId;
    QString text;
    QStringList profiles;
    QHostAddress address;
    quint16 port = 0;
    QByteArray fingerprint;
    QString name; // the name its welcome gave, for people
};

// A profile of a paired copy; handed back to connect, send and disconnect.
struct RemoteProfile
{
    QByteArray copyId;
    QString text;
    // It bears the name of a paired copy but shows another certificate: nothing goes to it.
    bool certificateChanged = false;
};

// A stream another copy sent, kept in a temporary file until the receiver has taken it.
struct ReceivedResource
{
    QString hint;
    QIODevice *data = nullptr; // open for reading, at its first byte
    QByteArray senderId;
    QString senderProfile;
    QHostAddress senderAddress;
    QByteArray senderFingerprint;

    // Moves the bytes to path: a rename when they wait on path's volume, a copy otherwise. Read
    // data no more afterwards.
    bool keepAs(const QString &path) const;
};

// Finds other running copies on the local network and carries named streams over TLS to the copies
// this one paired with: the first time, both users compare a code their screens show. The password
// every copy knows is still asked on the wire but admits nothing by itself. Its signals are raised
// on the thread it lives on.
class PeerManager : public QObject
{
    Q_OBJECT

public:
    enum class Adapter { Network, NetworkV4, NetworkV6 };

    // keyFolder keeps this copy's key and certificate.
    PeerManager(const QString &text, const QString &keyFolder, QObject *parent = nullptr);
    ~PeerManager() override;

    QString text() const { return m_text; }
    QByteArray copyId() const { return m_copyId; }
    QByteArray fingerprint() const { return m_identity.fingerprint(); }

    // This copy's name for people, told to the copies it pairs with.
    void setName(const QString &name) { m_name = name; }
    QString name() const { return m_name; }
    // The profile this copy offers, and the password it asks of copies that pair with it.
    void setProfileText(const QString &text) { m_profileText = text; }
    QString profileText() const { return m_profileText; }
    void setPassword(const QString &password) { m_password = password; }
    // Where arriving streams wait (the temporary folder unless set): the folder they will be kept
    // in spares a copy of each.
    void setReceiveFolder(const QString &folder) { m_receiveFolder = folder; }
    // Which stream descriptions are taken; any other is refused before its bytes. All, unless set.
    void setStreamNameCheck(std::function<bool(const QString &)> check) { m_nameCheck = std::move(check); }
    // How long an incoming connection may be silent: before its hello, in the middle of a stream,
    // and otherwise (between streams, while people compare a code).
    void setIdleLimits(int helloMs, int streamMs, int otherMs = 180000);

    // The copies paired with, kept beside the key.
    QList<PairedCopy> pairedCopies() const { return m_pairedCopies.all(); }
    bool forgetPairedCopy(const QByteArray &fingerprint);
    // The user's answer to a pairingRequested code.
    void answerPairing(quint64 ticket, bool yes);

    bool setEnabled(bool enabled);
    bool isEnabled() const { return m_enabled; }
    QString errorString() const { return m_error; }
    // Only while disabled.
    bool setAllowedAdapters(Adapter adapter);
    Adapter allowedAdapters() const { return m_adapter; }
    // How long a discovery listens for answers.
    void setDiscoveryTime(int ms) { m_discoveryMs = ms; }

    void discoverManagers();
    // pairManager, connectProfile, pairProfile and sendStream start their work and return at once.
    // False: it could not start, errorString() says why, and no signal follows. True: one signal
    // for that copy ends it (ok false and errorString() telling why, whatever closed the connection
    // meanwhile); none once the manager is destroyed. Destroy it from the event loop (a question's
    // dialog runs one), not from inside its other signals.

    // Reads the profiles a found copy offers; ends with managerPaired, then endProfilesDiscovery.
    bool pairManager(const RemoteManager &manager);
    void unpairManager(const RemoteManager &manager);
    QList<RemoteManager> pairedManagers() const { return m_paired; }
    QList<RemoteProfile> remoteProfiles() const;

    // Ends with profileConnected, also when the connection is open already or still opening.
    bool connectProfile(const RemoteProfile &profile);
    // What goes on over the connection fails.
    void disconnectProfile(const RemoteProfile &profile);
    // Ends with profilePaired. Pairs with the copy of a connected profile, asking both users about
    // the code, unless the two are paired already; sendStream does so itself. A connection does one
    // thing at a time: while it opens, pairs or sends, another pairing or stream is refused.
    bool pairProfile(const RemoteProfile &profile);
    // Ends with streamSent, ok when the other copy has what was left of stream whole. The stream is
    // the manager's from the call on.
    bool
    sendStream(const RemoteProfile &profile, const QString &description, std::unique_ptr<QIODevice> stream);

    // The discovery port and where datagrams go; tests across hosts use them.
    static quint16 discoveryPort();
    static bool loopbackOnly();

Q_SIGNALS:
    void endManagersDiscovery(const QList<RemoteManager> &managers);
    void endProfilesDiscovery();
    // The password a copy being paired asks for; connected directly, so the answer is at hand.
    void requestManagerPassword(const QString &managerText, QString *password);
    void remoteManagerShutdown(const QByteArray &copyId);
    // A copy sending to this one asks to pair: ask the user whether the other screen shows code,
    // then answerPairing(ticket, ...). Raised from the event loop; one at a time.
    void pairingRequested(quint64 ticket, const QString &name, const QString &code);
    // This copy sends to one it has not paired with: the answer is at hand, as the signal is
    // connected directly. Raised from the event loop, as the password's request is: a dialog may
    // ask.
    void confirmPairing(const QString &name, const QString &code, bool *yes);
    void pairedCopiesChanged();
    // A pairing this copy was asked for ended; why tells why not, when it was not made.
    void pairingEnded(bool paired, const QString &why);
    void resourceReceived(const ReceivedResource &resource);
    // Bytes of the current sendStream() sent so far, of total.
    void sendProgress(qint64 sent, qint64 total);
    // The ends of the calls above, for the copy of that id.
    void managerPaired(const QByteArray &copyId, bool ok);
    void profileConnected(const QByteArray &copyId, bool ok);
    void profilePaired(const QByteArray &copyId, bool ok);
    void streamSent(const QByteArray &copyId, bool ok);

private:
    struct Incoming;
    struct Outgoing;
    void readDatagrams(QUdpSocket *udp);
    // answer: it came to the socket that asks, so it can only be an answer.
    void handleDatagram(const QByteArray &bytes, const QHostAddress &from, quint16 port, bool answer);
    void sendDatagram(QUdpSocket &socket, const QByteArray &bytes);
    void acceptConnection();
    void readIncoming(const std::shared_ptr<Incoming> &in);
    void runSteps(const std::shared_ptr<Incoming> &in, const QList<IncomingSteps::Step> &steps);
    void refuseIncoming(const std::shared_ptr<Incoming> &in, const QString &why);
    void restartIdle(const std::shared_ptr<Incoming> &in);
    // Takes the connection off the list; whoever still holds it sees it finished.
    void finishIncoming(quint64 ticket);
    QString pairingRefusal(const QHostAddress &address) const;
    // Both sides said Yes: kept on disk at once, so the pairing outlives this run.
    void keepPaired(const QString &name, const QByteArray &fingerprint);
    bool isLockedOut(const QHostAddress &address) const;
    void countWrongPassword(const QHostAddress &address);
    const RemoteManager *pairedManager(const QByteArray &copyId) const;

    // What an outgoing connection was opened for, or does now.
    enum class Job { None, Probe, Connect, Pair, Send };
    using OutgoingPtr = std::shared_ptr<Outgoing>;
    OutgoingPtr openOutgoing(const RemoteManager &manager, Job job);
    // The connection of a profile, free for a pairing or a stream; none, and m_error set, if not.
    OutgoingPtr idleConnection(const QByteArray &copyId);
    // Whether a pairing or a stream may go to it; m_error says why not.
    bool mayPairWith(const Outgoing &out);
    bool isPaired(const Outgoing &out) const;
    void startPairing(Outgoing &out);
    void startStream(const OutgoingPtr &out);
    // Runs on every event of the socket: takes what arrived, and writes what is next.
    void advance(const OutgoingPtr &out);
    void tlsReady(const OutgoingPtr &out);
    // A whole message, or nothing when the bytes cannot be one.
    void takeAnswer(const OutgoingPtr &out, const std::optional<QJsonObject> &message);
    void welcomed(const OutgoingPtr &out, const QJsonObject &welcome);
    void pairingAnswered(const OutgoingPtr &out, const QJsonObject &answer);
    void pump(const OutgoingPtr &out);
    // What was asked is done; the connection waits for the next request.
    void succeed(const OutgoingPtr &out);
    // Why the stage failed, given what the other copy said last.
    QString stageFailure(const Outgoing &out, const std::optional<QJsonObject> &last) const;
    // The user is asked from the event loop, never from inside a socket's signal.
    void askLater(const OutgoingPtr &out, void (PeerManager::*ask)(const OutgoingPtr &));
    void askPassword(const OutgoingPtr &out);
    void askPairingCode(const OutgoingPtr &out);
    // Goes on after a question, unless the socket went meanwhile.
    void resume(const OutgoingPtr &out);
    // The socket closed, failed or stayed silent too long.
    void outgoingBroken(const OutgoingPtr &out);
    // Closes it; what it was doing fails with why.
    void endOutgoing(OutgoingPtr out, const QString &why, bool gracefully = false);
    // Takes it off the lists and closes its socket; whoever still holds it sees it ended.
    void dropOutgoing(OutgoingPtr out, bool gracefully);
    // Ends the connections to a copy that went or was unpaired.
    void endCopy(const QByteArray &copyId);
    void finishJob(Outgoing &out, bool ok);
    void sayGoodbye();

    QString m_text;
    QString m_name;
    QString m_keyFolder;
    QString m_receiveFolder;
    QString m_profileText;
    QString m_password;
    QString m_error;
    QByteArray m_copyId;
    PeerIdentity m_identity;
    Adapter m_adapter = Adapter::Network;
    bool m_enabled = false;
    int m_discoveryMs = 1000;

    QUdpSocket *m_discovery = nullptr; // answers queries, hears goodbyes
    QUdpSocket *m_query = nullptr;     // asks, and hears the answers
    QTimer *m_discoveryEnd = nullptr;
    QList<RemoteManager> m_found;
    QList<RemoteManager> m_paired;
    QSslServer *m_server = nullptr;
    QHash<quint64, std::shared_ptr<Incoming>> m_incoming; // by ticket
    quint64 m_nextTicket = 0;
    quint64 m_pairingAsked = 0;               // the ticket whose code the user is being asked about
    QHash<QString, qint64> m_pairingDeclined; // by address: until when it may not ask again
    std::function<bool(const QString &)> m_nameCheck;
    int m_helloMs = 10000;
    int m_streamMs = 30000;
    int m_otherMs = 180000;
    PairedCopies m_pairedCopies;
    QHash<QByteArray, OutgoingPtr> m_connections; // by copy id
    QHash<QByteArray, OutgoingPtr> m_probes;      // pairManager's, by copy id
    bool m_destroying = false;
    struct Strikes
    {
        int wrong = 0;
        qint64 until = 0; // ms since the epoch
    };
    QHash<QString, Strikes> m_strikes;
};
