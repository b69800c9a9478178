/*
 * Builds the main window. The constructor makes the stores, the HTTP client, the panes, the menus,
 * the status bar, the tabs and the tool bar in a fixed order, connects the commands to their
 * handlers, then runs FormCreate and starts the one-second Timer1. showEvent runs FormShow on the
 * first show only, and resizeEvent runs FormResize. closeEvent ends quotes, writes every store and
 * asks the user before quitting with rows that could not be written. The destructor and
 * closeAllStores, guarded by m_closed, post the grid edits and close every store once.
 */
#include "gui/app/Tillwick.h"

#include "core/data/Layouts.h"
#include "core/data/PostWriter.h"
#include "core/data/Stores.h"
#include "core/data/TableStore.h"
#include "core/data/WriteFailures.h"
#include "core/quotes/HttpClient.h"
#include "gui/accounts/AccountsPane.h"
#include "gui/app/CommandButton.h"
#include "gui/app/MessageWin.h"
#include "gui/app/OptionsTab.h"
#include "gui/app/WheelNeedsFocus.h"
#include "gui/app/Windows.h"
#include "gui/binding/FieldBinder.h"
#include "gui/binding/StringGrid.h"
#include "gui/ledger/PurchasesTab.h"
#include "gui/quotes/QuoteRun.h"
#include "gui/quotes/QuotesTab.h"
#include "gui/quotes/Rename.h"
#include "gui/seams/MessageBox.h"
#include "gui/transfer/TransferPanel.h"

#include <QAction>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDrag>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QtCharts/QChartView>

TTillwick1::TTillwick1(QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("Tillwick1"));
    setWindowTitle(QStringLiteral("Tillwick 5.3"));
    // The window's start size and place; the saved place is taken later through takePlace.
    resize(1325, 649);
    move(0, 0);

    createStores();
    NetHTTP1 = new HttpClient(this);
    NetHTTP1->setObjectName(QStringLiteral("NetHTTP1"));
    createAccountsPane();
    createMenus();
    createStatusBar(); // before the tabs, which write to it
    createQuotesTab(); // before the tool bar, which shares two of its commands
    createToolBar();
    createAccountColumn();
    createTabs();
    // Called once the tabs and the tool bar are built, so their widgets are among the children it
    // is given.
    WheelNeedsFocus::guardChildrenOf(this);
    setCentralWidget(Splitter1);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // 1000 ms; the timer starts only at the end of the constructor, after FormCreate has loaded
    // the tables and options.
    Timer1->setInterval(1000);

    connectHandlers();
    // Queued: a failed write is told once the handler that wrote has finished.
    connect(&WriteFailures::instance(),
            &WriteFailures::failureAdded,
            this,
            &TTillwick1::tellWriteFailures,
            Qt::QueuedConnection);
    // FormCreate runs before createPeerFacility; FormShow later starts that facility.
    FormCreate();
    m_transfer->createPeerFacility();
    Timer1->start();
}

TTillwick1::~TTillwick1()
{
    // Work still going lets go of its writer first; its answers are not waited for.
    delete m_quoteRun;
    // ReName1 may not exist; its retrieval is stopped before the stores close.
    if (ReName1)
        ReName1->stopRetrieving();
    closeAllStores();
}

void TTillwick1::createStores()
{
    m_stores = new Stores(this);
    // Both signals are connected before any table is opened, so neither waitingForRows nor
    // rowsLoaded can be missed.
    m_stores->history()->setLoadInBackgroundFrom(historyBackgroundBytes());
    connect(m_stores->history(), &TableStore::waitingForRows, this, &TTillwick1::historyWaitedFor);
    connect(m_stores->history(), &TableStore::rowsLoaded, this, &TTillwick1::historyLoaded);
    // The page markers' table is never opened; the store stays findable by its name.
    auto *markers = new TableStore(srchCodesFields(), this);
    markers->setObjectName(QStringLiteral("ClientDataSet7"));
    m_stores->accounts()->setFiltered(false);
    m_stores->options()->setFiltered(false);
    m_postWriter = new PostWriter(this);
    // Only these four stores are watched; the history, options and archive stores are not.
    for (TableStore *s :
         {m_stores->holdings(), m_stores->holdingsView(), m_stores->transactions(), m_stores->accounts()})
        m_postWriter->watch(s);
}

void TTillwick1::connectHandlers()
{
    connectWindowHandlers();
    connectAccountHandlers();
    connectHoldingsHandlers();
}

// The window's own controls: the timer, closing, the menu, the tabs, help and backup.
void TTillwick1::connectWindowHandlers()
{
    connect(Timer1, &QTimer::timeout, this, &TTillwick1::Timer1Timer);
    connect(MenuItem7, &QAction::triggered, this, &TTillwick1::TCloseBtnClick);
    connect(command(TMenuBtn), &QAction::triggered, this, &TTillwick1::TMenuBtnClick);
    connect(TabControl1, &QTabWidget::currentChanged, this, &TTillwick1::TabControl1Change);
    connect(command(THelpBtn), &QAction::triggered, this, &TTillwick1::THelpBtnClick);
}

// The account tree, its panel and what acts on a whole account.
void TTillwick1::connectAccountHandlers()
{
    connect(m_accountsPane->mergeAction(), &QAction::triggered, this, &TTillwick1::TMergeBtnClick);
    connect(command(TArchiveBtn), &QAction::triggered, this, &TTillwick1::TArchiveBtnClick);
    connect(m_accountsPane->printAction(), &QAction::triggered, this, &TTillwick1::TPrintBtnClick);
}

// The commands over the holdings: rows, order, totals and quotes.
void TTillwick1::connectHoldingsHandlers()
{
    connect(command(TAddRowBtn), &QAction::triggered, this, &TTillwick1::TAddRowBtnClick);
    connect(command(TDelBtn), &QAction::triggered, this, &TTillwick1::TDelBtnClick);
    connect(command(TUpBtn), &QAction::triggered, m_quotes, &QuotesTab::TUpBtnClick);
    connect(command(TDwnBtn), &QAction::triggered, m_quotes, &QuotesTab::TDwnBtnClick);
    connect(command(TSortBtn), &QAction::triggered, m_quotes, &QuotesTab::TSortBtnClick);
    connect(command(TSaveBtn), &QAction::triggered, this, &TTillwick1::TSaveBtnClick);
    connect(command(TTotalBtn), &QAction::triggered, m_quotes, &QuotesTab::TTotalBtnClick);
    connect(command(TQuoteBtn), &QAction::triggered, this, &TTillwick1::TQuoteBtnClick);
    connect(command(TSinglQtBtn), &QAction::triggered, this, &TTillwick1::TSinglQtBtnClick);
    connect(command(TAllQtBtn), &QAction::triggered, this, &TTillwick1::TAllQtBtnClick);
    connect(command(TRenameBtn), &QAction::triggered, this, &TTillwick1::TRenameBtnClick);
    connect(command(TClcAveCst), &QAction::triggered, m_purchases, &PurchasesTab::TClcAveCstClick);
}

void TTillwick1::closeAllStores()
{
    // m_closed makes a second call do nothing, whether it comes from the destructor or elsewhere.
    if (m_closed)
        return;
    m_closed = true;
    // Grid edits are posted before the stores close, or they would be lost.
    postGridEdits();
    for (TableStore *store : allStores())
        store->close();
}

QList<TableStore *> TTillwick1::allStores() const
{
    QList<TableStore *> stores;
    for (TableStore *store : {m_stores->holdings(),
                              m_stores->holdingsView(),
                              m_stores->transactions(),
                              m_stores->history(),
                              m_stores->accounts(),
                              m_stores->options(),
                              m_stores->archive()}) {
        // Stores not made are skipped, so callers never meet a null.
        if (store)
            stores.append(store);
    }
    return stores;
}

void TTillwick1::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Hiding and showing the window again does not rerun FormShow.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TTillwick1::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    FormResize();
}

void TTillwick1::closeEvent(QCloseEvent *event)
{
    // Quotes end before FormCloseQuery writes the holdings, so no quote run changes them during
    // the write.
    endQuotesForQuit();
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    FormClose();
    // Rows that cannot be written are lost when the program ends: the user decides.
    const QStringList failures = writeAllStores();
    if (!failures.isEmpty()) {
        // The failures not yet told are taken out of WriteFailures, since the question below lists
        // them.
        WriteFailures::instance().takeUntold();
        const auto answer = MessageBox::question(
                this,
                tr("Tillwick"),
                tr("%1\n\nIf Tillwick quits now, the changes that could not be saved are lost. "
                   "Quit anyway?")
                        .arg(failures.join(QStringLiteral("\n"))));
        // Any answer but Yes keeps the window open; FormClose has already saved its place by then.
        if (answer != QMessageBox::Yes) {
            event->ignore();
            return;
        }
    }
    event->accept();
}

bool TTillwick1::confirm(const QString &text)
{
    return MessageWin1->ask(text);
}

DataPaths TTillwick1::paths() const
{
    // Rebuilt on every call, so a later setStylePath shows up here.
    return {HELPPATH, ROOTPATH, FILE_DELIM, FILE_DELIM2, m_options->stylePath()};
}

double TTillwick1::totalBefore() const
{
    return m_quotes->totalBefore();
}

double TTillwick1::totalAfter() const
{
    return m_quotes->totalAfter();
}

bool TTillwick1::holdingsEdited() const
{
    return m_quotes->holdingsEdited();
}

QColor TTillwick1::fontColor() const
{
    return m_options->fontColor();
}
