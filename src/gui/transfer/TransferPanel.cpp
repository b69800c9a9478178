#include "gui/transfer/TransferPanel.h"

#include "core/data/Columns.h"
#include "core/data/Layouts.h"
#include "core/data/Stores.h"
#include "core/data/TableFile.h"
#include "core/data/TableStore.h"
#include "core/transfer/PeerProfile.h"
#include "core/transfer/PeerWire.h"
#include "core/transfer/ReceivedChecks.h"
#include "core/transfer/TypingPause.h"
#include "gui/app/WidgetHelpers.h"
#include "gui/seams/MessageBox.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QSysInfo>
#include <QTemporaryFile>
#include <QTimer>

#include <cstdio>
#include <vector>

namespace {
const QLatin1String kManagerText("TethMangr1");
const QLatin1String kProfilePrefix("Tillwick3");
const QLatin1String kPassword("7314"); // the same in every copy
const QLatin1String kFileHint("File");
const QLatin1String kReceivedSuffix("2");

// The four files that travel, in the order they are sent.
const QLatin1String kSent[]
        = {TableFileName::Summary, TableFileName::Purchases, TableFileName::History, TableFileName::Accounts};

// The sent file a received name stands for, or nothing: only the four expected names are taken.
QString sentFileOf(const QString &receivedName)
{
    for (const QLatin1String &name : kSent) {
        if (receivedName == name + kReceivedSuffix)
            return name;
    }
    return {};
}

// Only the four files under their received names are taken; anything else is refused unread.
bool isSentStreamName(const QString &description)
{
    return description.startsWith(kFileHint) && !sentFileOf(description.mid(kFileHint.size())).isEmpty();
}

// What paired copies call this one.
QString copyName()
{
    const QString user = qEnvironmentVariable("USER", qEnvironmentVariable("USERNAME"));
    const QString host = QSysInfo::machineHostName();
    return user.isEmpty() ? host : user + QLatin1Char('@') + host;
}

// Rows of a table file of the layout of fileName; -1 when it is not one.
qint64 rowsInTable(const QString &path, const QString &fileName)
{
    const FieldList fields = fieldsOfFile(fileName);
    Columns rows;
    return TableFile::read(path, &fields, rows) ? qint64(rows.rowCount()) : -1;
}

// A private copy of the file at path to send from, at its first byte; nothing, and why, when it
// cannot be made.
std::unique_ptr<QTemporaryFile> copyAside(const QString &path, QString *why)
{
    QFile file(path);
    auto copy
            = std::make_unique<QTemporaryFile>(QDir::temp().filePath(QStringLiteral("tillwick-send-XXXXXX")));
    const auto unreadable = [&] {
        *why = TransferPanel::tr("%1 could not be read: %2")
                       .arg(QDir::toNativeSeparators(path), file.errorString());
        return nullptr;
    };
    const auto unwritable = [&] {
        *why = TransferPanel::tr("%1 could not be copied for sending: %2")
                       .arg(QDir::toNativeSeparators(path), copy->errorString());
        return nullptr;
    };
    if (!file.open(QIODevice::ReadOnly))
        return unreadable();
    if (!copy->open())
        return unwritable();
    while (!file.atEnd()) {
        const QByteArray block = file.read(PeerWire::kBlock);
        if (block.isEmpty())
            return unreadable();
        if (copy->write(block) != block.size())
            return unwritable();
    }
    if (!copy->flush() || !copy->seek(0))
        return unwritable();
    return copy;
}

void startThisProgramAgain()
{
    QProcess process;
    process.setProgram(QCoreApplication::applicationFilePath());
    process.setWorkingDirectory(QDir::currentPath());
    // The new copy waits for this one to let go of the data folder.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TILLWICK_LOCK_WAIT_MS"), QStringLiteral("15000"));
    process.setProcessEnvironment(env);
    process.startDetached();
}
} // namespace

// The four files of a click on Send, copied aside, and how far they went.
struct TransferPanel::Sending
{
    RemoteProfile peer;
    std::vector<std::unique_ptr<QTemporaryFile>> copies; // in the order they go
    size_t next = 0;                                     // the file on its way
    bool connecting = false;                             // its connection is opening
};

TransferPanel::TransferPanel(Stores &stores, const DataPaths &paths, Hooks hooks, QWidget *parent)
    : QObject(parent)
    , m_stores(stores)
    , m_paths(paths)
    , m_hooks(std::move(hooks))
    , m_parent(parent)
{
    createTransferGroup();
}

TransferPanel::~TransferPanel() = default;

// Sending all data to another running copy: the copies found, Find, Send and the IP version.
void TransferPanel::createTransferGroup()
{
    // No parent until the window lays it out: it then takes its place in the tab order there.
    GRPTRANSFER = named(new QGroupBox, "GRPTRANSFER");
    auto *transferLayout = new QGridLayout(GRPTRANSFER);
    Label12 = named(new QLabel(QStringLiteral("Select other Device to Transfer Files:"), GRPTRANSFER),
                    "Label12");
    transferLayout->addWidget(Label12, 0, 0, 1, 3);
    CMBUSERS = named(new QComboBox(GRPTRANSFER), "CMBUSERS");
    CMBUSERS->setEditable(true);
    CMBUSERS->setMinimumContentsLength(16);
    CMBUSERS->setAccessibleName(Label12->text());
    Label12->setBuddy(CMBUSERS);
    transferLayout->addWidget(CMBUSERS, 1, 0);
    FindDevBtn = named(new QPushButton(QStringLiteral("Find"), GRPTRANSFER), "FindDevBtn");
    transferLayout->addWidget(FindDevBtn, 1, 1);
    SendFileBtn = named(new QPushButton(QStringLiteral("Send"), GRPTRANSFER), "SendFileBtn");
    SendFileBtn->setEnabled(false);
    transferLayout->addWidget(SendFileBtn, 1, 2);
    GRPIPV = named(new QGroupBox(QStringLiteral(" Select IP Version "), GRPTRANSFER), "GRPIPV");
    auto *ipLayout = new QHBoxLayout(GRPIPV);
    RDIPV4 = named(new QRadioButton(QStringLiteral("IPV4"), GRPIPV), "RDIPV4");
    RDIPV4->setToolTip(
            QStringLiteral("if your network uses IP Version 4 Addressing, be sure this is Checked"));
    RDIPV4->setChecked(true);
    RDIPV6 = named(new QRadioButton(QStringLiteral("IPV6"), GRPIPV), "RDIPV6");
    RDIPV6->setToolTip(
            QStringLiteral("if your network uses IP Version 6 Addressing, be sure this is Checked"));
    ipLayout->addWidget(RDIPV4);
    ipLayout->addWidget(RDIPV6);
    transferLayout->addWidget(GRPIPV, 2, 0, 1, 3);
    Label22 = named(new QLabel(tr("Paired copies (files go only to these):"), GRPTRANSFER), "Label22");
    transferLayout->addWidget(Label22, 3, 0, 1, 3);
    LSTPAIRED = named(new QListWidget(GRPTRANSFER), "LSTPAIRED");
    LSTPAIRED->setAccessibleName(Label22->text());
    LSTPAIRED->setMaximumHeight(LSTPAIRED->fontMetrics().lineSpacing() * 5);
    Label22->setBuddy(LSTPAIRED);
    transferLayout->addWidget(LSTPAIRED, 4, 0, 1, 2);
    ForgetPairBtn = named(new QPushButton(tr("Forget"), GRPTRANSFER), "ForgetPairBtn");
    ForgetPairBtn->setToolTip(
            tr("Forget the chosen copy: it must show its code again before files go to it"));
    ForgetPairBtn->setEnabled(false);
    transferLayout->addWidget(ForgetPairBtn, 4, 2, Qt::AlignTop);
}

QWidget *TransferPanel::group() const
{
    return GRPTRANSFER;
}

void TransferPanel::createPeerFacility()
{
    TethMangr1 = new PeerManager(kManagerText, m_paths.ROOTPATH, this);
    TethMangr1->setObjectName(QStringLiteral("TethMangr1"));
    TethMangr1->setPassword(kPassword);
    TethMangr1->setReceiveFolder(m_paths.ROOTPATH);
    TethMangr1->setName(copyName());
    TethMangr1->setStreamNameCheck(isSentStreamName);
    m_receivedChecks = new ReceivedChecks(rowsInTable, this);
    connect(m_receivedChecks, &ReceivedChecks::checked, this, &TransferPanel::receivedFileChecked);
    m_typingPause = new TypingPause(TypingPause::kQuietMs, this);
    m_typingPause->watchApplication();
    m_receivedAsk = new QTimer(this);
    m_receivedAsk->setSingleShot(true);
    connect(m_receivedAsk, &QTimer::timeout, this, &TransferPanel::askAboutReceivedWhenQuiet);
    TetheringAppProfile1 = new PeerProfile(TethMangr1);
    TetheringAppProfile1->setObjectName(QStringLiteral("TetheringAppProfile1"));
    TetheringAppProfile1->setText(QStringLiteral("Tillwick3"));
    startNewCopy = startThisProgramAgain;
    connect(TethMangr1,
            &PeerManager::endManagersDiscovery,
            this,
            &TransferPanel::TethMangr1EndManagersDiscovery);
    connect(TethMangr1,
            &PeerManager::endProfilesDiscovery,
            this,
            &TransferPanel::TethMangr1EndProfilesDiscovery);
    connect(TethMangr1,
            &PeerManager::requestManagerPassword,
            this,
            &TransferPanel::TethMangr1RequestManagerPassword);
    connect(TethMangr1,
            &PeerManager::remoteManagerShutdown,
            this,
            &TransferPanel::TethMangr1RemoteManagerShutdown);
    connect(TethMangr1, &PeerManager::pairingRequested, this, &TransferPanel::TethMangr1PairingRequested);
    // Direct: the sending copy waits for the answer.
    connect(TethMangr1,
            &PeerManager::confirmPairing,
            this,
            &TransferPanel::TethMangr1ConfirmPairing,
            Qt::DirectConnection);
    connect(TethMangr1, &PeerManager::pairedCopiesChanged, this, &TransferPanel::ListPairedCopies);
    connect(TethMangr1, &PeerManager::pairingEnded, this, [this](bool paired, const QString &why) {
        m_hooks.showStatus(paired ? tr("Paired: files from that copy are taken from now on.")
                                  : tr("Not paired: %1").arg(why),
                           8000);
    });
    connect(LSTPAIRED, &QListWidget::currentRowChanged, this, [this](int row) {
        ForgetPairBtn->setEnabled(row >= 0);
    });
    connect(ForgetPairBtn, &QPushButton::clicked, this, &TransferPanel::ForgetPairBtnClick);
    connect(TethMangr1, &PeerManager::profileConnected, this, &TransferPanel::TethMangr1ProfileConnected);
    connect(TethMangr1, &PeerManager::streamSent, this, &TransferPanel::TethMangr1StreamSent);
    connect(TethMangr1, &PeerManager::sendProgress, this, [this](qint64 sent, qint64 total) {
        m_hooks.showStatus(tr("Sending: %1 of %2 KB").arg(sent / 1024).arg(total / 1024), 0);
    });
    connect(TetheringAppProfile1,
            &PeerProfile::resourceReceived,
            this,
            &TransferPanel::TetheringAppProfile1ResourceReceived);
    connect(FindDevBtn, &QPushButton::clicked, this, &TransferPanel::FindDevBtnClick);
    connect(SendFileBtn, &QPushButton::clicked, this, &TransferPanel::SendFileBtnClick);
    connect(CMBUSERS, &QComboBox::currentIndexChanged, this, &TransferPanel::CMBUSERSChange);
    connect(RDIPV4, &QRadioButton::toggled, this, &TransferPanel::RDIPV4Change);
    connect(RDIPV6, &QRadioButton::toggled, this, &TransferPanel::RDIPV6Change);
}

void TransferPanel::startPeerFacility()
{
    TetheringAppProfile1->setText(QStringLiteral("Tillwick3:")
                                  + QString::number(QRandomGenerator::global()->bounded(150)));
    if (!TethMangr1->setEnabled(true))
        m_hooks.showStatus(tr("Other copies cannot be found: %1").arg(TethMangr1->errorString()), 8000);
    TetheringAppProfile1->setEnabled(true);
    ListPairedCopies();
    FindDevices();
}

bool TransferPanel::askPairingCode(const QString &name, const QString &code)
{
    const QString text = QStringLiteral("Does the other screen show %1?").arg(code) + QStringLiteral("\n\n")
                         + tr("Pairing with %1. Answer Yes only if the other screen shows the same code: "
                              "files are then sent between the two copies without this question.")
                                   .arg(name.isEmpty() ? tr("another copy") : name);
    return MessageBox::warning(
                   m_parent, tr("Tillwick"), text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
           == QMessageBox::Yes;
}

void TransferPanel::TethMangr1PairingRequested(quint64 ticket, const QString &name, const QString &code)
{
    TethMangr1->answerPairing(ticket, askPairingCode(name, code));
}

void TransferPanel::TethMangr1ConfirmPairing(const QString &name, const QString &code, bool *yes)
{
    *yes = askPairingCode(name, code);
}

void TransferPanel::ListPairedCopies()
{
    LSTPAIRED->clear();
    for (const PairedCopy &copy : TethMangr1->pairedCopies()) {
        auto *item = new QListWidgetItem(tr("%1, certificate %2, paired %3")
                                                 .arg(copy.name,
                                                      shortFingerprint(copy.fingerprint),
                                                      QLocale().toString(copy.when, QLocale::ShortFormat)),
                                         LSTPAIRED);
        item->setData(Qt::UserRole, copy.fingerprint);
    }
    ForgetPairBtn->setEnabled(LSTPAIRED->currentRow() >= 0);
}

void TransferPanel::ForgetPairBtnClick()
{
    const QListWidgetItem *item = LSTPAIRED->currentItem();
    if (!item)
        return;
    if (MessageBox::warning(m_parent,
                            tr("Tillwick"),
                            tr("Forget %1? Files go to it, or come from it, only after both screens show "
                               "the same code again.")
                                    .arg(item->text()),
                            QMessageBox::Yes | QMessageBox::No,
                            QMessageBox::No)
        != QMessageBox::Yes)
        return;
    if (!TethMangr1->forgetPairedCopy(item->data(Qt::UserRole).toByteArray()))
        MessageBox::warning(
                m_parent,
                tr("Tillwick"),
                tr("The list of paired copies could not be written: %1").arg(TethMangr1->errorString()));
}

void TransferPanel::FindDevBtnClick()
{
    FindDevices();
}

void TransferPanel::FindDevices()
{
    // A search unpairs every copy, the one the files go to as well.
    if (m_sending)
        return;
    CMBUSERS->clearEditText();
    CMBUSERS->clear();
    const QList<RemoteManager> paired = TethMangr1->pairedManagers();
    for (qsizetype i = paired.size() - 1; i >= 0; --i)
        TethMangr1->unpairManager(paired.at(i));
    TethMangr1->discoverManagers();
}

void TransferPanel::TethMangr1EndManagersDiscovery(const QList<RemoteManager> &managers)
{
    for (const RemoteManager &m : managers) {
        if (m.text == kManagerText)
            TethMangr1->pairManager(m);
    }
}

void TransferPanel::TethMangr1EndProfilesDiscovery()
{
    ListPeerProfiles();
}

void TransferPanel::TethMangr1RemoteManagerShutdown()
{
    ListPeerProfiles();
}

void TransferPanel::TethMangr1RequestManagerPassword(const QString &, QString *password)
{
    *password = kPassword;
}

void TransferPanel::ListPeerProfiles()
{
    SendFileBtn->setEnabled(false);
    const QString typed = CMBUSERS->currentText();
    {
        const QSignalBlocker quiet(CMBUSERS);
        CMBUSERS->clear();
        m_peers.clear();
        for (const RemoteProfile &p : TethMangr1->remoteProfiles()) {
            if (p.text.startsWith(kProfilePrefix)) {
                m_peers.append(p);
                // It bears a paired copy's name with another certificate: shown, but sent nothing.
                CMBUSERS->addItem(p.certificateChanged ? tr("%1 (certificate changed)").arg(p.text) : p.text);
            }
        }
        if (CMBUSERS->count() == 0)
            CMBUSERS->setEditText(typed);
    }
    if (CMBUSERS->count() == 0)
        return;
    if (CMBUSERS->currentIndex() < 0)
        CMBUSERS->setCurrentIndex(0);
    // A send under way connects for itself, and enables Send again when it ends.
    if (m_sending)
        return;
    CONNECTED = false; // until the connect ends
    TethMangr1->connectProfile(m_peers.at(CMBUSERS->currentIndex()));
    SendFileBtn->setEnabled(true);
}

void TransferPanel::CMBUSERSChange()
{
    const int chosen = CMBUSERS->currentIndex();
    if (!m_sending && CMBUSERS->count() > 0 && chosen >= 0 && chosen < m_peers.size()) {
        CONNECTED = false;
        TethMangr1->connectProfile(m_peers.at(chosen));
    }
}

void TransferPanel::TethMangr1ProfileConnected(const QByteArray &copyId, bool ok)
{
    const int chosen = CMBUSERS->currentIndex();
    if (chosen >= 0 && chosen < m_peers.size() && m_peers.at(chosen).copyId == copyId)
        CONNECTED = ok;
    if (!m_sending || !m_sending->connecting || copyId != m_sending->peer.copyId)
        return;
    Sending &sending = *m_sending;
    sending.connecting = false;
    const QString description = kFileHint + kSent[sending.next] + kReceivedSuffix;
    if (!ok || !TethMangr1->sendStream(sending.peer, description, std::move(sending.copies.at(sending.next))))
        fileEnded(false);
}

void TransferPanel::TethMangr1StreamSent(const QByteArray &copyId, bool ok)
{
    if (m_sending && !m_sending->connecting && copyId == m_sending->peer.copyId)
        fileEnded(ok);
}

void TransferPanel::SendFileBtnClick()
{
    if (m_sending) {
        m_hooks.showStatus(tr("The files are still being sent."), 8000);
        return;
    }
    const int chosen = CMBUSERS->currentIndex();
    // A text typed over the list names no copy: nothing is sent.
    if (chosen < 0 || chosen >= m_peers.size() || CMBUSERS->currentText() != CMBUSERS->itemText(chosen)) {
        m_hooks.showStatus(tr("Choose a copy from the list to send to."), 8000);
        return;
    }
    m_parent->setCursor(Qt::WaitCursor);
    SendFileBtn->setCursor(Qt::WaitCursor);
    SendFileBtn->setEnabled(false); // the window keeps answering while it sends
    FindDevBtn->setEnabled(false);
    m_sending = std::make_unique<Sending>();
    m_sending->peer = m_peers.at(chosen);
    const QString failure = snapshotTables(*m_sending);
    if (failure.isEmpty())
        sendNextFile();
    else
        endSending(failure);
}

QString TransferPanel::snapshotTables(Sending &sending)
{
    TableStore *const stores[]
            = {m_stores.holdings(), m_stores.transactions(), m_stores.history(), m_stores.accounts()};
    bool wasOpen[4];
    QString failure;
    for (int i = 0; i < 4; ++i) {
        wasOpen[i] = stores[i]->isOpen();
        // Closing writes what is unwritten; a file left behind its table is not sent.
        if (!stores[i]->close() && failure.isEmpty())
            failure = tr("%1 could not be written before sending.").arg(kSent[i]);
    }
    for (const QLatin1String &name : kSent) {
        if (!failure.isEmpty())
            break;
        sending.copies.push_back(copyAside(m_paths.ROOTPATH + m_paths.FILE_DELIM + name, &failure));
    }
    for (int i = 0; i < 4; ++i) {
        if (wasOpen[i])
            stores[i]->open();
    }
    m_hooks.tablesReopened();
    return failure;
}

void TransferPanel::sendNextFile()
{
    Sending &sending = *m_sending;
    if (sending.next == sending.copies.size()) {
        endSending({});
        return;
    }
    // A connect the choice of copy started may still be opening: its end answers this one too.
    sending.connecting = true;
    if (!TethMangr1->connectProfile(sending.peer)) {
        sending.connecting = false;
        fileEnded(false);
    }
}

void TransferPanel::fileEnded(bool sent)
{
    const QString failure
            = sent ? QString()
                   : tr("%1 could not be sent: %2").arg(kSent[m_sending->next], TethMangr1->errorString());
    // Every file goes over a connection of its own.
    TethMangr1->disconnectProfile(m_sending->peer);
    CONNECTED = false;
    if (!m_sending)
        return;
    if (!sent) {
        endSending(failure);
        return;
    }
    ++m_sending->next;
    sendNextFile();
}

void TransferPanel::endSending(const QString &failure)
{
    const QString peer = m_sending->peer.text;
    m_sending.reset(); // with the copies not sent
    m_parent->unsetCursor();
    SendFileBtn->unsetCursor();
    FindDevBtn->setEnabled(true);
    SendFileBtn->setEnabled(!m_peers.isEmpty());
    if (failure.isEmpty()) {
        m_hooks.showStatus(tr("The four files were sent to %1.").arg(peer), 8000);
        emit sendEnded(true);
        return;
    }
    m_hooks.showStatus(QString(), 0); // cleared
    // Told from the event loop: the box runs events, and the socket whose signal brought the
    // failure may go meanwhile.
    QTimer::singleShot(0, this, [this, peer, failure] {
        MessageBox::warning(
                m_parent, tr("Tillwick"), tr("The transfer to %1 failed.\n\n%2").arg(peer, failure));
        emit sendEnded(false);
    });
}

void TransferPanel::TetheringAppProfile1ResourceReceived(const ReceivedResource &resource)
{
    if (!resource.hint.startsWith(kFileHint))
        return;
    const QString name = resource.hint.mid(kFileHint.size());
    const QString sentName = sentFileOf(name);
    if (sentName.isEmpty())
        return; // not one of the four: no other name, and no path, is ever written
    // Its own waiting name, so a file sent twice never meets its earlier copy.
    const QString part = m_paths.ROOTPATH + m_paths.FILE_DELIM + name + QStringLiteral(".part")
                         + QString::number(++m_receivedParts);
    if (!resource.keepAs(part)) {
        QFile::remove(part);
        m_hooks.showStatus(
                tr("The copy of %1 from %2 could not be kept.").arg(sentName, resource.senderProfile), 8000);
        return;
    }
    ReceivedFile item{resource, sentName, part};
    item.from.data = nullptr;
    m_receivedChecks->enqueue(std::move(item));
}

void TransferPanel::receivedFileChecked(const ReceivedFile &item)
{
    const ReceivedResource &from = item.from;
    const QString name = item.sentName + kReceivedSuffix;
    // One transfer is the four files of one sender, starting with the first of them.
    if (from.senderId != m_receivingFrom || item.sentName == kSent[0]) {
        m_receivingFrom = from.senderId;
        m_receivedNames.clear();
        m_receivedSummary.clear();
        WKRECV_COUNT = 0;
    }
    const QString target = m_paths.ROOTPATH + m_paths.FILE_DELIM + name;
    // Only a whole table of the right layout takes the received name.
    if (item.rows < 0
        || std::rename(QFile::encodeName(item.part).constData(), QFile::encodeName(target).constData())
                   != 0) {
        QFile::remove(item.part);
        m_hooks.showStatus(
                tr("A damaged copy of %1 from %2 was not kept.").arg(item.sentName, from.senderProfile),
                8000);
        return;
    }
    if (!m_receivedNames.contains(name))
        m_receivedNames.append(name);
    m_receivedSummary
            += (item.rows == 1 ? tr("%1: 1 row\n")
                               : tr("%1: %2 rows\n").arg(QStringLiteral("%1"), QString::number(item.rows)))
                       .arg(item.sentName);
    m_receivedSender = tr("From %1 at %2, certificate %3")
                               .arg(from.senderProfile,
                                    from.senderAddress.toString(),
                                    shortFingerprint(from.senderFingerprint));
    WKRECV_COUNT = qint32(m_receivedNames.size());
    if (WKRECV_COUNT == 4)
        askAboutReceivedWhenQuiet();
}

void TransferPanel::askAboutReceivedWhenQuiet()
{
    if (WKRECV_COUNT < 4)
        return; // another transfer began meanwhile; its fourth file asks again
    // Keys typed while the box pops up would answer it: it waits until the typing pauses, and
    // for a quote run or another question to end.
    qint64 wait = m_typingPause->waitLeft(m_typingPause->now());
    if (wait == 0 && (m_hooks.windowBusy() || QApplication::activeModalWidget()))
        wait = 500;
    if (wait > 0) {
        m_receivedAsk->start(int(wait));
        return;
    }
    askAboutReceived();
}

void TransferPanel::askAboutReceived()
{
    // Captions without mnemonics: a plain "y" typed into the box answers nothing, and Enter is No.
    const auto answer = MessageBox::warning(
            m_parent,
            tr("Tillwick"),
            QStringLiteral("Do You want to Repace all Data with Data just Sent ?") + QStringLiteral("\n\n")
                    + m_receivedSender + QStringLiteral("\n") + m_receivedSummary.trimmed(),
            {{QMessageBox::Yes, tr("Yes")}, {QMessageBox::No, tr("No")}},
            QMessageBox::No);
    m_receivingFrom.clear();
    m_receivedNames.clear();
    m_receivedSummary.clear();
    WKRECV_COUNT = 0;
    // Nothing was closed, so this copy goes on as it was; the received copies stay in the folder.
    if (answer != QMessageBox::Yes || !m_hooks.dropTransactionBeingEntered()) {
        m_hooks.showStatus(tr("The data just sent was not taken in."), 8000);
        return;
    }
    QString failed;
    if (!receivedCopiesAreWhole(&failed)) {
        MessageBox::warning(
                m_parent, tr("Tillwick"), tr("Nothing was replaced: %1 could not be read.").arg(failed));
        return;
    }
    if (!replaceWithReceived(&failed))
        MessageBox::warning(m_parent, tr("Tillwick"), tr("%1 could not be replaced.").arg(failed));
    // What else arrived meanwhile belongs to no transfer this copy will answer.
    m_receivedChecks->clear();
    if (startNewCopy)
        startNewCopy();
    m_hooks.closeWindow();
}

bool TransferPanel::receivedCopiesAreWhole(QString *failed) const
{
    // All four or none: every received copy is checked before anything is touched.
    QStringList bad;
    for (const QLatin1String &name : kSent) {
        if (rowsInTable(m_paths.ROOTPATH + m_paths.FILE_DELIM + name + kReceivedSuffix, name) < 0)
            bad << name + kReceivedSuffix;
    }
    *failed = bad.join(QStringLiteral(", "));
    return bad.isEmpty();
}

bool TransferPanel::replaceWithReceived(QString *failed)
{
    QStringList bad;
    m_stores.holdings()->close();
    m_stores.holdingsView()->close();
    m_stores.transactions()->close();
    m_stores.history()->close();
    m_stores.accounts()->close();
    for (const QLatin1String &name : kSent) {
        const QString current = m_paths.ROOTPATH + m_paths.FILE_DELIM + name;
        // The copy arrived readable by this user only; the file it replaces keeps its own rights.
        if (QFile::exists(current))
            QFile::setPermissions(current + kReceivedSuffix, QFile::permissions(current));
        // rename() puts the copy in the current file's place in one step.
        if (std::rename(QFile::encodeName(current + kReceivedSuffix).constData(),
                        QFile::encodeName(current).constData())
            != 0)
            bad << name;
    }
    *failed = bad.join(QStringLiteral(", "));
    return bad.isEmpty();
}

void TransferPanel::changeAdapter(bool checked, int adapter)
{
    if (!checked || m_hooks.recalculating())
        return;
    TethMangr1->setEnabled(false);
    TetheringAppProfile1->setEnabled(false);
    TethMangr1->setAllowedAdapters(PeerManager::Adapter(adapter));
    TethMangr1->setEnabled(true);
    TetheringAppProfile1->setEnabled(true);
}

void TransferPanel::RDIPV4Change()
{
    changeAdapter(RDIPV4->isChecked(), int(PeerManager::Adapter::NetworkV4));
}

void TransferPanel::RDIPV6Change()
{
    changeAdapter(RDIPV6->isChecked(), int(PeerManager::Adapter::NetworkV6));
}
