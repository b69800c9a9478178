/*
 * Shows one section of the help text at a time in a dialog that is hidden rather than destroyed.
 * All help lines are loaded once into Memo2, and ShowSection copies the lines of one section into
 * Memo1 and centres them. The contents list maps its rows to sections through kContents, and
 * Previous and Next step through those rows. Each non-spontaneous showing calls ChooseSection,
 * which uses a pending request from showHelp if there is one and otherwise the main window's tab
 * section. Memo1's colour and text size live in its own style sheet, which is rebuilt on show and
 * paint and grows on double click.
 */
#include "gui/help/HelpWin.h"

#include "core/help/HelpText.h"
#include "gui/app/Windows.h"
#include "gui/help/About.h"

#include <QEvent>
#include <QFrame>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

#include <array>

namespace {

// The contents list in display order, with the section each entry shows. "Reports" stands
// above "Options" although its section comes after.
struct ContentsEntry
{
    const char *text;
    int section;
};
constexpr std::array<ContentsEntry, 7> kContents{{
        {"Quotes", 1},
        {"Purchases", 2},
        {"Graphs", 3},
        {"History", 4},
        {"Reports", 6},
        {"Options", 5},
        {"About", 9},
}};
// Must equal the section of the "About" entry; clicking an entry with this section also opens the
// About box.
constexpr int kAboutSection = 9;

// Returns the row of the first entry showing the section, or -1. Sections 7 and 8 have no entry,
// so setCurrentRow(-1) leaves the list with no current row.
int entryOfSection(int section)
{
    for (int row = 0; row < int(kContents.size()); ++row) {
        if (kContents[row].section == section)
            return row;
    }
    return -1;
}

} // namespace

THelpWin1::THelpWin1(QWidget *parent, const QString &rootPath, std::function<int()> tabSection)
    : QDialog(parent)
    , m_rootPath(rootPath)
    , m_tabSection(std::move(tabSection))
{
    setObjectName(QStringLiteral("HelpWin1"));
    setWindowTitle(QStringLiteral("Help with Tillwick"));
    resize(450, 400);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    ToolBar1 = new QFrame(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setFixedHeight(40);
    // Buttons are placed by hand at fixed x positions in ToolBar1, 10 pixels down and at most 28
    // pixels high. FormResize later moves Next and Contents.
    const auto toolButton = [this](const char *name, const QString &text, int x, int width) {
        auto *button = new QPushButton(text, ToolBar1);
        button->setObjectName(QLatin1String(name));
        button->setAutoDefault(false); // Enter in the window must not step through the help
        button->setGeometry(x, 10, width, qMin(button->sizeHint().height(), 28));
        return button;
    };
    PreviousBtn = toolButton("PreviousBtn", QStringLiteral("Previous"), 12, 80);
    NextBtn = toolButton("NextBtn", QStringLiteral("Next"), 185, 80);
    ContentBtn = toolButton("ContentBtn", QStringLiteral("Contents"), 328, 107);
    layout->addWidget(ToolBar1);

    Memo1 = new QTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setToolTip(QStringLiteral("Double Click to Enlarge Words"));
    Memo1->setAccessibleName(tr("Help text"));
    layout->addWidget(Memo1);

    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->setAccessibleName(tr("Contents"));
    for (const ContentsEntry &entry : kContents) {
        auto *item = new QListWidgetItem(QLatin1String(entry.text), ListBox1);
        item->setTextAlignment(Qt::AlignCenter);
    }
    // The list is kept out of the layout so it floats over the top of Memo1, just under the
    // toolbar, while it is visible.
    ListBox1->setGeometry(0, ToolBar1->height(), 131, 135);
    ListBox1->hide();

    // Takes the focus on showing, so the text shows no cursor.
    Edit1 = new QLineEdit(QStringLiteral("A"), this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setGeometry(0, 0, 1, 1);

    Memo2 = helpTextLines();

    // Polished first so that the font reflects the style. Its point size is the starting size that
    // each double click grows by one point.
    Memo1->ensurePolished();
    m_memoPointSize = QFontInfo(Memo1->font()).pointSizeF();

    connect(PreviousBtn, &QPushButton::clicked, this, &THelpWin1::PreviousBtnClick);
    connect(NextBtn, &QPushButton::clicked, this, &THelpWin1::NextBtnClick);
    connect(ContentBtn, &QPushButton::clicked, this, &THelpWin1::ContentBtnClick);
    connect(ListBox1, &QListWidget::itemClicked, this, &THelpWin1::ListBox1ItemClick);
    Memo1->viewport()->installEventFilter(this);

    FormCreate();
}

// A TabSection call keeps any pending request. For example, showHelp(6) followed by the main
// window's Help button still shows section 6 at the next showing.
void THelpWin1::showHelp(int requested)
{
    if (!HelpWin1)
        return;
    if (requested != TabSection)
        HelpWin1->m_requested = requested;
    HelpWin1->show();
    HelpWin1->raise();
    HelpWin1->activateWindow();
}

void THelpWin1::ShowSection(int section)
{
    // A section with an empty range (last before first) leaves both the text and the list as they
    // were.
    const HelpSectionRange range = helpSectionRange(section);
    if (range.last < range.first)
        return;
    Memo1->clear();
    Memo1->setPlainText(Memo2.mid(range.first, range.last - range.first + 1).join(QLatin1Char('\n')));
    QTextCursor all(Memo1->document());
    all.select(QTextCursor::Document);
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    all.mergeBlockFormat(centred);
    applyMemoLook();
    Memo1->viewport()->update();
    ListBox1->setCurrentRow(entryOfSection(section));
}

void THelpWin1::ChooseSection()
{
    // Once used, the pending request is cleared, so the next showing follows the tab again.
    ShowSection(m_requested != TabSection ? m_requested : m_tabSection());
    m_requested = TabSection;
}

// The look comes from the program-wide style sheet, so there is nothing to copy from the main
// window here.
void THelpWin1::FormCreate()
{
    if (parentWidget())
        move(parentWidget()->pos());
    // Starts with the first entry current so that Previous and Next have a row to step from.
    ListBox1->setCurrentRow(0);
}

void THelpWin1::FormShow()
{
    ChooseSection();
    Edit1->setFocus();
    applyMemoLook();
    Memo1->viewport()->update();
}

void THelpWin1::FormPaint()
{
    applyMemoLook();
}

void THelpWin1::FormResize()
{
    // Contents stays 30 pixels from the right edge, and Next is centred less 9 pixels. At width
    // 450 with an 80-pixel button, Next goes to 225 - 40 - 9 = 176.
    ContentBtn->move(width() - ContentBtn->width() - 30, ContentBtn->y());
    NextBtn->move(qRound(width() / 2.0) - qRound(NextBtn->width() / 2.0) - 9, NextBtn->y());
}

void THelpWin1::FormClose()
{
    hide();
}

void THelpWin1::PreviousBtnClick()
{
    // When the first entry is current, or no entry is, Previous does nothing.
    const int row = ListBox1->currentRow();
    if (row > 0)
        showEntry(row - 1);
}

void THelpWin1::NextBtnClick()
{
    const int row = ListBox1->currentRow();
    // With no current entry, for example after section 7, Next starts at the first entry. On the
    // last entry it does nothing.
    if (row < 0)
        showEntry(0);
    else if (row + 1 < ListBox1->count())
        showEntry(row + 1);
}

void THelpWin1::ContentBtnClick()
{
    // The button caption tells which way the next click toggles the list.
    if (ListBox1->isVisible()) {
        ListBox1->hide();
        ContentBtn->setText(QStringLiteral("Contents"));
    } else {
        ContentBtn->setText(QStringLiteral("Contents Off"));
        ListBox1->show();
        ListBox1->raise();
    }
}

void THelpWin1::Memo1DblClick()
{
    m_memoPointSize += 1;
    applyMemoLook();
}

void THelpWin1::ListBox1ItemClick(QListWidgetItem *item)
{
    // A row below zero means the item is not in the list.
    const int row = ListBox1->row(item);
    if (row < 0)
        return;
    showEntry(row);
    // Only a click on the entry asks for the box; stepping onto it with Next does not.
    if (kContents[row].section == kAboutSection)
        showAbout(this, m_rootPath);
}

void THelpWin1::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A window coming back from the task bar is not a new request for help.
    if (!event->spontaneous())
        FormShow();
}

void THelpWin1::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    FormResize();
}

void THelpWin1::paintEvent(QPaintEvent *event)
{
    QDialog::paintEvent(event);
    FormPaint();
}

void THelpWin1::closeEvent(QCloseEvent *event)
{
    FormClose();
    QDialog::closeEvent(event);
}

bool THelpWin1::eventFilter(QObject *watched, QEvent *event)
{
    // Double clicks arrive at the viewport, not at the QTextEdit itself. The event is still passed
    // on afterwards, so the text edit handles it as well.
    if (watched == Memo1->viewport() && event->type() == QEvent::MouseButtonDblClick)
        Memo1DblClick();
    return QDialog::eventFilter(watched, event);
}

void THelpWin1::showEntry(int row)
{
    // row must be a valid index into kContents; the callers check it against the list bounds
    // first.
    ShowSection(kContents[row].section);
}

// Memo1 takes Edit1's text colour, which the style decides; both it and the text size go into Memo1's own
// style sheet, which outranks whatever the program's style says about text boxes.
void THelpWin1::applyMemoLook()
{
    // Polished so that the palette holds the colour the style gives a line edit.
    Edit1->ensurePolished();
    const QColor colour = Edit1->palette().color(QPalette::Text);
    const QString sheet = QStringLiteral("QTextEdit { color: %1; font-size: %2pt; }")
                                  .arg(colour.name())
                                  .arg(m_memoPointSize);
    // Unchanged looks are skipped because this runs on every paint, and setting an equal sheet
    // would re-polish Memo1 each time.
    if (sheet == m_memoSheet)
        return;
    m_memoSheet = sheet;
    Memo1->setStyleSheet(sheet);
}
