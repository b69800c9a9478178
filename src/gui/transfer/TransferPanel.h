#pragma once

#include "core/data/DataFiles.h"
#include "core/transfer/PeerManager.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class PeerProfile;
class QComboBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTimer;
class QWidget;
class ReceivedChecks;
class Stores;
class TypingPause;
struct ReceivedFile;

// Sending every account file to another running copy, and taking such a transfer in: the group on
// the Options tab, the peer manager that finds and pairs the copies, and the transfer arriving.
class TransferPanel : public QObject
{
    Q_OBJECT

public:
    // What the window does for it.
    struct Hooks
    {
        // Work of the window a question must not break into: a quote run or a recalculation.
        std::function<bool()> windowBusy;
        // The window recalculates holdings with its handlers held back.
        std::function<bool()> recalculating;
        // A transaction half entered in its panel: saved (false, nothing is replaced) or dropped.
        std::function<bool()> dropTransactionBeingEntered;
        // The tables were closed for a send and opened again.
        std::function<void()> tablesReopened;
        std::function<void(const QString &text, int timeoutMs)> showStatus;
        std::function<void()> closeWindow;
    };

    // parent owns the panel and is the parent of the boxes it asks through. The peer manager is
    // made by createPeerFacility(), once the data folder is there.
    TransferPanel(Stores &stores, const DataPaths &paths, Hooks hooks, QWidget *parent);
    ~TransferPanel() override;

    QWidget *group() const;
    void createPeerFacility();
    void startPeerFacility();

    // Files of the transfer arriving that came whole, of the four.
    qint32 receivedCount() const { return WKRECV_COUNT; }
    // Starts a new copy of the program on the same data folder; tests look instead.
    void setStartNewCopy(std::function<void()> start) { startNewCopy = std::move(start); }

public slots:
    void FindDevBtnClick();
    void FindDevices();
    void TethMangr1EndManagersDiscovery(const QList<RemoteManager> &managers);
    void TethMangr1EndProfilesDiscovery();
    void ListPeerProfiles();
    void CMBUSERSChange();
    void SendFileBtnClick();
    void TetheringAppProfile1ResourceReceived(const ReceivedResource &resource);
    void RDIPV4Change();
    void RDIPV6Change();
    void TethMangr1RequestManagerPassword(const QString &managerText, QString *password);
    void TethMangr1RemoteManagerShutdown();
    void TethMangr1PairingRequested(quint64 ticket, const QString &name, const QString &code);
    void TethMangr1ConfirmPairing(const QString &name, const QString &code, bool *yes);
    bool askPairingCode(const QString &name, const QString &code);
    void ListPairedCopies();
    void ForgetPairBtnClick();
    void TethMangr1ProfileConnected(const QByteArray &copyId, bool ok);
    void TethMangr1StreamSent(const QByteArray &copyId, bool ok);

Q_SIGNALS:
    // A send a click on Send started ended: the four files went, or the user was told why not. A
    // click refused at once (no copy chosen, a send under way) starts none.
    void sendEnded(bool sent);

private:
    struct Sending;
    void createTransferGroup();
    void changeAdapter(bool checked, int adapter);
    bool receivedCopiesAreWhole(QString *failed) const;
    bool replaceWithReceived(QString *failed);
    void receivedFileChecked(const ReceivedFile &item);
    // The question about a whole transfer, once the user's typing has paused.
    void askAboutReceivedWhenQuiet();
    void askAboutReceived();
    // Writes and closes the four tables, copies their files aside and opens them again: the window
    // goes on while the copies are sent. Empty, or what failed.
    QString snapshotTables(Sending &sending);
    void sendNextFile();
    // The file being sent went, or failed: the connection closes, and the next file follows.
    void fileEnded(bool sent);
    void endSending(const QString &failure);

    Stores &m_stores;
    const DataPaths m_paths;
    const Hooks m_hooks;
    QWidget *m_parent;

    QGroupBox *GRPTRANSFER = nullptr;
    QLabel *Label12 = nullptr;
    QComboBox *CMBUSERS = nullptr;
    QPushButton *FindDevBtn = nullptr;
    QPushButton *SendFileBtn = nullptr;
    QGroupBox *GRPIPV = nullptr;
    QRadioButton *RDIPV4 = nullptr;
    QRadioButton *RDIPV6 = nullptr;
    QLabel *Label22 = nullptr;
    QListWidget *LSTPAIRED = nullptr; // the copies paired with: name, short fingerprint, when
    QPushButton *ForgetPairBtn = nullptr;
    PeerManager *TethMangr1 = nullptr;
    PeerProfile *TetheringAppProfile1 = nullptr;
    bool CONNECTED = false;
    qint32 WKRECV_COUNT = 0;
    std::function<void()> startNewCopy;

    QList<RemoteProfile> m_peers; // entry i of CMBUSERS shows entry i
    QByteArray m_receivingFrom;   // the copy whose transfer is arriving
    QStringList m_receivedNames;  // its files that arrived whole
    QString m_receivedSummary;    // what they hold, for the question
    QString m_receivedSender;
    ReceivedChecks *m_receivedChecks = nullptr; // files that arrived, checked in order
    quint32 m_receivedParts = 0;                // names them while they wait
    TypingPause *m_typingPause = nullptr;       // the question waits for a pause in the typing
    QTimer *m_receivedAsk = nullptr;
    std::unique_ptr<Sending> m_sending; // while the four files go
};
