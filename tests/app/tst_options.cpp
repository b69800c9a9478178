// The Options tab: what is saved comes back after a restart, styles and the grid text colour.
#include "core/data/Layouts.h"
#include "core/data/Stores.h"
#include "core/data/TableStore.h"
#include "gui/accounts/AccountsPane.h"
#include "gui/app/HuePicker.h"
#include "gui/app/OptionsTab.h"
#include "gui/app/Tillwick.h"
#include "gui/app/Windows.h"
#include "gui/binding/StringGrid.h"
#include "gui/seams/FileDialog.h"
#include "gui/seams/MessageBox.h"
#include "support/AppSession.h"
#include "support/WindowDriver.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <QWheelEvent>

namespace {
QVariantMap account(const QString &number, const QString &name)
{
    return {{QStringLiteral("FrstAccountNo"), number},
            {QStringLiteral("AccountNo"), number},
            {QStringLiteral("AccountName"), name},
            {QStringLiteral("AccountDesc"), QStringLiteral("d")}};
}

QVariantMap holding(const QString &accountNo, const QString &symbol)
{
    return {{QStringLiteral("FrstAccountNo"), accountNo},
            {QStringLiteral("AccountNo"), accountNo},
            {QStringLiteral("Symbol"), symbol},
            {QStringLiteral("Quantity"), 1.0},
            {QStringLiteral("Price"), 1.0}};
}

// Makes TabItem5 the current page of TabControl1, so the controls on it are on the page in view
// before the tests click or read them.
void openOptionsTab()
{
    control<QTabWidget>("TabControl1")->setCurrentWidget(control<QWidget>("TabItem5"));
}

// Saves through a real mouse click on TSaveBtn rather than a direct call, so whatever the button's
// click handler does runs as it would for a user; the page is brought forward first.
void save()
{
    openOptionsTab();
    QTest::mouseClick(control<QPushButton>("TSaveBtn"), Qt::LeftButton);
}

// Reads the colour StringGrid1 paints its text with as a QRgb with alpha, so it compares directly
// with the full 0xAARRGGBB constants used below.
QRgb gridTextColour()
{
    return control<StringGrid>("StringGrid1")->textColor().rgba();
}
} // namespace

// Each slot builds its own AppSession and drives the main window through its named controls;
// restart() ends one run and starts another, so a value seen after it came from what was saved.
class TestOptions : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every test and clears any MessageBox answer an earlier test left queued, so each
    // test answers only the boxes it expects.
    void init() { MessageBox::setNextAnswer(QMessageBox::NoButton); }
    void intervalComesBackAfterRestart_data();
    void intervalComesBackAfterRestart();
    void displayAllNeedsAutomaticQuotes_data();
    void displayAllNeedsAutomaticQuotes();
    void styleSetsGridTextColour();
    void pickerColourWinsAtStart();
    void quitWithoutAColourKeepsTheStyles();
    void startAccountIsChosenAgain();
    void longStartAccountIsNotFound();
    void geometryOverThreeRuns();
    void missingStyleIsToldOnce();
    void audioFileFromTheDialog();
    void historyChoicesExcludeEachOther();
    void wheelChangesOnlyTheFocusedList();
};

// Each row pairs a CMBTIME entry with the timerInterval() expected after saving it, in seconds:
// "10 Minutes" gives 10 × 60 = 600 and "1 Minute" gives 60.
void TestOptions::intervalComesBackAfterRestart_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<int>("stored");
    QTest::newRow("10 minutes") << "10 Minutes" << 600;
    QTest::newRow("30 seconds") << "30 Seconds" << 30;
    QTest::newRow("1 minute") << "1 Minute" << 60;
}

// The first save, with CheckBox4 ticked, starts the timer at the chosen interval; a later save of
// another entry leaves the running interval alone; restoring the entry and restarting shows that
// the text, the interval and useTimer() all come back.
void TestOptions::intervalComesBackAfterRestart()
{
    QFETCH(QString, entry);
    QFETCH(int, stored);
    AppSession app;
    control<QComboBox>("CMBTIME")->setCurrentText(entry);
    control<QCheckBox>("CheckBox4")->setChecked(true);
    save();
    // Switched on in this session: the chosen interval, not a quote run every second.
    QCOMPARE(Tillwick1->options()->timerInterval(), stored);
    // Steps to the next entry, wrapping with % count so the last entry goes to index 0; this
    // always picks a different entry without knowing the list's order.
    control<QComboBox>("CMBTIME")->setCurrentIndex((control<QComboBox>("CMBTIME")->currentIndex() + 1)
                                                   % control<QComboBox>("CMBTIME")->count());
    save();
    QCOMPARE(Tillwick1->options()->timerInterval(), stored); // a new interval waits for the next start
    control<QComboBox>("CMBTIME")->setCurrentText(entry);
    save();
    // Only what the last save stored survives this; the checks below read what the new run loaded.
    app.restart();
    QCOMPARE(control<QComboBox>("CMBTIME")->currentText(), entry);
    QCOMPARE(Tillwick1->options()->timerInterval(), stored);
    QVERIFY(Tillwick1->options()->useTimer());
}

void TestOptions::displayAllNeedsAutomaticQuotes_data()
{
    QTest::addColumn<bool>("automatic");
    QTest::newRow("automatic quotes off") << false;
    QTest::newRow("automatic quotes on") << true;
}

// CheckBox5 is ticked in both rows, but after the restart it reads back checked only when
// CheckBox4 was on too, and useTimer() follows CheckBox4.
void TestOptions::displayAllNeedsAutomaticQuotes()
{
    QFETCH(bool, automatic);
    AppSession app;
    control<QCheckBox>("CheckBox5")->setChecked(true);
    control<QCheckBox>("CheckBox4")->setChecked(automatic);
    save();
    // No interval chosen: the shortest offered, never a run at every tick.
    QCOMPARE(Tillwick1->options()->timerInterval(), automatic ? 30 : 0);
    app.restart();
    QCOMPARE(control<QCheckBox>("CheckBox5")->isChecked(), automatic);
    QCOMPARE(Tillwick1->options()->useTimer(), automatic);
}

// One style choice sets the options' style name, the window's font colour, the grid's text colour
// and the application style sheet together; Gray, at style index 28, leaves the colour Jet set,
// and Light then gives the grid a colour of its own.
void TestOptions::styleSetsGridTextColour()
{
    AppSession app;
    openOptionsTab();
    chooseStyle(QStringLiteral("Jet"));
    QCOMPARE(Tillwick1->options()->styleName(), QStringLiteral("Jet"));
    QCOMPARE(Tillwick1->fontColor().rgba(), 0xFFFF0000u);
    QCOMPARE(gridTextColour(), 0xFFFF0000u);
    QVERIFY(qApp->styleSheet().size() > 0);
    chooseStyle(QStringLiteral("Gray"));
    QCOMPARE(Tillwick1->options()->styleIndex(), 28);
    QCOMPARE(Tillwick1->fontColor().rgba(), 0xFFFF0000u); // Gray keeps the colour there was
    chooseStyle(QStringLiteral("Light"));
    QCOMPARE(gridTextColour(), 0xFF000080u);
}

void TestOptions::pickerColourWinsAtStart()
{
    AppSession app;
    openOptionsTab();
    chooseStyle(QStringLiteral("Light"));
    save(); // no colour picked: the options hold none
    app.restart();
    QCOMPARE(Tillwick1->options()->styleName(), QStringLiteral("Light"));
    QCOMPARE(Tillwick1->fontColor().rgba(), 0xFF000080u); // the style's
    QCOMPARE(gridTextColour(), 0xFF000080u);
    // With no colour picked, the stored options row has a null GrdFontColor, so the colour seen
    // after the restart came from the Light style.
    QVERIFY(Tillwick1->stores()->options()->value(QStringLiteral("GrdFontColor")).isNull());

    // Setting hue 240 and calling the picker's click handler applies the picked colour to the grid
    // at once, before any save; after saving and restarting, that stored colour is used instead of
    // the Light style's.
    control<HuePicker>("ColorPicker1")->setHue(240);
    Tillwick1->options()->ColorPicker1Click();
    QCOMPARE(gridTextColour(), 0xFF0000FFu);
    save();
    app.restart();
    QCOMPARE(Tillwick1->fontColor().rgba(), 0xFF0000FFu);
    QCOMPARE(gridTextColour(), 0xFF0000FFu);
}

// With no colour ever picked, the grid keeps the colour of the first run across two restarts, and
// it matches the window's fontColor().
void TestOptions::quitWithoutAColourKeepsTheStyles()
{
    AppSession app;
    const QRgb first = gridTextColour();
    QCOMPARE(first, Tillwick1->fontColor().rgba());
    app.restart();
    QCOMPARE(gridTextColour(), first);
    // By now a Quit has left an options row with the window's place and no colour.
    app.restart();
    TableStore *options = Tillwick1->stores()->options();
    // A single options row: the runs reuse one row instead of adding one each time.
    QCOMPARE(options->recordCount(), 1);
    QVERIFY(!options->value(QStringLiteral("Left")).isNull());
    QVERIFY(options->value(QStringLiteral("GrdFontColor")).isNull());
    QCOMPARE(gridTextColour(), first);
    // Not the colour Jet gives, so no Jet style was applied during these runs.
    QVERIFY(gridTextColour() != 0xFFFF0000u);
}

// The app is stopped while the two accounts and their holdings are written, then started so it
// loads them; account "100" is current at first, and saving "Broker" as the start account switches
// to "200" at once and again after a restart.
void TestOptions::startAccountIsChosenAgain()
{
    AppSession app;
    app.stop();
    seedTable(app.dataPath(QStringLiteral("Accounts.cds")),
              QStringLiteral("Accounts.cds"),
              {account(QStringLiteral("100"), QStringLiteral("Bank")),
               account(QStringLiteral("200"), QStringLiteral("Broker"))});
    seedTable(app.dataPath(QStringLiteral("Summary.cds")),
              QStringLiteral("Summary.cds"),
              {holding(QStringLiteral("100"), QStringLiteral("IBM")),
               holding(QStringLiteral("200"), QStringLiteral("T"))});
    app.start();
    QCOMPARE(Tillwick1->currentAccount(), QStringLiteral("100"));
    QCOMPARE(control<QComboBox>("CMBSTRTACCNT")->currentIndex(), -1); // no start account until one is chosen
    control<QComboBox>("CMBSTRTACCNT")->setCurrentText(QStringLiteral("Broker"));
    save();
    QCOMPARE(Tillwick1->currentAccount(), QStringLiteral("200"));
    app.restart();
    QCOMPARE(Tillwick1->currentAccount(), QStringLiteral("200"));
    // The window title carries the current account number after the program name.
    QCOMPARE(Tillwick1->windowTitle(), QStringLiteral("Tillwick - 200"));

    // Grid lines are only a look: ticking a box chooses the start account again and keeps editing.
    control<QTreeWidget>("TreeView1")->clearSelection();
    control<QTreeWidget>("TreeView1")->topLevelItem(0)->setSelected(true);
    // The tree's click handler is called directly after selecting the first item, which moves to
    // account "100".
    Tillwick1->accountsPane()->TreeView1Click();
    QCOMPARE(Tillwick1->currentAccount(), QStringLiteral("100"));
    // Ticking CheckBox1 goes back to the start account "200"; the grid then shows vertical lines
    // and stays editable.
    control<QCheckBox>("CheckBox1")->setChecked(true);
    QCOMPARE(Tillwick1->currentAccount(), QStringLiteral("200"));
    QVERIFY(control<StringGrid>("StringGrid1")->hasVerticalLines());
    QVERIFY(!control<StringGrid>("StringGrid1")->isReadOnly());
}

// An account name longer than 20 characters is stored cut to its first 20, so at the next start no
// account matches it and the app opens on account "100".
void TestOptions::longStartAccountIsNotFound()
{
    AppSession app;
    app.stop();
    const QString longName = QStringLiteral("A name of more than twenty letters");
    seedTable(app.dataPath(QStringLiteral("Accounts.cds")),
              QStringLiteral("Accounts.cds"),
              {account(QStringLiteral("100"), QStringLiteral("Bank")),
               account(QStringLiteral("200"), longName)});
    seedTable(app.dataPath(QStringLiteral("Summary.cds")),
              QStringLiteral("Summary.cds"),
              {holding(QStringLiteral("100"), QStringLiteral("IBM"))});
    app.start();
    control<QComboBox>("CMBSTRTACCNT")->setCurrentText(longName);
    save();
    app.stop();
    // Opens Options.cds through its own TableStore with the options layout while the app is
    // stopped, so the check reads the file as written and not the app's memory.
    TableStore options(optionsFields());
    options.setFileName(app.dataPath(QStringLiteral("Options.cds")));
    QVERIFY(options.open());
    QCOMPARE(options.value(QStringLiteral("StartAccount")).toString(), longName.left(20));
    options.close();
    app.start();
    QCOMPARE(Tillwick1->currentAccount(), QStringLiteral("100"));
}

void TestOptions::geometryOverThreeRuns()
{
    AppSession app; // first run: no options row, nothing kept
    Tillwick1->setGeometry(30, 40, 1000, 600);
    app.restart(); // second run: the new row gets only the geometry at its end
    const QRect second(50, 70, 1100, 620);
    Tillwick1->setGeometry(second);
    // The rectangle is read back from the window rather than taken from the one asked for, and
    // only its size is compared after the restart.
    const QRect placed = Tillwick1->geometry();
    app.restart(); // third run: the place comes back, and the first style is loaded
    QCOMPARE(Tillwick1->size(), placed.size());
    // A new options row holds no style name, so the first style is loaded and row 0 of ListBox1 is
    // current.
    QCOMPARE(Tillwick1->options()->styleName(), QStringLiteral("Air"));
    QCOMPARE(control<QListWidget>("ListBox1")->currentRow(), 0);
}

void TestOptions::missingStyleIsToldOnce()
{
    AppSession app;
    const QString sheet = qApp->styleSheet();
    // The style path now names a folder that does not exist; the message texts below name
    // Air.Style and Jet.Style, the files not found there.
    Tillwick1->options()->setStylePath(app.dir().filePath(QStringLiteral("nowhere/")));
    MessageBox::setNextAnswer(QMessageBox::Ok);
    openOptionsTab();
    QVERIFY(MessageBox::lastText().contains(QStringLiteral("Air.Style")));
    // A missing style file leaves the application's style sheet as it was.
    QCOMPARE(qApp->styleSheet(), sheet); // the look stays
    // Only one box was asked for: a second one would have found no answer waiting and shown.
    MessageBox::setNextAnswer(QMessageBox::Ok);
    chooseStyle(QStringLiteral("Jet"));
    QVERIFY(MessageBox::lastText().contains(QStringLiteral("Jet.Style")));
    // Jet's font colour is set even though its style file was not found.
    QCOMPARE(Tillwick1->fontColor().rgba(), 0xFFFF0000u);
}

// Double-clicking Edit4 opens the FileDialog seam; the name queued for it lands in the field, and
// the filter offered includes *.wav.
void TestOptions::audioFileFromTheDialog()
{
    AppSession app;
    openOptionsTab();
    FileDialog::setNextFileName(QStringLiteral("/music/done.wav"));
    QTest::mouseDClick(control<QLineEdit>("Edit4"), Qt::LeftButton);
    QCOMPARE(control<QLineEdit>("Edit4")->text(), QStringLiteral("/music/done.wav"));
    QVERIFY(FileDialog::lastFilter().contains(QStringLiteral("*.wav")));
    FileDialog::setNextFileName(QString()); // cancelled
    QTest::mouseDClick(control<QLineEdit>("Edit4"), Qt::LeftButton);
    // An empty name, as a cancelled dialog returns, leaves the earlier path in the field.
    QCOMPARE(control<QLineEdit>("Edit4")->text(), QStringLiteral("/music/done.wav"));
}

// RDHIST2 is checked in a fresh run; clicking RDHIST1 unchecks it, and the new choice is saved and
// comes back after a restart.
void TestOptions::historyChoicesExcludeEachOther()
{
    AppSession app;
    QVERIFY(control<QRadioButton>("RDHIST2")->isChecked());
    QTest::mouseClick(control<QRadioButton>("RDHIST1"), Qt::LeftButton);
    QVERIFY(control<QRadioButton>("RDHIST1")->isChecked());
    QVERIFY(!control<QRadioButton>("RDHIST2")->isChecked());
    save();
    app.restart();
    QVERIFY(control<QRadioButton>("RDHIST1")->isChecked());
    QVERIFY(!control<QRadioButton>("RDHIST2")->isChecked());
}

void TestOptions::wheelChangesOnlyTheFocusedList()
{
    AppSession app;
    control<QTabWidget>("TabControl1")->setCurrentWidget(control<QWidget>("TabItem5"));
    QComboBox *box = control<QComboBox>("CMBTIME");
    // Index 2 leaves room for one step down, which the second wheel event below needs.
    box->setCurrentIndex(2);
    // Builds a wheel event at the box's centre with an angle delta of (0, −120), one standard
    // notch downward, and sends it straight to the box, so the result does not depend on where the
    // real cursor is.
    const auto wheel = [box] {
        const QPointF at(box->width() / 2.0, box->height() / 2.0);
        QWheelEvent event(at,
                          box->mapToGlobal(at),
                          {},
                          {0, -120},
                          Qt::NoButton,
                          Qt::NoModifier,
                          Qt::NoScrollPhase,
                          false);
        QApplication::sendEvent(box, &event);
    };
    // Scrolling the page over the list leaves the setting alone.
    control<QFrame>("Panel2")->setFocus();
    wheel();
    QCOMPARE(box->currentIndex(), 2);
    // Once the user has chosen the list, the wheel steps through it.
    box->setFocus();
    QVERIFY(box->hasFocus());
    wheel();
    QCOMPARE(box->currentIndex(), 3);
}

QTEST_MAIN(TestOptions)

#include "tst_options.moc"
