// The Options tab: loading, saving and applying the options, styles and the grid text colour.
#include "gui/app/OptionsTab.h"

#include "core/data/Stores.h"
#include "core/data/TableStore.h"
#include "core/data/TextHelpers.h"
#include "gui/app/HuePicker.h"
#include "gui/app/Options.h"
#include "gui/app/StyleList.h"
#include "gui/app/WidgetHelpers.h"
#include "gui/seams/FileDialog.h"
#include "gui/seams/MessageBox.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLoggingCategory>
#include <QRadioButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

// Off unless asked for (QT_LOGGING_RULES="tillwick.styles.debug=true"): tells which style
// file was read, which shows whether an installed program found its styles.
Q_LOGGING_CATEGORY(lcStyles, "tillwick.styles", QtInfoMsg)

OptionsTab::OptionsTab(
        Stores &stores, QTabWidget *tabs, QWidget *transferGroup, QWidget *backupGroup, WindowHooks window)
    : QObject(tabs)
    , m_stores(stores)
    , m_window(std::move(window))
{
    // The widgets must exist before the connects below refer to them.
    createOptionsTab(transferGroup, backupGroup);
    // addTab reparents the page, so tabs owns it from here on.
    tabs->addTab(TabItem5, QStringLiteral("Options"));

    connect(ListBox1, &QListWidget::itemClicked, this, &OptionsTab::ListBox1ItemClick);
    connect(CheckBox1, &QCheckBox::toggled, this, &OptionsTab::CheckBox1Change);
    connect(CheckBox2, &QCheckBox::toggled, this, &OptionsTab::CheckBox2Change);
    connect(RDHIST1, &QRadioButton::clicked, this, &OptionsTab::RDHIST1Click);
    connect(RDHIST2, &QRadioButton::clicked, this, &OptionsTab::RDHIST2Click);
    connect(ColorPicker1, &HuePicker::clicked, this, &OptionsTab::ColorPicker1Click);
    // QLineEdit has no double-click signal, so double-clicks on Edit4 are caught in eventFilter
    // instead.
    Edit4->installEventFilter(this);
}

void OptionsTab::createOptionsTab(QWidget *transferGroup, QWidget *backupGroup)
{
    TabItem5 = named(new QWidget, "TabItem5");
    auto *layout = new QHBoxLayout(TabItem5);
    ListBox1 = named(new StyleList(TabItem5), "ListBox1");
    ListBox1->setAccessibleName(tr("Styles"));
    // Rows follow the order of styleNames, so a row number is also the position that
    // styleTextColor takes.
    for (const QString &name : styleNames())
        ListBox1->addItem(name);
    layout->addWidget(ListBox1);

    Panel2 = panel(TabItem5, "Panel2");
    auto *form = new QVBoxLayout(Panel2);
    Label6 = named(new QLabel(QStringLiteral("Select Account to Start:"), Panel2), "Label6");
    CMBSTRTACCNT = named(new QComboBox(Panel2), "CMBSTRTACCNT");
    CMBSTRTACCNT->setToolTip(QStringLiteral("Select Startup Account"));
    CMBSTRTACCNT->setAccessibleName(Label6->text());
    Label6->setBuddy(CMBSTRTACCNT);
    Label7 = named(new QLabel(QStringLiteral("Select Audio File to Play:"), Panel2), "Label7");
    Edit4 = named(new QLineEdit(Panel2), "Edit4");
    Edit4->setAccessibleName(Label7->text());
    Edit4->setToolTip(QStringLiteral("Select Audio File to Play when Quotes Finished."));
    Label7->setBuddy(Edit4);
    Label9 = named(new QLabel(QStringLiteral("Double Click Field Above to Locate File."), Panel2), "Label9");
    for (QWidget *w : {static_cast<QWidget *>(Label6),
                       static_cast<QWidget *>(CMBSTRTACCNT),
                       static_cast<QWidget *>(Label7),
                       static_cast<QWidget *>(Edit4),
                       static_cast<QWidget *>(Label9)})
        form->addWidget(w);

    RDBSave = named(new QGroupBox(QStringLiteral(" Create History Record  on Save or Quote "), Panel2),
                    "RDBSave");
    auto *history = new QVBoxLayout(RDBSave);
    RDHIST1 = named(new QRadioButton(QStringLiteral("Create History Record on Save Button Pressed"), RDBSave),
                    "RDHIST1");
    RDHIST2 = named(
            new QRadioButton(QStringLiteral("Create History Record on Quote Button Pressed"), RDBSave),
            "RDHIST2");
    // The quote button is the starting choice; a stored HistSaveBtn or HistQoteBtn may change it
    // in LoadOptions.
    RDHIST2->setChecked(true);
    history->addWidget(RDHIST1);
    history->addWidget(RDHIST2);
    form->addWidget(RDBSave);

    // Creates each box in Panel2, stores it through slot and adds it to the form in call order.
    const auto check = [&](QCheckBox **slot, const char *name, const char *text) {
        *slot = named(new QCheckBox(QString::fromLatin1(text), Panel2), name);
        form->addWidget(*slot);
    };
    check(&CheckBox1, "CheckBox1", "Show Vetical Lines on Grid");
    check(&CheckBox2, "CheckBox2", "Show Horizontal Lines on Grid");
    check(&CHKAUDIOPLY, "CHKAUDIOPLY", "Play Audio File when Stock Quotes Retrieval Complete");
    check(&CheckBox4, "CheckBox4", "Automatically Retrieve Stock Quotes");
    // In a button's text "&&" shows as a single ampersand.
    check(&CheckBox5, "CheckBox5", "Display All Accounts on Purchase && History Tabs");
    check(&CHKAVCST, "CHKAVCST", "Calculate Average Cost when Retrieving  Stock Quotes");

    Label8 = named(new QLabel(QStringLiteral("Select Time Interval to Retrieve Stock Quotes:"), Panel2),
                   "Label8");
    CMBTIME = named(new QComboBox(Panel2), "CMBTIME");
    CMBTIME->addItems(quoteIntervalEntries());
    // No interval is chosen at first, so SaveOptions writes no QoteDelay until one is picked or
    // loaded.
    CMBTIME->setCurrentIndex(-1);
    CMBTIME->setAccessibleName(Label8->text());
    Label8->setBuddy(CMBTIME);
    form->addWidget(Label8);
    form->addWidget(CMBTIME);
    ColorPicker1 = named(new HuePicker(Panel2), "ColorPicker1");
    ColorPicker1->setAccessibleName(tr("Grid text colour"));
    ColorPicker1->setToolTip(tr("Grid text colour"));
    form->addWidget(ColorPicker1);

    // The two groups come from the caller and are laid out here below the options.
    form->addWidget(transferGroup);
    form->addWidget(backupGroup);
    form->addStretch(1);

    // Panel2 scrolls inside the tab and takes all the spare width beside the style list.
    auto *scroll = new QScrollArea(TabItem5);
    scroll->setWidget(Panel2);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    layout->addWidget(scroll, 1);
}

void OptionsTab::setFontColor(const QColor &color)
{
    FONT_COLOR = color;
    ApplyGridFontColor();
}

bool OptionsTab::historyOnSave() const
{
    return RDHIST1->isChecked();
}

bool OptionsTab::historyOnQuote() const
{
    return RDHIST2->isChecked();
}

bool OptionsTab::averageCostOnQuote() const
{
    return CHKAVCST->isChecked();
}

QString OptionsTab::audioToPlay() const
{
    // Empty whenever the play box is off, whatever path Edit4 holds.
    return CHKAUDIOPLY->isChecked() ? Edit4->text() : QString();
}

void OptionsTab::setStartAccounts(const QStringList &names)
{
    CMBSTRTACCNT->clear();
    CMBSTRTACCNT->addItems(names);
    CMBSTRTACCNT->setCurrentIndex(-1); // the list starts with no entry chosen
}

void OptionsTab::setBoxWidth(int width)
{
    CMBSTRTACCNT->setFixedWidth(width);
    Edit4->setFixedWidth(width);
}

void OptionsTab::fitBoxes()
{
    // Only panels wider than 420 resize the boxes, leaving 210 for the rest: a panel 600 wide
    // gives boxes of 390. Narrower panels keep the last width set.
    if (Panel2->width() > 420)
        setBoxWidth(Panel2->width() - 210);
}

bool OptionsTab::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Edit4 && event->type() == QEvent::MouseButtonDblClick) {
        Edit4DblClick();
        // Returning true consumes the double-click, so the line edit does not handle it as well.
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void OptionsTab::LoadOptions()
{
    // Each value is read through field and applied only when not null, so a row lacking a column
    // leaves that control as createOptionsTab built it.
    TableStore &o = *m_stores.options();
    const auto field = [&o](const char *name) {
        return o.value(QLatin1String(name));
    };
    const auto setCheck = [](QAbstractButton *box, const QVariant &v) {
        if (!v.isNull())
            box->setChecked(v.toBool());
    };

    // A name not in the list makes findText return -1, leaving no account chosen.
    if (!field("StartAccount").isNull())
        CMBSTRTACCNT->setCurrentIndex(
                CMBSTRTACCNT->findText(field("StartAccount").toString(), Qt::MatchExactly));
    if (!field("AudioPath").isNull())
        Edit4->setText(field("AudioPath").toString());
    setCheck(RDHIST1, field("HistSaveBtn"));
    setCheck(RDHIST2, field("HistQoteBtn"));
    setCheck(CheckBox1, field("VertGrid"));
    setCheck(CheckBox2, field("HorzGrid"));
    setCheck(CHKAUDIOPLY, field("PlayAudio"));
    setCheck(CheckBox4, field("AutoQuote"));
    // Must be read before the style row is looked up by name below.
    if (!field("Style").isNull())
        STYLE_NAME = field("Style").toString();
    USE_TIMER_FLG = CheckBox4->isChecked();
    // The stored delay and DisplayAll are taken only while automatic quoting is on; with it off,
    // both keep what they had.
    if (USE_TIMER_FLG) {
        TIMER_INTERVAL = field("QoteDelay").toInt();
        setCheck(CheckBox5, field("DisplayAll"));
    }
    if (!field("QoteDelay").isNull())
        CMBTIME->setCurrentIndex(intervalPositionFor(field("QoteDelay").toInt()));
    const QList<QListWidgetItem *> styles = ListBox1->findItems(STYLE_NAME, Qt::MatchExactly);
    if (!styles.isEmpty()) {
        ListBox1->setCurrentItem(styles.first());
        STYLE_INDEX = ListBox1->row(styles.first());
    }
    setCheck(CHKAVCST, field("CalcCstAveQte"));
    // Placement needs all four values; if any one is missing, the window stays where it is.
    if (!field("Left").isNull() && !field("Top").isNull() && !field("Height").isNull()
        && !field("Width").isNull()) {
        m_window.place({field("Left").toInt(),
                        field("Top").toInt(),
                        field("Height").toInt(),
                        field("Width").toInt()});
    }
    // Called before the stored colour is read, so a picked colour overrides the style colour that
    // this sets.
    ApplyOptions();
    // A colour the user picked wins over the style's; a row without one leaves the style's.
    m_fontColorPicked = !field("GrdFontColor").isNull();
    if (m_fontColorPicked) {
        // The rgba bits were saved widened to 64 bits; QRgb narrows them back.
        ColorPicker1->setColor(QColor::fromRgba(QRgb(field("GrdFontColor").toLongLong())));
        FONT_COLOR = ColorPicker1->color();
    }
    ApplyGridFontColor();
}

void OptionsTab::SaveOptions()
{
    TableStore &o = *m_stores.options();
    // Only a store in Browse is switched into editing; one already editing is used as it is.
    if (o.state() == TableStore::State::Browse)
        o.edit();
    // When no account is chosen, and likewise no interval below, those stored values stay
    // untouched.
    if (CMBSTRTACCNT->currentIndex() >= 0)
        o.setValue(QStringLiteral("StartAccount"), CMBSTRTACCNT->currentText());
    o.setValue(QStringLiteral("AudioPath"), Edit4->text());
    o.setValue(QStringLiteral("HistSaveBtn"), RDHIST1->isChecked());
    o.setValue(QStringLiteral("HistQoteBtn"), RDHIST2->isChecked());
    o.setValue(QStringLiteral("VertGrid"), CheckBox1->isChecked());
    o.setValue(QStringLiteral("HorzGrid"), CheckBox2->isChecked());
    o.setValue(QStringLiteral("PlayAudio"), CHKAUDIOPLY->isChecked());
    o.setValue(QStringLiteral("AutoQuote"), CheckBox4->isChecked());
    o.setValue(QStringLiteral("DisplayAll"), CheckBox5->isChecked());
    if (CMBTIME->currentIndex() >= 0)
        o.setValue(QStringLiteral("QoteDelay"), intervalSavedSeconds(CMBTIME->currentIndex()));
    // Makes sure a current style row exists for ApplyOptions at the end. The value saved is
    // STYLE_NAME, not this row.
    if (!ListBox1->currentItem())
        ListBox1->setCurrentRow(0);
    o.setValue(QStringLiteral("Style"), STYLE_NAME);
    o.setValue(QStringLiteral("LastUpdated"), QDateTime::currentDateTime());
    // The window's current place comes from the hooks and is stored as four separate values.
    const WindowPlace place = m_window.placeNow();
    o.setValue(QStringLiteral("Left"), place.left);
    o.setValue(QStringLiteral("Top"), place.top);
    o.setValue(QStringLiteral("Height"), place.height);
    o.setValue(QStringLiteral("Width"), place.width);
    o.setValue(QStringLiteral("CalcCstAveQte"), CHKAVCST->isChecked());
    // Null when no colour was picked, which tells LoadOptions to keep the style's colour.
    o.setValue(QStringLiteral("GrdFontColor"),
               m_fontColorPicked ? QVariant(qlonglong(ColorPicker1->color().rgba())) : QVariant());
    o.post();
    o.write();
    // The store is left editing after the write.
    o.edit();
    // Re-applies the saved options, including reloading the style sheet and resetting the style's
    // text colour.
    ApplyOptions();
}

bool OptionsTab::ApplyOptions()
{
    // Lines are passed on only when at least one box is checked; clearing both makes no call at
    // all.
    if (CheckBox1->isChecked() || CheckBox2->isChecked())
        m_window.showGridLines(CheckBox1->isChecked(), CheckBox2->isChecked());
    // Row 0 is forced when nothing is selected, so currentItem() below cannot be null.
    if (!ListBox1->currentItem())
        ListBox1->setCurrentRow(0);
    STYLE_INDEX = ListBox1->currentRow();
    STYLE_NAME = ListBox1->currentItem()->text();
    // On a failed load, the start account, filter, timer and colour steps are all skipped, and
    // false is returned.
    if (!LoadStyleFile())
        return false;

    const QVariant start = m_stores.options()->value(QStringLiteral("StartAccount"));
    // The start account is applied again on every ApplyOptions, including the calls made from the
    // grid-line boxes.
    if (!start.isNull())
        m_window.startAt(start.toString().trimmed());
    ApplyDisplayAll();
    USE_TIMER_FLG = CheckBox4->isChecked();
    // Switched on after a start without it (or never given an interval), there is no interval yet:
    // take the chosen one, else the shortest offered, rather than quoting every second. A changed
    // interval still waits for the next start.
    if (USE_TIMER_FLG && TIMER_INTERVAL <= 0)
        TIMER_INTERVAL = intervalSavedSeconds(std::max(0, CMBTIME->currentIndex()));
    StyleFontColor();
    return true;
}

void OptionsTab::ApplyDisplayAll()
{
    // Showing all accounts clears the filter; otherwise the rows are limited to the window's
    // current account.
    m_stores.holdingsView()->setFilter(CheckBox5->isChecked() ? QString()
                                                              : accountFilter(m_window.currentAccount()));
}

void OptionsTab::ApplyGridFontColor()
{
    m_window.paintTextColor(FONT_COLOR);
}

void OptionsTab::StyleFontColor()
{
    // pos -1, used when no row is current, gives white. A style with colour 0 leaves FONT_COLOR
    // alone, and the grids are repainted in every case.
    if (const auto color = styleTextColor(ListBox1->currentItem() ? ListBox1->currentRow() : -1))
        FONT_COLOR = *color;
    ApplyGridFontColor();
}

bool OptionsTab::LoadStyleFile(bool report)
{
    // No separator is inserted, so STYLE_PATH must carry its own: "Dark" reads STYLE_PATH +
    // "Dark.Style".
    const QString path = STYLE_PATH + STYLE_NAME + QStringLiteral(".Style");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        // Without report, a failure is silent, and the false result is its only sign.
        if (report) {
            MessageBox::warning(
                    TabItem5->window(),
                    tr("Tillwick"),
                    tr("The style \"%1\" could not be loaded from %2: %3. The look stays as it is.")
                            .arg(STYLE_NAME, QDir::toNativeSeparators(path), file.errorString()));
        }
        return false;
    }
    // Setting a sheet polishes every widget again (a quarter of a second): the sheet in use stays.
    const QString sheet = QString::fromUtf8(file.readAll());
    if (sheet != qApp->styleSheet())
        qApp->setStyleSheet(sheet);
    qCDebug(lcStyles).noquote() << "style sheet read from" << QFileInfo(path).absoluteFilePath();
    return true;
}

void OptionsTab::ListBox1ItemClick()
{
    if (!ListBox1->currentItem())
        return;
    // The name and row follow the clicked item; the colour below is applied whether or not the
    // file loaded.
    STYLE_NAME = ListBox1->currentItem()->text();
    STYLE_INDEX = ListBox1->currentRow();
    LoadStyleFile();
    StyleFontColor();
}

void OptionsTab::CheckBox1Change()
{
    // Either grid-line box re-runs the whole of ApplyOptions, style file included.
    ApplyOptions();
}

void OptionsTab::CheckBox2Change()
{
    ApplyOptions();
}

void OptionsTab::RDHIST1Click()
{
    // Unchecks the partner so that after a click at most one of the two is set.
    if (RDHIST1->isChecked())
        RDHIST2->setChecked(false);
}

void OptionsTab::RDHIST2Click()
{
    if (RDHIST2->isChecked())
        RDHIST1->setChecked(false);
}

void OptionsTab::Edit4DblClick()
{
    const QString file = FileDialog::getOpenFileName(
            TabItem5->window(), tr("Select Audio File to Play"), QString(), dialogFilter(audioFileFilter()));
    // A cancelled dialog gives an empty name, which keeps the current path.
    if (!file.isEmpty())
        Edit4->setText(file);
}

void OptionsTab::ColorPicker1Click()
{
    // Set before the colour is applied, so that SaveOptions will store this colour.
    m_fontColorPicked = true;
    setFontColor(ColorPicker1->color());
}
