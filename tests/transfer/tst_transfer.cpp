// The main window taking in a transfer from another copy (a peer manager in this test): the
// first three files kept aside, the question with the fourth, Yes and No, and hostile senders
// that must leave every data file as it was.
#include "core/data/Layouts.h"
#include "core/data/Stores.h"
#include "core/data/TableStore.h"
#include "core/transfer/PeerManager.h"
#include "gui/app/Tillwick.h"
#include "gui/app/Windows.h"
#include "gui/binding/StringGrid.h"
#include "gui/seams/MessageBox.h"
#include "gui/transfer/TransferPanel.h"
#include "support/AppSession.h"
#include "support/PeerCalls.h"
#include "support/Records.h"
#include "support/WindowDriver.h"

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFrame>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <memory>

namespace {
// The four tables that travel, in the order they are sent; a sender's index into this list picks
// both the file and its hint, and the window's send is expected to deliver them in this same
// order.
const QStringList kFour = {QStringLiteral("Summary.cds"),
                           QStringLiteral("Purchases.cds"),
                           QStringLiteral("History.cds"),
                           QStringLiteral("Accounts.cds")};

// A file that cannot be opened reads as an empty array, so a missing file and an empty file
// compare equal here.
QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Maps each file name to its bytes, so two snapshots are equal only when the same names hold the
// same bytes. The wildcard "*.cds" matches whole names, so the received copies ending in ".cds2"
// stay out of the snapshot, and a folder that only gained those copies still compares equal to the
// snapshot taken before.
QMap<QString, QByteArray> dataFiles(AppSession &app)
{
    QMap<QString, QByteArray> files;
    for (const QFileInfo &info :
         QDir(app.dataPath(QString())).entryInfoList({QStringLiteral("*.cds")}, QDir::Files))
        files.insert(info.fileName(), bytesOf(info.filePath()));
    return files;
}

// Another copy: its own four tables, and a manager paired with the window's.
struct Sender
{
    QTemporaryDir dir;
    // Created with the same name the window's manager is looked up by, and kept in the sender's
    // own temporary folder.
    std::unique_ptr<PeerManager> manager;
    // The window's profile as this manager sees it, set by findWindow and used by every later
    // connect and send.
    RemoteProfile window;
    // Read when the pairing is confirmed, not when the lambda is made, so a test may change it
    // after construction.
    bool sayYes = true; // its user's answer to the pairing code

    // Seeds one record per table under account "200", with the given symbol, in the sender's
    // folder, so a replaced holdings table later shows exactly one row with that symbol.
    explicit Sender(const QString &profile, const QString &symbol = QStringLiteral("SEND"))
        : manager(std::make_unique<PeerManager>(QStringLiteral("TethMangr1"), dir.path()))
    {
        seedTable(file(kFour[0]), kFour[0], {holdingRecord(QStringLiteral("200"), symbol, 3, 10, 9)});
        seedTable(file(kFour[1]),
                  kFour[1],
                  {transactionRecord(QStringLiteral("200"), symbol, QStringLiteral("Purchase"), 3, 9)});
        seedTable(file(kFour[2]), kFour[2], {historyRecord(QStringLiteral("200"), symbol, 3, 10)});
        seedTable(file(kFour[3]),
                  kFour[3],
                  {accountRecord(QStringLiteral("200"), QStringLiteral("Sent"), QString())});
        // The profile text is what the window's replace question must name.
        manager->setProfileText(profile);
        manager->setDiscoveryTime(300);
        // The sender answers a password request through the window's own handler, so both sides
        // get their password from that one handler.
        QObject::connect(manager.get(),
                         &PeerManager::requestManagerPassword,
                         manager.get(),
                         [](const QString &t, QString *p) {
                             Tillwick1->transfer()->TethMangr1RequestManagerPassword(t, p);
                         });
        // The lambda captures this, so the Sender must stay where it was built for as long as its
        // manager can ask.
        QObject::connect(manager.get(),
                         &PeerManager::confirmPairing,
                         manager.get(),
                         [this](const QString &, const QString &, bool *yes) { *yes = sayYes; });
    }
    QString file(const QString &name) const { return dir.filePath(name); }

    // Found, and paired by the code: the window's user answers Yes.
    bool pairWithWindow()
    {
        // Any failed step returns false before a Yes is queued, so no stray answer is left
        // waiting.
        if (!findWindow() || !connectNow(*manager, window))
            return false;
        // Queued before pairing, because pairing makes the window ask its user to compare the
        // code.
        MessageBox::setNextAnswer(QMessageBox::Yes);
        const bool paired = pairNow(*manager, window);
        // Dropped after pairing so each later send opens its own connection, as send does.
        manager->disconnectProfile(window);
        return paired;
    }

    // Enables the manager, waits up to 5 s for discovery to end, pairs with the window's manager,
    // and takes the first profile it then lists. It pairs the managers only; the profile itself
    // stays unpaired, which is what the refusal test relies on.
    bool findWindow()
    {
        if (!manager->setEnabled(true))
            return false;
        QSignalSpy found(manager.get(), &PeerManager::endManagersDiscovery);
        manager->discoverManagers();
        if (!found.wait(5000))
            return false;
        // The signal's first argument carries the list; reading it needs the metatype registered
        // in initTestCase.
        const auto managers = found.at(0).at(0).value<QList<RemoteManager>>();
        for (const RemoteManager &m : managers) {
            // Only the manager whose copy id matches the window's is paired; a failure to pair
            // that one fails the whole find, while other managers are ignored.
            if (m.copyId == control<PeerManager>("TethMangr1")->copyId() && !pairManagerNow(*manager, m))
                return false;
        }
        if (manager->remoteProfiles().isEmpty())
            return false;
        window = manager->remoteProfiles().at(0);
        return true;
    }

    // Each stream over a connection of its own, as the program sends.
    bool send(const QString &hint, const QByteArray &bytes)
    {
        if (!connectNow(*manager, window))
            return false;
        const bool sent = sendNow(*manager, window, hint, bytes);
        manager->disconnectProfile(window);
        return sent;
    }
    bool sendFile(int i)
    {
        // For index 0 the hint is "FileSummary.cds2", and the bytes are the sender's own
        // Summary.cds.
        return send(QStringLiteral("File") + kFour.at(i) + u'2', bytesOf(file(kFour.at(i))));
    }
};

// A copy the window sends to: its user answers the pairing code Yes, and it keeps what arrives.
struct Recipient
{
    QTemporaryDir dir;
    std::unique_ptr<PeerManager> manager;
    // Filled in arrival order, so index i pairs with the i-th entry of bytes.
    QStringList hints;
    QList<QByteArray> bytes;

    explicit Recipient(const QString &profile)
        : manager(std::make_unique<PeerManager>(QStringLiteral("TethMangr1"), dir.path()))
    {
        // Asked with empty text from the window's handler, so the recipient ends up with the same
        // password the window uses.
        QString password;
        Tillwick1->transfer()->TethMangr1RequestManagerPassword(QString(), &password);
        manager->setPassword(password);
        manager->setProfileText(profile);
        manager->setReceiveFolder(dir.path());
        // Every pairing request is accepted at once, leaving only the window's side to answer.
        QObject::connect(manager.get(),
                         &PeerManager::pairingRequested,
                         manager.get(),
                         [this](quint64 ticket) { manager->answerPairing(ticket, true); });
        QObject::connect(manager.get(),
                         &PeerManager::resourceReceived,
                         manager.get(),
                         [this](const ReceivedResource &r) {
                             hints.append(r.hint);
                             // The data is read when it arrives, since the test compares the bytes
                             // after the send has ended.
                             bytes.append(r.data->readAll());
                         });
    }

    // Found by the window's Find, listed, and Send ready.
    bool foundByWindow()
    {
        // Enabled first, so the window's Find can discover it.
        if (!manager->setEnabled(true))
            return false;
        control<QPushButton>("FindDevBtn")->click();
        // Waits up to 10 s for the users list to fill and for Send to become enabled, which is
        // when a send can begin.
        return QTest::qWaitFor(
                [] {
                    return control<QComboBox>("CMBUSERS")->count() > 0
                           && control<QPushButton>("SendFileBtn")->isEnabled();
                },
                10000);
    }
};

// While a send goes, Send and Find are off and the window shows the hourglass.
bool windowSending()
{
    // All three must hold together; any one alone does not mark a send in progress.
    return !control<QPushButton>("SendFileBtn")->isEnabled()
           && !control<QPushButton>("FindDevBtn")->isEnabled()
           && Tillwick1->cursor().shape() == Qt::WaitCursor;
}

// Which of the four tables that travel are open.
QList<bool> tablesOpen()
{
    // In the order of kFour, by what each file is seeded with: holdings in Summary, transactions
    // in Purchases, history in History, accounts in Accounts.
    const Stores &stores = *Tillwick1->stores();
    return {stores.holdings()->isOpen(),
            stores.transactions()->isOpen(),
            stores.history()->isOpen(),
            stores.accounts()->isOpen()};
}

// The program with data of its own, started, watched for a restart.
struct Receiver
{
    AppSession app;
    bool restarted = false;
    QMap<QString, QByteArray> before; // its data files

    // Account "100" with a purchase of 5 IBM, so its data differs from every sender's, and a
    // replaced or kept table can be told apart.
    Receiver()
    {
        seedAndStart(
                app,
                {{accountRecord(QStringLiteral("100"), QStringLiteral("Mine"), QStringLiteral("A"))},
                 {holdingRecord(QStringLiteral("100"), QStringLiteral("IBM"), 5, 100, 90)},
                 {transactionRecord(
                         QStringLiteral("100"), QStringLiteral("IBM"), QStringLiteral("Purchase"), 5, 90)},
                 {historyRecord(QStringLiteral("100"), QStringLiteral("IBM"), 5, 100)}});
        // Set so a Yes only raises the flag instead of starting another copy.
        Tillwick1->transfer()->setStartNewCopy([this] { restarted = true; });
        // Taken after start, so the snapshot is of the folder as the running program left it.
        before = dataFiles(app);
    }
};
} // namespace

class TestTransfer : public QObject
{
    Q_OBJECT

private slots:
    // QSignalSpy can only keep an argument whose type is registered.
    void initTestCase() { qRegisterMetaType<QList<RemoteManager>>(); }
    void init() { MessageBox::setNextAnswer(QMessageBox::NoButton); }
    void wholeTransferAsksOnceAllFourArrived_data();
    void wholeTransferAsksOnceAllFourArrived();
    void hostileSendersChangeNothing_data();
    void hostileSendersChangeNothing();
    void filesFromTwoSendersNeverAddUp();
    void unpairedSenderIsRefused_data();
    void unpairedSenderIsRefused();
    void pairedCopiesListedAndForgotten();
    void questionWaitsForTypingToPause();
    void yesWithTransactionHalfEntered_data();
    void yesWithTransactionHalfEntered();
    void windowAnswersWhileItSends();
    void secondSendAndFindWaitForTheFirst();
    void connectionLostMidSendLeavesTheWindowUsable();
};

void TestTransfer::wholeTransferAsksOnceAllFourArrived_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("Yes replaces the four") << true;
    QTest::newRow("No keeps the data") << false;
}

// The first three files must be kept aside with no question; the fourth brings one question, whose
// answer decides between replacing the four tables and keeping them.
void TestTransfer::wholeTransferAsksOnceAllFourArrived()
{
    QFETCH(bool, yes);
    Receiver receiver;
    AppSession &app = receiver.app;
    const QMap<QString, QByteArray> &before = receiver.before;
    QVERIFY(before.contains(QStringLiteral("Options.cds")));
    // Taken before the transfer, to check that replaced files keep the rights the old ones had.
    const QFile::Permissions rights = QFile::permissions(app.dataPath(QStringLiteral("Summary.cds")));

    Sender sender(QStringLiteral("Tillwick3:99"));
    QVERIFY(sender.pairWithWindow());
    // Counts are compared against this baseline, since pairing itself already asked once.
    const int asked = MessageBox::askedCount();
    for (int i = 0; i < 3; ++i) {
        QVERIFY(sender.sendFile(i));
        // Each arrival lands beside the data as its name with "2" appended, byte for byte the
        // sender's file.
        QTRY_COMPARE(bytesOf(app.dataPath(kFour.at(i) + u'2')), bytesOf(sender.file(kFour.at(i))));
    }
    QCOMPARE(MessageBox::askedCount(), asked);
    QCOMPARE(Tillwick1->transfer()->receivedCount(), 3);
    // Holds because the snapshot leaves out the ".cds2" copies: the live tables are untouched
    // until the answer.
    QCOMPARE(dataFiles(app), before);

    // Queued before the fourth file, since the question comes while that file is handled.
    MessageBox::setNextAnswer(yes ? QMessageBox::Yes : QMessageBox::No);
    QVERIFY(sender.sendFile(3));
    QTRY_COMPARE(MessageBox::askedCount(), asked + 1);
    const QString question = MessageBox::lastText();
    QVERIFY2(question.startsWith(QStringLiteral("Do You want to Repace all Data with Data just Sent ?")),
             qPrintable(question));
    QVERIFY2(question.contains(QStringLiteral("Tillwick3:99"))
                     && question.contains(shortFingerprint(sender.manager->fingerprint())),
             qPrintable(question));
    // No is the default, so a stray Enter keeps the data.
    QCOMPARE(MessageBox::lastDefaultButton(), QMessageBox::No);
    // No changes nothing, so nothing needs to start again.
    QCOMPARE(receiver.restarted, yes);
    QCOMPARE(Tillwick1->isVisible(), !yes);
    // Zero after either answer, so a later transfer starts counting afresh.
    QCOMPARE(Tillwick1->transfer()->receivedCount(), 0);

    const QMap<QString, QByteArray> after = dataFiles(app);
    for (const QString &name : kFour) {
        if (yes) {
            QCOMPARE(after.value(name), bytesOf(sender.file(name)));
            // Replaced files keep the rights the old Summary.cds had.
            QCOMPARE(QFile::permissions(app.dataPath(name)), rights);
            // After Yes the received copies are gone; after No they stay beside the kept data.
            QVERIFY(!QFile::exists(app.dataPath(name + u'2')));
        } else {
            QCOMPARE(after.value(name), before.value(name));
            QVERIFY(QFile::exists(app.dataPath(name + u'2')));
        }
    }
    // Never sent, never replaced.
    QCOMPARE(after.value(QStringLiteral("HistoryArcv.cds")), before.value(QStringLiteral("HistoryArcv.cds")));
    QVERIFY(after.contains(QStringLiteral("Options.cds")));
    // After Yes the program is started again to show the replaced holdings load: one row, with the
    // sender's symbol.
    app.stop();
    if (yes) {
        app.start();
        QCOMPARE(Tillwick1->stores()->holdings()->recordCount(), 1);
        QCOMPARE(Tillwick1->stores()->holdings()->value(QStringLiteral("Symbol")).toString(),
                 QStringLiteral("SEND"));
    }
}

void TestTransfer::hostileSendersChangeNothing_data()
{
    QTest::addColumn<QString>("hint");
    QTest::addColumn<QString>("bytes"); // a file of the sender's, or raw text
    // Each row sends one hint with one payload; every row must leave the data folder and its
    // parent exactly as they were.
    QTest::newRow("a path out of the folder")
            << QStringLiteral("File../Summary.cds2") << QStringLiteral("Summary.cds");
    QTest::newRow("a path into the folder")
            << QStringLiteral("File/tmp/Summary.cds2") << QStringLiteral("Summary.cds");
    QTest::newRow("not a file") << QStringLiteral("Summary.cds2") << QStringLiteral("Summary.cds");
    QTest::newRow("a file that never travels")
            << QStringLiteral("FileOptions.cds2") << QStringLiteral("Summary.cds");
    QTest::newRow("the current name itself")
            << QStringLiteral("FileSummary.cds") << QStringLiteral("Summary.cds");
    QTest::newRow("a damaged table") << QStringLiteral("FileSummary.cds2")
                                     << QStringLiteral("raw: not a table");
    QTest::newRow("another layout") << QStringLiteral("FileSummary.cds2") << QStringLiteral("Accounts.cds");
}

void TestTransfer::hostileSendersChangeNothing()
{
    QFETCH(QString, hint);
    QFETCH(QString, bytes);
    Receiver receiver;
    AppSession &app = receiver.app;
    const QMap<QString, QByteArray> &before = receiver.before;
    Sender sender(QStringLiteral("Tillwick3:7"));
    QVERIFY(sender.pairWithWindow());
    // Hidden entries are listed too, so a stray file of any kind would show up.
    const QStringList entries = QDir(app.dataPath(QString())).entryList(QDir::AllEntries | QDir::Hidden);
    const QStringList above = QDir(app.dir().path()).entryList(QDir::AllEntries | QDir::Hidden);
    // A "raw: " prefix sends the rest as text: "raw: not a table" sends "not a table"; any other
    // value names one of the sender's files.
    const QByteArray payload
            = bytes.startsWith(QStringLiteral("raw: ")) ? bytes.mid(5).toUtf8() : bytesOf(sender.file(bytes));
    const int asked = MessageBox::askedCount();
    // Sent four times over, so a count of streams alone would ask.
    for (int i = 0; i < 4; ++i)
        sender.send(hint, payload);
    // Gives the window time to handle all four streams before the counts are checked.
    QTest::qWait(100);
    QCOMPARE(MessageBox::askedCount(), asked);
    QVERIFY(!receiver.restarted);
    QCOMPARE(Tillwick1->transfer()->receivedCount(), 0);
    QCOMPARE(dataFiles(app), before);
    QCOMPARE(QDir(app.dataPath(QString())).entryList(QDir::AllEntries | QDir::Hidden), entries);
    QCOMPARE(QDir(app.dir().path()).entryList(QDir::AllEntries | QDir::Hidden), above);
}

// All four names arrive between the two senders, and Summary and History arrive twice, yet no
// single sender sent all four, so no question may come.
void TestTransfer::filesFromTwoSendersNeverAddUp()
{
    Receiver receiver;
    AppSession &app = receiver.app;
    const QMap<QString, QByteArray> &before = receiver.before;
    Sender first(QStringLiteral("Tillwick3:1"));
    Sender second(QStringLiteral("Tillwick3:2"));
    QVERIFY(first.pairWithWindow());
    QVERIFY(second.pairWithWindow());
    const int asked = MessageBox::askedCount();
    QVERIFY(first.sendFile(0));
    QVERIFY(first.sendFile(1));
    QVERIFY(second.sendFile(2));
    QVERIFY(second.sendFile(3));
    QVERIFY(first.sendFile(2));
    QTest::qWait(100);
    QCOMPARE(MessageBox::askedCount(), asked);
    QVERIFY(!receiver.restarted);
    QCOMPARE(dataFiles(app), before);
}

void TestTransfer::unpairedSenderIsRefused_data()
{
    QTest::addColumn<bool>("senderSays");
    QTest::addColumn<QMessageBox::StandardButton>("windowSays");
    QTest::newRow("the window's user says No") << true << QMessageBox::No;
    QTest::newRow("the sender's user says No") << false << QMessageBox::Yes;
}

// The sender finds the window but was never paired with its profile, so its first send brings the
// pairing question; a No from either side must refuse the file.
void TestTransfer::unpairedSenderIsRefused()
{
    QFETCH(bool, senderSays);
    QFETCH(QMessageBox::StandardButton, windowSays);
    Receiver receiver;
    AppSession &app = receiver.app;
    const QStringList entries = QDir(app.dataPath(QString())).entryList(QDir::AllEntries | QDir::Hidden);
    Sender sender(QStringLiteral("Tillwick3:5"));
    // Set after construction, which the confirm lambda allows because it reads the field when
    // asked.
    sender.sayYes = senderSays;
    QVERIFY(sender.findWindow());
    const int asked = MessageBox::askedCount();
    MessageBox::setNextAnswer(windowSays);
    // The send itself fails, so the file never reaches the data folder.
    QVERIFY(!sender.sendFile(0));
    QTest::qWait(100);
    // The window asked once, with No as its default, and kept nothing.
    QCOMPARE(MessageBox::askedCount(), asked + 1);
    QVERIFY2(MessageBox::lastText().startsWith(QStringLiteral("Does the other screen show ")),
             qPrintable(MessageBox::lastText()));
    // A refused pairing leaves the window's manager paired with nobody.
    QVERIFY(control<PeerManager>("TethMangr1")->pairedCopies().isEmpty());
    QVERIFY(!receiver.restarted);
    QCOMPARE(dataFiles(app), receiver.before);
    QCOMPARE(QDir(app.dataPath(QString())).entryList(QDir::AllEntries | QDir::Hidden), entries);
}

void TestTransfer::pairedCopiesListedAndForgotten()
{
    Receiver receiver;
    AppSession &app = receiver.app;
    Sender sender(QStringLiteral("Tillwick3:6"));
    QVERIFY(sender.pairWithWindow());
    QCOMPARE(control<QListWidget>("LSTPAIRED")->count(), 1);
    QVERIFY2(control<QListWidget>("LSTPAIRED")
                     ->item(0)
                     ->text()
                     .contains(shortFingerprint(sender.manager->fingerprint())),
             qPrintable(control<QListWidget>("LSTPAIRED")->item(0)->text()));
    // Forget stays off until a paired copy is selected.
    QVERIFY(!control<QPushButton>("ForgetPairBtn")->isEnabled());
    control<QListWidget>("LSTPAIRED")->setCurrentRow(0);
    QVERIFY(control<QPushButton>("ForgetPairBtn")->isEnabled());
    // The Yes answers the window's question before the copy is forgotten.
    MessageBox::setNextAnswer(QMessageBox::Yes);
    control<QPushButton>("ForgetPairBtn")->click();
    QCOMPARE(control<QListWidget>("LSTPAIRED")->count(), 0);
    // Forgotten on disk too: a new start pairs with nobody.
    app.stop();
    app.start();
    QVERIFY(control<PeerManager>("TethMangr1")->pairedCopies().isEmpty());
    QCOMPARE(control<QListWidget>("LSTPAIRED")->count(), 0);
}

// Keys go into the holdings grid every 100 ms while the four files arrive; the question must wait
// until the typing has paused.
void TestTransfer::questionWaitsForTypingToPause()
{
    Receiver receiver;
    Sender sender(QStringLiteral("Tillwick3:5"));
    QVERIFY(sender.pairWithWindow());
    const int asked = MessageBox::askedCount();
    MessageBox::setNextAnswer(QMessageBox::No);

    // The user types in the holdings grid while the transfer arrives, and a while after.
    QElapsedTimer lastKey;
    QTimer typing;
    // Each key restarts the clock, so its elapsed time is always the pause since the last key.
    const auto typeKey = [&lastKey] {
        QTest::keyClick(control<StringGrid>("StringGrid1"), Qt::Key_Down);
        lastKey.start();
    };
    QObject::connect(&typing, &QTimer::timeout, &typing, typeKey);
    typeKey();
    typing.start(100);
    for (int i = 0; i < 4; ++i)
        QVERIFY(sender.sendFile(i));
    // Waits until all four are counted, or until a question came too early, which the next checks
    // then catch.
    QTRY_VERIFY(Tillwick1->transfer()->receivedCount() == 4 || MessageBox::askedCount() > asked);
    // A further second of typing with all four in must still bring no question.
    QTest::qWait(1000);
    QCOMPARE(MessageBox::askedCount(), asked);

    typing.stop();
    // Once typing stops, the question must come within 5 s.
    QTRY_COMPARE_WITH_TIMEOUT(MessageBox::askedCount(), asked + 1, 5000);
    // Read right after the question was seen, it must show at least 1400 ms since the last key.
    QVERIFY2(lastKey.elapsed() >= 1400, qPrintable(QString::number(lastKey.elapsed())));
    QVERIFY(!receiver.restarted);
    QCOMPARE(dataFiles(receiver.app), receiver.before);
}

void TestTransfer::yesWithTransactionHalfEntered_data()
{
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::newRow("saved, and the data kept") << QMessageBox::Save;
    QTest::newRow("dropped, and the data replaced") << QMessageBox::Discard;
}

void TestTransfer::yesWithTransactionHalfEntered()
{
    QFETCH(QMessageBox::StandardButton, answer);
    Receiver receiver;
    AppSession &app = receiver.app;
    Sender sender(QStringLiteral("Tillwick3:6"));
    QVERIFY(sender.pairWithWindow());

    // A purchase of 7 IBM typed into the entry panel, not saved yet.
    clickAccountLine(0);
    control<QTabWidget>("TabControl1")->setCurrentWidget(control<QWidget>("TabItem2"));
    QTest::mouseClick(control<QPushButton>("TAddRowBtn"), Qt::LeftButton);
    QVERIFY(control<QFrame>("Panel5")->isVisible());
    // Selecting first makes the typed text replace what the field held.
    control<QLineEdit>("Edit5")->selectAll();
    QTest::keyClicks(control<QLineEdit>("Edit5"), QStringLiteral("7"));
    control<QLineEdit>("Edit6")->selectAll();
    QTest::keyClicks(control<QLineEdit>("Edit6"), QStringLiteral("95"));

    const int asked = MessageBox::askedCount();
    MessageBox::setNextAnswer(QMessageBox::Yes);
    // Answers are queued in order: Yes to replace, then this one to the question about the unsaved
    // entry.
    MessageBox::setNextAnswer(answer);
    for (int i = 0; i < 4; ++i)
        QVERIFY(sender.sendFile(i));
    // Two questions: replace, then what to do with the entry.
    QTRY_COMPARE_WITH_TIMEOUT(MessageBox::askedCount(), asked + 2, 8000);
    QVERIFY2(MessageBox::lastText().contains(QStringLiteral("Purchase IBM")),
             qPrintable(MessageBox::lastText()));

    const QMap<QString, QByteArray> after = dataFiles(app);
    // Save keeps the data: the entry joins the seeded purchase of 5, holdings keep their one IBM
    // row, and the received copies stay beside the data.
    if (answer == QMessageBox::Save) {
        QVERIFY(!receiver.restarted);
        QVERIFY(Tillwick1->isVisible());
        QVERIFY(!control<QFrame>("Panel5")->isVisible());
        QStringList quantities;
        for (const QVariantMap &row : readTable(app.dataPath(kFour[1]), kFour[1]))
            quantities << row.value(QStringLiteral("Quantity")).toString();
        // Sorted so the order rows are stored in does not matter.
        quantities.sort();
        QCOMPARE(quantities, (QStringList{"5", "7"}));
        const QList<QVariantMap> holdings = readTable(app.dataPath(kFour[0]), kFour[0]);
        QCOMPARE(holdings.size(), 1);
        QCOMPARE(holdings.at(0).value(QStringLiteral("Symbol")).toString(), QStringLiteral("IBM"));
        for (const QString &name : kFour)
            QVERIFY(QFile::exists(app.dataPath(name + u'2')));
    } else {
        QVERIFY(receiver.restarted);
        QVERIFY(!Tillwick1->isVisible());
        for (const QString &name : kFour)
            QCOMPARE(after.value(name), bytesOf(sender.file(name)));
    }
}

// Here the window sends its four tables; the click must return at once, and the window keep
// handling events from the test's own loop until the send ends.
void TestTransfer::windowAnswersWhileItSends()
{
    Receiver window;
    Recipient other(QStringLiteral("Tillwick3:42"));
    QVERIFY(other.foundByWindow());
    // Answers the window's own pairing question before it sends.
    MessageBox::setNextAnswer(QMessageBox::Yes); // the pairing code
    QSignalSpy ended(Tillwick1->transfer(), &TransferPanel::sendEnded);
    // Ticks while the files go, each from the loop this test waits in: no handler waits in a
    // loop of its own.
    int ticks = 0;
    int deepestLoop = 0;
    QTimer tick;
    // Stops counting once the send has ended, so only ticks during the send count.
    QObject::connect(&tick, &QTimer::timeout, &tick, [&] {
        if (!ended.isEmpty())
            return;
        ++ticks;
        // Level 1 is the spy's wait; a deeper level would mean some handler ran an event loop of
        // its own during the send.
        deepestLoop = std::max(deepestLoop, QThread::currentThread()->loopLevel());
    });
    // Every 5 ms, so even a short send is sampled.
    tick.start(5);
    // Taken before the click, to show the tables end in the same state they began.
    const QList<bool> open = tablesOpen();
    control<QPushButton>("SendFileBtn")->click();
    // The click returned with the files on their way, and the tables open again.
    QVERIFY(ended.isEmpty());
    QVERIFY(windowSending());
    QCOMPARE(tablesOpen(), open);
    QVERIFY(ended.wait(30000));
    QVERIFY(ticks > 0);
    QCOMPARE(deepestLoop, 1); // the spy's
    // The signal's first argument is whether the send succeeded.
    QCOMPARE(ended.at(0).at(0).toBool(), true);
    QCOMPARE(control<QStatusBar>("StatusBar1")->currentMessage(),
             QStringLiteral("The four files were sent to Tillwick3:42."));
    QTRY_COMPARE(other.hints.size(), 4);
    for (int i = 0; i < 4; ++i) {
        // The files go in kFour order, each under "File", its name and "2", with the window's own
        // bytes.
        QCOMPARE(other.hints.at(i), QStringLiteral("File") + kFour.at(i) + u'2');
        QCOMPARE(other.bytes.at(i), bytesOf(window.app.dataPath(kFour.at(i))));
    }
    // Send, Find and the cursor are back once the send has ended.
    QVERIFY(control<QPushButton>("SendFileBtn")->isEnabled());
    QVERIFY(control<QPushButton>("FindDevBtn")->isEnabled());
    QVERIFY(Tillwick1->cursor().shape() != Qt::WaitCursor);
}

void TestTransfer::secondSendAndFindWaitForTheFirst()
{
    Receiver window;
    Recipient other(QStringLiteral("Tillwick3:42"));
    QVERIFY(other.foundByWindow());
    MessageBox::setNextAnswer(QMessageBox::Yes);
    QSignalSpy ended(Tillwick1->transfer(), &TransferPanel::sendEnded);
    control<QPushButton>("SendFileBtn")->click();
    QVERIFY(windowSending());
    // Their handlers refuse as well as their buttons: a search would unpair the copy sent to.
    Tillwick1->transfer()->SendFileBtnClick();
    QCOMPARE(control<QStatusBar>("StatusBar1")->currentMessage(),
             QStringLiteral("The files are still being sent."));
    Tillwick1->transfer()->FindDevBtnClick();
    // The list still holds the one copy being sent to, so no search ran.
    QCOMPARE(control<QComboBox>("CMBUSERS")->count(), 1);
    QVERIFY(ended.wait(30000));
    QVERIFY(ended.at(0).at(0).toBool());
    QTRY_COMPARE(other.hints.size(), 4);
    // A further wait shows no second send started: one end, and still four files.
    QTest::qWait(200);
    QCOMPARE(ended.size(), 1);
    QCOMPARE(other.hints.size(), 4);
}

void TestTransfer::connectionLostMidSendLeavesTheWindowUsable()
{
    Receiver window;
    // Held by a pointer so it can be destroyed while the send is under way.
    auto other = std::make_unique<Recipient>(QStringLiteral("Tillwick3:43"));
    QVERIFY(other->foundByWindow());
    const int asked = MessageBox::askedCount();
    MessageBox::setNextAnswer(QMessageBox::Yes); // the pairing code
    // Queued second, for the failure message after the pairing question.
    MessageBox::setNextAnswer(QMessageBox::Ok);  // the failure
    // The other copy quits once the second file is on its way.
    QObject context;
    int blocks = 0;
    QObject::connect(control<PeerManager>("TethMangr1"), &PeerManager::sendProgress, &context, [&] {
        // Only the second progress signal triggers the reset, and it is deferred to the event loop
        // rather than run inside the signal.
        if (++blocks == 2)
            QTimer::singleShot(0, &context, [&] { other.reset(); });
    });
    QSignalSpy ended(Tillwick1->transfer(), &TransferPanel::sendEnded);
    const QList<bool> open = tablesOpen();
    control<QPushButton>("SendFileBtn")->click();
    QVERIFY(ended.wait(30000));
    // The extra wait shows no second end is reported for the lost send.
    QTest::qWait(300);
    QCOMPARE(ended.size(), 1);
    QCOMPARE(ended.at(0).at(0).toBool(), false);
    // Two questions: the pairing code, and the failure.
    QCOMPARE(MessageBox::askedCount(), asked + 2);
    QVERIFY2(MessageBox::lastText().startsWith(QStringLiteral("The transfer to Tillwick3:43 failed.")),
             qPrintable(MessageBox::lastText()));

    // Nothing was lost, and everything answers as before the send.
    QVERIFY(Tillwick1->cursor().shape() != Qt::WaitCursor);
    QVERIFY(control<QPushButton>("FindDevBtn")->isEnabled());
    QCOMPARE(tablesOpen(), open);
    QCOMPARE(dataFiles(window.app), window.before);
    // A fresh recipient shows the window can send again; the spy's second entry is this send's
    // result.
    Recipient next(QStringLiteral("Tillwick3:44"));
    QVERIFY(next.foundByWindow());
    MessageBox::setNextAnswer(QMessageBox::Yes);
    control<QPushButton>("SendFileBtn")->click();
    QVERIFY(ended.wait(30000));
    QVERIFY(ended.at(1).at(0).toBool());
    QTRY_COMPARE(next.hints.size(), 4);
}

QTEST_MAIN(TestTransfer)
#include "tst_transfer.moc"
