// Every input kept for a fuzz target (its seeds and each input that once crashed, hung or ran out
// of memory) run again through the target's own function, without libFuzzer.
#include "FuzzTargets.h"

#include <QDir>
#include <QFile>
#include <QTest>

using FuzzFunction = int (*)(const uint8_t *, size_t);
Q_DECLARE_METATYPE(FuzzFunction)

class TestFuzzRegressions : public QObject
{
    Q_OBJECT

private slots:
    void replay_data();
    void replay();
};

void TestFuzzRegressions::replay_data()
{
    QTest::addColumn<FuzzFunction>("target");
    QTest::addColumn<QString>("path");
    const std::pair<const char *, FuzzFunction> targets[] = {
            {"FilterText", fuzzFilterText},
            {"TableBytes", fuzzTableBytes},
            {"TableFields", fuzzTableFields},
            {"QuotePrice", fuzzQuotePrice},
            {"QuoteName", fuzzQuoteName},
            {"Markers", fuzzMarkers},
            {"NameJson", fuzzNameJson},
            {"PeerDatagram", fuzzPeerDatagram},
            {"PeerStream", fuzzPeerStream},
            {"PeerIncoming", fuzzPeerIncoming},
    };
    const QDir fuzzDir(QStringLiteral(TILLWICK_FUZZ_DIR));
    for (const auto &[name, target] : targets) {
        int inputs = 0;
        for (const char *kind : {"corpus", "regressions"}) {
            const QDir dir(
                    fuzzDir.filePath(QStringLiteral("%1/%2").arg(QLatin1String(kind), QLatin1String(name))));
            for (const QString &file : dir.entryList(QDir::Files)) {
                const QString row
                        = QStringLiteral("%1/%2/%3").arg(QLatin1String(kind), QLatin1String(name), file);
                QTest::newRow(qPrintable(row)) << target << dir.filePath(file);
                ++inputs;
            }
        }
        QVERIFY2(inputs > 0, name); // a target without seeds was left out of the repository
    }
}

void TestFuzzRegressions::replay()
{
    QFETCH(FuzzFunction, target);
    QFETCH(QString, path);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QCOMPARE(target(reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size())), 0);
}

QTEST_GUILESS_MAIN(TestFuzzRegressions)
#include "tst_fuzzregressions.moc"
