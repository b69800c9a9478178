// The Options tab: loading, saving and applying the options, styles and the grid text colour.
#include "core/data/AccountLine.h"
#include "gui/app/HuePicker.h"
#include "gui/app/Options.h"
#include "gui/app/Tillwick.h"
#include "gui/seams/FileDialog.h"
#include "gui/seams/MessageBox.h"

#include "core/data/TableStore.h"
#include "core/data/TextHelpers.h"
#include "gui/binding/StringGrid.h"
#include <QtCharts/QChartView>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QLineEdit>
#include <QListWidget>
#include <QLoggingCategory>
#include <QRadioButton>
#include <QTreeWidget>

// Off unless asked for (QT_LOGGING_RULES="tillwick.styles.debug=true"): tells which style
// file was read, which shows whether an installed program found its styles.
Q_LOGGING_CATEGORY(lcStyles, "tillwick.styles", QtInfoMsg)

void TTillwick1::LoadOptions()
{
    TableStore &o = *ClientDataSet5;
    const auto field = [&o](const char *name) {
        return o.value(QLatin1String(name));
    };
    // A null value leaves the box in its current state, so a row lacking a column does not
    // overwrite that control.
    const auto setCheck = [](QAbstractButton *box, const QVariant &v) {
        if (!v.isNull())
            box->setChecked(v.toBool());
    };

    // findText gives -1 for a name no longer in the list, which leaves the combo with no entry
    // chosen.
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
    // Must be read before the style list lookup below, which selects the row by this name.
    if (!field("Style").isNull())
        STYLE_NAME = field("Style").toString();
    USE_TIMER_FLG = CheckBox4->isChecked();
    // The stored delay and DisplayAll are taken only when automatic quoting is on; otherwise
    // TIMER_INTERVAL keeps its value and CheckBox5 its state.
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
    // The window is moved and resized only when all four values are stored; a partial set leaves
    // it where it is.
    if (!field("Left").isNull() && !field("Top").isNull() && !field("Height").isNull()
        && !field("Width").isNull()) {
        WINLEFT = field("Left").toInt();
        WINTOP = field("Top").toInt();
        WINHEIGHT = field("Height").toInt();
        WINWIDTH = field("Width").toInt();
        move(WINLEFT, WINTOP);
        resize(WINWIDTH, WINHEIGHT);
    }
    // Runs before the stored colour is read, so a picked colour then overrides the style colour
    // that this sets.
    ApplyOptions();
    // A colour the user picked wins over the style's; a row without one leaves the style's.
    m_fontColorPicked = !field("GrdFontColor").isNull();
    if (m_fontColorPicked) {
        // The colour was saved as its rgba bits widened to 64 bits; the QRgb cast narrows them
        // back.
        ColorPicker1->setColor(QColor::fromRgba(QRgb(field("GrdFontColor").toLongLong())));
        FONT_COLOR = ColorPicker1->color();
    }
    ApplyGridFontColor();
}

void TTillwick1::SaveOptions()
{
    TableStore &o = *ClientDataSet5;
    if (o.state() == TableStore::State::Browse)
        o.edit();
    // With no account chosen, the stored StartAccount stays as it was; QoteDelay below is likewise
    // written only once an interval is chosen.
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
    // Makes sure a style row is current for ApplyOptions at the end. The value saved is STYLE_NAME
    // as it stands, not this row.
    if (!ListBox1->currentItem())
        ListBox1->setCurrentRow(0);
    o.setValue(QStringLiteral("Style"), STYLE_NAME);
    o.setValue(QStringLiteral("LastUpdated"), QDateTime::currentDateTime());
    WINLEFT = x();
    WINTOP = y();
    WINHEIGHT = height();
    WINWIDTH = width();
    o.setValue(QStringLiteral("Left"), WINLEFT);
    o.setValue(QStringLiteral("Top"), WINTOP);
    o.setValue(QStringLiteral("Height"), WINHEIGHT);
    o.setValue(QStringLiteral("Width"), WINWIDTH);
    o.setValue(QStringLiteral("CalcCstAveQte"), CHKAVCST->isChecked());
    // A colour never picked is stored as null, so LoadOptions leaves the style's colour in place.
    o.setValue(QStringLiteral("GrdFontColor"),
               m_fontColorPicked ? QVariant(qlonglong(ColorPicker1->color().rgba())) : QVariant());
    o.post();
    o.write();
    // After posting and writing, the store is put back into editing, ready for the next save.
    o.edit();
    // Reapplies everything, which reloads the style file and resets the text colour from the
    // style.
    ApplyOptions();
}

bool TTillwick1::ApplyOptions()
{
    // With both boxes unchecked the grids are not touched, so their lines stay as they were last
    // set.
    if (CheckBox1->isChecked() || CheckBox2->isChecked()) {
        // Grid lines are only a look: the grids stay as editable as they were.
        for (StringGrid *grid : grids()) {
            grid->setGridLines(CheckBox1->isChecked(), CheckBox2->isChecked());
            grid->setAlternatingRowColors(true);
        }
    }
    if (!ListBox1->currentItem())
        ListBox1->setCurrentRow(0);
    STYLE_INDEX = ListBox1->currentRow();
    STYLE_NAME = ListBox1->currentItem()->text();
    // A missing style file stops here: the start account, display filter, timer and text colour
    // are left unapplied, and false is returned.
    if (!LoadStyleFile())
        return false;

    const QVariant start = ClientDataSet5->value(QStringLiteral("StartAccount"));
    if (!start.isNull()) {
        const QString wanted = start.toString().trimmed();
        for (int i = 0; i < TreeView1->topLevelItemCount(); ++i) {
            // Compares only the trimmed name part of each account line and takes the first match.
            if (splitAccountLine(TreeView1->topLevelItem(i)->text(0)).name.trimmed() != wanted)
                continue;
            selectAccountLine(i);
            TreeView1->setFocus();
            break;
        }
    }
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

void TTillwick1::ApplyDisplayAll()
{
    // An empty filter shows the rows of every account; otherwise only the rows of CURRENT_ACCOUNT
    // are shown.
    ClientDataSet6->setFilter(CheckBox5->isChecked() ? QString() : accountFilter(CURRENT_ACCOUNT));
}

void TTillwick1::ApplyGridFontColor()
{
    for (StringGrid *grid : grids())
        grid->setTextColor(FONT_COLOR);
    for (int i = 0; i < TreeView1->topLevelItemCount(); ++i)
        TreeView1->topLevelItem(i)->setForeground(0, FONT_COLOR);
}

void TTillwick1::StyleFontColor()
{
    // With no current style row, pos -1 yields white. A style with colour 0 keeps FONT_COLOR, and
    // the grids are repainted either way.
    if (const auto color = styleTextColor(ListBox1->currentItem() ? ListBox1->currentRow() : -1))
        FONT_COLOR = *color;
    ApplyGridFontColor();
}

bool TTillwick1::LoadStyleFile(bool report)
{
    // No separator is added: style "Dark" reads STYLE_PATH + "Dark.Style".
    const QString path = STYLE_PATH + STYLE_NAME + QStringLiteral(".Style");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        // Without report, a failed read is silent, and only the false result tells the caller.
        if (report) {
            MessageBox::warning(
                    this,
                    tr("Tillwick"),
                    tr("The style \"%1\" could not be loaded from %2: %3. The look stays as it is.")
                            .arg(STYLE_NAME, QDir::toNativeSeparators(path), file.errorString()));
        }
        return false;
    }
    qApp->setStyleSheet(QString::fromUtf8(file.readAll()));
    qCDebug(lcStyles).noquote() << "style sheet read from" << QFileInfo(path).absoluteFilePath();
    return true;
}

void TTillwick1::ListBox1ItemClick()
{
    if (!ListBox1->currentItem())
        return;
    STYLE_NAME = ListBox1->currentItem()->text();
    STYLE_INDEX = ListBox1->currentRow();
    // The text colour below is applied whether or not the file loaded.
    LoadStyleFile();
    StyleFontColor();
}

void TTillwick1::CheckBox1Change()
{
    ApplyOptions();
}

void TTillwick1::CheckBox2Change()
{
    ApplyOptions();
}

void TTillwick1::RDHIST1Click()
{
    // Clears the other button so that after a click at most one of the two is set.
    if (RDHIST1->isChecked())
        RDHIST2->setChecked(false);
}

void TTillwick1::RDHIST2Click()
{
    if (RDHIST2->isChecked())
        RDHIST1->setChecked(false);
}

void TTillwick1::Edit4DblClick()
{
    const QString file = FileDialog::getOpenFileName(
            this, tr("Select Audio File to Play"), QString(), dialogFilter(audioFileFilter()));
    // A cancelled dialog returns an empty name, which leaves the path as it was.
    if (!file.isEmpty())
        Edit4->setText(file);
}

void TTillwick1::ColorPicker1Click()
{
    // Marks the colour as chosen, so SaveOptions stores it and LoadOptions prefers it over the
    // style's.
    m_fontColorPicked = true;
    FONT_COLOR = ColorPicker1->color();
    ApplyGridFontColor();
}
