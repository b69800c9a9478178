// Two running copies of the program, each a process of its own with its own data folder: one sends
// its four files, the other takes them in and answers the question. First on loopback, then across
// two hosts made of network namespaces joined by a veth pair, by each way of finding copies.
#include "core/data/Layouts.h"
#include "support/AppSession.h"
#include "support/Records.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

#include <memory>

namespace {
const QStringList kFour = {QStringLiteral("Summary.cds"),
                           QStringLiteral("Purchases.cds"),
                           QStringLiteral("History.cds"),
                           QStringLiteral("Accounts.cds")};
const int kRunMs = 60000;

QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A copy's folder, its four tables holding one account of its own.
struct CopyFolder
{
    // Removes the folder and everything in it when the CopyFolder goes, and serves as the copy's
    // working directory, so each copy works apart from the other.
    QTemporaryDir dir;

    explicit CopyFolder(const QString &account, const QString &symbol)
    {
        // An empty name gives the DataFiles folder itself, which is made first so the four tables
        // have a folder to go in.
        QDir().mkpath(data(QString()));
        // Each table gets one record for this account and symbol; the symbol later shows whose
        // data a folder holds.
        seedTable(data(kFour[0]), kFour[0], {holdingRecord(account, symbol, 3, 10, 9)});
        seedTable(data(kFour[1]),
                  kFour[1],
                  {transactionRecord(account, symbol, QStringLiteral("Purchase"), 3, 9)});
        seedTable(data(kFour[2]), kFour[2], {historyRecord(account, symbol, 3, 10)});
        seedTable(
                data(kFour[3]), kFour[3], {accountRecord(account, symbol + QStringLiteral(" account"), {})});
    }
    // The path of a name under this copy's DataFiles folder; an empty name gives the folder.
    QString data(const QString &name) const { return dir.filePath(QStringLiteral("DataFiles/") + name); }
    // The bytes of the four files, keyed by name; a missing file reads as an empty array.
    QMap<QString, QByteArray> four() const
    {
        QMap<QString, QByteArray> files;
        for (const QString &name : kFour)
            files.insert(name, bytesOf(data(name)));
        return files;
    }
};

// Two hosts: a namespace each, joined by a veth pair, with addresses that exist only inside them.
// Deleting a namespace takes its end of the pair with it.
class TwoHosts
{
public:
    // Returns null with the reason in why on any failure; namespaces already made are recorded in
    // made, so dropping the half-built object on return deletes them.
    static std::unique_ptr<TwoHosts> make(QString *why)
    {
        // Making namespaces needs root, so the effective user is checked first and a plain reason
        // is given instead of a failed ip call.
        if (geteuid() != 0) {
            *why = QStringLiteral("not root");
            return nullptr;
        }
        auto hosts = std::unique_ptr<TwoHosts>(new TwoHosts);
        const QString a = hosts->a, b = hosts->b, va = hosts->vethA(), vb = hosts->vethB();
        if (!ip({QStringLiteral("netns"), QStringLiteral("add"), a}, why))
            return nullptr;
        // Recorded only after ip succeeds, so the destructor deletes just what exists.
        hosts->made << a;
        if (!ip({QStringLiteral("netns"), QStringLiteral("add"), b}, why))
            return nullptr;
        hosts->made << b;
        // Order matters: the pair is made with an end in each namespace, address generation is
        // turned off, addresses are added, and only then are the links brought up.
        const QList<QStringList> steps = {
                {QStringLiteral("link"),
                 QStringLiteral("add"),
                 va,
                 QStringLiteral("netns"),
                 a,
                 QStringLiteral("type"),
                 QStringLiteral("veth"),
                 QStringLiteral("peer"),
                 QStringLiteral("name"),
                 vb,
                 QStringLiteral("netns"),
                 b},
                // Fixed link-local addresses, usable at once: no duplicate detection to wait for.
                {QStringLiteral("-n"),
                 a,
                 QStringLiteral("link"),
                 QStringLiteral("set"),
                 va,
                 QStringLiteral("addrgenmode"),
                 QStringLiteral("none")},
                {QStringLiteral("-n"),
                 b,
                 QStringLiteral("link"),
                 QStringLiteral("set"),
                 vb,
                 QStringLiteral("addrgenmode"),
                 QStringLiteral("none")},
                {QStringLiteral("-n"),
                 a,
                 QStringLiteral("addr"),
                 QStringLiteral("add"),
                 QStringLiteral("192.0.2.1/24"),
                 QStringLiteral("brd"),
                 QStringLiteral("+"),
                 QStringLiteral("dev"),
                 va},
                {QStringLiteral("-n"),
                 b,
                 QStringLiteral("addr"),
                 QStringLiteral("add"),
                 QStringLiteral("192.0.2.2/24"),
                 QStringLiteral("brd"),
                 QStringLiteral("+"),
                 QStringLiteral("dev"),
                 vb},
                {QStringLiteral("-n"),
                 a,
                 QStringLiteral("addr"),
                 QStringLiteral("add"),
                 QStringLiteral("fe80::1/64"),
                 QStringLiteral("dev"),
                 va,
                 QStringLiteral("nodad")},
                {QStringLiteral("-n"),
                 b,
                 QStringLiteral("addr"),
                 QStringLiteral("add"),
                 QStringLiteral("fe80::2/64"),
                 QStringLiteral("dev"),
                 vb,
                 QStringLiteral("nodad")},
                {QStringLiteral("-n"),
                 a,
                 QStringLiteral("link"),
                 QStringLiteral("set"),
                 va,
                 QStringLiteral("up")},
                {QStringLiteral("-n"),
                 b,
                 QStringLiteral("link"),
                 QStringLiteral("set"),
                 vb,
                 QStringLiteral("up")},
        };
        // The first failing step stops the setup, and its message is left in why.
        for (const QStringList &step : steps) {
            if (!ip(step, why))
                return nullptr;
        }
        return hosts;
    }

    // The exit status of each delete is not checked.
    ~TwoHosts()
    {
        for (const QString &ns : made)
            QProcess::execute(QStringLiteral("ip"), {QStringLiteral("netns"), QStringLiteral("delete"), ns});
    }

    // The driver copies refuse to run beside any interface not named like these.
    QString vethA() const { return QStringLiteral("twv%1a").arg(getpid()); }
    QString vethB() const { return QStringLiteral("twv%1b").arg(getpid()); }

    // The process id in each name keeps the names of separate runs apart.
    const QString a = QStringLiteral("tillwick-a-%1").arg(getpid());
    const QString b = QStringLiteral("tillwick-b-%1").arg(getpid());

private:
    // Private, so every instance comes from make and has been set up.
    TwoHosts() = default;
    // Runs the ip tool for at most ten seconds; it counts as success only on a normal exit with
    // code 0, otherwise why gets the command line, the tool's standard error and the process error
    // text.
    static bool ip(const QStringList &args, QString *why)
    {
        QProcess p;
        p.start(QStringLiteral("ip"), args);
        if (p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
            return true;
        *why = QStringLiteral("ip %1: %2")
                       .arg(args.join(u' '),
                            QString::fromLocal8Bit(p.readAllStandardError()).trimmed() + p.errorString());
        return false;
    }
    // Namespaces made so far, in the order they were added.
    QStringList made;
};

// A running copy; namespace empty for this host.
struct Copy
{
    QProcess process;
    // Standard output gathered so far; standard error goes straight to the test's own, so only
    // standard output is checked.
    QByteArray output;

    Copy(const CopyFolder &folder, const QString &ns, const QStringList &args)
    {
        // Starts from the test's own environment, so settings such as the loopback scope reach a
        // copy on this host.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Inside a namespace the copy uses the network as the program does; there is none other.
        if (!ns.isEmpty())
            env.remove(QStringLiteral("TILLWICK_PEER_SCOPE"));
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(folder.dir.path());
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        const QString program = QStringLiteral(TILLWICK_PEERCOPY);
        // In a namespace, ip netns exec runs the program there with the same arguments appended.
        if (ns.isEmpty())
            process.start(program, args);
        else
            process.start(QStringLiteral("ip"),
                          QStringList{QStringLiteral("netns"), QStringLiteral("exec"), ns, program} + args);
    }
    // Waits for a line that begins with what.
    bool waitForLine(const QByteArray &what)
    {
        // One deadline for the whole wait, kRunMs from now.
        QDeadlineTimer deadline(kRunMs);
        while (!deadline.hasExpired()) {
            // All output is scanned again on each pass, so a line read earlier still counts, and
            // an unfinished last line can match too.
            for (const QByteArray &line : output.split('\n')) {
                if (line.startsWith(what))
                    return true;
            }
            // Gives up at once when the copy has ended and nothing is left to read, instead of
            // waiting out the deadline.
            if (process.state() == QProcess::NotRunning && !process.bytesAvailable())
                return false;
            // Waits at most 200 ms for new output, then appends whatever came before looking
            // again.
            process.waitForReadyRead(200);
            output += process.readAllStandardOutput();
        }
        return false;
    }
    bool finishedWell()
    {
        // Whatever standard output is left is read even after a timeout, so a failure message
        // shows it.
        const bool done = process.waitForFinished(kRunMs);
        output += process.readAllStandardOutput();
        // True only when the copy ended in time, normally, with exit code 0.
        return done && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    }
};
} // namespace

class TestTwoCopies : public QObject
{
    Q_OBJECT

private slots:
    void transferOnLoopback_data();
    void transferOnLoopback();
    void transferAcrossTwoHosts_data();
    void transferAcrossTwoHosts();
    // Deletes the namespaces once every test has run.
    void cleanupTestCase() { m_hosts.reset(); }

private:
    // Sends from one copy to the other; the receiver's folder is checked by the caller.
    void transfer(const QString &senderNs,
                  const QString &receiverNs,
                  const QString &adapter,
                  bool yes,
                  const QString &senderAddress);
    std::unique_ptr<TwoHosts> m_hosts; // deleted whatever the outcome, with the test object at the latest
    // The reason the hosts could not be made; non-empty means they are not tried again.
    QString m_noHosts;
};

void TestTwoCopies::transfer(const QString &senderNs,
                             const QString &receiverNs,
                             const QString &adapter,
                             bool yes,
                             const QString &senderAddress)
{
    // The symbols differ so the summary table shows afterwards whether the receiver holds the
    // sender's data or its own.
    CopyFolder from(QStringLiteral("200"), QStringLiteral("SENT"));
    CopyFolder to(QStringLiteral("100"), QStringLiteral("MINE"));
    // Taken before the sender runs, to compare against what the receiver ends up with.
    const QMap<QString, QByteArray> sent = from.four();
    const QString answer = yes ? QStringLiteral("yes") : QStringLiteral("no");

    // The receiver starts first, and the sender starts only once the receiver has printed a line
    // beginning with ready.
    Copy receiver(to, receiverNs, {QStringLiteral("receive"), adapter, answer});
    QVERIFY2(receiver.waitForLine("ready"), receiver.output.constData());
    Copy sender(from, senderNs, {QStringLiteral("send"), adapter});
    // The sender must exit cleanly, and its output must begin with the sent line.
    QVERIFY2(sender.finishedWell(), sender.output.constData());
    QVERIFY2(sender.output.startsWith("sent: The four files were sent"), sender.output.constData());
    QVERIFY2(receiver.finishedWell(), receiver.output.constData());
    // The question must appear exactly as written, whichever answer is given.
    QVERIFY2(receiver.output.contains("asked: Do You want to Repace all Data with Data just Sent ?"),
             receiver.output.constData());
    // Only a replacement starts the program again; No leaves it running as it was.
    QVERIFY2(receiver.output.contains(yes ? "restart" : "kept"), receiver.output.constData());
    // With No, restart must not appear anywhere in the receiver's output.
    QVERIFY2(yes || !receiver.output.contains("restart"), receiver.output.constData());
    // The receiver names the sender by its address after " at ".
    QVERIFY2(receiver.output.contains(" at " + senderAddress.toLatin1()), receiver.output.constData());

    for (const QString &name : kFour) {
        if (yes) {
            // With Yes each file must match the sent bytes, and no file named with a 2 may be left
            // beside it.
            QCOMPARE(bytesOf(to.data(name)), sent.value(name));
            QVERIFY(!QFile::exists(to.data(name + u'2')));
        } else {
            // With No the sent bytes sit beside each table under its name plus 2.
            QCOMPARE(bytesOf(to.data(name + u'2')), sent.value(name));
        }
    }
    // The summary must hold exactly one record, with symbol SENT after Yes and MINE after No.
    const QList<QVariantMap> summary = readTable(to.data(kFour[0]), kFour[0]);
    QCOMPARE(summary.size(), 1);
    QCOMPARE(summary.at(0).value(QStringLiteral("Symbol")).toString(),
             yes ? QStringLiteral("SENT") : QStringLiteral("MINE"));
    // The sender's own data is its own still.
    QCOMPARE(readTable(from.data(kFour[0]), kFour[0]).value(0).value(QStringLiteral("Symbol")).toString(),
             QStringLiteral("SENT"));
}

void TestTwoCopies::transferOnLoopback_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("Yes replaces the receiver's four") << true;
    QTest::newRow("No keeps them, the copies beside") << false;
}

void TestTwoCopies::transferOnLoopback()
{
    QFETCH(bool, yes);
    // The loopback test needs the environment to limit copies to loopback.
    QCOMPARE(qEnvironmentVariable("TILLWICK_PEER_SCOPE"), QStringLiteral("loopback"));
    // Empty namespaces run both copies on this host, with the Network adapter and the loopback
    // address.
    transfer({}, {}, QStringLiteral("Network"), yes, QStringLiteral("127.0.0.1"));
}

void TestTwoCopies::transferAcrossTwoHosts_data()
{
    QTest::addColumn<QString>("adapter");
    QTest::addColumn<QString>("senderAddress"); // as the receiver's question shows it
    // Each row is one way of finding copies, with the sender's address as the receiver shows it.
    QTest::newRow("IPv4 broadcast") << QStringLiteral("Network") << QStringLiteral("192.0.2.1");
    QTest::newRow("IPv4 multicast") << QStringLiteral("Network_V4") << QStringLiteral("192.0.2.1");
    QTest::newRow("IPv6 link-local multicast") << QStringLiteral("Network_V6") << QStringLiteral("fe80::1");
}

void TestTwoCopies::transferAcrossTwoHosts()
{
    QFETCH(QString, adapter);
    QFETCH(QString, senderAddress);
    // The hosts are built on the first row only; a failure is kept in m_noHosts, so later rows
    // skip without trying again.
    if (!m_hosts && m_noHosts.isEmpty())
        m_hosts = TwoHosts::make(&m_noHosts);
    // Without root or ip support the test is skipped, not failed.
    if (!m_hosts)
        QSKIP(qPrintable(
                QStringLiteral("two hosts cannot be made of network namespaces here (%1)").arg(m_noHosts)));
    // The sender runs in the first namespace and the receiver in the second, always answering Yes.
    transfer(m_hosts->a, m_hosts->b, adapter, true, senderAddress);
}

QTEST_MAIN(TestTwoCopies)
#include "tst_twocopies.moc"
