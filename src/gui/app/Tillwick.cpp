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
    resize(1325, 649);
    move(0, 0);

    createStores();
    NetHTTP1 = new HttpClient(this);
    NetHTTP1->setObjectName(QStringLiteral("NetHTTP1"));
    createAccountsPane();
    createMenus();
    createToolBar();
    createAccountColumn();
    createStatusBar(); // before the tabs, which write to it
    createTabs();
    WheelNeedsFocus::guardChildrenOf(this);
    setCentralWidget(Splitter1);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);

    connectHandlers();
    // Queued: a failed write is told once the handler that wrote has finished.
    connect(&WriteFailures::instance(),
            &WriteFailures::failureAdded,
            this,
            &TTillwick1::tellWriteFailures,
            Qt::QueuedConnection);
    FormCreate();
    m_transfer->createPeerFacility();
    Timer1->start();
}

TTillwick1::~TTillwick1()
{
    // Work still going lets go of its writer first; its answers are not waited for.
    delete m_quoteRun;
    if (ReName1)
        ReName1->stopRetrieving();
    closeAllStores();
}

void TTillwick1::createStores()
{
    m_stores = new Stores(this);
    m_stores->history()->setLoadInBackgroundFrom(historyBackgroundBytes());
    connect(m_stores->history(), &TableStore::waitingForRows, this, &TTillwick1::historyWaitedFor);
    connect(m_stores->history(), &TableStore::rowsLoaded, this, &TTillwick1::historyLoaded);
    // The page markers' table is never opened; the store stays findable by its name.
    auto *markers = new TableStore(srchCodesFields(), this);
    markers->setObjectName(QStringLiteral("ClientDataSet7"));
    m_stores->accounts()->setFiltered(false);
    m_stores->options()->setFiltered(false);
    m_postWriter = new PostWriter(this);
    for (TableStore *s :
         {m_stores->holdings(), m_stores->holdingsView(), m_stores->transactions(), m_stores->accounts()})
        m_postWriter->watch(s);

    m_stores->holdings()->setOnNewRecord([this](TableStore &) { ClientDataSet1NewRecord(); });
    m_stores->holdings()->setBeforePost([this](TableStore &) { ClientDataSet1BeforePost(); });
    m_stores->holdings()->setAfterPost([this](TableStore &) { ClientDataSet1AfterPost(); });
}

void TTillwick1::connectHandlers()
{
    connectWindowHandlers();
    connectAccountHandlers();
    connectHoldingsHandlers();
    bindStores();
    acceptPanelDrops();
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

// The holdings grid and its buttons: rows, order, totals and quotes.
void TTillwick1::connectHoldingsHandlers()
{
    StringGrid1->setPopupMenu(PopupMenu2);
    connect(StringGrid1, &StringGrid::selectionChanged, this, &TTillwick1::StringGrid1Click);
    connect(StringGrid1, &StringGrid::cellClicked, this, &TTillwick1::StringGrid1CellClick);
    connect(StringGrid1, &StringGrid::editingDone, this, &TTillwick1::StringGrid1EditingDone);
    connect(pmnuAddRow, &QAction::triggered, this, &TTillwick1::TAddRowBtnClick);
    connect(QuoteInputExitBtn, &QPushButton::clicked, this, &TTillwick1::QuoteInputExitBtnClick);
    connect(command(TUpBtn), &QAction::triggered, this, &TTillwick1::TUpBtnClick);
    connect(command(TDwnBtn), &QAction::triggered, this, &TTillwick1::TDwnBtnClick);
    connect(command(TSortBtn), &QAction::triggered, this, &TTillwick1::TSortBtnClick);
    connect(pmnuSymbol, &QAction::triggered, this, &TTillwick1::pmnuSymbolClick);
    connect(pmnuSortName, &QAction::triggered, this, &TTillwick1::pmnuSortNameClick);
    connect(pmnuSortPrice, &QAction::triggered, this, &TTillwick1::pmnuSortPriceClick);
    connect(pmnuSortCost, &QAction::triggered, this, &TTillwick1::pmnuSortCostClick);
    connect(pmnuSortAmt, &QAction::triggered, this, &TTillwick1::pmnuSortAmtClick);
    connect(pmnuprchDate, &QAction::triggered, this, &TTillwick1::pmnuprchDateClick);
    connect(pmnuDelete1, &QAction::triggered, this, &TTillwick1::TDelBtnClick);
    connect(pmnuDeleteAll1, &QAction::triggered, this, &TTillwick1::pmnuDeleteAll1Click);
    connect(command(TSaveBtn), &QAction::triggered, this, &TTillwick1::TSaveBtnClick);
    connect(command(TTotalBtn), &QAction::triggered, this, &TTillwick1::TTotalBtnClick);
    connect(command(TQuoteBtn), &QAction::triggered, this, &TTillwick1::TQuoteBtnClick);
    connect(command(TSinglQtBtn), &QAction::triggered, this, &TTillwick1::TSinglQtBtnClick);
    connect(command(TAllQtBtn), &QAction::triggered, this, &TTillwick1::TAllQtBtnClick);
    connect(command(TRenameBtn), &QAction::triggered, this, &TTillwick1::TRenameBtnClick);
    connect(command(TClcAveCst), &QAction::triggered, m_purchases, &PurchasesTab::TClcAveCstClick);
}

// Grids and entry boxes show the stores' fields.
void TTillwick1::bindStores()
{
    StringGrid1->setStore(m_stores->holdings(), QStringLiteral("ClientDataSet1"));
    m_edit8Binder = new FieldBinder(Edit8, m_stores->holdings(), QStringLiteral("Symbol"), this);
    m_edit9Binder = new FieldBinder(Edit9, m_stores->holdings(), QStringLiteral("Name"), this);
    m_edit10Binder = new FieldBinder(Edit10, m_stores->holdings(), QStringLiteral("Quantity"), this);
    m_entryBinders = {m_edit8Binder, m_edit9Binder, m_edit10Binder};
}

// Panels dropped on the holdings grid move there.
void TTillwick1::acceptPanelDrops()
{
    StringGrid1->setAcceptDrops(true);
    StringGrid1->viewport()->installEventFilter(this);
    m_accountsPane->panel()->installEventFilter(this);
    Panel6->installEventFilter(this);
}

void TTillwick1::closeAllStores()
{
    if (m_closed)
        return;
    m_closed = true;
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
        if (store)
            stores.append(store);
    }
    return stores;
}

void TTillwick1::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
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
    endQuotesForQuit();
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    FormClose();
    // Rows that cannot be written are lost when the program ends: the user decides.
    const QStringList failures = writeAllStores();
    if (!failures.isEmpty()) {
        WriteFailures::instance().takeUntold();
        const auto answer = MessageBox::question(
                this,
                tr("Tillwick"),
                tr("%1\n\nIf Tillwick quits now, the changes that could not be saved are lost. "
                   "Quit anyway?")
                        .arg(failures.join(QStringLiteral("\n"))));
        if (answer != QMessageBox::Yes) {
            event->ignore();
            return;
        }
    }
    event->accept();
}

bool TTillwick1::eventFilter(QObject *watched, QEvent *event)
{
    // A panel is dragged by its background onto the holdings grid.
    if ((watched == m_accountsPane->panel() || watched == Panel6) && event->type() == QEvent::MouseMove) {
        auto *move = static_cast<QMouseEvent *>(event);
        if (move->buttons() & Qt::LeftButton) {
            auto *mime = new QMimeData;
            mime->setData(QStringLiteral("application/x-tillwick-panel"), watched->objectName().toLatin1());
            auto *drag = new QDrag(watched);
            drag->setMimeData(mime);
            drag->setPixmap(static_cast<QWidget *>(watched)->grab().scaledToWidth(120));
            drag->exec(Qt::MoveAction);
            return true;
        }
    }
    if (watched == StringGrid1->viewport()) {
        if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
            auto *drag = static_cast<QDropEvent *>(event);
            if (drag->mimeData()->hasFormat(QStringLiteral("application/x-tillwick-panel"))) {
                drag->acceptProposedAction();
                return true;
            }
        } else if (event->type() == QEvent::Drop) {
            auto *drop = static_cast<QDropEvent *>(event);
            const QString name = QString::fromLatin1(
                    drop->mimeData()->data(QStringLiteral("application/x-tillwick-panel")));
            QWidget *panelWidget = name == QLatin1String("Panel1")
                                           ? static_cast<QWidget *>(m_accountsPane->panel())
                                   : name == QLatin1String("Panel6") ? static_cast<QWidget *>(Panel6)
                                                                     : nullptr;
            if (panelWidget) {
                StringGrid1DragDrop(panelWidget, drop->position().toPoint());
                drop->acceptProposedAction();
                return true;
            }
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

bool TTillwick1::confirm(const QString &text)
{
    return MessageWin1->ask(text);
}

DataPaths TTillwick1::paths() const
{
    return {HELPPATH, ROOTPATH, FILE_DELIM, FILE_DELIM2, m_options->stylePath()};
}

QColor TTillwick1::fontColor() const
{
    return m_options->fontColor();
}
