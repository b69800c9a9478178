// The status bar: texts cut between words with the whole text as the tip, room for the totals of a
// quote run, and texts about one holding or one moment gone once the user moves on.
#include "gui/app/ElideWords.h"
#include "gui/app/StatusLabel.h"
#include "gui/app/Tillwick.h"
#include "gui/app/Windows.h"
#include "gui/binding/StringGrid.h"
#include "gui/seams/FileDialog.h"
#include "gui/seams/MessageBox.h"
#include "support/AppSession.h"
#include "support/LoopbackHttpServer.h"
#include "support/Records.h"
#include "support/WindowDriver.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>

namespace {
const QString kBank = QStringLiteral("100");
// A single ellipsis character, U+2026, not three dots; elided texts end with it.
const QString kEllipsis(QChar(0x2026));

// The application font at 14 points; both the elision table and the label test measure widths in
// this font.
QFont statusFont()
{
    QFont font = QApplication::font();
    font.setPointSize(14);
    return font;
}

// What the user gets on pausing over the label.
QString tipOver(QLabel *label)
{
    QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), label->mapToGlobal(QPoint(2, 2)));
    QCoreApplication::sendEvent(label, &help);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

// qobject_cast yields null for any of these four that is not a StatusLabel, which the loop over
// them checks.
QList<StatusLabel *> statusLabels()
{
    return {qobject_cast<StatusLabel *>(control<QLabel>("Label5")),
            qobject_cast<StatusLabel *>(control<QLabel>("Label10")),
            qobject_cast<StatusLabel *>(control<QLabel>("Label11")),
            qobject_cast<StatusLabel *>(control<QLabel>("Label20"))};
}
} // namespace

class TestStatusBar : public QObject
{
    Q_OBJECT

private slots:
    void init() { MessageBox::setNextAnswer(QMessageBox::NoButton); }
    void cleanup() { QToolTip::hideText(); }
    void elidesByWords_data();
    void elidesByWords();
    void labelShowsWhatFitsAndTipsTheWhole();
    void totalsOfARunFitAWideWindow();
    void holdingFiguresGoWithAnotherHolding();
    void backupMessageGoesWithTheNextStep_data();
    void backupMessageGoesWithTheNextStep();
};

void TestStatusBar::elidesByWords_data()
{
    // The width is that of the text "room" in the status font, so the table holds for any font.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("room");
    QTest::addColumn<QString>("shown");

    const QString totals
            = QStringLiteral("Percent: 28.6563                 Difference from Last Quote:   3,956.2500");
    const QString run = totals + QStringLiteral("              Running Total:   4,205.0000");
    // The long runs of blanks split a text into parts. With 3 characters too little room, the
    // whole "Running Total" part goes, and one blank plus the ellipsis ends the text.
    QTest::newRow("fits whole") << run << run << run;
    QTest::newRow("a part that does not fit goes whole")
            << run << run.chopped(3) << totals + QStringLiteral(" ") + kEllipsis;
    // Four characters short cuts into the second figure, so the whole "Difference from Last Quote"
    // part goes, not only its number.
    QTest::newRow("never half a number")
            << totals << totals.chopped(4) << QStringLiteral("Percent: 28.6563 ") + kEllipsis;
    // Inside one part the text breaks between words, and the "=" goes with the figure that did not
    // fit.
    QTest::newRow("within one part, between words; no sign left hanging")
            << QStringLiteral("Quote Total: 10 x 3,956.2500 = 39,562.5000")
            << QStringLiteral("Quote Total: 10 x 3,956.2500 = 39,56")
            << QStringLiteral("Quote Total: 10 x 3,956.2500 ") + kEllipsis;
    // "Total:" alone would fit, but a label without its figure is not shown, so only the ellipsis
    // is left.
    QTest::newRow("a label is not shown without its figure")
            << QStringLiteral("Total: 4,205.0000") << QStringLiteral("Total: 4,205.000") << kEllipsis;
    QTest::newRow("the leading blank stays")
            << QStringLiteral(" Files Copied.") << QStringLiteral(" Files Copi")
            << QStringLiteral(" Files ") + kEllipsis;
    QTest::newRow("one long word") << QStringLiteral("4,205,000,000.0000") << QStringLiteral("4,205")
                                   << kEllipsis;
    // With zero width nothing is shown, not even the ellipsis.
    QTest::newRow("no room at all") << QStringLiteral("Total: 1") << QString() << QString();
}

void TestStatusBar::elidesByWords()
{
    QFETCH(QString, text);
    QFETCH(QString, room);
    QFETCH(QString, shown);
    const QFontMetrics metrics(statusFont());
    QCOMPARE(elideWords(text, metrics, metrics.horizontalAdvance(room)), shown);
}

// As the width shrinks, the label closes up its long gap, then shrinks its font, then cuts the
// text; the tooltip appears only when the text is cut, and it shows the whole text with the gap
// closed to one blank.
void TestStatusBar::labelShowsWhatFitsAndTipsTheWhole()
{
    QWidget window;
    auto *label = new StatusLabel(&window);
    label->setFont(statusFont());
    const QString text = QStringLiteral("Difference: 125.0000                                       "
                                        "Difference Since App Start: 100.0000");
    const QString closedUp = QStringLiteral("Difference: 125.0000    Difference Since App Start: 100.0000");
    label->setText(text);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QFontMetrics metrics(label->font());
    // Adds the label's contents margins, so textWidth is the room left for the text itself.
    const auto giveWidth = [&](int textWidth) {
        const QMargins margins = label->contentsMargins();
        label->resize(textWidth + margins.left() + margins.right(), 30);
    };

    // Room for the text with its long gap closed up: all of it at the full size, and no tip.
    giveWidth(metrics.horizontalAdvance(closedUp));
    QCOMPARE(label->text(), text);
    QCOMPARE(label->shownText(), closedUp);
    QCOMPARE(label->shownFont().pointSizeF(), 14.0);
    QCOMPARE(tipOver(label), QString());

    // A little less: a smaller font still shows it all.
    giveWidth(metrics.horizontalAdvance(closedUp) * 9 / 10);
    QCOMPARE(label->shownText(), closedUp);
    QVERIFY(label->shownFont().pointSizeF() < 14);
    QCOMPARE(tipOver(label), QString());

    // Far less: cut between its parts, and the whole text in the tip.
    giveWidth(metrics.horizontalAdvance(QStringLiteral("Difference: 125.0000 Difference")));
    QVERIFY(label->minimumSizeHint().width() < label->width()); // a layout may make it this narrow
    QCOMPARE(label->shownText(), QStringLiteral("Difference: 125.0000 ") + kEllipsis);
    // At this width the text is drawn at 14 × 0.8 = 11.2 points and is still cut.
    QCOMPARE(label->shownFont().pointSizeF(), 14.0 * 0.8);
    QCOMPARE(tipOver(label), QStringLiteral("Difference: 125.0000 Difference Since App Start: 100.0000"));

    // Given room again, the tip goes.
    giveWidth(metrics.horizontalAdvance(text));
    QCOMPARE(label->shownText(), closedUp);
    tipOver(label);
    // Checked with QTRY, because the tooltip may take a moment to hide.
    QTRY_VERIFY(!QToolTip::isVisible());
}

// A loopback server answers the quote pages. MSFT at 420.5 × 10 = 4,205 plus GONE at 1,000 × 2 =
// 2,000 gives the 6,205.0000 running total expected in Label11.
void TestStatusBar::totalsOfARunFitAWideWindow()
{
    LoopbackHttpServer server;
    qputenv("TILLWICK_QUOTE_URL", server.baseUrl().toString().toUtf8());
    server.answer("/finance/quote/msft:NYSE",
                  200,
                  "<html><div data-last-price=\"420.5\" data-x=\"1\">quote</div></html>");
    // Its price as before: a quote without one would add a note of its own to the bar.
    server.answer("/finance/quote/gone:NYSE",
                  200,
                  "<html><div data-last-price=\"1000\" data-x=\"1\">quote</div></html>");
    AppSession app;
    seedAndStart(app,
                 {{accountRecord(kBank, QStringLiteral("Bank"), QStringLiteral("A"))},
                  {holdingRecord(kBank, QStringLiteral("MSFT"), 10, 300, 250),
                   holdingRecord(kBank, QStringLiteral("GONE"), 2, 1000, 900)},
                  {},
                  {}});
    Tillwick1->resize(1400, 900);
    clickAccountLine(0);
    QTest::mouseClick(control<QPushButton>("TQuoteBtn"), Qt::LeftButton);
    QVERIFY(quotesDone());
    qputenv("TILLWICK_QUOTE_URL", "http://127.0.0.1:9");
    Tillwick1->Timer1Timer(); // the clock is shown too

    QVERIFY2(control<QLabel>("Label11")->text().endsWith(QStringLiteral("Running Total:   6,205.0000")),
             qPrintable(control<QLabel>("Label11")->text()));
    // Waits until the status bar spans the whole 1400-pixel window, then checks that no visible
    // label is cut.
    QTRY_COMPARE(control<QStatusBar>("StatusBar1")->width(), 1400);
    for (StatusLabel *label : statusLabels()) {
        QVERIFY(label);
        if (label->isVisible())
            QVERIFY2(!label->shownText().endsWith(kEllipsis), qPrintable(label->shownText()));
    }
}

// Average-cost figures for IBM stay while other cells of the same holding are clicked, and Label5,
// Label10 and Label11 all clear once another holding is chosen.
void TestStatusBar::holdingFiguresGoWithAnotherHolding()
{
    AppSession app;
    seedAndStart(app,
                 {{accountRecord(kBank, QStringLiteral("Bank"), QStringLiteral("A"))},
                  {holdingRecord(kBank, QStringLiteral("IBM"), 10, 20, 10),
                   holdingRecord(kBank, QStringLiteral("T"), 7, 20, 4)},
                  {transactionRecord(kBank, QStringLiteral("IBM"), QStringLiteral("Purchase"), 10, 10)},
                  {}});
    clickAccountLine(0);
    control<QTabWidget>("TabControl1")->setCurrentWidget(control<QWidget>("TabItem2"));
    StringGrid *holdings = control<StringGrid>("StringGrid4");
    // The grid's row order is not fixed by the seed, so IBM's row is found from the symbol in
    // column 3.
    const int ibm = cell(holdings, 0, 3) == QLatin1String("IBM") ? 0 : 1;
    clickGridRow(holdings, ibm);
    QTest::mouseClick(control<QPushButton>("TClcAveCst"), Qt::LeftButton); // shows IBM's average cost
    QCOMPARE(control<QLabel>("Label5")->text(), QStringLiteral("IBM Inc - IBM"));

    // Another cell of the same holding keeps them.
    int column = holdings->horizontalHeader()->logicalIndexAt(holdings->viewport()->width() / 2);
    const QModelIndex other = holdings->model()->index(ibm, column);
    QVERIFY(other != holdings->currentIndex());
    QTest::mouseClick(holdings->viewport(), Qt::LeftButton, {}, holdings->visualRect(other).center());
    QCOMPARE(holdings->currentIndex(), other);
    QCOMPARE(control<QLabel>("Label5")->text(), QStringLiteral("IBM Inc - IBM"));
    QCOMPARE(control<QLabel>("Label10")->text(), QStringLiteral("Ave Cost: 10"));

    clickGridRow(holdings, 1 - ibm);
    QCOMPARE(cell(holdings, 1 - ibm, 3), QStringLiteral("T"));
    QCOMPARE(control<QLabel>("Label5")->text(), QString());
    QCOMPARE(control<QLabel>("Label10")->text(), QString());
    QCOMPARE(control<QLabel>("Label11")->text(), QString());
}

void TestStatusBar::backupMessageGoesWithTheNextStep_data()
{
    QTest::addColumn<QString>("step");
    QTest::newRow("another tab") << QStringLiteral("tab");
    QTest::newRow("another holding") << QStringLiteral("holding");
    QTest::newRow("another account") << QStringLiteral("account");
}

// After a backup, " Files Copied." in Label10 survives clicks on the same page's controls but is
// gone after a tab change, another holding or another account.
void TestStatusBar::backupMessageGoesWithTheNextStep()
{
    QFETCH(QString, step);
    AppSession app;
    seedAndStart(app,
                 {{accountRecord(kBank, QStringLiteral("Bank"), QStringLiteral("A")),
                   accountRecord(QStringLiteral("200"), QStringLiteral("Broker"), QStringLiteral("B"))},
                  {holdingRecord(kBank, QStringLiteral("IBM"), 10, 20, 10),
                   holdingRecord(kBank, QStringLiteral("T"), 7, 20, 4)},
                  {},
                  {}});
    clickAccountLine(0);
    clickGridRow(control<StringGrid>("StringGrid1"), 0);
    const QString totals = control<QLabel>("Label5")->text();
    QVERIFY2(totals.startsWith(QStringLiteral("Total: ")), qPrintable(totals));

    // The backup goes into a temporary folder that is removed when the test ends.
    QTemporaryDir folder;
    control<QTabWidget>("TabControl1")->setCurrentWidget(control<QWidget>("TabItem5"));
    control<QRadioButton>("RDBACKREST1")->click();
    FileDialog::setNextFileName(folder.filePath(QStringLiteral("Backup.d")));
    QTest::mouseClick(control<QPushButton>("BackRestBtn"), Qt::LeftButton);
    QCOMPARE(control<QLabel>("Label10")->text(), QStringLiteral(" Files Copied."));
    // A click on the Options tab's own controls is not moving on.
    QTest::mouseClick(control<QRadioButton>("RDBACKREST1"), Qt::LeftButton);
    QCOMPARE(control<QLabel>("Label10")->text(), QStringLiteral(" Files Copied."));

    if (step == QLatin1String("tab")) {
        control<QTabWidget>("TabControl1")->setCurrentWidget(control<QWidget>("TabItem1"));
        // Changing tabs clears only the backup message: the account's totals in Label5 stay.
        QCOMPARE(control<QLabel>("Label5")->text(), totals); // the account's totals stay
    } else if (step == QLatin1String("holding")) {
        control<QTabWidget>("TabControl1")->setCurrentWidget(control<QWidget>("TabItem1"));
        clickGridRow(control<StringGrid>("StringGrid1"), 1);
    } else {
        clickAccountLine(1);
    }
    QVERIFY2(control<QLabel>("Label10")->text() != QStringLiteral(" Files Copied."),
             qPrintable(control<QLabel>("Label10")->text()));
}

QTEST_MAIN(TestStatusBar)
#include "tst_statusbar.moc"
