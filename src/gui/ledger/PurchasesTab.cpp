// The Purchases tab's page: its grids, the entry panel and its calendar, and their places.
#include "gui/ledger/PurchasesTab.h"

#include "core/data/Stores.h"
#include "core/data/TableStore.h"
#include "core/data/TextHelpers.h"
#include "gui/app/WidgetHelpers.h"
#include "gui/binding/FieldBinder.h"
#include "gui/binding/StringGrid.h"
#include "gui/ledger/GridPage.h"
#include "gui/quotes/GridLayouts.h"

#include <QAction>
#include <QCalendarWidget>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>

namespace {
// The small "X" that closes a floating panel; no padding, so the letter fits.
QPushButton *closeBox(QWidget *parent, const char *name)
{
    // A fixed 28 by 24 size keeps the button the same in both panels whatever the style.
    auto *button = named(new QPushButton(QStringLiteral("X"), parent), name);
    button->setStyleSheet(QStringLiteral("QPushButton { padding: 0px; min-width: 0px; }"));
    button->setFixedSize(28, 24);
    return button;
}
} // namespace

PurchasesTab::PurchasesTab(Stores &stores,
                           PostWriter *postWriter,
                           QTabWidget *tabs,
                           QMenu *transactionMenu,
                           StatusLabels labels,
                           bool &skip,
                           Hooks hooks)
    : QObject(tabs)
    , m_postWriter(postWriter)
    , m_tabs(tabs)
    , m_transactionMenu(transactionMenu)
    , m_labels(labels)
    , SKIP_FLG(skip)
    , m_hooks(std::move(hooks))
    , m_holdings(stores.holdings())
    , m_transactions(stores.transactions())
    , m_holdingsView(stores.holdingsView())
{
    // The grids must come first, because the panels, calendar and menu are parented to the
    // TabItem2 page they create; binding comes last, once every widget exists.
    createGrids();
    createEntryPanel();
    createCalendar();
    createMenu();
    tabs->addTab(TabItem2, QStringLiteral("Purchases"));
    connectHandlers();
    bindStores();
}

// StringGrid4 above lists the account's holdings, and StringGrid2 below lists the transactions of
// the holding chosen.
void PurchasesTab::createGrids()
{
    const GridPage grids = makeGridPage("TabItem2",
                                        "Splitter2",
                                        "StringGrid4",
                                        tr("Holdings of the account"),
                                        "StringGrid2",
                                        tr("Purchases, sales and splits"));
    TabItem2 = grids.page;
    Splitter2 = grids.splitter;
    StringGrid4 = grids.upper;
    StringGrid2 = grids.lower;
}

void PurchasesTab::createEntryPanel()
{
    Panel5 = panel(TabItem2, "Panel5");
    auto *form = new QGridLayout(Panel5);
    Label13 = named(new QLabel(QStringLiteral("Transaction Quantity"), Panel5), "Label13");
    Edit5 = named(new QLineEdit(Panel5), "Edit5");
    Label14 = named(new QLabel(QStringLiteral("Transaction Price"), Panel5), "Label14");
    Edit6 = named(new QLineEdit(Panel5), "Edit6");
    Label15 = named(new QLabel(QStringLiteral("Transaction Date"), Panel5), "Label15");
    Edit7 = named(new QLineEdit(Panel5), "Edit7");
    Edit7->setToolTip(tr("Double-click to choose the date"));
    Label16 = named(new QLabel(QStringLiteral("Transaction Type"), Panel5), "Label16");
    CMBTRAN = named(new QComboBox(Panel5), "CMBTRAN");
    CMBTRAN->addItems({QStringLiteral("Purchase"), QStringLiteral("Sell"), QStringLiteral("Split")});
    CMBTRAN->setCurrentIndex(0);
    // Each pair gives its box the caption's text as an accessible name and makes the caption its
    // buddy, so the caption's shortcut focuses the box.
    const std::pair<QLabel *, QWidget *> fields[]
            = {{Label13, Edit5}, {Label14, Edit6}, {Label15, Edit7}, {Label16, CMBTRAN}};
    for (auto [caption, box] : fields) {
        box->setAccessibleName(caption->text());
        caption->setBuddy(box);
    }
    CanPurBtn = closeBox(Panel5, "CanPurBtn");
    CanPurBtn->setToolTip(QStringLiteral("Save and Close Information"));
    CanPurBtn->setAccessibleName(CanPurBtn->toolTip());
    // The close box takes row 0, column 1, at the right edge.
    form->addWidget(CanPurBtn, 0, 1, Qt::AlignRight);
    int row = 1;
    // Captions and boxes alternate on their own rows across both columns: Label13 on row 1, Edit5
    // on row 2, and so on down to CMBTRAN on row 8.
    for (auto [caption, box] : fields) {
        form->addWidget(caption, row++, 0, 1, 2);
        form->addWidget(box, row++, 0, 1, 2);
    }
    Panel5->resize(260, 280);
    // The panel stays hidden until popupMenu shows it or tabShown finds its tag set to 1.
    Panel5->hide();
}

void PurchasesTab::createCalendar()
{
    Panel3 = panel(TabItem2, "Panel3");
    auto *calendarLayout = new QGridLayout(Panel3);
    CanPurDteBtn = closeBox(Panel3, "CanPurDteBtn");
    CanPurDteBtn->setToolTip(tr("Close"));
    CanPurDteBtn->setAccessibleName(tr("Close the calendar"));
    Calendar1 = named(new QCalendarWidget(Panel3), "Calendar1");
    Calendar1->setAccessibleName(QStringLiteral("Transaction Date"));
    Calendar1->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    CalOKBtn = named(new QPushButton(QStringLiteral("Select"), Panel3), "CalOKBtn");
    CalCloseBtn = named(new QPushButton(QStringLiteral("Close"), Panel3), "CalCloseBtn");
    // The Select and Close buttons are connected but never added to the layout and stay hidden;
    // picking a day in the calendar goes through Calendar1DateSelected.
    CalOKBtn->hide();
    CalCloseBtn->hide();
    calendarLayout->addWidget(CanPurDteBtn, 0, 1, Qt::AlignRight);
    calendarLayout->addWidget(Calendar1, 1, 0, 1, 2);
    Panel3->resize(300, 260);
    Panel3->hide();
}

void PurchasesTab::createMenu()
{
    PopupMenu3 = named(new QMenu(TabItem2), "PopupMenu3");
    pmnuPurchase = named(PopupMenu3->addAction(QStringLiteral("Purchase")), "pmnuPurchase");
    pmnuSell = named(PopupMenu3->addAction(QStringLiteral("Sell")), "pmnuSell");
    pmnuSplit = named(PopupMenu3->addAction(QStringLiteral("Split")), "pmnuSplit");
    PopupMenu3->addSeparator();
    pmnuDate = named(PopupMenu3->addAction(QStringLiteral("Select Transaction Date")), "pmnuDate");
}

void PurchasesTab::connectHandlers()
{
    // The transactions store calls back into this tab when a record is created, before it is
    // posted and after it is posted.
    m_transactions->setOnNewRecord([this](TableStore &) { ClientDataSet2NewRecord(); });
    m_transactions->setBeforePost([this](TableStore &) { ClientDataSet2BeforePost(); });
    m_transactions->setAfterPost([this](TableStore &) { ClientDataSet2AfterPost(); });
    // Only the holdings grid is made read-only here; the transactions grid follows
    // setTransactionsReadOnly.
    StringGrid4->setReadOnly(true);
    StringGrid4->setRowSelection(true);
    connect(StringGrid4, &StringGrid::selectionChanged, this, &PurchasesTab::StringGrid4Click);
    StringGrid2->setPopupMenu(PopupMenu3);
    connect(StringGrid2, &StringGrid::selectionChanged, this, &PurchasesTab::StringGrid2Click);
    connect(pmnuPurchase, &QAction::triggered, this, &PurchasesTab::pmnuPurchaseClick);
    connect(pmnuSell, &QAction::triggered, this, &PurchasesTab::pmnuSellClick);
    connect(pmnuSplit, &QAction::triggered, this, &PurchasesTab::pmnuSplitClick);
    connect(pmnuDate, &QAction::triggered, this, &PurchasesTab::pmnuDateClick);
    connect(Calendar1, &QCalendarWidget::clicked, this, &PurchasesTab::Calendar1DateSelected);
    connect(CalOKBtn, &QPushButton::clicked, this, &PurchasesTab::CalOKBtnClick);
    connect(CanPurDteBtn, &QPushButton::clicked, this, &PurchasesTab::CanPurDteBtnClick);
    connect(CalCloseBtn, &QPushButton::clicked, this, &PurchasesTab::CalCloseBtnClick);
    connect(CMBTRAN, &QComboBox::currentIndexChanged, this, &PurchasesTab::CMBTRANChange);
    connect(CanPurBtn, &QPushButton::clicked, this, &PurchasesTab::CanPurBtnClick);
    // A line edit emits no double-click signal, so eventFilter catches it for Edit7.
    Edit7->installEventFilter(this);
}

// The grids and the entry boxes show the stores' fields.
void PurchasesTab::bindStores()
{
    StringGrid4->setStore(m_holdings, QStringLiteral("ClientDataSet1"));
    StringGrid2->setStore(m_transactions, QStringLiteral("ClientDataSet2"));
    // The binders are children of this object, so they are destroyed with it.
    m_transactionBinders = {new FieldBinder(Edit5, m_transactions, QStringLiteral("Quantity"), this),
                            new FieldBinder(Edit6, m_transactions, QStringLiteral("Price"), this),
                            new FieldBinder(Edit7, m_transactions, QStringLiteral("TransDateDsp"), this),
                            new FieldBinder(CMBTRAN, m_transactions, QStringLiteral("Transaction"), this)};
}

bool PurchasesTab::eventFilter(QObject *watched, QEvent *event)
{
    // A double-click on Edit7 is consumed after opening the calendar; all other events go on to
    // the base filter.
    if (watched == Edit7 && event->type() == QEvent::MouseButtonDblClick) {
        Edit7DblClick();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

QWidget *PurchasesTab::dialogParent() const
{
    return TabItem2->window();
}

bool PurchasesTab::isShown() const
{
    return m_tabs->currentWidget() == TabItem2;
}

void PurchasesTab::SetupGrid2()
{
    layOutTransactionsGrid(StringGrid2, m_transactionMenu);
}

void PurchasesTab::SetupGrid4()
{
    layOutHoldingsSummaryGrid(StringGrid4);
}

void PurchasesTab::setTransactionsReadOnly(bool readOnly)
{
    StringGrid2->setReadOnly(readOnly);
}

void PurchasesTab::markChart()
{
    WKTRANSACTION = QStringLiteral("Chart");
}

void PurchasesTab::takeFirstTransactionDate()
{
    // The date is taken only when the holdings row has a PercentDiff value.
    if (!m_holdings->value(QStringLiteral("PercentDiff")).isNull())
        WKFRSTTRANDATE = m_transactions->value(QStringLiteral("TransactionDate")).toString();
}

void PurchasesTab::tabShown()
{
    placePanels();
    // The transactions shown are those of the holding chosen, wherever it was chosen.
    if (!m_transactions->isEditing()
        && m_transactions->filter()
                   != holdingFilter(m_holdings->value(QStringLiteral("AccountNo")).toString(),
                                    m_holdings->value(QStringLiteral("Symbol")).toString()))
        StringGrid4Click();
    else
        showChosenHoldingGain();
    // The tag property records that a panel was left open; hidePanels keeps it, so leaving the tab
    // and coming back shows the panel again.
    if (Panel3->property("tag").toInt() == 1)
        Panel3->show();
    if (Panel5->property("tag").toInt() == 1)
        Panel5->show();
}

void PurchasesTab::hidePanels()
{
    Panel3->hide();
    Panel5->hide();
}

void PurchasesTab::popupMenu(const QPoint &at)
{
    PopupMenu3->popup(at);
    Panel5->show();
    // The tag is set so the panel reappears whenever the tab is shown again.
    Panel5->setProperty("tag", 1);
}

void PurchasesTab::placePanels()
{
    // The entry panel keeps to the top right of the tab, the calendar to its left.
    Panel5->move(std::max(0, TabItem2->width() - Panel5->width() - 8), 8);
    Panel3->move(std::max(0, Panel5->x() - Panel3->width() - 8), 8);
}
