#pragma once

#include "transfer/PeerIdentity.h"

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
};

// A profile of a paired copy; handed back to connect, send and disconnect.
struct RemoteProfile
{
    QByteArray copyId;
    QString text;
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

// Finds other running copies on the local network, pairs with those that know the password, and
// carries named streams to them over TLS. Its signals are raised on the thread it lives on.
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

    // The profile this copy offers, and the password it asks of copies that pair with it.
    void setProfileText(const QString &text) { m_profileText = text; }
    QString profileText() const { return m_profileText; }
    void setPassword(const QString &password) { m_password = password; }
    // Where arriving streams wait (the temporary folder unless set): the folder they will be kept
    // in spares a copy of each.
    void setReceiveFolder(const QString &folder) { m_receiveFolder = folder; }

    bool setEnabled(bool enabled);
    bool isEnabled() const { return m_enabled; }
    QString errorString() const { return m_error; }
    // Only while disabled.
    bool setAllowedAdapters(Adapter adapter);
    Adapter allowedAdapters() const { return m_adapter; }
    // How long a discovery listens for answers.
    void setDiscoveryTime(int ms) { m_discoveryMs = ms; }

    void discoverManagers();
    void pairManager(const RemoteManager &manager);
    void unpairManager(const RemoteManager &manager);
    QList<RemoteManager> pairedManagers() const { return m_paired; }
    QList<RemoteProfile> remoteProfiles() const;

    bool connectProfile(const RemoteProfile &profile);
    void disconnectProfile(const RemoteProfile &profile);
    // Sends what is left of stream; true when the other copy has it whole.
    bool sendStream(const RemoteProfile &profile, const QString &description, QIODevice &stream);

    // The discovery port and where datagrams go; tests across hosts use them.
    static quint16 discoveryPort();
    static bool loopbackOnly();

Q_SIGNALS:
    void endManagersDiscovery(const QList<RemoteManager> &managers);
    void endProfilesDiscovery();
    // The password a copy being paired asks for; connected directly, so the answer is at hand.
    void requestManagerPassword(const QString &managerText, QString *password);
    void remoteManagerShutdown(const QByteArray &copyId);
    void resourceReceived(const ReceivedResource &resource);
    // Bytes of the current sendStream() sent so far, of total.
    void sendProgress(qint64 sent, qint64 total);

private:
    struct Incoming;
    struct Outgoing;
    void readDatagrams(QUdpSocket *socket);
    // answer: it came to the socket that asks, so it can only be an answer.
    void handleDatagram(const QByteArray &bytes, const QHostAddress &from, quint16 port, bool answer);
    void sendDatagram(QUdpSocket &socket, const QByteArray &bytes);
    void acceptConnection();
    void readIncoming(Incoming *in);
    void dropIncoming(Incoming *in);
    bool isLockedOut(const QHostAddress &address) const;
    void countWrongPassword(const QHostAddress &address);
    const RemoteManager *pairedManager(const QByteArray &copyId) const;
    std::shared_ptr<Outgoing> openConnection(const RemoteManager &manager, QJsonObject *answer);
    bool waitFor(QSslSocket *socket, const std::function<bool()> &done, int timeoutMs);
    std::optional<QJsonObject> waitForMessage(Outgoing &out, int timeoutMs);
    void sayGoodbye();

    QString m_text;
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
    QList<Incoming *> m_incoming;
    QHash<QByteArray, std::shared_ptr<Outgoing>> m_connections; // by copy id
    struct Strikes
    {
        int wrong = 0;
        qint64 until = 0; // ms since the epoch
    };
    QHash<QString, Strikes> m_strikes;
};
