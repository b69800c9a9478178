// History.cds read in the background while the window is already in use: whatever the user does
// with the history before its rows are in gives the same files and windows as after they are in.
#include "core/data/BackgroundLoad.h"
#include "core/data/DataFiles.h"
#include "core/data/Layouts.h"
#include "core/data/Stores.h"
#include "core/data/TableStore.h"
#include "gui/app/Tillwick.h"
#include "gui/app/Windows.h"
#include "gui/binding/StringGrid.h"
#include "gui/seams/FileDialog.h"
#include "gui/seams/MessageBox.h"
#include "support/AppSession.h"
#include "support/LoopbackHttpServer.h"
#include "support/Records.h"
#include "support/WindowDriver.h"

#include <QCryptographicHash>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Account numbers that tie the seeded accounts, holdings and history rows together.
const QString kBank = QStringLiteral("100");
const QString kBroker = QStringLiteral("200");

// What the user sees and what is on disk; times of the clock left out.
struct Outcome
{
    QString caption;
    int tab = -1;
    QStringList holdings;
    QStringList historyShown;
    QList<QVariantMap> historyFile;
    QList<QVariantMap> summaryFile;
    bool busyShown = false;
    bool busyCursor = false;
    bool historyFileKept = false;

    friend bool operator==(const Outcome &, const Outcome &) = default;
};

// Each row's cells are joined with '|', and the columns listed in skipped are left out; run skips
// 11 in the holdings grid and 11 and 13 in the history grid.
QStringList gridTexts(StringGrid *grid, const QList<int> &skipped)
{
    QStringList rows;
    QAbstractItemModel *model = grid->model();
    for (int r = 0; r < model->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < model->columnCount(); ++c) {
            if (!skipped.contains(c))
                cells << model->data(model->index(r, c)).toString();
        }
        rows << cells.join(u'|');
    }
    return rows;
}

// Takes its list by value and returns the changed copy, so the caller's rows stay as they were.
QList<QVariantMap> withoutTimes(QList<QVariantMap> rows)
{
    for (QVariantMap &row : rows) {
        row.remove(QStringLiteral("LastUpdated"));
        row.remove(QStringLiteral("DateCreated"));
    }
    return rows;
}

// A file that cannot be opened gives an empty array, so it matches only another unreadable file
// and never a real hash.
QByteArray digest(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256)
                                       : QByteArray();
}

// The loopback server returns this page, which carries the price in a data-last-price attribute.
QByteArray markerPage(const QByteArray &price)
{
    return "<html><body><div data-last-price=\"" + price + "\">quote</div></body></html>";
}

// Two accounts with holdings, and a history of both that differs row by row.
Seed seed()
{
    Seed s;
    s.accounts = {accountRecord(kBank, QStringLiteral("Bank"), QStringLiteral("A")),
                  accountRecord(kBroker, QStringLiteral("Broker"), QStringLiteral("B"))};
    s.holdings = {holdingRecord(kBank, QStringLiteral("IBM"), 10, 100, 90),
                  holdingRecord(kBank, QStringLiteral("MSFT"), 5, 300, 250),
                  holdingRecord(kBroker, QStringLiteral("T"), 50, 20, 25)};
    // Accounts cycle bank, bank, broker and symbols cycle IBM, MSFT, T, so every T row belongs to
    // the broker. Quantity runs 1 to 7 and the price rises by 0.5 per row; for example, i = 3
    // gives bank, IBM, 4, 11.5. Every row differs, so any reordering or loss shows.
    for (int i = 0; i < 600; ++i) {
        const QString account = i % 3 == 2 ? kBroker : kBank;
        const char *const symbols[] = {"IBM", "MSFT", "T"};
        const QString symbol = QString::fromLatin1(symbols[i % 3]);
        s.history.append(historyRecord(account, symbol, 1 + i % 7, 10 + i * 0.5));
    }
    return s;
}
} // namespace

class TestHistoryLoad : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void usedBeforeItIsIn_data();
    void usedBeforeItIsIn();

private:
    void run(const QByteArray &action, bool held, Outcome &out);
    LoopbackHttpServer *m_server = nullptr;
    QTemporaryDir *m_backup = nullptr;
};

void TestHistoryLoad::init()
{
    MessageBox::setNextAnswer(QMessageBox::NoButton);
    // The seeded history is read in the background, the two rows of a restored one at once.
    setHistoryBackgroundBytes(32 * 1024);
    m_server = new LoopbackHttpServer;
    m_backup = new QTemporaryDir;
    // Only IBM and MSFT get an answer; T has no page on the server.
    m_server->answer("/finance/quote/ibm:NYSE", 200, markerPage("104.25"));
    m_server->answer("/finance/quote/msft:NYSE", 200, markerPage("410"));
    // Quotes go to the loopback server. cleanup points them at port 9 on the local host, so a
    // later test's quotes reach no real service.
    qputenv("TILLWICK_QUOTE_URL", m_server->baseUrl().toString().toUtf8());
}

void TestHistoryLoad::cleanup()
{
    BackgroundLoad::setHeld(false);
    // Sets the background threshold back to 4 MiB once each row is done.
    setHistoryBackgroundBytes(4 * 1024 * 1024);
    qputenv("TILLWICK_QUOTE_URL", "http://127.0.0.1:9");
    delete m_server;
    m_server = nullptr;
    delete m_backup;
    m_backup = nullptr;
}

// Starts on the seeded folder, with the history's rows held back or let in, and does action.
void TestHistoryLoad::run(const QByteArray &action, bool held, Outcome &out)
{
    AppSession app;
    // The hold is set before the start, so the background read cannot finish before the checks
    // below.
    BackgroundLoad::setHeld(held);
    seedAndStart(app, seed());
    const QString historyPath = app.dataPath(TableFileName::History);
    // Hashed straight after start, so later checks can tell whether the file on disk was ever
    // rewritten.
    const QByteArray seeded = digest(historyPath);
    const auto loading = [] {
        return Tillwick1->stores()->history()->isLoading();
    };
    clickAccountLine(0);
    if (held) {
        QVERIFY2(loading(), "the history was in before the test used it");
        out.busyShown = control<QProgressBar>("AniIndicator1")->isVisible();
        // Only "nothing" lets the rows in here; every other action runs while the rows are still
        // held back.
        BackgroundLoad::setHeld(action != "nothing");
    } else {
        QTRY_VERIFY(!loading());
        // The unheld run cannot catch the bar; setting it true keeps it from spoiling the equality
        // of the two outcomes.
        out.busyShown = true; // as it was while the rows were read
    }

    if (action == "nothing") {
        QTRY_VERIFY(!loading());
    } else if (action == "History tab") {
        control<QTabWidget>("TabControl1")->setCurrentWidget(control<QWidget>("TabItem4"));
    } else if (action == "Graphs tab") {
        control<QTabWidget>("TabControl1")->setCurrentWidget(control<QWidget>("TabItem3"));
    } else if (action == "quote run") {
        QTest::mouseClick(control<QPushButton>("TQuoteBtn"), Qt::LeftButton);
        QVERIFY(quotesDone());
    } else if (action == "restore") {
        // A backup whose history replaces the one being read.
        QFile::remove(m_backup->filePath(QStringLiteral("History.cds")));
        seedTable(m_backup->filePath(QStringLiteral("History.cds")),
                  TableFileName::History,
                  {historyRecord(kBank, QStringLiteral("IBM"), 1, 99),
                   historyRecord(kBank, QStringLiteral("MSFT"), 2, 98)});
        control<QTabWidget>("TabControl1")->setCurrentWidget(control<QWidget>("TabItem5"));
        control<QRadioButton>("RDBACKREST2")->click();
        // These answer the confirmation box and the file dialog that the restore opens.
        MessageBox::setNextAnswer(QMessageBox::Yes);
        FileDialog::setNextFileName(m_backup->filePath(QStringLiteral("Restore.d")));
        QTest::mouseClick(control<QPushButton>("BackRestBtn"), Qt::LeftButton);
        QCOMPARE(control<QLabel>("Label10")->text(), QStringLiteral(" Files Restored."));
        // Even with the rows held, the restore must leave nothing loading, since its history
        // replaced the one being read.
        QVERIFY(!loading());
        control<QTabWidget>("TabControl1")->setCurrentWidget(control<QWidget>("TabItem4"));
    } else if (action == "quit") {
        // Quitting while the rows are held must leave History.cds as seeded; the restart then runs
        // unheld to show the rows are all there.
        app.stop();
        out.historyFileKept = digest(historyPath) == seeded;
        BackgroundLoad::setHeld(false);
        app.start();
        clickAccountLine(0);
        control<QTabWidget>("TabControl1")->setCurrentWidget(control<QWidget>("TabItem4"));
    }
    QVERIFY(!loading());
    QTRY_VERIFY(!control<QProgressBar>("AniIndicator1")->isVisible());
    // The busy cursor must be gone once the bar is hidden.
    out.busyCursor = QGuiApplication::overrideCursor() != nullptr;
    out.caption = Tillwick1->windowTitle();
    out.tab = control<QTabWidget>("TabControl1")->currentIndex();
    out.holdings = gridTexts(control<StringGrid>("StringGrid1"), {11});
    out.historyShown = gridTexts(control<StringGrid>("StringGrid3"), {11, 13});
    app.stop();
    // The files are read after stop, so every write the program does on closing has finished.
    out.historyFile = withoutTimes(readTable(historyPath, TableFileName::History));
    out.summaryFile = withoutTimes(readTable(app.dataPath(TableFileName::Summary), TableFileName::Summary));
    // The "quit" row measured this before its restart, when the file could still have been
    // changed.
    if (action != "quit")
        out.historyFileKept = digest(historyPath) == seeded;
}

void TestHistoryLoad::usedBeforeItIsIn_data()
{
    QTest::addColumn<QByteArray>("action");
    QTest::addColumn<int>("historyRows"); // in the file at the end
    QTest::addColumn<bool>("historyFileKept");
    // 602 is 600 plus one record for each of the two answered quotes; a restore leaves only the
    // backup's 2 rows.
    QTest::newRow("nothing: the rows come in by themselves") << QByteArray("nothing") << 600 << true;
    QTest::newRow("History tab") << QByteArray("History tab") << 600 << true;
    QTest::newRow("Graphs tab") << QByteArray("Graphs tab") << 600 << true;
    QTest::newRow("a quote run's history records") << QByteArray("quote run") << 602 << false;
    QTest::newRow("quitting") << QByteArray("quit") << 600 << true;
    QTest::newRow("a restore replacing it") << QByteArray("restore") << 2 << false;
}

void TestHistoryLoad::usedBeforeItIsIn()
{
    QFETCH(QByteArray, action);
    QFETCH(int, historyRows);
    QFETCH(bool, historyFileKept);
    Outcome before;
    // A failed check inside run returns only from run, so currentTestFailed stops the second run
    // and the comparisons.
    run(action, true, before);
    Outcome after;
    if (!QTest::currentTestFailed())
        run(action, false, after);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(before.historyFile.size(), historyRows);
    QCOMPARE(before.historyFileKept, historyFileKept);
    QVERIFY(before.busyShown);
    QVERIFY(!before.busyCursor);
    // The history grid may be empty only when the user never opened the History tab.
    QVERIFY(!before.historyShown.isEmpty() || action == "Graphs tab" || action == "nothing");
    QCOMPARE(before.caption, after.caption);
    QCOMPARE(before.tab, after.tab);
    QCOMPARE(before.holdings, after.holdings);
    QCOMPARE(before.historyShown, after.historyShown);
    QCOMPARE(before.historyFile, after.historyFile);
    QCOMPARE(before.summaryFile, after.summaryFile);
    // The whole-struct compare also covers busyShown, busyCursor and historyFileKept, which the
    // field checks above do not compare between the two runs.
    QVERIFY(before == after);
}

QTEST_MAIN(TestHistoryLoad)
#include "tst_historyload.moc"
