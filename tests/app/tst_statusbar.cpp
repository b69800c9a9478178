// The status bar: texts cut between words with the whole text as the tip, and room for the totals of
// a quote run.
#include "app/ElideWords.h"
#include "app/MessageBox.h"
#include "app/StatusLabel.h"
#include "app/Tillwick.h"
#include "app/Windows.h"
#include "binding/StringGrid.h"
#include "support/AppSession.h"
#include "support/LoopbackHttpServer.h"
#include "support/Records.h"
#include "support/WindowDriver.h"

#include <QHelpEvent>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QToolTip>

namespace {
const QString kBank = QStringLiteral("100");
const QString kEllipsis(QChar(0x2026));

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

QList<StatusLabel *> statusLabels()
{
    return {qobject_cast<StatusLabel *>(Tillwick1->Label5),
            qobject_cast<StatusLabel *>(Tillwick1->Label10),
            qobject_cast<StatusLabel *>(Tillwick1->Label11),
            qobject_cast<StatusLabel *>(Tillwick1->Label20)};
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
    QTest::newRow("fits whole") << run << run << run;
    QTest::newRow("a part that does not fit goes whole")
            << run << run.chopped(3) << totals + QStringLiteral(" ") + kEllipsis;
    QTest::newRow("never half a number")
            << totals << totals.chopped(4) << QStringLiteral("Percent: 28.6563 ") + kEllipsis;
    QTest::newRow("within one part, between words; no sign left hanging")
            << QStringLiteral("Quote Total: 10 x 3,956.2500 = 39,562.5000")
            << QStringLiteral("Quote Total: 10 x 3,956.2500 = 39,56")
            << QStringLiteral("Quote Total: 10 x 3,956.2500 ") + kEllipsis;
    QTest::newRow("a label is not shown without its figure")
            << QStringLiteral("Total: 4,205.0000") << QStringLiteral("Total: 4,205.000") << kEllipsis;
    QTest::newRow("the leading blank stays")
            << QStringLiteral(" Files Copied.") << QStringLiteral(" Files Copi")
            << QStringLiteral(" Files ") + kEllipsis;
    QTest::newRow("one long word") << QStringLiteral("4,205,000,000.0000") << QStringLiteral("4,205")
                                   << kEllipsis;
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
    QCOMPARE(label->shownFont().pointSizeF(), 14.0 * 0.8);
    QCOMPARE(tipOver(label), QStringLiteral("Difference: 125.0000 Difference Since App Start: 100.0000"));

    // Given room again, the tip goes.
    giveWidth(metrics.horizontalAdvance(text));
    QCOMPARE(label->shownText(), closedUp);
    tipOver(label);
    QTRY_VERIFY(!QToolTip::isVisible());
}

void TestStatusBar::totalsOfARunFitAWideWindow()
{
    LoopbackHttpServer server;
    qputenv("TILLWICK_QUOTE_URL", server.baseUrl().toString().toUtf8());
    server.answer("/finance/quote/msft:NYSE",
                  200,
                  "<html><div data-last-price=\"420.5\" data-x=\"1\">quote</div></html>");
    AppSession app;
    seedAndStart(app,
                 {{accountRecord(kBank, QStringLiteral("Bank"), QStringLiteral("A"))},
                  {holdingRecord(kBank, QStringLiteral("MSFT"), 10, 300, 250),
                   holdingRecord(kBank, QStringLiteral("GONE"), 2, 1000, 900)},
                  {},
                  {}});
    Tillwick1->resize(1400, 900);
    clickAccountLine(0);
    QTest::mouseClick(Tillwick1->TQuoteBtn, Qt::LeftButton);
    qputenv("TILLWICK_QUOTE_URL", "http://127.0.0.1:9");
    Tillwick1->Timer1Timer(); // the clock is shown too

    QVERIFY2(Tillwick1->Label11->text().endsWith(QStringLiteral("Running Total:   6,205.0000")),
             qPrintable(Tillwick1->Label11->text()));
    QTRY_COMPARE(Tillwick1->StatusBar1->width(), 1400);
    for (StatusLabel *label : statusLabels()) {
        QVERIFY(label);
        if (label->isVisible())
            QVERIFY2(!label->shownText().endsWith(kEllipsis), qPrintable(label->shownText()));
    }
}

QTEST_MAIN(TestStatusBar)
#include "tst_statusbar.moc"
