// History records: what triggers them, what they hold, the History tab, deleting and archiving.
#include "core/data/DateText.h"
#include "core/data/Layouts.h"
#include "core/data/Stores.h"
#include "core/data/TableStore.h"
#include "gui/app/MessageWin.h"
#include "gui/app/Tillwick.h"
#include "gui/app/Windows.h"
#include "gui/binding/StringGrid.h"
#include "gui/ledger/SelectDate.h"
#include "gui/quotes/GridColumns.h"
#include "gui/seams/MessageBox.h"
#include "support/AppSession.h"
#include "support/Records.h"
#include "support/WindowDriver.h"

#include <QAction>
#include <QCalendarWidget>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>

namespace {
// Account numbers of the two seeded accounts; history rows, the shown account and the chart title
// are all compared against these texts.
const QString kBank = QStringLiteral("100");
const QString kBroker = QStringLiteral("200");

// Two accounts, so a test can tell the shown account's history apart from the other's; the bank is
// seeded first and is the account shown at start.
QList<QVariantMap> twoAccounts()
{
    return {accountRecord(kBank, QStringLiteral("Bank"), QStringLiteral("A")),
            accountRecord(kBroker, QStringLiteral("Broker"), QStringLiteral("B"))};
}

// Reads History.cds straight from the data folder rather than through the program's store, so a
// check sees only what has reached the file.
QList<QVariantMap> historyFile(AppSession &app)
{
    return readTable(app.dataPath(QStringLiteral("History.cds")), QStringLiteral("History.cds"));
}

// Switches TabControl1 to the given page by setting its current widget, as a click on the tab
// does.
void openTab(QWidget *tab)
{
    control<QTabWidget>("TabControl1")->setCurrentWidget(tab);
}
} // namespace

class TestHistory : public QObject
{
    Q_OBJECT

private slots:
    // Each test starts with NoButton as the next MessageBox answer, so an answer set by an earlier
    // test is not carried into this one.
    void init() { MessageBox::setNextAnswer(QMessageBox::NoButton); }
    void saveOnQuotesTabWithTheSaveOption();
    void priceEditWithTheQuoteOption();
    void saveWithoutAHolding();
    void historyTabShowsTheChosenHolding();
    void historyTabAfterAStartShowsTheShownAccount();
    void recordsOfOneDayListInTimeOrder();
    void deleteOneIsNotArchived();
    void noToDeleteAllOnAnEmptyListAsksNothingMore();
    void deleteAllArchivesEveryAccountAndCloses();
    void deleteAllWithoutAFileKeepsLaterRecords();
    void unreadableHistoryIsNeitherArchivedNorDeleted();
};

// RDHIST1 is the Save option: one click on TSaveBtn writes a "Chart" record of the chosen holding.
// Worked: 3 shares at 150 give an Extension of 450, and the Difference of 150 equals 450 less 3
// shares at the average cost of 100.
void TestHistory::saveOnQuotesTabWithTheSaveOption()
{
    AppSession app;
    seedAndStart(app, {twoAccounts(), {holdingRecord(kBank, QStringLiteral("IBM"), 3, 150, 100)}, {}, {}});
    clickAccountLine(0);
    control<QRadioButton>("RDHIST1")->click();
    // Taken before the click, so the stored LastUpdated must be no earlier than this; one
    // millisecond of slack is allowed below it.
    const QDateTime before = QDateTime::currentDateTime();
    QTest::mouseClick(control<QPushButton>("TSaveBtn"), Qt::LeftButton);

    const QList<QVariantMap> rows = historyFile(app); // written at once
    QCOMPARE(rows.size(), 1);
    const QVariantMap &r = rows.first();
    QCOMPARE(r.value(QStringLiteral("TranType")).toString(), QStringLiteral("Chart"));
    QCOMPARE(r.value(QStringLiteral("AccountNo")).toString(), kBank);
    QCOMPARE(r.value(QStringLiteral("Symbol")).toString(), QStringLiteral("IBM"));
    QCOMPARE(r.value(QStringLiteral("Name")).toString(), QStringLiteral("IBM Inc"));
    QCOMPARE(r.value(QStringLiteral("Quantity")).toDouble(), 3.0);
    QCOMPARE(r.value(QStringLiteral("Price")).toDouble(), 150.0);
    QCOMPARE(r.value(QStringLiteral("Extension")).toDouble(), 450.0);
    QCOMPARE(r.value(QStringLiteral("AveCost")).toDouble(), 100.0);
    QCOMPARE(r.value(QStringLiteral("Difference")).toDouble(), 150.0);
    QVERIFY(r.value(QStringLiteral("LastUpdated")).toDateTime() >= before.addMSecs(-1));
    // DateCreated holds a FlopDate text; only its first eight characters, year, month and day, are
    // compared, since the time digits after them depend on the moment of the click.
    QCOMPARE(r.value(QStringLiteral("DateCreated")).toString().left(8), FlopDate(before).left(8));
}

// RDHIST2, the Quote option, is checked by default; editing the price in column 6 of StringGrid1
// from 150 to 160 then writes a "Purchase" record with 3 × 160 = 480.
void TestHistory::priceEditWithTheQuoteOption()
{
    AppSession app;
    seedAndStart(app, {twoAccounts(), {holdingRecord(kBank, QStringLiteral("IBM"), 3, 150, 100)}, {}, {}});
    clickAccountLine(0);
    QVERIFY(control<QRadioButton>("RDHIST2")->isChecked());
    editCell(control<StringGrid>("StringGrid1"), 0, 6, QStringLiteral("160"));
    // QTRY_COMPARE retries for a while, so a record written after editCell returns still counts.
    QTRY_COMPARE(historyFile(app).size(), 1);
    const QVariantMap r = historyFile(app).first();
    QCOMPARE(r.value(QStringLiteral("TranType")).toString(), QStringLiteral("Purchase"));
    QCOMPARE(r.value(QStringLiteral("Price")).toDouble(), 160.0);
    QCOMPARE(r.value(QStringLiteral("Extension")).toDouble(), 480.0);

    // A name is no figure: it leaves no history.
    editCell(control<StringGrid>("StringGrid1"), 0, 4, QStringLiteral("IBM Corp"));
    QCOMPARE(historyFile(app).size(), 1);
}

// With no holding in the account, Save still writes a "Chart" record, but with an empty Symbol and
// AccountNo and zero figures.
void TestHistory::saveWithoutAHolding()
{
    AppSession app;
    seedAndStart(app, {twoAccounts(), {}, {}, {}});
    clickAccountLine(0);
    control<QRadioButton>("RDHIST1")->setChecked(true);
    QTest::mouseClick(control<QPushButton>("TSaveBtn"), Qt::LeftButton);
    const QList<QVariantMap> rows = historyFile(app);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().value(QStringLiteral("Symbol")).toString(), QString());
    QCOMPARE(rows.first().value(QStringLiteral("AccountNo")).toString(), QString());
    QCOMPARE(rows.first().value(QStringLiteral("Quantity")).toDouble(), 0.0);
    QCOMPARE(rows.first().value(QStringLiteral("Extension")).toDouble(), 0.0);
    QCOMPARE(rows.first().value(QStringLiteral("TranType")).toString(), QStringLiteral("Chart"));
}

// Three records are seeded for the bank, two for IBM and one for T. Before any holding is picked,
// StringGrid3 shows the two of the first holding in StringGrid5; picking row 1, T, narrows it to
// T's one record.
void TestHistory::historyTabShowsTheChosenHolding()
{
    AppSession app;
    seedAndStart(app,
                 {twoAccounts(),
                  {holdingRecord(kBank, QStringLiteral("IBM"), 3, 150, 100),
                   holdingRecord(kBank, QStringLiteral("T"), 10, 20, 15)},
                  {},
                  {historyRecord(kBank, QStringLiteral("IBM"), 3, 140),
                   historyRecord(kBank, QStringLiteral("IBM"), 3, 150),
                   historyRecord(kBank, QStringLiteral("T"), 10, 20)}});
    clickAccountLine(0);
    openTab(control<QWidget>("TabItem4"));
    QCOMPARE(control<StringGrid>("StringGrid5")->model()->rowCount(), 2);
    QCOMPARE(control<StringGrid>("StringGrid3")->model()->rowCount(), 2);
    clickGridRow(control<StringGrid>("StringGrid5"), 1);
    QCOMPARE(control<StringGrid>("StringGrid3")->model()->rowCount(), 1);
    QCOMPARE(cell(control<StringGrid>("StringGrid3"), 0, 3), QStringLiteral("T"));
    // The Graphs tab follows: one holding's chart is T's, the account's is the bank's.
    openTab(control<QWidget>("TabItem3"));
    // pmnuCurrent charts the chosen holding and pmnuAll the whole account; the title ends with the
    // symbol in the first case and with the account number in the second.
    control<QAction>("pmnuCurrent")->trigger();
    QCOMPARE(control<QChartView>("Chart1")->chart()->title(), QStringLiteral("Stock Value vs. Date - T"));
    control<QAction>("pmnuAll")->trigger();
    QCOMPARE(control<QChartView>("Chart1")->chart()->title(),
             QStringLiteral("Stock Value vs. Date - ") + kBank);
}

// Four records over two accounts; without a click the bank is shown, so StringGrid5 lists only its
// IBM holding and StringGrid3 only its two IBM records, none of the broker's T.
void TestHistory::historyTabAfterAStartShowsTheShownAccount()
{
    AppSession app;
    seedAndStart(app,
                 {twoAccounts(),
                  {holdingRecord(kBank, QStringLiteral("IBM"), 3, 150, 100),
                   holdingRecord(kBroker, QStringLiteral("T"), 10, 20, 15)},
                  {},
                  {historyRecord(kBank, QStringLiteral("IBM"), 3, 140),
                   historyRecord(kBroker, QStringLiteral("T"), 10, 20),
                   historyRecord(kBank, QStringLiteral("IBM"), 3, 150),
                   historyRecord(kBroker, QStringLiteral("T"), 10, 21)}});
    // No account clicked: the one the window shows at start.
    QCOMPARE(Tillwick1->currentAccount(), kBank);
    openTab(control<QWidget>("TabItem4"));
    QCOMPARE(control<StringGrid>("StringGrid5")->model()->rowCount(), 1);
    QCOMPARE(cell(control<StringGrid>("StringGrid5"), 0, HoldingColumn::Symbol), QStringLiteral("IBM"));
    QCOMPARE(control<StringGrid>("StringGrid3")->model()->rowCount(), 2);
    for (int row = 0; row < 2; ++row)
        QCOMPARE(cell(control<StringGrid>("StringGrid3"), row, HoldingColumn::Symbol), QStringLiteral("IBM"));
}

void TestHistory::recordsOfOneDayListInTimeOrder()
{
    // Made out of order, as records joined from another account are: 10:00:00, 9:05:03, 14:30:00.
    const QDate day(2024, 4, 29);
    QList<QVariantMap> history;
    QStringList texts;
    for (const auto &[time, price] : {std::pair{QTime(10, 0, 0), 100.0},
                                      std::pair{QTime(9, 5, 3), 95.0},
                                      std::pair{QTime(14, 30, 0), 143.0}}) {
        QVariantMap h = historyRecord(kBank, QStringLiteral("IBM"), 3, price);
        h.insert(QStringLiteral("LastUpdated"), QDateTime(day, time));
        h.insert(QStringLiteral("DateCreated"), FlopDate(QDateTime(day, time)));
        texts << FlopDate(QDateTime(day, time));
        history << h;
    }
    // FlopDate leaves the hour, minute and second unpadded (9:05:03 gives "953"), so these texts
    // do not sort as times: as strings "202404291000" < "2024042914300" < "20240429953", an order
    // that would list the prices 100, 143, 95.
    QCOMPARE(texts, (QStringList{"202404291000", "20240429953", "2024042914300"}));
    AppSession app;
    seedAndStart(app,
                 {twoAccounts(), {holdingRecord(kBank, QStringLiteral("IBM"), 3, 150, 100)}, {}, history});
    clickAccountLine(0);
    openTab(control<QWidget>("TabItem4"));
    const auto prices = [] {
        QStringList shown;
        for (int row = 0; row < control<StringGrid>("StringGrid3")->model()->rowCount(); ++row)
            shown << cell(control<StringGrid>("StringGrid3"), row, HoldingColumn::Price);
        return shown;
    };
    // The grid lists them by time instead: 9:05:03, 10:00:00, 14:30:00.
    QCOMPARE(prices(), (QStringList{"95", "100", "143"}));

    // Within a chosen range of days too.
    control<QAction>("pmnuHistFilter")->trigger();
    // Both calendars on the same day make a one-day range that still holds all three records, as
    // recordCount confirms.
    SelectDate1->Calendar1->setSelectedDate(day);
    SelectDate1->Calendar2->setSelectedDate(day);
    QTest::mouseClick(SelectDate1->OKBtn, Qt::LeftButton);
    QCOMPARE(Tillwick1->stores()->history()->recordCount(), 3);
    QCOMPARE(prices(), (QStringList{"95", "100", "143"}));
    SelectDate1->hide();

    // The stored texts stay as they were.
    app.stop();
    // Stopping first writes out whatever the session holds, so the file is read as the program
    // leaves it; showing the records in time order must not have rewritten their DateCreated
    // texts.
    QStringList stored;
    for (const QVariantMap &row : historyFile(app))
        stored << row.value(QStringLiteral("DateCreated")).toString();
    QCOMPARE(stored, texts);
}

// Deleting one record asks first in MessageWin1; once that is accepted, MessageBox asks about
// deleting all, and a No answer limits the deletion to the chosen record.
void TestHistory::deleteOneIsNotArchived()
{
    AppSession app;
    seedAndStart(app,
                 {twoAccounts(),
                  {holdingRecord(kBank, QStringLiteral("IBM"), 3, 150, 100)},
                  {},
                  {historyRecord(kBank, QStringLiteral("IBM"), 3, 140),
                   historyRecord(kBank, QStringLiteral("IBM"), 3, 150)}});
    clickAccountLine(0);
    openTab(control<QWidget>("TabItem4"));

    // The first press is refused in MessageWin1, so the MessageBox question is not reached and
    // both records stay.
    MessageBox::setNextAnswer(QMessageBox::No);
    answerConfirmation(false);
    QTest::mouseClick(control<QPushButton>("TDelBtn"), Qt::LeftButton);
    QCOMPARE(MessageWin1->Label1->text(),
             QStringLiteral("Do You want to Delete: IBM - IBM Inc from the Stock History List ?"));
    QCOMPARE(historyFile(app).size(), 2);

    MessageBox::setNextAnswer(QMessageBox::No);
    // Accepted this time: the delete-all question is asked, No deletes only the chosen record (2 →
    // 1), nothing is archived and the window stays open.
    answerConfirmation(true);
    QTest::mouseClick(control<QPushButton>("TDelBtn"), Qt::LeftButton);
    QCOMPARE(MessageBox::lastText(),
             QStringLiteral("Do You want to Delete All History from the Stock History List ?"));
    QCOMPARE(historyFile(app).size(), 1);
    QVERIFY(!QFile::exists(app.dataPath(QStringLiteral("HistoryArcv.cds"))));
    QVERIFY(Tillwick1->isVisible());
}

void TestHistory::noToDeleteAllOnAnEmptyListAsksNothingMore()
{
    AppSession app;
    seedAndStart(app, {twoAccounts(), {holdingRecord(kBank, QStringLiteral("IBM"), 3, 150, 100)}, {}, {}});
    clickAccountLine(0);
    openTab(control<QWidget>("TabItem4"));
    // Cleared so that any confirmation the click showed would leave its text here.
    MessageWin1->Label1->setText(QString());
    MessageBox::setNextAnswer(QMessageBox::No);
    QTimer *answer = answerConfirmation(true);
    QTest::mouseClick(control<QPushButton>("TDelBtn"), Qt::LeftButton);
    // Gives the answering timer time to fire had a window shown; deleting it keeps it from
    // answering a later window.
    QTest::qWait(50);
    delete answer;
    QCOMPARE(MessageWin1->Label1->text(), QString());
    QVERIFY(Tillwick1->isVisible());
}

// Yes to delete all archives the records of both accounts, not only the shown one, removes
// History.cds and closes the program.
void TestHistory::deleteAllArchivesEveryAccountAndCloses()
{
    AppSession app;
    seedAndStart(app,
                 {twoAccounts(),
                  {holdingRecord(kBank, QStringLiteral("IBM"), 3, 150, 100),
                   holdingRecord(kBroker, QStringLiteral("T"), 10, 20, 15)},
                  {},
                  {historyRecord(kBank, QStringLiteral("IBM"), 3, 140),
                   historyRecord(kBank, QStringLiteral("IBM"), 3, 150),
                   historyRecord(kBroker, QStringLiteral("T"), 10, 20)}});
    const QList<QVariantMap> before = historyFile(app);
    clickAccountLine(0);
    openTab(control<QWidget>("TabItem4"));

    // Answers are used in the order they are set: Yes to the delete-all question, then Ok to the
    // closing notice.
    MessageBox::setNextAnswer(QMessageBox::Yes);
    MessageBox::setNextAnswer(QMessageBox::Ok);
    QTest::mouseClick(control<QPushButton>("TDelBtn"), Qt::LeftButton);
    QCOMPARE(MessageBox::lastText(), QStringLiteral("Program closing due to lack of demand."));
    QVERIFY(!Tillwick1->isVisible());
    QVERIFY(!QFile::exists(app.dataPath(QStringLiteral("History.cds"))));

    // The archive holds all three records in the file's order, each with the same account, symbol,
    // price and both dates.
    QList<QVariantMap> archived
            = readTable(app.dataPath(QStringLiteral("HistoryArcv.cds")), QStringLiteral("HistoryArcv.cds"));
    QCOMPARE(archived.size(), before.size());
    for (int i = 0; i < before.size(); ++i) {
        for (const QString &field : {QStringLiteral("AccountNo"),
                                     QStringLiteral("Symbol"),
                                     QStringLiteral("Price"),
                                     QStringLiteral("LastUpdated"),
                                     QStringLiteral("DateCreated")})
            QCOMPARE(archived[i].value(field), before[i].value(field));
    }

    app.restart(); // starts again with an empty history
    // The restarted session begins empty, and stopping it writes an empty History.cds rather than
    // leaving none.
    QCOMPARE(Tillwick1->stores()->history()->recordCount(), 0);
    app.stop();
    QVERIFY(QFile::exists(app.dataPath(QStringLiteral("History.cds"))));
    QCOMPARE(historyFile(app).size(), 0);
}

// History.cds is removed from under the running program; deleting all still archives the one
// record held in memory, but the program does not close, so only the Yes answer is queued.
void TestHistory::deleteAllWithoutAFileKeepsLaterRecords()
{
    AppSession app;
    seedAndStart(app,
                 {twoAccounts(),
                  {holdingRecord(kBank, QStringLiteral("IBM"), 3, 150, 100)},
                  {},
                  {historyRecord(kBank, QStringLiteral("IBM"), 3, 140)}});
    clickAccountLine(0);
    openTab(control<QWidget>("TabItem4"));
    QVERIFY(QFile::remove(app.dataPath(QStringLiteral("History.cds"))));

    MessageBox::setNextAnswer(QMessageBox::Yes);
    QTest::mouseClick(control<QPushButton>("TDelBtn"), Qt::LeftButton);
    QVERIFY(Tillwick1->isVisible());
    QCOMPARE(readTable(app.dataPath(QStringLiteral("HistoryArcv.cds")), QStringLiteral("HistoryArcv.cds"))
                     .size(),
             1);

    // A record saved after the delete-all reaches History.cds, so after the restart the file holds
    // exactly that one.
    control<QRadioButton>("RDHIST1")->setChecked(true);
    QTest::mouseClick(control<QPushButton>("TSaveBtn"), Qt::LeftButton);
    app.restart();
    QCOMPARE(historyFile(app).size(), 1);
}

// History.cds is filled with bytes that are not a table: the program reports it at start; deleting
// all then reports a problem naming History.cds, keeps running, writes no archive and leaves the
// file byte for byte as it was.
void TestHistory::unreadableHistoryIsNeitherArchivedNorDeleted()
{
    AppSession app;
    seedAndStart(app, {twoAccounts(), {holdingRecord(kBank, QStringLiteral("IBM"), 3, 150, 100)}, {}, {}});
    // Stopped first so the running session cannot write over the file; the inner block closes the
    // file before the next start.
    app.stop();
    const QString path = app.dataPath(QStringLiteral("History.cds"));
    const QByteArray garbage("not a table at all, but someone's data");
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(garbage);
    }
    MessageBox::setNextAnswer(QMessageBox::Ok); // told at start
    app.start();
    clickAccountLine(0);
    openTab(control<QWidget>("TabItem4"));

    MessageBox::setNextAnswer(QMessageBox::Yes);
    MessageBox::setNextAnswer(QMessageBox::Ok);
    QTest::mouseClick(control<QPushButton>("TDelBtn"), Qt::LeftButton);
    QVERIFY2(MessageBox::lastText().contains(QStringLiteral("History.cds")),
             qPrintable(MessageBox::lastText()));
    QVERIFY(Tillwick1->isVisible());
    QVERIFY(!QFile::exists(app.dataPath(QStringLiteral("HistoryArcv.cds"))));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), garbage);
}

QTEST_MAIN(TestHistory)
#include "tst_history.moc"
