// Sending every account file to another running copy, and taking such a transfer in.
#include "core/data/Columns.h"
#include "core/data/Layouts.h"
#include "core/data/TableFile.h"
#include "core/data/TableStore.h"
#include "core/transfer/PeerProfile.h"
#include "core/transfer/PeerWire.h"
#include "core/transfer/ReceivedChecks.h"
#include "core/transfer/TypingPause.h"
#include "gui/app/Tillwick.h"
#include "gui/ledger/PurchasesTab.h"
#include "gui/seams/MessageBox.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QLocale>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QStatusBar>
#include <QSysInfo>
#include <QTimer>

#include <cstdio>

namespace {
// Matched against the text of each manager found, so only managers announcing this text are paired
// after discovery.
const QLatin1String kManagerText("TethMangr1");
// Remote profiles are listed only when their text starts with this, so the ":N" suffix added at
// start still matches.
const QLatin1String kProfilePrefix("Tillwick3");
const QLatin1String kPassword("7314"); // the same in every copy
const QLatin1String kFileHint("File");
// Appended to a sent file's name to give its received name, both in the stream description and on
// disk, so a received copy never lands on the live file.
const QLatin1String kReceivedSuffix("2");

// The four files that travel, in the order they are sent.
const QLatin1String kSent[]
        = {TableFileName::Summary, TableFileName::Purchases, TableFileName::History, TableFileName::Accounts};

// The sent file a received name stands for, or nothing: only the four expected names are taken.
QString sentFileOf(const QString &receivedName)
{
    // The received name must equal a sent name plus kReceivedSuffix exactly; a prefix or another
    // suffix does not match.
    for (const QLatin1String &name : kSent) {
        if (receivedName == name + kReceivedSuffix)
            return name;
    }
    // The empty result means "not one of the four", and callers test for it with isEmpty().
    return {};
}

// Only the four files under their received names are taken; anything else is refused unread.
bool isSentStreamName(const QString &description)
{
    // For a description kFileHint + X + kReceivedSuffix, mid() drops the hint and sentFileOf
    // checks X + kReceivedSuffix; any other description is refused before its data is read.
    return description.startsWith(kFileHint) && !sentFileOf(description.mid(kFileHint.size())).isEmpty();
}

// What paired copies call this one.
QString copyName()
{
    // USER is tried first, then USERNAME; when both are empty the name is the host alone,
    // otherwise it takes the form user@host.
    const QString user = qEnvironmentVariable("USER", qEnvironmentVariable("USERNAME"));
    const QString host = QSysInfo::machineHostName();
    return user.isEmpty() ? host : user + QLatin1Char('@') + host;
}

// Rows of a table file of the layout of fileName; -1 when it is not one.
qint64 rowsInTable(const QString &path, const QString &fileName)
{
    // A file that reads as a table with zero rows gives 0, not -1, so only a failed read marks a
    // file as not whole.
    const FieldList fields = fieldsOfFile(fileName);
    Columns rows;
    return TableFile::read(path, &fields, rows) ? qint64(rows.rowCount()) : -1;
}

// Started detached, so the new process outlives this one, which closes right after a received
// transfer is taken in.
void startThisProgramAgain()
{
    QProcess process;
    process.setProgram(QCoreApplication::applicationFilePath());
    process.setWorkingDirectory(QDir::currentPath());
    // The new copy waits for this one to let go of the data folder.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The value is in milliseconds, as the variable's name says.
    env.insert(QStringLiteral("TILLWICK_LOCK_WAIT_MS"), QStringLiteral("15000"));
    process.setProcessEnvironment(env);
    process.startDetached();
}
} // namespace

void TTillwick1::createPeerFacility()
{
    // The receive folder is the data folder itself, which is why received files carry their own
    // names and are renamed over the live files only after the user agrees.
    TethMangr1 = new PeerManager(kManagerText, ROOTPATH, this);
    TethMangr1->setObjectName(QStringLiteral("TethMangr1"));
    TethMangr1->setPassword(kPassword);
    TethMangr1->setReceiveFolder(ROOTPATH);
    TethMangr1->setName(copyName());
    // Incoming streams are filtered by name before anything is written.
    TethMangr1->setStreamNameCheck(isSentStreamName);
    // Each received file is queued and checked with rowsInTable; the answers come back one at a
    // time through receivedFileChecked.
    m_receivedChecks = new ReceivedChecks(rowsInTable, this);
    connect(m_receivedChecks, &ReceivedChecks::checked, this, &TTillwick1::receivedFileChecked);
    // Records typing anywhere in the application, so the question about received data can wait for
    // a pause.
    m_typingPause = new TypingPause(TypingPause::kQuietMs, this);
    m_typingPause->watchApplication();
    // Single-shot: askAboutReceivedWhenQuiet restarts it whenever it still has to wait.
    m_receivedAsk = new QTimer(this);
    m_receivedAsk->setSingleShot(true);
    connect(m_receivedAsk, &QTimer::timeout, this, &TTillwick1::askAboutReceivedWhenQuiet);
    // The text set here is replaced with a numbered one in startPeerFacility.
    TetheringAppProfile1 = new PeerProfile(TethMangr1);
    TetheringAppProfile1->setObjectName(QStringLiteral("TetheringAppProfile1"));
    TetheringAppProfile1->setText(QStringLiteral("Tillwick3"));
    // askAboutReceived calls this only when it is set, so it can be replaced or emptied.
    startNewCopy = startThisProgramAgain;
    connect(TethMangr1,
            &PeerManager::endManagersDiscovery,
            this,
            &TTillwick1::TethMangr1EndManagersDiscovery);
    connect(TethMangr1,
            &PeerManager::endProfilesDiscovery,
            this,
            &TTillwick1::TethMangr1EndProfilesDiscovery);
    connect(TethMangr1,
            &PeerManager::requestManagerPassword,
            this,
            &TTillwick1::TethMangr1RequestManagerPassword);
    connect(TethMangr1,
            &PeerManager::remoteManagerShutdown,
            this,
            &TTillwick1::TethMangr1RemoteManagerShutdown);
    // Both pairing paths end in askPairingCode: a request answers through a ticket, a confirmation
    // through a pointer filled in before the signal returns.
    connect(TethMangr1, &PeerManager::pairingRequested, this, &TTillwick1::TethMangr1PairingRequested);
    // Direct: the sending copy waits for the answer.
    connect(TethMangr1,
            &PeerManager::confirmPairing,
            this,
            &TTillwick1::TethMangr1ConfirmPairing,
            Qt::DirectConnection);
    connect(TethMangr1, &PeerManager::pairedCopiesChanged, this, &TTillwick1::ListPairedCopies);
    // The message stays in the status bar for 8000 ms.
    connect(TethMangr1, &PeerManager::pairingEnded, this, [this](bool paired, const QString &why) {
        StatusBar1->showMessage(paired ? tr("Paired: files from that copy are taken from now on.")
                                       : tr("Not paired: %1").arg(why),
                                8000);
    });
    // Forget only acts on a chosen row; -1 means none is chosen.
    connect(LSTPAIRED, &QListWidget::currentRowChanged, this, [this](int row) {
        ForgetPairBtn->setEnabled(row >= 0);
    });
    connect(ForgetPairBtn, &QPushButton::clicked, this, &TTillwick1::ForgetPairBtnClick);
    // Shown in whole kilobytes: 5000 bytes of 12000 read "Sending: 4 of 11 KB".
    connect(TethMangr1, &PeerManager::sendProgress, this, [this](qint64 sent, qint64 total) {
        StatusBar1->showMessage(tr("Sending: %1 of %2 KB").arg(sent / 1024).arg(total / 1024));
    });
    // Every resource received through the profile goes through
    // TetheringAppProfile1ResourceReceived, which keeps only the four expected names.
    connect(TetheringAppProfile1,
            &PeerProfile::resourceReceived,
            this,
            &TTillwick1::TetheringAppProfile1ResourceReceived);
    connect(FindDevBtn, &QPushButton::clicked, this, &TTillwick1::FindDevBtnClick);
    connect(SendFileBtn, &QPushButton::clicked, this, &TTillwick1::SendFileBtnClick);
    connect(CMBUSERS, &QComboBox::currentIndexChanged, this, &TTillwick1::CMBUSERSChange);
    connect(RDIPV4, &QRadioButton::toggled, this, &TTillwick1::RDIPV4Change);
    connect(RDIPV6, &QRadioButton::toggled, this, &TTillwick1::RDIPV6Change);
}

// The text is given a suffix from 0 to 149, e.g. "Tillwick3:42", before the manager is enabled and
// a search is started.
void TTillwick1::startPeerFacility()
{
    TetheringAppProfile1->setText(QStringLiteral("Tillwick3:")
                                  + QString::number(QRandomGenerator::global()->bounded(150)));
    // A failure to enable is only reported; the profile is enabled and a search is started anyway.
    if (!TethMangr1->setEnabled(true))
        StatusBar1->showMessage(tr("Other copies cannot be found: %1").arg(TethMangr1->errorString()), 8000);
    TetheringAppProfile1->setEnabled(true);
    ListPairedCopies();
    FindDevices();
}

// Both buttons are offered and No is the default, so Enter alone never pairs.
bool TTillwick1::askPairingCode(const QString &name, const QString &code)
{
    const QString text = QStringLiteral("Does the other screen show %1?").arg(code) + QStringLiteral("\n\n")
                         + tr("Pairing with %1. Answer Yes only if the other screen shows the same code: "
                              "files are then sent between the two copies without this question.")
                                   .arg(name.isEmpty() ? tr("another copy") : name);
    return MessageBox::warning(
                   this, tr("Tillwick"), text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
           == QMessageBox::Yes;
}

void TTillwick1::TethMangr1PairingRequested(quint64 ticket, const QString &name, const QString &code)
{
    TethMangr1->answerPairing(ticket, askPairingCode(name, code));
}

void TTillwick1::TethMangr1ConfirmPairing(const QString &name, const QString &code, bool *yes)
{
    *yes = askPairingCode(name, code);
}

// Each item keeps its full fingerprint in Qt::UserRole, which is what ForgetPairBtnClick passes
// on; the text only shows a short form.
void TTillwick1::ListPairedCopies()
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

// Nothing happens unless a row is chosen and the user answers Yes; a failure to save the list is
// shown in a box.
void TTillwick1::ForgetPairBtnClick()
{
    const QListWidgetItem *item = LSTPAIRED->currentItem();
    if (!item)
        return;
    if (MessageBox::warning(this,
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
                this,
                tr("Tillwick"),
                tr("The list of paired copies could not be written: %1").arg(TethMangr1->errorString()));
}

void TTillwick1::FindDevBtnClick()
{
    FindDevices();
}

// Every manager paired before is unpaired, walking a copy of the list from its end, and a new
// discovery starts; its end pairs again only managers whose text is kManagerText.
void TTillwick1::FindDevices()
{
    CMBUSERS->clearEditText();
    CMBUSERS->clear();
    const QList<RemoteManager> paired = TethMangr1->pairedManagers();
    for (qsizetype i = paired.size() - 1; i >= 0; --i)
        TethMangr1->unpairManager(paired.at(i));
    TethMangr1->discoverManagers();
}

void TTillwick1::TethMangr1EndManagersDiscovery(const QList<RemoteManager> &managers)
{
    for (const RemoteManager &m : managers) {
        if (m.text == kManagerText)
            TethMangr1->pairManager(m);
    }
}

void TTillwick1::TethMangr1EndProfilesDiscovery()
{
    ListPeerProfiles();
}

void TTillwick1::TethMangr1RemoteManagerShutdown()
{
    ListPeerProfiles();
}

void TTillwick1::TethMangr1RequestManagerPassword(const QString &, QString *password)
{
    *password = kPassword;
}

// Send stays disabled until a profile is found and a connect is started.
void TTillwick1::ListPeerProfiles()
{
    SendFileBtn->setEnabled(false);
    const QString typed = CMBUSERS->currentText();
    {
        // Blocks CMBUSERSChange while the list is rebuilt, so no connect starts halfway; index i
        // of CMBUSERS always names m_peers[i], and the send and change handlers depend on that.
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
        // With nothing found, the text the user had typed is put back rather than lost.
        if (CMBUSERS->count() == 0)
            CMBUSERS->setEditText(typed);
    }
    if (CMBUSERS->count() == 0)
        return;
    if (CMBUSERS->currentIndex() < 0)
        CMBUSERS->setCurrentIndex(0);
    // CONNECTED records only whether this connect call succeeded.
    CONNECTED = TethMangr1->connectProfile(m_peers.at(CMBUSERS->currentIndex()));
    SendFileBtn->setEnabled(true);
}

// An index outside m_peers, as while the list is empty, starts no connect.
void TTillwick1::CMBUSERSChange()
{
    const int chosen = CMBUSERS->currentIndex();
    if (CMBUSERS->count() > 0 && chosen >= 0 && chosen < m_peers.size())
        CONNECTED = TethMangr1->connectProfile(m_peers.at(chosen));
}

void TTillwick1::SendFileBtnClick()
{
    const int chosen = CMBUSERS->currentIndex();
    // A text typed over the list names no copy: nothing is sent.
    if (chosen < 0 || chosen >= m_peers.size() || CMBUSERS->currentText() != CMBUSERS->itemText(chosen)) {
        StatusBar1->showMessage(tr("Choose a copy from the list to send to."), 8000);
        return;
    }
    const RemoteProfile peer = m_peers.at(chosen);
    setCursor(Qt::WaitCursor);
    SendFileBtn->setCursor(Qt::WaitCursor);
    SendFileBtn->setEnabled(false); // the window keeps answering while it sends
    FindDevBtn->setEnabled(false);
    // All four tables are closed while their files are read, and at 399 only those that were open
    // are opened again.
    TableStore *const stores[] = {ClientDataSet1, ClientDataSet2, ClientDataSet3, ClientDataSet4};
    bool wasOpen[4];
    for (int i = 0; i < 4; ++i) {
        wasOpen[i] = stores[i]->isOpen();
        stores[i]->close();
    }
    QString failure;
    for (const QLatin1String &name : kSent) {
        const QString path = ROOTPATH + FILE_DELIM + name;
        const QString description = kFileHint + name + kReceivedSuffix;
        // Each file reconnects if needed, because the previous file's connection was closed at
        // 392.
        if (!CONNECTED)
            CONNECTED = TethMangr1->connectProfile(peer);
        QFile file(path);
        bool sent = false;
        if (!file.open(QIODevice::ReadOnly))
            failure = tr("%1 could not be read: %2").arg(QDir::toNativeSeparators(path), file.errorString());
        else if (!CONNECTED || !TethMangr1->sendStream(peer, description, file))
            failure = tr("%1 could not be sent: %2").arg(name, TethMangr1->errorString());
        else
            sent = true;
        file.close();
        // Every file, sent or not, ends its connection and clears CONNECTED.
        TethMangr1->disconnectProfile(peer);
        CONNECTED = false;
        // The first failure stops the loop, so the files after it are not sent; failure holds that
        // one message.
        if (!sent)
            break;
    }
    unsetCursor();
    SendFileBtn->unsetCursor();
    for (int i = 0; i < 4; ++i) {
        if (wasOpen[i])
            stores[i]->open();
    }
    followHistoryLoad();
    FindDevBtn->setEnabled(true);
    // Send is enabled again only when a copy is listed.
    SendFileBtn->setEnabled(!m_peers.isEmpty());
    if (!failure.isEmpty()) {
        StatusBar1->clearMessage();
        MessageBox::warning(
                this, tr("Tillwick"), tr("The transfer to %1 failed.\n\n%2").arg(peer.text, failure));
        return;
    }
    StatusBar1->showMessage(tr("The four files were sent to %1.").arg(peer.text), 8000);
}

void TTillwick1::TetheringAppProfile1ResourceReceived(const ReceivedResource &resource)
{
    if (!resource.hint.startsWith(kFileHint))
        return;
    // Strips the hint: kFileHint + X leaves X, which must be one of the received names.
    const QString name = resource.hint.mid(kFileHint.size());
    const QString sentName = sentFileOf(name);
    if (sentName.isEmpty())
        return; // not one of the four: no other name, and no path, is ever written
    // Its own waiting name, so a file sent twice never meets its earlier copy.
    const QString part
            = ROOTPATH + FILE_DELIM + name + QStringLiteral(".part") + QString::number(++m_receivedParts);
    if (!resource.keepAs(part)) {
        // A failed keep may leave part of the file, which is removed.
        QFile::remove(part);
        StatusBar1->showMessage(
                tr("The copy of %1 from %2 could not be kept.").arg(sentName, resource.senderProfile), 8000);
        return;
    }
    ReceivedFile item{resource, sentName, part};
    // The queued item keeps the path of the part file, and its data pointer is emptied.
    item.from.data = nullptr;
    m_receivedChecks->enqueue(std::move(item));
}

void TTillwick1::receivedFileChecked(const ReceivedFile &item)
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
    const QString target = ROOTPATH + FILE_DELIM + name;
    // Only a whole table of the right layout takes the received name.
    if (item.rows < 0
        || std::rename(QFile::encodeName(item.part).constData(), QFile::encodeName(target).constData())
                   != 0) {
        QFile::remove(item.part);
        StatusBar1->showMessage(
                tr("A damaged copy of %1 from %2 was not kept.").arg(item.sentName, from.senderProfile),
                8000);
        return;
    }
    // A file received twice in one transfer counts once, so the count reaches 4 only with four
    // different names.
    if (!m_receivedNames.contains(name))
        m_receivedNames.append(name);
    // For 12 rows, arg() first yields "%1: 12 rows\n", and the second arg() puts the file's name
    // in place of %1.
    m_receivedSummary
            += (item.rows == 1 ? tr("%1: 1 row\n")
                               : tr("%1: %2 rows\n").arg(QStringLiteral("%1"), QString::number(item.rows)))
                       .arg(item.sentName);
    // Rewritten with each file; the count is reset on a change of sender, so it names the sender
    // of all four.
    m_receivedSender = tr("From %1 at %2, certificate %3")
                               .arg(from.senderProfile,
                                    from.senderAddress.toString(),
                                    shortFingerprint(from.senderFingerprint));
    WKRECV_COUNT = qint32(m_receivedNames.size());
    // The question is asked only on the fourth name, through the wait below.
    if (WKRECV_COUNT == 4)
        askAboutReceivedWhenQuiet();
}

void TTillwick1::askAboutReceivedWhenQuiet()
{
    // The timer may fire after a new transfer has reset the count.
    if (WKRECV_COUNT < 4)
        return; // another transfer began meanwhile; its fourth file asks again
    // Keys typed while the box pops up would answer it: it waits until the typing pauses, and
    // for a quote run or another question to end.
    qint64 wait = m_typingPause->waitLeft(m_typingPause->now());
    // While a quote run, SKIP_FLG or a modal box is active, it asks again every 500 ms.
    if (wait == 0 && (quoteBusy() || SKIP_FLG || QApplication::activeModalWidget()))
        wait = 500;
    if (wait > 0) {
        m_receivedAsk->start(int(wait));
        return;
    }
    askAboutReceived();
}

void TTillwick1::askAboutReceived()
{
    // Captions without mnemonics: a plain "y" typed into the box answers nothing, and Enter is No.
    const auto answer = MessageBox::warning(
            this,
            tr("Tillwick"),
            QStringLiteral("Do You want to Repace all Data with Data just Sent ?") + QStringLiteral("\n\n")
                    + m_receivedSender + QStringLiteral("\n") + m_receivedSummary.trimmed(),
            {{QMessageBox::Yes, tr("Yes")}, {QMessageBox::No, tr("No")}},
            QMessageBox::No);
    // The state is cleared before any answer is acted on, so a later transfer starts from nothing
    // whatever happens here.
    m_receivingFrom.clear();
    m_receivedNames.clear();
    m_receivedSummary.clear();
    WKRECV_COUNT = 0;
    // Nothing was closed, so this copy goes on as it was; the received copies stay in the folder.
    if (answer != QMessageBox::Yes || !m_purchases->dropTransactionBeingEntered()) {
        StatusBar1->showMessage(tr("The data just sent was not taken in."), 8000);
        return;
    }
    QString failed;
    // The copies are read again here, since they sit in the folder and may have changed after they
    // were checked.
    if (!receivedCopiesAreWhole(&failed)) {
        MessageBox::warning(
                this, tr("Tillwick"), tr("Nothing was replaced: %1 could not be read.").arg(failed));
        return;
    }
    // A failed replace is reported, but the new copy is still started and this window closed.
    if (!replaceWithReceived(&failed))
        MessageBox::warning(this, tr("Tillwick"), tr("%1 could not be replaced.").arg(failed));
    // What else arrived meanwhile belongs to no transfer this copy will answer.
    m_receivedChecks->clear();
    if (startNewCopy)
        startNewCopy();
    close();
}

bool TTillwick1::receivedCopiesAreWhole(QString *failed) const
{
    // All four or none: every received copy is checked before anything is touched.
    QStringList bad;
    for (const QLatin1String &name : kSent) {
        if (rowsInTable(ROOTPATH + FILE_DELIM + name + kReceivedSuffix, name) < 0)
            bad << name + kReceivedSuffix;
    }
    *failed = bad.join(QStringLiteral(", "));
    return bad.isEmpty();
}

bool TTillwick1::replaceWithReceived(QString *failed)
{
    QStringList bad;
    // Five tables are closed so that no open table is on one of the files renamed below.
    ClientDataSet1->close();
    ClientDataSet6->close();
    ClientDataSet2->close();
    ClientDataSet3->close();
    ClientDataSet4->close();
    // Each file is renamed on its own; names whose rename fails are collected and the rest go on.
    for (const QLatin1String &name : kSent) {
        const QString current = ROOTPATH + FILE_DELIM + name;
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

// toggled fires for the button turned off as well; only the one turned on acts, and nothing
// changes while SKIP_FLG is set.
void TTillwick1::changeAdapter(bool checked, int adapter)
{
    if (!checked || SKIP_FLG)
        return;
    // The adapter is changed between disabling and enabling the manager and the profile, so both
    // start again on the chosen one.
    TethMangr1->setEnabled(false);
    TetheringAppProfile1->setEnabled(false);
    TethMangr1->setAllowedAdapters(PeerManager::Adapter(adapter));
    TethMangr1->setEnabled(true);
    TetheringAppProfile1->setEnabled(true);
}

void TTillwick1::RDIPV4Change()
{
    changeAdapter(RDIPV4->isChecked(), int(PeerManager::Adapter::NetworkV4));
}

void TTillwick1::RDIPV6Change()
{
    changeAdapter(RDIPV6->isChecked(), int(PeerManager::Adapter::NetworkV6));
}
