// The main window's controls, built in code with the names the handlers and tests use.
#include "core/data/Stores.h"
#include "gui/app/Tillwick.h"

#include "gui/accounts/AccountsPane.h"
#include "gui/app/CommandButton.h"
#include "gui/app/OptionsTab.h"
#include "gui/app/StatusLabel.h"
#include "gui/app/WidgetHelpers.h"
#include "gui/app/Windows.h"
#include "gui/binding/FieldBinder.h"
#include "gui/binding/StringGrid.h"
#include "gui/ledger/GraphsTab.h"
#include "gui/ledger/HistoryTab.h"
#include "gui/ledger/PurchasesTab.h"
#include "gui/ledger/SelectDate.h"
#include "gui/quotes/QuotesTab.h"
#include "gui/transfer/BackupPanel.h"
#include "gui/transfer/TransferPanel.h"

#include <QAction>
#include <QCalendarWidget>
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
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

// Buttons are built from the shared actions of the accounts pane, the Quotes tab and the File
// menu, so m_accountsPane, m_quotes and MenuItem7 must already exist when this runs. It also fills
// m_commands, which command() and setCommandsEnabled read.
void TTillwick1::createToolBar()
{
    ToolBar1 = named(new QToolBar(this), "ToolBar1");
    ToolBar1->setMovable(false);
    ToolBar1->setFloatable(false);
    // The fixed height keeps the tool bar the same size whether or not the busy indicator is
    // showing.
    ToolBar1->setFixedHeight(40);
    // Twenty captions share the width of the window: keep the buttons no wider than their text.
    ToolBar1->setStyleSheet(QStringLiteral("QPushButton { padding: 3px 7px; min-width: 0px; }"));
    addToolBar(Qt::TopToolBarArea, ToolBar1);

    // Each button is a face of its command's action; the commands that also have a menu entry share
    // it, the others get one of their own, where a shortcut can go.
    struct Button
    {
        // The address of the window's member pointer; addButton stores the new button through it,
        // so TNewBtn and the others are set as a side effect.
        QPushButton **slot;
        const char *name;
        const char *caption;
        const char *hint;
        // A non-null action is an existing command that the button shares. With nullptr, addButton
        // makes a new action named commandName.
        QAction *command;
        const char *commandName;
    };
    // The order of this array is the left-to-right order on the tool bar. Help and Quit are not in
    // it because they go after the spacer.
    const Button buttons[] = {
            {&TNewBtn,
             "TNewBtn",
             "New Account",
             "Create New Account",
             m_accountsPane->addNewAction(),
             nullptr},
            {&TSaveBtn, "TSaveBtn", "Save", "Save Changes to File", nullptr, "actSave"},
            {&TAddRowBtn,
             "TAddRowBtn",
             "Add Row",
             "Add new Row to Add another Equity",
             m_quotes->addRowAction(),
             nullptr},
            {&TDelBtn, "TDelBtn", "Delete", "Remove Current Row", m_quotes->deleteAction(), nullptr},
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
            {&TPrintBtn,
             "TPrintBtn",
             "Print",
             "Print Equity Summary",
             m_accountsPane->printAction(),
             nullptr},
            {&TMergeBtn, "TMergeBtn", "Merge", "Merge two Accounts", m_accountsPane->mergeAction(), nullptr},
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
    // Builds one button, finds or makes its action, ties the two together and records the pair. It
    // returns the button so the caller can place it.
    const auto addButton = [this](const Button &b) {
        auto *button = named(new QPushButton(QString::fromLatin1(b.caption), ToolBar1), b.name);
        button->setToolTip(QString::fromLatin1(b.hint));
        // With TabFocus a mouse click on the button does not take the keyboard focus from the
        // grid, so the grid keeps its current cell while the command runs.
        button->setFocusPolicy(Qt::TabFocus);
        QAction *command = b.command;
        if (!command) {
            command = named(new QAction(QString::fromLatin1(b.caption), this), b.commandName);
            command->setToolTip(button->toolTip());
            // The new action is added to the window so that a shortcut set on it later works
            // anywhere in the window. The window is also its parent and owner.
            addAction(command);
        }
        tieToCommand(button, command);
        // The button is the key, so command(button) gives the action both when the action is
        // shared with a menu entry and when it was made here.
        m_commands.insert(button, command);
        *b.slot = button;
        return button;
    };
    for (const Button &b : buttons)
        ToolBar1->addWidget(addButton(b));
    // The busy indicator and the last two buttons keep to the right edge.
    auto *spacer = new QWidget(ToolBar1);
    // The expanding spacer takes all spare width, which pushes the busy indicator, Help and Quit
    // to the right edge.
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    ToolBar1->addWidget(spacer);
    AniIndicator1 = named(new QProgressBar(ToolBar1), "AniIndicator1");
    // A range of 0 to 0 makes the progress bar an endless busy animation rather than a percentage.
    AniIndicator1->setRange(0, 0);
    AniIndicator1->setTextVisible(false);
    AniIndicator1->setFixedWidth(60);
    AniIndicator1->setAccessibleName(tr("Busy"));
    // Tool-bar widgets are shown and hidden through the action that addWidget returns, not through
    // the widget itself, so m_busyAction is what toggles the indicator. It starts hidden.
    m_busyAction = ToolBar1->addWidget(AniIndicator1);
    m_busyAction->setVisible(false);
    // Help has an empty hint, so its button and action get no tooltip.
    ToolBar1->addWidget(addButton({&THelpBtn, "THelpBtn", "Help", "", nullptr, "actHelp"}));
    // Quit shares MenuItem7, so the button, the File menu entry and Ctrl+Q are one command.
    // createMenus must therefore run before this.
    ToolBar1->addWidget(addButton({&TCloseBtn, "TCloseBtn", "Quit", "", MenuItem7, nullptr}));
}

// The account column becomes the splitter's first pane. createTabs later adds the tabs as the
// second pane.
void TTillwick1::createAccountColumn()
{
    Splitter1 = named(new QSplitter(Qt::Horizontal, this), "Splitter1");
    Splitter1->addWidget(m_accountsPane->column());
}

// The tab reaches the window only through these hooks. Each hook captures this and runs when the
// tab calls it.
void TTillwick1::createQuotesTab()
{
    QuotesTab::Hooks hooks;
    hooks.starting = [this] {
        return FIRSTTIME_FLG;
    };
    hooks.openAccounts = [this] {
        return OpenAccountsFile();
    };
    hooks.reopenHoldings = [this] {
        return OpenDataFile();
    };
    hooks.currentAccount = [this] {
        return currentAccount();
    };
    hooks.firstAccount = [this] {
        return m_accountsPane->firstAccount();
    };
    hooks.isUnsavedAccount = [this](const QString &account) {
        return m_accountsPane->isUnsavedAccount(account);
    };
    hooks.confirm = [this](const QString &text) {
        return confirm(text);
    };
    hooks.mayFocusGrid = [this] {
        // The grid may take the focus only while the Quote command is enabled and no average-cost
        // batch is running, that is, while SKIP_FLG is false.
        return TQuoteBtn->isEnabled() && !SKIP_FLG;
    };
    hooks.gridFocused = [this] {
        // Recording the grid here lets focusedControl() report which grid was focused last.
        FOCUSEDCONTROL = QStringLiteral("StringGrid1");
    };
    hooks.statusFollowsHolding = [this](const TableStore &store) {
        statusFollowsHolding(store);
    };
    hooks.holdingAdded = [this] {
        m_accountsPane->AddHoldingLine();
    };
    hooks.priceEdited = [this] {
        // Editing a price adds a history record only when the historyOnQuote option is on.
        if (m_options->historyOnQuote())
            m_history->AddHistoryRecord();
    };
    hooks.deleteAccount = [this] {
        m_accountsPane->pmnuDeleteClick();
    };
    hooks.layOutGrids = [this] {
        SetupAllGrids();
    };
    hooks.paths = [this] {
        return paths();
    };
    // The four status labels must exist first, so createStatusBar runs before this. The Purchases
    // tab gets Label21 in place of Label20.
    m_quotes = new QuotesTab(*m_stores, {Label5, Label10, Label11, Label20}, std::move(hooks), this);
    m_quotes->acceptPanelDrops(m_accountsPane->panel());
}

void TTillwick1::createPurchasesTab()
{
    // This needs TabControl1 and the Quotes tab's menu, so it runs inside createTabs after the
    // Quotes page is added.
    m_purchases = new PurchasesTab(
            *m_stores,
            m_postWriter,
            TabControl1,
            m_quotes->menu(),
            {Label5, Label10, Label11, Label21},
            SKIP_FLG,
            {
                    .starting = [this] { return FIRSTTIME_FLG; },
                    .openTransactions = [this] { return OpenDataFile2(); },
                    .layOutGrids = [this] { SetupAllGrids(); },
                    .transactionsFocused = [this] { FOCUSEDCONTROL = QStringLiteral("StringGrid2"); },
                    .currentAccount = [this] { return currentAccount(); },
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
    // This needs m_graphs and m_purchases, because recordType and chooseTransactions call into the
    // Purchases tab. createTabs builds both first.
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

// Builds a new list on each call, in this order: the Quotes grid, then the Purchases grids, then
// the History grids. The options apply their changes to this list.
QList<StringGrid *> TTillwick1::grids() const
{
    return QList<StringGrid *>{m_quotes->grid()} + m_purchases->grids() + m_history->grids();
}

// The groups of the Options tab that keep working state of their own. Built before FormCreate
// takes the data folder, so they are given the same folders it takes.
void TTillwick1::createOptionsGroups()
{
    const DataPaths folders = dataPathsForCurrentDir();

    TransferPanel::Hooks transfer;
    // Transfers are refused while any quote activity or an average-cost batch is running.
    transfer.windowBusy = [this] {
        return quoteBusy() || SKIP_FLG;
    };
    transfer.recalculating = [this] {
        return SKIP_FLG;
    };
    transfer.dropTransactionBeingEntered = [this] {
        return m_purchases->dropTransactionBeingEntered();
    };
    transfer.tablesReopened = [this] {
        followHistoryLoad();
    };
    transfer.showStatus = [this](const QString &text, int timeoutMs) {
        StatusBar1->showMessage(text, timeoutMs);
    };
    transfer.closeWindow = [this] {
        close();
    };
    m_transfer = new TransferPanel(*m_stores, folders, std::move(transfer), this);

    BackupPanel::Hooks backup;
    // Matches the store by address to the open function for its table. A store that is none of
    // these four opens nothing.
    backup.openTable = [this](TableStore &store) {
        if (&store == m_stores->holdings())
            OpenDataFile();
        else if (&store == m_stores->transactions())
            OpenDataFile2();
        else if (&store == m_stores->history())
            OpenDataFile3();
        else if (&store == m_stores->accounts())
            OpenAccountsFile();
    };
    backup.showTablesAgain = [this] {
        LoadAllTables();
    };
    backup.noteStatus = [this](const QString &text) {
        // The backup note is tied to the holding the holdings store currently shows, so it clears
        // when the user moves to another holding, account or tab.
        noteStatus(Label10, text, *m_stores->holdings());
    };
    m_backup = new BackupPanel(*m_stores, folders, std::move(backup), this);
}

// The order matters. The Quotes page is added first so the tab order follows the tool bar.
// Purchases comes before Graphs, and History before the options groups, because each later step
// uses an earlier one. Every part must exist before OptionsTab receives the groups.
void TTillwick1::createTabs()
{
    TabControl1 = named(new QTabWidget(Splitter1), "TabControl1");
    TabControl1->setTabPosition(QTabWidget::South);
    // Built with the menus, whose commands it shares; its page joins the tabs here, so its controls
    // follow the tool bar's in the tab order.
    TabControl1->addTab(m_quotes->page(), QStringLiteral("Quotes"));
    createPurchasesTab();
    // A request from the graphs shows the SelectDate1 window and brings it to the front.
    m_graphs = new GraphsTab(*m_stores, TabControl1, [] {
        SelectDate1->show();
        SelectDate1->raise();
    });
    createHistoryTab();
    createOptionsGroups();
    // The groups have no parent until the tab lays them out: they join the tab order after the
    // options' own controls.
    m_options
            = new OptionsTab(*m_stores,
                             TabControl1,
                             m_transfer->group(),
                             m_backup->group(),
                             {[this](const QColor &color) { paintTextColor(color); },
                              [this](bool vertical, bool horizontal) { showGridLines(vertical, horizontal); },
                              [this](const QString &name) { m_accountsPane->selectAccountNamed(name); },
                              [this] { return currentAccount(); },
                              [this](const WindowPlace &place) { takePlace(place); },
                              [this] {
                                  return keepPlace();
                              }});
    // A stretch factor of 1 on pane 1 gives any extra width to the tabs, so the account column
    // keeps its width. 240 and 1085 are only the starting widths.
    Splitter1->addWidget(TabControl1);
    Splitter1->setStretchFactor(1, 1);
    Splitter1->setSizes({240, 1085});
}

// The options' text colour reaches every grid returned by grids() and the account tree.
void TTillwick1::paintTextColor(const QColor &color)
{
    for (StringGrid *grid : grids())
        grid->setTextColor(color);
    m_accountsPane->setTextColour(color);
}

void TTillwick1::showGridLines(bool vertical, bool horizontal)
{
    // Grid lines are only a look: the grids stay as editable as they were.
    for (StringGrid *grid : grids()) {
        grid->setGridLines(vertical, horizontal);
        // Alternating row colours are turned on whichever line flags are given.
        grid->setAlternatingRowColors(true);
    }
}

void TTillwick1::createStatusBar()
{
    StatusBar1 = named(new QStatusBar(this), "StatusBar1");
    StatusBar1->setFixedHeight(30);
    StatusBar1->setSizeGripEnabled(false);
    setStatusBar(StatusBar1);
    QFont big = font();
    big.setPointSize(14);
    // The five note labels start hidden. They all get the 14-point font of Label1.
    for (auto [slot, name] : {std::pair{&Label5, "Label5"},
                              std::pair{&Label10, "Label10"},
                              std::pair{&Label11, "Label11"},
                              std::pair{&Label20, "Label20"},
                              std::pair{&Label21, "Label21"}}) {
        *slot = named(new StatusLabel(StatusBar1), name);
        (*slot)->setFont(big);
        (*slot)->hide();
        // Only Label11 gets a stretch of 1, so it takes the status bar's spare width. The others
        // keep their own size.
        StatusBar1->addWidget(*slot, *slot == Label11 ? 1 : 0);
    }
    Label1 = label(QString(), StatusBar1, "Label1");
    Label1->setFont(big);
    Label1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // As a permanent widget, Label1 stays at the right and is not covered by temporary showMessage
    // texts, unlike the note labels.
    StatusBar1->addPermanentWidget(Label1);
}

// Must run before createToolBar, whose Quit button shares MenuItem7.
void TTillwick1::createMenus()
{
    MainMenu1 = named(new QMenuBar(this), "MainMenu1");
    setMenuBar(MainMenu1);
    QMenu *file = MainMenu1->addMenu(QStringLiteral("&File"));
    MenuItem7 = named(file->addAction(QStringLiteral("Quit")), "MenuItem7");
    // Because the action lives in the menu bar, Ctrl+Q works while the window is active.
    MenuItem7->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
}
