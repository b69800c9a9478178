// Start-up, tab changes, the Menu button, resizing and shutdown of the main window.
#include "core/data/DataFiles.h"
#include "core/data/Layouts.h"
#include "core/data/Stores.h"
#include "core/data/TableStore.h"
#include "core/data/TextHelpers.h"
#include "core/quotes/SearchCodes.h"
#include "gui/accounts/AccountsPane.h"
#include "gui/app/OptionsTab.h"
#include "gui/app/Tillwick.h"
#include "gui/binding/StringGrid.h"
#include "gui/ledger/GraphsTab.h"
#include "gui/ledger/HistoryTab.h"
#include "gui/ledger/PurchasesTab.h"
#include "gui/quotes/QuotesTab.h"
#include "gui/seams/MessageBox.h"
#include "gui/transfer/TransferPanel.h"

#include <QAction>
#include <QAudioOutput>
#include <QDateTime>
#include <QFile>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QMediaPlayer>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>

namespace {
// Tells the user about a table file that could not be read, once per store; the program carries
// on with that table empty and never writes over the file.
void tellUnreadable(QWidget *parent, TableStore &store, const QString &reason)
{
    // The flag is a dynamic property on the store object, so the warning comes at most once for
    // the life of that store, however often its file is opened again after a restore or a
    // transfer.
    if (store.property("unreadableTold").toBool())
        return;
    store.setProperty("unreadableTold", true);
    MessageBox::warning(
            parent,
            QObject::tr("Tillwick"),
            QObject::tr("%1\n\nTillwick carries on without it and leaves the file as it is.").arg(reason));
}

// Hands ok back unchanged so a caller can wrap its open call in it; only a failed open on a store
// whose file is protected leads to a warning, with the store's lastError as the reason.
bool reportUnreadable(QWidget *parent, TableStore &store, bool ok)
{
    if (!ok && store.isFileProtected())
        tellUnreadable(parent, store, store.lastError());
    return ok;
}
} // namespace

void TTillwick1::FormCreate()
{
    // FIRSTTIME_FLG stays set while LoadAllTables opens the tables and is cleared at its end,
    // before the grids are attached again.
    FIRSTTIME_FLG = true;
    SKIP_FLG = false;
    TIME_ACCUM = TIME1 = 0;
    const SearchCodes markers = defaultSearchCodes();
    SRCHSTCK1 = markers.SRCHSTCK1;
    SRCHSTCK2 = markers.SRCHSTCK2;
    SRCHMUTFD1 = markers.SRCHMUTFD1;
    SRCHMUTFD2 = markers.SRCHMUTFD2;

    // The paths depend on the current directory; paths() later rebuilds the same DataPaths from
    // these fields plus the options tab's style path, so the style path is handed over here before
    // any style or table is read.
    const DataPaths p = dataPathsForCurrentDir();
    HELPPATH = p.HELPPATH;
    ROOTPATH = p.ROOTPATH;
    FILE_DELIM = p.FILE_DELIM;
    FILE_DELIM2 = p.FILE_DELIM2;
    m_options->setStylePath(p.STYLE_PATH);
    m_options->ApplyGridFontColor();
    // The data folder is made before its writability is checked and before any table is opened
    // from it.
    makeDataFolder(p);
    checkDataFolderWritable();

    // This is a start width only; FormShow sets the boxes to 211 once the window is shown.
    m_options->setBoxWidth(220);
    FOCUSEDCONTROL = QStringLiteral("StringGrid1");
    // The tables are opened before the options file and the search codes, so the options are
    // applied to grids that already hold rows.
    LoadAllTables();
    OpenOptionsFile();
    LoadSearchCodes();
    // The player and its output both have the window as parent; the output must be set on the
    // player before anything can be heard.
    MediaPlayer1 = new QMediaPlayer(this);
    MediaPlayer1->setObjectName(QStringLiteral("MediaPlayer1"));
    AudioOutput1 = new QAudioOutput(this);
    MediaPlayer1->setAudioOutput(AudioOutput1);
}

void TTillwick1::LoadAllTables()
{
    // The quotes grid and every purchases grid are detached while the tables are opened and
    // attached again at the end, before SetupGrid1 runs on the whole data.
    m_quotes->grid()->detach();
    for (StringGrid *grid : m_purchases->grids())
        grid->detach();
    // The account tree is built before the holdings are opened.
    m_accountsPane->BuildAccountTree();
    OpenDataFile();
    // An empty filter is set before AddHoldingLines; FormShow later narrows the holdings to the
    // account shown.
    m_stores->holdings()->setFilter(QString());
    AddHoldingLines();
    // Grid 2 is set up only when the transactions opened, and grids 3, 4 and 5 only when the
    // history did; a failed read leaves those grids as they were.
    if (OpenDataFile2())
        m_purchases->SetupGrid2();
    if (OpenDataFile3()) {
        m_history->SetupGrid3();
        m_purchases->SetupGrid4();
        m_history->SetupGrid5();
    }
    FIRSTTIME_FLG = false;
    m_quotes->grid()->attach();
    for (StringGrid *grid : m_purchases->grids())
        grid->attach();
    // SetupGrid1 runs here even if OpenDataFile already ran it for a non-empty holdings table.
    m_quotes->SetupGrid1();
}

void TTillwick1::FormShow()
{
    m_quotes->forgetEdits();
    // The holdings are filtered to the current account first; if no row of that account is found,
    // the view falls back to its first record.
    m_stores->holdings()->setFilter(accountFilter(currentAccount()));
    // The History tab shows a holding of the account shown, not every record there is. The
    // history may still be loading: its filter applies once the rows are in.
    m_options->ApplyDisplayAll();
    if (!m_stores->holdingsView()->locate(QStringLiteral("AccountNo"), currentAccount()))
        m_stores->holdingsView()->first();
    m_history->filterHistoryToHolding();
    setWindowTitle(QStringLiteral("Tillwick - ") + currentAccount());
    m_purchases->takeFirstTransactionDate();
    // The accounts panel is set at point (4, 40) of the tree, mapped into the window's
    // coordinates.
    m_accountsPane->panel()->move(m_accountsPane->tree()->mapTo(this, QPoint(4, 40)));
    m_options->setBoxWidth(211);
    m_purchases->hidePanels();
    m_quotes->hideEntryPanel();
    // QTabWidget emits currentChanged, and so runs TabControl1Change, only if another tab was
    // current.
    TabControl1->setCurrentIndex(0);
    // The peer facility is made in the constructor and started only here, once the window is
    // shown.
    m_transfer->startPeerFacility();
}

void TTillwick1::TabControl1Change()
{
    clearStatusNotes();
    EnableAllButtons();
    m_purchases->hidePanels();
    m_quotes->hideEntryPanel();
    // Counted once, before the tab is chosen; the Purchases and History tabs then keep their edit
    // buttons disabled while the holdings table is empty.
    const bool noHoldings = m_stores->holdings()->recordCount() == 0;
    QWidget *tab = TabControl1->currentWidget();
    if (tab == m_quotes->page()) {
        m_quotes->restoreEntryPanel();
    } else if (tab == m_purchases->page()) {
        m_purchases->tabShown();
        if (noHoldings)
            DisableEditButtons();
    } else if (tab == m_graphs->page()) {
        m_graphs->ChartSetup();
    } else if (tab == m_history->page()) {
        // This may emit waitingForRows, which shows the wait cursor through historyWaitedFor until
        // historyLoaded restores it.
        m_stores->history()->waitForRows(); // the tab shows the whole history or none of it
        if (noHoldings)
            DisableEditButtons();
    } else if (tab == m_options->page()) {
        // A failure is told only by the first call; after a success the style is loaded once more
        // with report off.
        if (m_options->LoadStyleFile())
            m_options->LoadStyleFile(false);
    }
}

void TTillwick1::TMenuBtnClick()
{
    // QMenu::popup takes global coordinates, so the quotes menu opens at 150, 150 on the screen,
    // not relative to the window.
    const QPoint at(150, 150);
    QWidget *tab = TabControl1->currentWidget();
    if (tab == m_quotes->page()) {
        if (FOCUSEDCONTROL == QLatin1String("TreeView1"))
            m_accountsPane->popupMenu(at);
        else if (FOCUSEDCONTROL == QLatin1String("StringGrid1"))
            m_quotes->menu()->popup(at);
        // The entry panel is shown on the quotes tab unless MAC2_FLG is set, whichever control had
        // the focus.
        if (!MAC2_FLG)
            m_quotes->showEntryPanel();
    } else if (tab == m_purchases->page()) {
        m_purchases->popupMenu(at);
    } else if (tab == m_graphs->page()) {
        m_graphs->popupMenu(at);
    }
}

void TTillwick1::FormResize()
{
    // Until the status bar's Label11 and the purchases tab exist, a resize places nothing.
    if (!Label11 || !m_purchases)
        return;
    m_quotes->placeEntryPanel();
    m_purchases->placePanels();
    m_options->fitBoxes();
}

// A quote run under way ends with the window (closeEvent).
void TTillwick1::TCloseBtnClick()
{
    close();
}

bool TTillwick1::FormCloseQuery()
{
    // Holdings are written only when the quotes grid edited them; the answer is always true, so
    // closing is never refused here.
    if (m_quotes->holdingsEdited())
        m_stores->holdings()->write();
    return true;
}

void TTillwick1::FormClose()
{
    // keepPlace runs first so WINLEFT to WINWIDTH hold the present geometry even when the options
    // are not written.
    keepPlace();
    if (!QFile::exists(paths().tablePath(TableFileName::Options)) || !m_stores->options()->isOpen())
        return;
    // A store in Browse must enter edit before setValue; if edit fails, the place is not saved. A
    // store already editing takes the values into that record.
    if (m_stores->options()->state() == TableStore::State::Browse && !m_stores->options()->edit())
        return;
    m_stores->options()->setValue(QStringLiteral("Left"), WINLEFT);
    m_stores->options()->setValue(QStringLiteral("Top"), WINTOP);
    m_stores->options()->setValue(QStringLiteral("Height"), WINHEIGHT);
    m_stores->options()->setValue(QStringLiteral("Width"), WINWIDTH);
    m_stores->options()->post();
}

WindowPlace TTillwick1::keepPlace()
{
    WINLEFT = x();
    WINTOP = y();
    WINHEIGHT = height();
    WINWIDTH = width();
    // The fields come in WindowPlace's order: left, top, height, width.
    return {WINLEFT, WINTOP, WINHEIGHT, WINWIDTH};
}

void TTillwick1::takePlace(const WindowPlace &place)
{
    WINLEFT = place.left;
    WINTOP = place.top;
    WINHEIGHT = place.height;
    WINWIDTH = place.width;
    move(WINLEFT, WINTOP);
    // QWidget::resize takes width before height, the reverse of the struct's order.
    resize(WINWIDTH, WINHEIGHT);
}

void TTillwick1::EnableRowButtons()
{
    setRowButtonsEnabled(true);
}

void TTillwick1::DisableRowButtons()
{
    setRowButtonsEnabled(false);
}

void TTillwick1::setRowButtonsEnabled(bool enabled)
{
    // Ten commands; TNewBtn, TSaveBtn and THelpBtn keep their state.
    setCommandsEnabled({TAddRowBtn,
                        TQuoteBtn,
                        TDelBtn,
                        TUpBtn,
                        TDwnBtn,
                        TPrintBtn,
                        TMergeBtn,
                        TSortBtn,
                        TSinglQtBtn,
                        TAllQtBtn},
                       enabled);
}

void TTillwick1::EnableAllButtons()
{
    setCommandsEnabled({TNewBtn,
                        TQuoteBtn,
                        TSaveBtn,
                        TAddRowBtn,
                        TDelBtn,
                        TUpBtn,
                        TDwnBtn,
                        TPrintBtn,
                        TMergeBtn,
                        THelpBtn,
                        TSortBtn,
                        TSinglQtBtn,
                        TAllQtBtn},
                       true);
}

void TTillwick1::DisableEditButtons()
{
    // Seven commands enabled and six disabled, so New, Help and the moves stay usable on an empty
    // table.
    setCommandsEnabled({TNewBtn, TQuoteBtn, TUpBtn, TDwnBtn, TPrintBtn, TMergeBtn, THelpBtn}, true);
    setCommandsEnabled({TSaveBtn, TAddRowBtn, TDelBtn, TSortBtn, TSinglQtBtn, TAllQtBtn}, false);
}

void TTillwick1::setCommandsEnabled(std::initializer_list<const QAbstractButton *> buttons, bool enabled)
{
    // command() gives the action that stands for the button, and that action is what is enabled or
    // disabled.
    for (const QAbstractButton *button : buttons)
        command(button)->setEnabled(enabled);
}

bool TTillwick1::OpenDataFile()
{
    const bool ok
            = reportUnreadable(this,
                               *m_stores->holdings(),
                               ::OpenDataFile(paths(), *m_stores->holdings(), *m_stores->holdingsView()));
    // The buttons follow the record count, not ok: an unreadable file leaves an empty table and
    // disabled row buttons.
    if (m_stores->holdings()->recordCount() == 0)
        DisableRowButtons();
    else
        m_quotes->SetupGrid1();
    return ok;
}

bool TTillwick1::OpenDataFile2()
{
    return reportUnreadable(
            this, *m_stores->transactions(), ::OpenDataFile2(paths(), *m_stores->transactions()));
}

bool TTillwick1::OpenDataFile3()
{
    const bool ok
            = reportUnreadable(this, *m_stores->history(), ::OpenDataFile3(paths(), *m_stores->history()));
    // This runs whether or not the open succeeded, so the indicator also follows a table left
    // empty.
    followHistoryLoad();
    return ok;
}

void TTillwick1::followHistoryLoad()
{
    // Opened again after a restore or a transfer, a table closed while its rows were coming may
    // now be read at once, or in the background anew.
    const bool loading = m_stores->history()->isLoading();
    AniIndicator1->setToolTip(loading ? tr("Loading the history") : QString());
    // The busy action stays visible while a quote run goes on, whatever the history does.
    m_busyAction->setVisible(loading || quoteRunning());
}

// Nothing is painted while the rows are awaited: a tab that needs them shows once they are in,
// never empty.
void TTillwick1::historyWaitedFor()
{
    // Override cursors form a stack; the flag makes sure exactly one is pushed here and popped
    // once in historyLoaded.
    if (!m_waitingForHistory) {
        m_waitingForHistory = true;
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    }
}

void TTillwick1::historyLoaded(bool ok, const QString &message)
{
    if (m_waitingForHistory) {
        m_waitingForHistory = false;
        QGuiApplication::restoreOverrideCursor();
    }
    AniIndicator1->setToolTip(QString());
    m_busyAction->setVisible(quoteRunning());
    // Told once the call that needed the rows is done with them.
    if (!ok)
        QTimer::singleShot(0, this, [this, message] { tellUnreadable(this, *m_stores->history(), message); });
}

bool TTillwick1::OpenDataFile8()
{
    return reportUnreadable(this, *m_stores->archive(), ::OpenDataFile8(paths(), *m_stores->archive()));
}

bool TTillwick1::OpenAccountsFile()
{
    return reportUnreadable(this, *m_stores->accounts(), ::OpenAccountsFile(paths(), *m_stores->accounts()));
}

bool TTillwick1::OpenOptionsFile()
{
    bool loaded = false;
    // loaded is a local taken by reference, so it is read correctly only if the callback runs
    // before ::OpenOptionsFile returns.
    const bool ok = ::OpenOptionsFile(paths(), *m_stores->options(), [this, &loaded] {
        loaded = true;
        m_options->LoadOptions();
    });
    // The result of reportUnreadable is not needed; ok is returned as read.
    reportUnreadable(this, *m_stores->options(), ok);
    // Without saved options the default style still gives the default white text a background
    // it can be read on.
    if (!loaded)
        m_options->LoadStyleFile();
    return ok;
}
