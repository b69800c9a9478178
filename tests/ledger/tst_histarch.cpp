// The history archive window: its first query, the query builder, charts and deleting for good.
#include "core/data/TableStore.h"
#include "gui/app/Tillwick.h"
#include "gui/app/Windows.h"
#include "gui/binding/StringGrid.h"
#include "gui/ledger/HistArch.h"
#include "gui/seams/MessageBox.h"
#include "support/AppSession.h"
#include "support/Records.h"
#include "support/WindowDriver.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QtCharts/QBarSeries>
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>

namespace {
QVariantMap archived(const QString &account, const QString &symbol, double extension)
{
    // Every archived row is built by historyRecord with 1 as its third argument, so rows differ
    // only by account, symbol and extension.
    return historyRecord(account, symbol, 1, extension);
}

// An archive of two accounts; the last record written is one of A1's.
void startWithArchive(AppSession &app)
{
    // The session is stopped while the archive file is written directly and started again
    // afterwards, so the running app reads the seeded archive when it starts.
    app.stop();
    seedTable(app.dataPath(QStringLiteral("HistoryArcv.cds")),
              QStringLiteral("HistoryArcv.cds"),
              {archived(QStringLiteral("B2"), QStringLiteral("T"), 5),
               archived(QStringLiteral("A1"), QStringLiteral("AAPL"), 10),
               archived(QStringLiteral("A1"), QStringLiteral("AAPL"), 11),
               archived(QStringLiteral("A1"), QStringLiteral("IBM"), 20)});
    app.start();
}

QLineSeries *line(int n)
{
    return static_cast<QLineSeries *>(HistArch1->Chart1->chart()->series().value(n));
}

// Reads the archive file itself, so counts show what has been written to disk, not what the
// window's grid holds.
int archiveRowsOnDisk(AppSession &app)
{
    return int(readTable(app.dataPath(QStringLiteral("HistoryArcv.cds")), QStringLiteral("HistoryArcv.cds"))
                       .size());
}

// Fills the field, operator, value and logic boxes in that order, then presses Query, as a user
// building one query line would.
void query(const QString &field, const QString &op, const QString &value, const QString &logic)
{
    HistArch1->CMBFIELDFLT->setCurrentText(field);
    HistArch1->CMBOPR->setCurrentText(op);
    HistArch1->Edit1->setText(value);
    HistArch1->CMBLGOP->setCurrentText(logic);
    QTest::mouseClick(HistArch1->TQueryBtn, Qt::LeftButton);
}
} // namespace

class TestHistArch : public QObject
{
    Q_OBJECT

private slots:
    // Clears any queued answer before each test, so a leftover answer cannot reach a dialog in the
    // next test.
    void init() { MessageBox::setNextAnswer(QMessageBox::NoButton); }
    void emptyArchive();
    void firstShowingSelectsTheAccount();
    void queryLinesJoin();
    void everyShowingStartsAFreshQuery();
    void deletingForGood();
    void historyArchivedWhileTheWindowIsOpen();
};

void TestHistArch::emptyArchive()
{
    AppSession app;
    QTest::mouseClick(control<QPushButton>("TArchiveBtn"), Qt::LeftButton);
    QVERIFY(HistArch1->isVisible());
    QCOMPARE(HistArch1->Edit1->text(), QString());
    QCOMPARE(HistArch1->StringGrid1->model()->rowCount(), 0);
    // An empty archive may leave either the query text or the filter empty; the test accepts
    // either.
    QVERIFY(HistArch1->Memo1->toPlainText().isEmpty() || HistArch1->ClientDataSet8->filter().isEmpty());
    // With no records, Delete All asks nothing, so no answer needs queueing.
    QTest::mouseClick(HistArch1->TDelAllBtn, Qt::LeftButton); // nothing to ask about
    QTest::mouseClick(HistArch1->TCloseBtn, Qt::LeftButton);
    QVERIFY(!HistArch1->isVisible());
}

void TestHistArch::firstShowingSelectsTheAccount()
{
    AppSession app;
    startWithArchive(app);
    QTest::mouseClick(control<QPushButton>("TArchiveBtn"), Qt::LeftButton);
    // On first showing, the query is built on AccountNo with the account of the last archived
    // record, A1.
    QCOMPARE(HistArch1->CMBFIELDFLT->currentText(), QStringLiteral("AccountNo"));
    QCOMPARE(HistArch1->Edit1->text(), QStringLiteral("A1"));
    QCOMPARE(HistArch1->Memo1->toPlainText(), QStringLiteral("[AccountNo]  =  'A1'\nOR [AccountNo] = 'A1'"));
    // The filter is the query lines joined with nothing between them, so the OR lands directly
    // after the first line's closing quote.
    QCOMPARE(HistArch1->ClientDataSet8->filter(),
             QStringLiteral("[AccountNo]  =  'A1'OR [AccountNo] = 'A1'"));
    // Three of the four archived rows belong to A1; B2's row is filtered out.
    QCOMPARE(HistArch1->StringGrid1->model()->rowCount(), 3);
    QVERIFY(HistArch1->StringGrid1->isColumnHidden(0));

    QCOMPARE(HistArch1->Chart1->chart()->title(), QStringLiteral("Stock Value vs. Date - A1"));
    QCOMPARE(line(0)->name(), QStringLiteral("Stock Value vs. Date for - IBM"));
    QCOMPARE(line(0)->count(), 0);
    QCOMPARE(line(1)->name(), QStringLiteral("AAPL"));
    QCOMPARE(line(1)->count(), 2);
    // Line colours are fixed per series position rather than taken from the theme.
    QCOMPARE(line(1)->color().rgba(), 0xFF00FFFFu);
    QCOMPARE(line(2)->color().rgba(), 0xFFFF0000u);
    auto *bars = static_cast<QBarSeries *>(HistArch1->Chart3->chart()->series().value(0));
    // One bar per archived row shown, three here.
    QCOMPARE(bars->count(), 3);
}

void TestHistArch::queryLinesJoin()
{
    AppSession app;
    startWithArchive(app);
    QTest::mouseClick(control<QPushButton>("TArchiveBtn"), Qt::LeftButton);
    query(QStringLiteral("Symbol"), QStringLiteral(">="), QStringLiteral("M"), QStringLiteral("AND"));
    // A new query line is appended under the existing two, prefixed with its logic word, and the
    // filter then names three fields.
    QVERIFY(HistArch1->Memo1->toPlainText().endsWith(QStringLiteral("\nAND [Symbol] >= 'M'")));
    QCOMPARE(HistArch1->ClientDataSet8->filter().count(QLatin1Char('[')), 3);
    QTest::mouseClick(HistArch1->CleQrySelBtn, Qt::LeftButton);
    // After clearing, the first line gets no logic word even though AND is chosen.
    query(QStringLiteral("Symbol"), QStringLiteral("="), QStringLiteral("aapl"), QStringLiteral("AND"));
    QCOMPARE(HistArch1->Memo1->toPlainText(), QStringLiteral("[Symbol] = 'aapl'"));
    // Matching ignores case: 'aapl' finds both AAPL rows.
    QCOMPARE(HistArch1->StringGrid1->model()->rowCount(), 2); // lower case matches
    // An empty value shows everything and leaves the query as it was.
    const QString lines = HistArch1->Memo1->toPlainText();
    query(QStringLiteral("Symbol"), QStringLiteral("="), QString(), QStringLiteral("AND"));
    QCOMPARE(HistArch1->StringGrid1->model()->rowCount(), 4);
    QCOMPARE(HistArch1->Memo1->toPlainText(), lines);
    QTest::mouseClick(HistArch1->CleQrySelBtn, Qt::LeftButton);
    QVERIFY(HistArch1->Memo1->toPlainText().isEmpty());
}

void TestHistArch::everyShowingStartsAFreshQuery()
{
    AppSession app;
    startWithArchive(app);
    QTest::mouseClick(control<QPushButton>("TArchiveBtn"), Qt::LeftButton);
    QTest::mouseClick(HistArch1->TCloseBtn, Qt::LeftButton);
    // An Ok is queued in case a message box appears while the window opens.
    MessageBox::setNextAnswer(QMessageBox::Ok); // would tell a filter it cannot read
    QTest::mouseClick(control<QPushButton>("TArchiveBtn"), Qt::LeftButton);
    // One newline means two lines again: each showing rebuilds the query from the last record's
    // account instead of adding to the old one.
    QCOMPARE(HistArch1->Memo1->toPlainText().count(QLatin1Char('\n')), 1);
    QCOMPARE(HistArch1->StringGrid1->model()->rowCount(), 3);
}

void TestHistArch::deletingForGood()
{
    AppSession app;
    startWithArchive(app);
    QTest::mouseClick(control<QPushButton>("TArchiveBtn"), Qt::LeftButton);
    HistArch1->ClientDataSet8->first(); // the first row shown, which used to be out of reach
    // Answering No to the confirmation leaves all three rows.
    MessageBox::setNextAnswer(QMessageBox::No);
    QTest::mouseClick(HistArch1->TDelBtn, Qt::LeftButton);
    QCOMPARE(HistArch1->StringGrid1->model()->rowCount(), 3);
    MessageBox::setNextAnswer(QMessageBox::Yes);
    QTest::mouseClick(HistArch1->TDelBtn, Qt::LeftButton);
    QCOMPARE(MessageBox::lastText(), QStringLiteral("Do You want to Delete Record ?"));
    QCOMPARE(HistArch1->StringGrid1->model()->rowCount(), 2);
    // The archive held four rows; three remain on disk right after the single deletion.
    QCOMPARE(archiveRowsOnDisk(app), 3); // written at once

    // Delete All asks for confirmation first, then shows a message, so Yes and Ok are queued in
    // that order.
    MessageBox::setNextAnswer(QMessageBox::Yes);
    MessageBox::setNextAnswer(QMessageBox::Ok);
    QTest::mouseClick(HistArch1->TDelAllBtn, Qt::LeftButton);
    QCOMPARE(MessageBox::lastText(), QStringLiteral("History File Cleared."));
    QCOMPARE(HistArch1->StringGrid1->model()->rowCount(), 0);
    // Delete All removes only the rows the filter shows, here A1's remaining two, and leaves B2's
    // record in the file.
    QCOMPARE(archiveRowsOnDisk(app), 1); // the other account's record stays

    QTest::mouseClick(HistArch1->TCloseBtn, Qt::LeftButton);
    QTest::mouseClick(control<QPushButton>("TArchiveBtn"), Qt::LeftButton);
    // With A1's rows gone, the last record is B2's, so the reopened window queries that account.
    QCOMPARE(HistArch1->Edit1->text(), QStringLiteral("B2"));
    QCOMPARE(HistArch1->StringGrid1->model()->rowCount(), 1);
}

// The window's store and the main window's share the archive: neither writes over the other.
void TestHistArch::historyArchivedWhileTheWindowIsOpen()
{
    AppSession app;
    seedAndStart(app,
                 {{accountRecord(QStringLiteral("A1"), QStringLiteral("Bank"), QStringLiteral("A"))},
                  {holdingRecord(QStringLiteral("A1"), QStringLiteral("IBM"), 3, 150, 100)},
                  {},
                  {historyRecord(QStringLiteral("A1"), QStringLiteral("IBM"), 3, 140),
                   historyRecord(QStringLiteral("A1"), QStringLiteral("IBM"), 3, 150)}});
    // Restarting with the archive keeps the seeded account, holding and history, since only the
    // archive file is rewritten.
    startWithArchive(app);
    QTest::mouseClick(control<QPushButton>("TArchiveBtn"), Qt::LeftButton);
    MessageBox::setNextAnswer(QMessageBox::Yes);
    QTest::mouseClick(HistArch1->TDelBtn, Qt::LeftButton);
    // The window's own deletion reaches disk at once: four archived rows become three.
    QCOMPARE(archiveRowsOnDisk(app), 3);
    QVERIFY(HistArch1->isVisible());

    clickAccountLine(0);
    control<QTabWidget>("TabControl1")->setCurrentWidget(control<QWidget>("TabItem4"));
    MessageBox::setNextAnswer(QMessageBox::Yes);
    MessageBox::setNextAnswer(QMessageBox::Ok);
    // Deleting the holding from the main window archives its two history records; the queued Yes
    // confirms and Ok acknowledges the closing message.
    QTest::mouseClick(control<QPushButton>("TDelBtn"), Qt::LeftButton);
    QCOMPARE(MessageBox::lastText(), QStringLiteral("Program closing due to lack of demand."));
    app.stop();
    // Three rows left by the window plus the two history records make five, so neither store's
    // writes replaced the other's.
    QCOMPARE(archiveRowsOnDisk(app), 5);
}

QTEST_MAIN(TestHistArch)
#include "tst_histarch.moc"
