// The main window's controls, built in code with the names the handlers and tests use.
#include "gui/app/Tillwick.h"

#include "gui/app/CommandButton.h"
#include "gui/app/HuePicker.h"
#include "gui/app/Options.h"
#include "gui/app/StatusLabel.h"
#include "gui/app/StyleList.h"
#include "gui/app/WidgetHelpers.h"
#include "gui/app/Windows.h"
#include "gui/binding/FieldBinder.h"
#include "gui/binding/StringGrid.h"
#include "gui/ledger/GraphsTab.h"
#include "gui/ledger/HistoryTab.h"
#include "gui/ledger/PurchasesTab.h"
#include "gui/ledger/SelectDate.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
QLabel *label(const QString &text, QWidget *parent, const char *name)
{
    return named(new QLabel(text, parent), name);
}

QLineEdit *editBox(QWidget *parent, const char *name, const QString &accessibleName)
{
    auto *edit = named(new QLineEdit(parent), name);
    edit->setAccessibleName(accessibleName);
    return edit;
}
} // namespace

void TTillwick1::createToolBar()
{
    ToolBar1 = named(new QToolBar(this), "ToolBar1");
    ToolBar1->setMovable(false);
    ToolBar1->setFloatable(false);
    ToolBar1->setFixedHeight(40);
    // Twenty captions share the width of the window: keep the buttons no wider than their text.
    ToolBar1->setStyleSheet(QStringLiteral("QPushButton { padding: 3px 7px; min-width: 0px; }"));
    addToolBar(Qt::TopToolBarArea, ToolBar1);

    // Each button is a face of its command's action; the commands that also have a menu entry share
    // it, the others get one of their own, where a shortcut can go.
    struct Button
    {
        QPushButton **slot;
        const char *name;
        const char *caption;
        const char *hint;
        QAction *command;
        const char *commandName;
    };
    const Button buttons[] = {
            {&TNewBtn, "TNewBtn", "New Account", "Create New Account", pmnuAddNew, nullptr},
            {&TSaveBtn, "TSaveBtn", "Save", "Save Changes to File", nullptr, "actSave"},
            {&TAddRowBtn, "TAddRowBtn", "Add Row", "Add new Row to Add another Equity", pmnuAddRow, nullptr},
            {&TDelBtn, "TDelBtn", "Delete", "Remove Current Row", pmnuDelete1, nullptr},
            {&TQuoteBtn, "TQuoteBtn", "Quote", "Get Recent Stock Quotes", nullptr, "actQuote"},
            {&TSinglQtBtn,
             "TSinglQtBtn",
             "Single Quote",
             "Get Single Recent Stock Quotes from Yahoo   Click on Stock.",
             nullptr,
             "actSingleQuote"},
            {&TAllQtBtn,
             "TAllQtBtn",
             "All Quotes",
             "Get All Recent Stock Quotes for All Accounts.",
             nullptr,
             "actAllQuotes"},
            {&TUpBtn, "TUpBtn", "Up", "Move up one Row", nullptr, "actUp"},
            {&TDwnBtn, "TDwnBtn", "Down", "Move down one Row", nullptr, "actDown"},
            {&TSortBtn, "TSortBtn", "Sort", "Sort by Name or Sort by Symbol", nullptr, "actSort"},
            {&TPrintBtn, "TPrintBtn", "Print", "Print Equity Summary", pmnuPrint, nullptr},
            {&TMergeBtn, "TMergeBtn", "Merge", "Merge two Accounts", pmnuMerge, nullptr},
            {&TRenameBtn, "TRenameBtn", "Rename", "Rename Equities in current Account", nullptr, "actRename"},
            {&TMenuBtn, "TMenuBtn", "Menu", "Display Menu with more Options", nullptr, "actMenu"},
            {&TClcAveCst, "TClcAveCst", "Ave Cost", "Calculate Average Costs", nullptr, "actAveCost"},
            {&TArchiveBtn,
             "TArchiveBtn",
             "Archived",
             "Display and Remove Previously Deleted History",
             nullptr,
             "actArchive"},
            {&TTotalBtn, "TTotalBtn", "Total", "Calculate Totals", nullptr, "actTotal"},
    };
    const auto addButton = [this](const Button &b) {
        auto *button = named(new QPushButton(QString::fromLatin1(b.caption), ToolBar1), b.name);
        button->setToolTip(QString::fromLatin1(b.hint));
        button->setFocusPolicy(Qt::TabFocus);
        QAction *command = b.command;
        if (!command) {
            command = named(new QAction(QString::fromLatin1(b.caption), this), b.commandName);
            command->setToolTip(button->toolTip());
            addAction(command);
        }
        tieToCommand(button, command);
        m_commands.insert(button, command);
        *b.slot = button;
        return button;
    };
    for (const Button &b : buttons)
        ToolBar1->addWidget(addButton(b));
    // The busy indicator and the last two buttons keep to the right edge.
    auto *spacer = new QWidget(ToolBar1);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    ToolBar1->addWidget(spacer);
    AniIndicator1 = named(new QProgressBar(ToolBar1), "AniIndicator1");
    AniIndicator1->setRange(0, 0);
    AniIndicator1->setTextVisible(false);
    AniIndicator1->setFixedWidth(60);
    AniIndicator1->setAccessibleName(tr("Busy"));
    m_busyAction = ToolBar1->addWidget(AniIndicator1);
    m_busyAction->setVisible(false);
    ToolBar1->addWidget(addButton({&THelpBtn, "THelpBtn", "Help", "", nullptr, "actHelp"}));
    ToolBar1->addWidget(addButton({&TCloseBtn, "TCloseBtn", "Quit", "", MenuItem7, nullptr}));
}

void TTillwick1::createAccountColumn()
{
    Splitter1 = named(new QSplitter(Qt::Horizontal, this), "Splitter1");
    auto *column = new QWidget(Splitter1);
    auto *columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    TreeView1 = named(new QTreeWidget(column), "TreeView1");
    TreeView1->setHeaderHidden(true);
    TreeView1->setAlternatingRowColors(true);
    TreeView1->setContextMenuPolicy(Qt::CustomContextMenu);
    TreeView1->setIconSize(QSize(16, 16));
    TreeView1->setAccessibleName(tr("Accounts"));
    TreeView1->setStyleSheet(QStringLiteral("QTreeView::item { height: 32px; }"));
    columnLayout->addWidget(TreeView1);

    // The account panel stands over the tree; a child of the window, so it can be dragged anywhere.
    Panel1 = panel(this, "Panel1");
    auto *form = new QVBoxLayout(Panel1);
    Label2 = label(QStringLiteral("Enter Account  Number"), Panel1, "Label2");
    Edit1 = editBox(Panel1, "Edit1", QStringLiteral("Enter Account Number"));
    Label4 = label(QStringLiteral("Enter Account Name"), Panel1, "Label4");
    Edit2 = editBox(Panel1, "Edit2", QStringLiteral("Enter Account Name"));
    Label3 = label(QStringLiteral("Enter Account Description"), Panel1, "Label3");
    Edit3 = editBox(Panel1, "Edit3", QStringLiteral("Enter Account Description"));
    Label2->setBuddy(Edit1);
    Label4->setBuddy(Edit2);
    Label3->setBuddy(Edit3);
    for (QWidget *w : {static_cast<QWidget *>(Label2),
                       static_cast<QWidget *>(Edit1),
                       static_cast<QWidget *>(Label4),
                       static_cast<QWidget *>(Edit2),
                       static_cast<QWidget *>(Label3),
                       static_cast<QWidget *>(Edit3)})
        form->addWidget(w);
    auto *buttons = new QHBoxLayout;
    PAddBtn = named(new QPushButton(QStringLiteral("Add"), Panel1), "PAddBtn");
    PSaveBtn = named(new QPushButton(QStringLiteral("Save"), Panel1), "PSaveBtn");
    PCloseBtn = named(new QPushButton(QStringLiteral("Close"), Panel1), "PCloseBtn");
    buttons->addWidget(PAddBtn);
    buttons->addWidget(PSaveBtn);
    buttons->addWidget(PCloseBtn);
    form->addLayout(buttons);
    Panel1->setGeometry(4, 40, 232, 230);
    Panel1->hide();

    column->setMinimumWidth(160);
    Splitter1->addWidget(column);
}

void TTillwick1::createQuotesTab()
{
    TabItem1 = named(new QWidget, "TabItem1");
    auto *layout = new QVBoxLayout(TabItem1);
    layout->setContentsMargins(0, 0, 0, 0);
    StringGrid1 = named(new StringGrid(TabItem1), "StringGrid1");
    StringGrid1->setAccessibleName(tr("Holdings"));
    layout->addWidget(StringGrid1);

    Panel6 = panel(TabItem1, "Panel6");
    auto *form = new QVBoxLayout(Panel6);
    auto *symbolLabel = label(QStringLiteral("Enter Stock / Fund Symbol"), Panel6, "Label6");
    Edit8 = editBox(Panel6, "Edit8", symbolLabel->text());
    auto *nameLabel = label(QStringLiteral("Stock or Mutual Fund Name"), Panel6, "Label7");
    Edit9 = editBox(Panel6, "Edit9", nameLabel->text());
    auto *quantityLabel = label(QStringLiteral("Total Quantity"), Panel6, "Label8");
    Edit10 = editBox(Panel6, "Edit10", quantityLabel->text());
    symbolLabel->setBuddy(Edit8);
    nameLabel->setBuddy(Edit9);
    quantityLabel->setBuddy(Edit10);
    QuoteInputExitBtn = named(new QPushButton(tr("Close"), Panel6), "QuoteInputExitBtn");
    QuoteInputExitBtn->setToolTip(QStringLiteral("Save and Close Window"));
    for (QWidget *w : {static_cast<QWidget *>(symbolLabel),
                       static_cast<QWidget *>(Edit8),
                       static_cast<QWidget *>(nameLabel),
                       static_cast<QWidget *>(Edit9),
                       static_cast<QWidget *>(quantityLabel),
                       static_cast<QWidget *>(Edit10),
                       static_cast<QWidget *>(QuoteInputExitBtn)})
        form->addWidget(w);
    Panel6->resize(260, 250);
    Panel6->hide();
    TabControl1->addTab(TabItem1, QStringLiteral("Quotes"));
}

void TTillwick1::createPurchasesTab()
{
    m_purchases = new PurchasesTab(
            *m_stores,
            m_postWriter,
            TabControl1,
            PopupMenu2,
            {Label5, Label10, Label11, Label21},
            SKIP_FLG,
            {
                    .starting = [this] { return FIRSTTIME_FLG; },
                    .openTransactions = [this] { return OpenDataFile2(); },
                    .layOutGrids = [this] { SetupAllGrids(); },
                    .transactionsFocused = [this] { FOCUSEDCONTROL = QStringLiteral("StringGrid2"); },
                    .currentAccount = [this] { return CURRENT_ACCOUNT; },
                    .confirm = [this](const QString &text) { return confirm(text); },
                    .noteStatus = [this](QLabel *label,
                                         const QString &text,
                                         const QString &account,
                                         const QString &symbol) { noteStatus(label, text, account, symbol); },
                    .statusFollowsHolding = [this](const TableStore &store) { statusFollowsHolding(store); },
                    .refreshHoldingLine
                    = [this](const TableStore &store, int row) { refreshHoldingLine(store, row); },
            });
}

void TTillwick1::createHistoryTab()
{
    m_history = new HistoryTab(
            *m_stores,
            TabControl1,
            *m_graphs,
            {
                    .starting = [this] { return FIRSTTIME_FLG; },
                    .openHistory = [this] { return OpenDataFile3(); },
                    .openArchive = [this] { return OpenDataFile8(); },
                    .paths = [this] { return paths(); },
                    .layOutGrids = [this] { SetupAllGrids(); },
                    .recordType = [this] { return m_purchases->transactionType(); },
                    .allQuotesRunning = [this] { return ALLQUOTES_FLG; },
                    .quoteRunning = [this] { return quoteRunning(); },
                    .chooseTransactions = [this] { m_purchases->filterTransactionsToHolding(); },
                    .statusFollowsHolding = [this](const TableStore &store) { statusFollowsHolding(store); },
                    .confirm = [this](const QString &text) { return confirm(text); },
                    .closeWindow = [this] { close(); },
            });
}

QList<StringGrid *> TTillwick1::grids() const
{
    return QList<StringGrid *>{StringGrid1} + m_purchases->grids() + m_history->grids();
}

// Sending all data to another running copy: the copies found, Find, Send and the IP version.
QWidget *TTillwick1::createTransferGroup(QWidget *parent)
{
    auto *transfer = named(new QGroupBox(parent), "GRPTRANSFER");
    auto *transferLayout = new QGridLayout(transfer);
    Label12 = label(QStringLiteral("Select other Device to Transfer Files:"), transfer, "Label12");
    transferLayout->addWidget(Label12, 0, 0, 1, 3);
    CMBUSERS = named(new QComboBox(transfer), "CMBUSERS");
    CMBUSERS->setEditable(true);
    CMBUSERS->setMinimumContentsLength(16);
    CMBUSERS->setAccessibleName(Label12->text());
    Label12->setBuddy(CMBUSERS);
    transferLayout->addWidget(CMBUSERS, 1, 0);
    FindDevBtn = named(new QPushButton(QStringLiteral("Find"), transfer), "FindDevBtn");
    transferLayout->addWidget(FindDevBtn, 1, 1);
    SendFileBtn = named(new QPushButton(QStringLiteral("Send"), transfer), "SendFileBtn");
    SendFileBtn->setEnabled(false);
    transferLayout->addWidget(SendFileBtn, 1, 2);
    GRPIPV = named(new QGroupBox(QStringLiteral(" Select IP Version "), transfer), "GRPIPV");
    auto *ipLayout = new QHBoxLayout(GRPIPV);
    RDIPV4 = named(new QRadioButton(QStringLiteral("IPV4"), GRPIPV), "RDIPV4");
    RDIPV4->setToolTip(
            QStringLiteral("if your network uses IP Version 4 Addressing, be sure this is Checked"));
    RDIPV4->setChecked(true);
    RDIPV6 = named(new QRadioButton(QStringLiteral("IPV6"), GRPIPV), "RDIPV6");
    RDIPV6->setToolTip(
            QStringLiteral("if your network uses IP Version 6 Addressing, be sure this is Checked"));
    ipLayout->addWidget(RDIPV4);
    ipLayout->addWidget(RDIPV6);
    transferLayout->addWidget(GRPIPV, 2, 0, 1, 3);
    Label22 = label(tr("Paired copies (files go only to these):"), transfer, "Label22");
    transferLayout->addWidget(Label22, 3, 0, 1, 3);
    LSTPAIRED = named(new QListWidget(transfer), "LSTPAIRED");
    LSTPAIRED->setAccessibleName(Label22->text());
    LSTPAIRED->setMaximumHeight(LSTPAIRED->fontMetrics().lineSpacing() * 5);
    Label22->setBuddy(LSTPAIRED);
    transferLayout->addWidget(LSTPAIRED, 4, 0, 1, 2);
    ForgetPairBtn = named(new QPushButton(tr("Forget"), transfer), "ForgetPairBtn");
    ForgetPairBtn->setToolTip(
            tr("Forget the chosen copy: it must show its code again before files go to it"));
    ForgetPairBtn->setEnabled(false);
    transferLayout->addWidget(ForgetPairBtn, 4, 2, Qt::AlignTop);
    return transfer;
}

QWidget *TTillwick1::createBackupGroup(QWidget *parent)
{
    GroupBox1 = named(new QGroupBox(QStringLiteral(" Backup or Restore All Files "), parent), "GroupBox1");
    auto *backupLayout = new QHBoxLayout(GroupBox1);
    RDBACKREST1
            = named(new QRadioButton(QStringLiteral("Backup All Tillwick Files"), GroupBox1), "RDBACKREST1");
    RDBACKREST1->setChecked(true);
    RDBACKREST2
            = named(new QRadioButton(QStringLiteral("Restore All Tillwick Files"), GroupBox1), "RDBACKREST2");
    BackRestBtn = named(new QPushButton(QStringLiteral("BackUp"), GroupBox1), "BackRestBtn");
    backupLayout->addWidget(RDBACKREST1);
    backupLayout->addWidget(RDBACKREST2);
    backupLayout->addWidget(BackRestBtn);
    return GroupBox1;
}

void TTillwick1::createOptionsTab()
{
    TabItem5 = named(new QWidget, "TabItem5");
    auto *layout = new QHBoxLayout(TabItem5);
    ListBox1 = named(new StyleList(TabItem5), "ListBox1");
    ListBox1->setAccessibleName(tr("Styles"));
    for (const QString &name : styleNames())
        ListBox1->addItem(name);
    layout->addWidget(ListBox1);

    Panel2 = panel(TabItem5, "Panel2");
    auto *form = new QVBoxLayout(Panel2);
    Label6 = label(QStringLiteral("Select Account to Start:"), Panel2, "Label6");
    CMBSTRTACCNT = named(new QComboBox(Panel2), "CMBSTRTACCNT");
    CMBSTRTACCNT->setToolTip(QStringLiteral("Select Startup Account"));
    CMBSTRTACCNT->setAccessibleName(Label6->text());
    Label6->setBuddy(CMBSTRTACCNT);
    Label7 = label(QStringLiteral("Select Audio File to Play:"), Panel2, "Label7");
    Edit4 = editBox(Panel2, "Edit4", Label7->text());
    Edit4->setToolTip(QStringLiteral("Select Audio File to Play when Quotes Finished."));
    Label7->setBuddy(Edit4);
    Label9 = label(QStringLiteral("Double Click Field Above to Locate File."), Panel2, "Label9");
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
    RDHIST2->setChecked(true);
    history->addWidget(RDHIST1);
    history->addWidget(RDHIST2);
    form->addWidget(RDBSave);

    const auto check = [&](QCheckBox **slot, const char *name, const char *text) {
        *slot = named(new QCheckBox(QString::fromLatin1(text), Panel2), name);
        form->addWidget(*slot);
    };
    check(&CheckBox1, "CheckBox1", "Show Vetical Lines on Grid");
    check(&CheckBox2, "CheckBox2", "Show Horizontal Lines on Grid");
    check(&CHKAUDIOPLY, "CHKAUDIOPLY", "Play Audio File when Stock Quotes Retrieval Complete");
    check(&CheckBox4, "CheckBox4", "Automatically Retrieve Stock Quotes");
    check(&CheckBox5, "CheckBox5", "Display All Accounts on Purchase && History Tabs");
    check(&CHKAVCST, "CHKAVCST", "Calculate Average Cost when Retrieving  Stock Quotes");

    Label8 = label(QStringLiteral("Select Time Interval to Retrieve Stock Quotes:"), Panel2, "Label8");
    CMBTIME = named(new QComboBox(Panel2), "CMBTIME");
    CMBTIME->addItems(quoteIntervalEntries());
    CMBTIME->setCurrentIndex(-1);
    CMBTIME->setAccessibleName(Label8->text());
    Label8->setBuddy(CMBTIME);
    form->addWidget(Label8);
    form->addWidget(CMBTIME);
    ColorPicker1 = named(new HuePicker(Panel2), "ColorPicker1");
    ColorPicker1->setAccessibleName(tr("Grid text colour"));
    ColorPicker1->setToolTip(tr("Grid text colour"));
    form->addWidget(ColorPicker1);

    form->addWidget(createTransferGroup(Panel2));
    form->addWidget(createBackupGroup(Panel2));
    form->addStretch(1);

    auto *scroll = new QScrollArea(TabItem5);
    scroll->setWidget(Panel2);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    layout->addWidget(scroll, 1);
    TabControl1->addTab(TabItem5, QStringLiteral("Options"));
}

void TTillwick1::createTabs()
{
    TabControl1 = named(new QTabWidget(Splitter1), "TabControl1");
    TabControl1->setTabPosition(QTabWidget::South);
    createQuotesTab();
    createPurchasesTab();
    m_graphs = new GraphsTab(*m_stores, TabControl1, [] {
        SelectDate1->show();
        SelectDate1->raise();
    });
    createHistoryTab();
    createOptionsTab();
    Splitter1->addWidget(TabControl1);
    Splitter1->setStretchFactor(1, 1);
    Splitter1->setSizes({240, 1085});
}

void TTillwick1::createStatusBar()
{
    StatusBar1 = named(new QStatusBar(this), "StatusBar1");
    StatusBar1->setFixedHeight(30);
    StatusBar1->setSizeGripEnabled(false);
    setStatusBar(StatusBar1);
    QFont big = font();
    big.setPointSize(14);
    for (auto [slot, name] : {std::pair{&Label5, "Label5"},
                              std::pair{&Label10, "Label10"},
                              std::pair{&Label11, "Label11"},
                              std::pair{&Label20, "Label20"},
                              std::pair{&Label21, "Label21"}}) {
        *slot = named(new StatusLabel(StatusBar1), name);
        (*slot)->setFont(big);
        (*slot)->hide();
        StatusBar1->addWidget(*slot, *slot == Label11 ? 1 : 0);
    }
    Label1 = label(QString(), StatusBar1, "Label1");
    Label1->setFont(big);
    Label1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    StatusBar1->addPermanentWidget(Label1);
}

void TTillwick1::createMenus()
{
    MainMenu1 = named(new QMenuBar(this), "MainMenu1");
    setMenuBar(MainMenu1);
    QMenu *file = MainMenu1->addMenu(QStringLiteral("&File"));
    MenuItem7 = named(file->addAction(QStringLiteral("Quit")), "MenuItem7");
    MenuItem7->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));

    PopupMenu1 = named(new QMenu(this), "PopupMenu1");
    pmnuAddNew = named(PopupMenu1->addAction(QStringLiteral("Add New Account")), "pmnuAddNew");
    pmnuEdit = named(PopupMenu1->addAction(QStringLiteral("Edit Account Information")), "pmnuEdit");
    pmnuDelete = named(PopupMenu1->addAction(QStringLiteral("Delete Account")), "pmnuDelete");
    PopupMenu1->addSeparator();
    pmnuMerge = named(PopupMenu1->addAction(QStringLiteral("Merge Accounts")), "pmnuMerge");
    pmnuPrint = named(PopupMenu1->addAction(QStringLiteral("Print Accounts")), "pmnuPrint");
    PopupMenu1->addSeparator();
    pmnuExpand = named(PopupMenu1->addAction(QStringLiteral("Expand Account View")), "pmnuExpand");
    pmnuCollapse = named(PopupMenu1->addAction(QStringLiteral("Collapse Account View")), "pmnuCollapse");

    PopupMenu2 = named(new QMenu(this), "PopupMenu2");
    pmnuDelete1 = named(PopupMenu2->addAction(QStringLiteral("Delete Stock")), "pmnuDelete1");
    pmnuDeleteAll1
            = named(PopupMenu2->addAction(QStringLiteral("Delete All Stocks from List")), "pmnuDeleteAll1");
    pmnuAddRow = named(PopupMenu2->addAction(QStringLiteral("Add New Row")), "pmnuAddRow");
    pmnuDashes = named(PopupMenu2->addAction(QString(37, QLatin1Char('-'))), "pmnuDashes");
    pmnuSymbol = named(PopupMenu2->addAction(QStringLiteral("Sort by Symbol")), "pmnuSymbol");
    pmnuSortName = named(PopupMenu2->addAction(QStringLiteral("Sort by Name")), "pmnuSortName");
    pmnuSortPrice = named(PopupMenu2->addAction(QStringLiteral("Sort by Price")), "pmnuSortPrice");
    pmnuSortCost = named(PopupMenu2->addAction(QStringLiteral("Sort by Ave. Cost")), "pmnuSortCost");
    pmnuSortAmt = named(PopupMenu2->addAction(QStringLiteral("Sort by Amount")), "pmnuSortAmt");
    pmnuprchDate = named(PopupMenu2->addAction(QStringLiteral("Sort by Purchase Date")), "pmnuprchDate");
}

void TTillwick1::makeArrowPictures()
{
    const auto arrow = [](bool up, const QColor &colour) {
        QPixmap picture(16, 16);
        picture.fill(Qt::transparent);
        QPainter p(&picture);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        if (up) {
            path.moveTo(8, 2);
            path.lineTo(14, 10);
            path.lineTo(10, 10);
            path.lineTo(10, 14);
            path.lineTo(6, 14);
            path.lineTo(6, 10);
            path.lineTo(2, 10);
        } else {
            path.moveTo(8, 14);
            path.lineTo(14, 6);
            path.lineTo(10, 6);
            path.lineTo(10, 2);
            path.lineTo(6, 2);
            path.lineTo(6, 6);
            path.lineTo(2, 6);
        }
        path.closeSubpath();
        p.fillPath(path, colour);
        return picture;
    };
    Image1 = arrow(true, QColor(0x1e, 0x9e, 0x3a));
    Image2 = arrow(false, QColor(0xd0, 0x30, 0x30));
}
