// The help window: which section each Help button opens, moving between sections, the text, and
// the About box.
#include "BuildInfo.h"
#include "core/help/HelpText.h"
#include "gui/accounts/MergeAcc.h"
#include "gui/app/Tillwick.h"
#include "gui/app/Windows.h"
#include "gui/help/HelpWin.h"
#include "gui/ledger/HistArch.h"
#include "gui/ledger/SelectDate.h"
#include "gui/quotes/Rename.h"
#include "gui/reports/PrntPrmt.h"
#include "gui/seams/MessageBox.h"
#include "support/AppSession.h"
#include "support/WindowDriver.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>

#include <sqlite3.h>

namespace {

// Line ranges of the nine sections, counted from 0; written out here so a wrong table in the
// program shows up.
const int kRanges[10][2] = {
        {0, 0}, {0, 27}, {28, 41}, {42, 50}, {51, 57}, {58, 85}, {86, 92}, {93, 99}, {100, 106}, {107, 120}};

QString sectionText(int section)
{
    const QStringList lines = helpTextLines();
    const int first = kRanges[section][0];
    const int last = kRanges[section][1];
    return lines.mid(first, last - first + 1).join(QLatin1Char('\n'));
}

QString shownText()
{
    // The help window's text as plain text, without formatting.
    return HelpWin1->Memo1->toPlainText();
}

QString markedEntry()
{
    const QListWidgetItem *item = HelpWin1->ListBox1->currentItem();
    // An empty string stands for no marked entry, which is what sections 7 and 8 leave.
    return HelpWin1->ListBox1->currentRow() < 0 || !item ? QString() : item->text();
}

// Chooses a tab of the main window; the Options tab loads a style file, whose absence would
// otherwise ask the user.
void chooseTab(QWidget *tab)
{
    // The Ok is set before switching tab so the question about a missing style file gets answered.
    MessageBox::setNextAnswer(QMessageBox::Ok);
    control<QTabWidget>("TabControl1")->setCurrentWidget(tab);
    // Cleared again so a later question is not answered by a leftover Ok.
    MessageBox::setNextAnswer(QMessageBox::NoButton);
}

QWidget *tabItem(int index)
{
    // Index 0 is the Quotes tab and 4 the Options tab, in the order mainWindowHelp_data uses.
    const QList<QWidget *> tabs{control<QWidget>("TabItem1"),
                                control<QWidget>("TabItem2"),
                                control<QWidget>("TabItem3"),
                                control<QWidget>("TabItem4"),
                                control<QWidget>("TabItem5")};
    return tabs.at(index);
}

// The history archive window names its button THelpBtn. Any name not listed falls back to the main
// window's THelpBtn.
QAbstractButton *helpButtonOf(const QString &window)
{
    if (window == QLatin1String("PrntPrmt1"))
        return PrntPrmt1->HelpBtn;
    if (window == QLatin1String("MergeAcc1"))
        return MergeAcc1->HelpBtn;
    if (window == QLatin1String("ReName1"))
        return ReName1->HelpBtn;
    if (window == QLatin1String("SelectDate1"))
        return SelectDate1->HelpBtn;
    if (window == QLatin1String("HistArch1"))
        return HistArch1->THelpBtn;
    return control<QPushButton>("THelpBtn");
}

void clickEntry(const QString &text)
{
    QListWidget *list = HelpWin1->ListBox1;
    const QList<QListWidgetItem *> found = list->findItems(text, Qt::MatchExactly);
    // Exactly one entry must carry the text. The click lands on the entry's centre, so callers
    // first press Contents to show the list.
    QCOMPARE(found.size(), 1);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(found.first()).center());
}

} // namespace

class TestHelpWin : public QObject
{
    Q_OBJECT

private slots:
    void text();
    void showSection_data();
    void showSection();
    void mainWindowHelp_data();
    void mainWindowHelp();
    void otherWindowHelp_data();
    void otherWindowHelp();
    void helpWhileVisibleOnlyRaises();
    void stepping_data();
    void stepping();
    void contentsEntries_data();
    void contentsEntries();
    void contentsButton();
    void doubleClickEnlargesText();
    void resizeKeepsButtonsInPlace();
    void createdOnceAndHiddenOnClose();
    void aboutBox();
    void aboutBoxShown();
};

void TestHelpWin::text()
{
    const QStringList lines = helpTextLines();
    // 121 lines, numbered 0 to 120, where section 9 ends in kRanges.
    QCOMPARE(lines.size(), 121);
    for (int section = 1; section <= 9; ++section) {
        const int last = kRanges[section][1];
        // Every section but the last ends with the line that parts it from the next.
        QCOMPARE(lines.at(last).isEmpty(), section != 9);
        // No section starts with an empty line.
        QVERIFY2(!lines.at(kRanges[section][0]).isEmpty(), qPrintable(QString::number(section)));
        // Lines are shown centred and unwrapped in a 450 wide window.
        for (int i = kRanges[section][0]; i <= last; ++i)
            QVERIFY2(lines.at(i).size() <= 60, qPrintable(lines.at(i)));
    }
    // The program name appears somewhere in the joined text.
    QVERIFY(lines.join(QLatin1Char(' ')).contains(QLatin1String("Tillwick")));
    QCOMPARE(lines.at(90), QStringLiteral("The reports print on 8-1/2 x 11"));
    QCOMPARE(lines.at(91), QStringLiteral("inch paper."));
}

void TestHelpWin::showSection_data()
{
    QTest::addColumn<int>("section");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("mentions");

    // Each row gives the section, the contents entry marked for it, and a word its text must hold.
    QTest::newRow("1 welcome") << 1 << "Quotes"
                               << "ticker symbol";
    QTest::newRow("2 purchases") << 2 << "Purchases"
                                 << "Add Row";
    QTest::newRow("3 graphs") << 3 << "Graphs"
                              << "pie";
    QTest::newRow("4 history") << 4 << "History"
                               << "archived";
    QTest::newRow("5 options") << 5 << "Options"
                               << "Send";
    QTest::newRow("6 reports") << 6 << "Reports"
                               << "OK";
    // Sections 7 and 8 have no entry in the contents list, so none is marked.
    QTest::newRow("7 merge, no entry") << 7 << ""
                                       << "Merge";
    QTest::newRow("8 names, no entry") << 8 << ""
                                       << "blank";
    QTest::newRow("9 about") << 9 << "About"
                             << "Archived";
}

void TestHelpWin::showSection()
{
    QFETCH(int, section);
    QFETCH(QString, entry);
    QFETCH(QString, mentions);
    AppSession app;

    // The section is shown without the window being opened.
    HelpWin1->ShowSection(section);

    QCOMPARE(shownText(), sectionText(section));
    QVERIFY(shownText().contains(mentions));
    QCOMPARE(markedEntry(), entry);
    // Centring is checked on the first block; the mask drops any vertical alignment bits.
    QCOMPARE(HelpWin1->Memo1->document()->firstBlock().blockFormat().alignment() & Qt::AlignHorizontal_Mask,
             Qt::AlignHCenter);
}

void TestHelpWin::mainWindowHelp_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<int>("section");
    QTest::addColumn<QString>("entry");

    // Tabs 0 to 4 open sections 1 to 5 in turn.
    QTest::newRow("Quotes") << 0 << 1 << "Quotes";
    QTest::newRow("Purchases") << 1 << 2 << "Purchases";
    QTest::newRow("Graphs") << 2 << 3 << "Graphs";
    QTest::newRow("History") << 3 << 4 << "History";
    QTest::newRow("Options") << 4 << 5 << "Options";
}

void TestHelpWin::mainWindowHelp()
{
    QFETCH(int, tab);
    QFETCH(int, section);
    QFETCH(QString, entry);
    AppSession app;
    chooseTab(tabItem(tab));

    // The main window's help button opens the section of the tab in front.
    QTest::mouseClick(control<QPushButton>("THelpBtn"), Qt::LeftButton);

    QVERIFY(HelpWin1->isVisible());
    // The help window opens without blocking other windows.
    QVERIFY(!HelpWin1->isModal());
    QCOMPARE(shownText(), sectionText(section));
    QCOMPARE(markedEntry(), entry);
    // The Options section must begin with its heading line.
    if (section == 5)
        QVERIFY(shownText().startsWith(QLatin1String("The Options tab")));
}

void TestHelpWin::otherWindowHelp_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<int>("section");
    QTest::addColumn<QString>("entry");

    // The main window stays on the Options tab: only the report, merge and name windows ask for
    // a section of their own.
    QTest::newRow("report") << "PrntPrmt1" << 6 << "Reports";
    QTest::newRow("merge") << "MergeAcc1" << 7 << "";
    QTest::newRow("names") << "ReName1" << 8 << "";
    // These two windows ask for no section, so the Options tab's section 5 shows.
    QTest::newRow("date range") << "SelectDate1" << 5 << "Options";
    QTest::newRow("archive") << "HistArch1" << 5 << "Options";
}

void TestHelpWin::otherWindowHelp()
{
    QFETCH(QString, window);
    QFETCH(int, section);
    QFETCH(QString, entry);
    AppSession app;
    chooseTab(control<QWidget>("TabItem5"));
    QAbstractButton *help = helpButtonOf(window);
    // Confirms helpButtonOf found the window's own button; of these windows, only HistArch1 names
    // it THelpBtn.
    QCOMPARE(help->objectName(),
             QString::fromLatin1(window == QLatin1String("HistArch1") ? "THelpBtn" : "HelpBtn"));
    // The owning window is shown so the click goes to a visible button.
    help->window()->show();

    QTest::mouseClick(help, Qt::LeftButton);

    QVERIFY(HelpWin1->isVisible());
    QCOMPARE(shownText(), sectionText(section));
    QCOMPARE(markedEntry(), entry);
    // The request is used up: the next showing follows the main window's tab again.
    HelpWin1->close();
    QTest::mouseClick(control<QPushButton>("THelpBtn"), Qt::LeftButton);
    // Section 5, because the main window is still on the Options tab.
    QCOMPARE(shownText(), sectionText(5));
}

void TestHelpWin::helpWhileVisibleOnlyRaises()
{
    AppSession app;
    // The main window starts on the Quotes tab, so section 1 shows.
    QTest::mouseClick(control<QPushButton>("THelpBtn"), Qt::LeftButton);
    QCOMPARE(shownText(), sectionText(1));

    MergeAcc1->show();
    // With the help window already open, the merge window's request changes nothing shown.
    QTest::mouseClick(MergeAcc1->HelpBtn, Qt::LeftButton);
    QCOMPARE(shownText(), sectionText(1));

    // The waiting request decides the next showing, whoever asks.
    HelpWin1->close();
    QTest::mouseClick(control<QPushButton>("THelpBtn"), Qt::LeftButton);
    // The merge request is still waiting, so it gives section 7 even though the main window's
    // button was pressed.
    QCOMPARE(shownText(), sectionText(7));
}

void TestHelpWin::stepping_data()
{
    QTest::addColumn<int>("startSection");
    QTest::addColumn<QStringList>("buttons");
    QTest::addColumn<QList<int>>("sections");
    QTest::addColumn<QStringList>("entries");

    // Next and Previous follow the contents list order: Quotes, Purchases, Graphs, History,
    // Reports, Options, About. That is sections 1, 2, 3, 4, 6, 5 and 9.
    QTest::newRow("next from History to About")
            << 4 << QStringList{"Next", "Next", "Next"} << QList<int>{6, 5, 9}
            << QStringList{"Reports", "Options", "About"};
    // At either end of the list the button leaves the section as it is.
    QTest::newRow("next at About stays") << 9 << QStringList{"Next"} << QList<int>{9} << QStringList{"About"};
    QTest::newRow("previous from Quotes stays")
            << 1 << QStringList{"Previous"} << QList<int>{1} << QStringList{"Quotes"};
    QTest::newRow("previous from About to History")
            << 9 << QStringList{"Previous", "Previous", "Previous"} << QList<int>{5, 6, 4}
            << QStringList{"Options", "Reports", "History"};
    // From a section with no entry, Next starts at the first entry.
    QTest::newRow("next with no entry marked starts at Quotes")
            << 7 << QStringList{"Next"} << QList<int>{1} << QStringList{"Quotes"};
    // Previous from a section with no entry shows the same section with nothing marked.
    QTest::newRow("previous with no entry marked stays")
            << 8 << QStringList{"Previous"} << QList<int>{8} << QStringList{""};
}

void TestHelpWin::stepping()
{
    QFETCH(int, startSection);
    QFETCH(QStringList, buttons);
    QFETCH(QList<int>, sections);
    QFETCH(QStringList, entries);
    AppSession app;
    // Opened first so its buttons take clicks.
    HelpWin1->show();
    HelpWin1->ShowSection(startSection);
    // Counts the questions asked so far, to show that stepping asks none.
    const int asked = MessageBox::askedCount();

    for (int i = 0; i < buttons.size(); ++i) {
        QTest::mouseClick(buttons[i] == QLatin1String("Next") ? HelpWin1->NextBtn : HelpWin1->PreviousBtn,
                          Qt::LeftButton);
        QCOMPARE(shownText(), sectionText(sections[i]));
        QCOMPARE(markedEntry(), entries[i]);
    }
    // Stepping onto "About" asks for no About box.
    QCOMPARE(MessageBox::askedCount(), asked);
}

void TestHelpWin::contentsEntries_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<int>("section");

    QTest::newRow("Quotes") << "Quotes" << 1;
    QTest::newRow("Purchases") << "Purchases" << 2;
    QTest::newRow("Graphs") << "Graphs" << 3;
    QTest::newRow("History") << "History" << 4;
    // Reports sits above Options in the list, though its section number is higher.
    QTest::newRow("Reports above Options") << "Reports" << 6;
    QTest::newRow("Options below Reports") << "Options" << 5;
    QTest::newRow("About") << "About" << 9;
}

void TestHelpWin::contentsEntries()
{
    QFETCH(QString, entry);
    QFETCH(int, section);
    AppSession app;
    HelpWin1->show();
    // The contents list is shown so its entries can be clicked.
    QTest::mouseClick(HelpWin1->ContentBtn, Qt::LeftButton);
    const int asked = MessageBox::askedCount();
    if (section == 9)
        MessageBox::setNextAnswer(QMessageBox::Ok);

    clickEntry(entry);

    QCOMPARE(shownText(), sectionText(section));
    QCOMPARE(markedEntry(), entry);
    // Only "About" asks for a box: the About box.
    QCOMPARE(MessageBox::askedCount(), asked + (section == 9 ? 1 : 0));
    // Cleared so the answer does not carry over when About was not chosen.
    MessageBox::setNextAnswer(QMessageBox::NoButton);
}

void TestHelpWin::contentsButton()
{
    AppSession app;
    HelpWin1->show();
    // The contents list starts hidden.
    QVERIFY(!HelpWin1->ListBox1->isVisible());
    QCOMPARE(HelpWin1->ContentBtn->text(), QStringLiteral("Contents"));

    QTest::mouseClick(HelpWin1->ContentBtn, Qt::LeftButton);
    QVERIFY(HelpWin1->ListBox1->isVisible());
    // The button text tells what the next press will do.
    QCOMPARE(HelpWin1->ContentBtn->text(), QStringLiteral("Contents Off"));

    QTest::mouseClick(HelpWin1->ContentBtn, Qt::LeftButton);
    QVERIFY(!HelpWin1->ListBox1->isVisible());
    QCOMPARE(HelpWin1->ContentBtn->text(), QStringLiteral("Contents"));

    // The list stays as it was from one showing to the next.
    QTest::mouseClick(HelpWin1->ContentBtn, Qt::LeftButton);
    // Closed while the list is shown, to see that the list is still shown next time.
    HelpWin1->close();
    HelpWin1->show();
    QVERIFY(HelpWin1->ListBox1->isVisible());
    QCOMPARE(HelpWin1->ContentBtn->text(), QStringLiteral("Contents Off"));
}

void TestHelpWin::doubleClickEnlargesText()
{
    AppSession app;
    HelpWin1->show();
    QWidget *text = HelpWin1->Memo1->viewport();
    // The size before any double-click.
    const qreal before = HelpWin1->Memo1->font().pointSizeF();

    // Both double-clicks land on the same spot in the text; together they make the font two points
    // larger.
    QTest::mouseDClick(text, Qt::LeftButton, {}, QPoint(20, 20));
    QTest::mouseDClick(text, Qt::LeftButton, {}, QPoint(20, 20));
    QCOMPARE(HelpWin1->Memo1->font().pointSizeF(), before + 2);

    // The size holds for other sections and later showings.
    QTest::mouseClick(HelpWin1->NextBtn, Qt::LeftButton);
    HelpWin1->close();
    HelpWin1->show();
    QCOMPARE(HelpWin1->Memo1->font().pointSizeF(), before + 2);
}

void TestHelpWin::resizeKeepsButtonsInPlace()
{
    AppSession app;
    HelpWin1->show();
    // A size other than the one the window opens at, so that moved buttons can be seen.
    HelpWin1->resize(600, 400);

    // Contents keeps 30 pixels from the right edge.
    QCOMPARE(HelpWin1->ContentBtn->x(), 600 - HelpWin1->ContentBtn->width() - 30);
    // Next stays centred, its middle 9 pixels left of the window's middle. With width 600 that is
    // x = 300 - half its width - 9.
    QCOMPARE(HelpWin1->NextBtn->x(), 300 - qRound(HelpWin1->NextBtn->width() / 2.0) - 9);
    // Previous stays 12 pixels from the left.
    QCOMPARE(HelpWin1->PreviousBtn->x(), 12);
    // The text fills the whole width.
    QCOMPARE(HelpWin1->Memo1->width(), 600);
}

void TestHelpWin::createdOnceAndHiddenOnClose()
{
    AppSession app;
    // A QPointer turns null if the window is deleted, which would show that closing destroyed it.
    QPointer<THelpWin1> window = HelpWin1;
    QVERIFY(window);
    QVERIFY(!window->isVisible());
    // The window exists before any help is asked for, hidden, at 450 by 400.
    QCOMPARE(window->size(), QSize(450, 400));

    QTest::mouseClick(control<QPushButton>("THelpBtn"), Qt::LeftButton);
    QVERIFY(window->isVisible());
    // The text takes the colour the style gives edit boxes.
    QCOMPARE(window->Memo1->palette().color(QPalette::Text), window->Edit1->palette().color(QPalette::Text));
    window->close();
    // Lets any deferred deletion run before the pointer is checked.
    QCoreApplication::processEvents();
    QVERIFY(window);
    QVERIFY(!window->isVisible());

    QTest::mouseClick(control<QPushButton>("THelpBtn"), Qt::LeftButton);
    // The second click shows the same window, not a new one.
    QCOMPARE(HelpWin1, window.data());
    QVERIFY(window->isVisible());
}

void TestHelpWin::aboutBox()
{
    AppSession app;
    HelpWin1->show();
    QTest::mouseClick(HelpWin1->ContentBtn, Qt::LeftButton);
    // Answers the About box so that clicking the entry returns.
    MessageBox::setNextAnswer(QMessageBox::Ok);

    clickEntry(QStringLiteral("About"));

    // The text the About box was given.
    const QString text = MessageBox::lastText();
    // The data folder in the platform's separators, under the session's working folder.
    const QString dataFolder = QDir::toNativeSeparators(app.dir().filePath(QStringLiteral("DataFiles")));
    // The first line is the program name and the version from the build.
    QVERIFY2(text.startsWith(QStringLiteral("Tillwick " TILLWICK_VERSION "\n")), qPrintable(text));
    // The whole path on a line of its own, with no "/" left over at its end.
    QVERIFY2(text.contains(QLatin1Char(' ') + dataFolder + QLatin1Char('\n')), qPrintable(text));
    QVERIFY2(text.contains(QLatin1String("MIT License")), qPrintable(text));
    // The library versions are the ones in use at run time, from qVersion and sqlite3_libversion.
    QVERIFY2(text.contains(QStringLiteral("Qt ") + QLatin1String(qVersion())), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("SQLite ") + QLatin1String(sqlite3_libversion())),
             qPrintable(text));
}

// The box itself, unanswered: its text can be selected for copying, and OK closes it.
void TestHelpWin::aboutBoxShown()
{
    AppSession app;
    HelpWin1->show();
    QTest::mouseClick(HelpWin1->ContentBtn, Qt::LeftButton);
    QString shown;
    Qt::TextInteractionFlags flags;
    // The About box is modal, so clickEntry does not return until it closes; the timer answers the
    // box from inside its event loop.
    QTimer closer;
    closer.setInterval(20);
    connect(&closer, &QTimer::timeout, this, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        // Not shown yet, so this waits for the next tick.
        if (!box)
            return;
        // Stopped at once so no later tick acts on the box again.
        closer.stop();
        // qt_msgbox_label is the object name QMessageBox gives its text label.
        const auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
        shown = label ? label->text() : QString();
        flags = box->textInteractionFlags();
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    });
    closer.start();

    clickEntry(QStringLiteral("About"));

    // A stopped timer proves the box was found and answered.
    QVERIFY(!closer.isActive());
    // The shown label holds exactly the text handed to the box.
    QCOMPARE(shown, MessageBox::lastText());
    QVERIFY(flags & Qt::TextSelectableByMouse);
    // Choosing About also shows section 9 behind the box.
    QCOMPARE(shownText(), sectionText(9));
}

// QTEST_MAIN rather than the GUI-less form, since the windows are real widgets.
QTEST_MAIN(TestHelpWin)
#include "tst_helpwin.moc"
