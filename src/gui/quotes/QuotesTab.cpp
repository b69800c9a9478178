// The Quotes tab's page: the holdings grid, its menu, the entry panel and the panels dropped on
// the grid.
#include "gui/quotes/QuotesTab.h"

#include "core/data/Stores.h"
#include "core/data/TableStore.h"
#include "gui/app/WidgetHelpers.h"
#include "gui/binding/FieldBinder.h"
#include "gui/binding/StringGrid.h"
#include "gui/quotes/GridColumns.h"
#include "gui/quotes/GridLayouts.h"

#include <QAction>
#include <QDrag>
#include <QDropEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Marks a drag as a panel drag; its data is the panel's object name, which the drop looks up.
const QString kPanelMime = QStringLiteral("application/x-tillwick-panel");
} // namespace

// Page, then menu, then handlers: connectHandlers uses the widgets and actions the first two
// create. The store callbacks then route new-record and post events of the holdings to the tab's
// slots.
QuotesTab::QuotesTab(Stores &stores, StatusLabels labels, Hooks hooks, QObject *parent)
    : QObject(parent)
    , m_stores(stores)
    , m_holdings(stores.holdings())
    , m_labels(labels)
    , m_hooks(std::move(hooks))
{
    createPage();
    createMenu();
    connectHandlers();
    m_holdings->setOnNewRecord([this](TableStore &) { ClientDataSet1NewRecord(); });
    m_holdings->setBeforePost([this](TableStore &) { ClientDataSet1BeforePost(); });
    m_holdings->setAfterPost([this](TableStore &) { ClientDataSet1AfterPost(); });
}

// Panel6 is a child of the page but not in its layout, so it floats over the grid. It stays hidden
// until showEntryPanel.
void QuotesTab::createPage()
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

    StringGrid1->setStore(m_holdings, QStringLiteral("ClientDataSet1"));
    // Each binder ties a box to a field of the holdings' current record; commitTyping pushes what
    // is typed into the store.
    m_entryBinders = {new FieldBinder(Edit8, m_holdings, QStringLiteral("Symbol"), this),
                      new FieldBinder(Edit9, m_holdings, QStringLiteral("Name"), this),
                      new FieldBinder(Edit10, m_holdings, QStringLiteral("Quantity"), this)};
    // The drag events go to the grid's viewport, so they are handled in eventFilter on the
    // viewport.
    StringGrid1->setAcceptDrops(true);
    StringGrid1->viewport()->installEventFilter(this);
    acceptPanelDrops(Panel6);
}

void QuotesTab::createMenu()
{
    PopupMenu2 = named(new QMenu(TabItem1), "PopupMenu2");
    pmnuDelete1 = named(PopupMenu2->addAction(QStringLiteral("Delete Stock")), "pmnuDelete1");
    pmnuDeleteAll1
            = named(PopupMenu2->addAction(QStringLiteral("Delete All Stocks from List")), "pmnuDeleteAll1");
    pmnuAddRow = named(PopupMenu2->addAction(QStringLiteral("Add New Row")), "pmnuAddRow");
    // A dashes-only entry serving as a divider; it is given no handler.
    pmnuDashes = named(PopupMenu2->addAction(QString(37, QLatin1Char('-'))), "pmnuDashes");
    pmnuSymbol = named(PopupMenu2->addAction(QStringLiteral("Sort by Symbol")), "pmnuSymbol");
    pmnuSortName = named(PopupMenu2->addAction(QStringLiteral("Sort by Name")), "pmnuSortName");
    pmnuSortPrice = named(PopupMenu2->addAction(QStringLiteral("Sort by Price")), "pmnuSortPrice");
    pmnuSortCost = named(PopupMenu2->addAction(QStringLiteral("Sort by Ave. Cost")), "pmnuSortCost");
    pmnuSortAmt = named(PopupMenu2->addAction(QStringLiteral("Sort by Amount")), "pmnuSortAmt");
    pmnuprchDate = named(PopupMenu2->addAction(QStringLiteral("Sort by Purchase Date")), "pmnuprchDate");
}

// Add Row and Delete are tool-bar commands too: the window connects those two.
void QuotesTab::connectHandlers()
{
    // pmnuDelete1 and pmnuAddRow get no handler here.
    StringGrid1->setPopupMenu(PopupMenu2);
    connect(StringGrid1, &StringGrid::selectionChanged, this, &QuotesTab::StringGrid1Click);
    connect(StringGrid1, &StringGrid::cellClicked, this, &QuotesTab::StringGrid1CellClick);
    connect(StringGrid1, &StringGrid::editingDone, this, &QuotesTab::StringGrid1EditingDone);
    connect(QuoteInputExitBtn, &QPushButton::clicked, this, &QuotesTab::QuoteInputExitBtnClick);
    connect(pmnuSymbol, &QAction::triggered, this, &QuotesTab::pmnuSymbolClick);
    connect(pmnuSortName, &QAction::triggered, this, &QuotesTab::pmnuSortNameClick);
    connect(pmnuSortPrice, &QAction::triggered, this, &QuotesTab::pmnuSortPriceClick);
    connect(pmnuSortCost, &QAction::triggered, this, &QuotesTab::pmnuSortCostClick);
    connect(pmnuSortAmt, &QAction::triggered, this, &QuotesTab::pmnuSortAmtClick);
    connect(pmnuprchDate, &QAction::triggered, this, &QuotesTab::pmnuprchDateClick);
    connect(pmnuDeleteAll1, &QAction::triggered, this, &QuotesTab::pmnuDeleteAll1Click);
}

void QuotesTab::SetupGrid1()
{
    layOutHoldingsGrid(StringGrid1);
}

QString QuotesTab::shownText(int row, int column) const
{
    return StringGrid1->shownText(row, column);
}

// -1 when the grid has no current index, which the single quote treats as nothing to quote.
int QuotesTab::currentRow() const
{
    return StringGrid1->currentIndex().row();
}

void QuotesTab::scrollToRow(int row)
{
    StringGrid1->scrollTo(StringGrid1->model()->index(row, HoldingColumn::Symbol),
                          QAbstractItemView::PositionAtTop);
}

// The grid is made read-only and the menu entries are greyed.
void QuotesTab::setLocked(bool locked)
{
    StringGrid1->setReadOnly(locked);
    // Add Row and Delete are the window's commands too: it greys them with their buttons.
    for (QAction *action : PopupMenu2->actions()) {
        // These two are left to the window's lockForQuotes, which keeps and restores their earlier
        // states.
        if (action != pmnuAddRow && action != pmnuDelete1)
            action->setEnabled(!locked);
    }
}

// The page's top-level window, so dialogs sit over the main window once the page is added to it.
QWidget *QuotesTab::dialogParent() const
{
    return TabItem1->window();
}

void QuotesTab::showEntryPanel(bool focusFirstBox)
{
    Panel6->show();
    Panel6->raise();
    // The tag marks the panel as opened, so restoreEntryPanel shows it again when the tab returns.
    // hideEntryPanel leaves the tag set.
    Panel6->setProperty("tag", 1);
    if (focusFirstBox)
        Edit8->setFocus();
}

void QuotesTab::hideEntryPanel()
{
    Panel6->hide();
}

void QuotesTab::restoreEntryPanel()
{
    if (Panel6->property("tag").toInt() == 1)
        Panel6->show();
}

void QuotesTab::placeEntryPanel()
{
    // The entry panel keeps to the top right of its tab.
    Panel6->move(std::max(0, TabItem1->width() - Panel6->width() - 8), 8);
}

void QuotesTab::commitTyping()
{
    // Each binder commits its box even while that box still has the focus.
    for (FieldBinder *binder : std::as_const(m_entryBinders))
        binder->commit();
}

void QuotesTab::acceptPanelDrops(QWidget *panel)
{
    // The filter lets mouse moves over the panel start a drag of it.
    m_droppablePanels.append(panel);
    panel->installEventFilter(this);
}

bool QuotesTab::eventFilter(QObject *watched, QEvent *event)
{
    // A panel is dragged by its background onto the holdings grid.
    auto *panelWidget = qobject_cast<QWidget *>(watched);
    // qobject_cast gives null for a non-widget, which the list never contains.
    if (m_droppablePanels.contains(panelWidget) && event->type() == QEvent::MouseMove) {
        auto *move = static_cast<QMouseEvent *>(event);
        // Only a move with the left button held starts a drag. exec() runs until the drop ends,
        // and the move is consumed.
        if (move->buttons() & Qt::LeftButton) {
            auto *mime = new QMimeData;
            // The drop finds the panel by this name, taking the first panel that matches, so
            // panels need distinct object names.
            mime->setData(kPanelMime, watched->objectName().toLatin1());
            auto *drag = new QDrag(watched);
            drag->setMimeData(mime);
            drag->setPixmap(panelWidget->grab().scaledToWidth(120));
            drag->exec(Qt::MoveAction);
            return true;
        }
    }
    if (watched == StringGrid1->viewport()) {
        if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
            auto *drag = static_cast<QDropEvent *>(event);
            // Drags without the panel MIME type fall through to the grid's own handling.
            if (drag->mimeData()->hasFormat(kPanelMime)) {
                drag->acceptProposedAction();
                return true;
            }
        } else if (event->type() == QEvent::Drop) {
            auto *drop = static_cast<QDropEvent *>(event);
            const QString name = QString::fromLatin1(drop->mimeData()->data(kPanelMime));
            for (QWidget *panel : std::as_const(m_droppablePanels)) {
                if (panel->objectName() == name) {
                    // The drop position is in viewport coordinates.
                    StringGrid1DragDrop(panel, drop->position().toPoint());
                    drop->acceptProposedAction();
                    return true;
                }
            }
        }
    }
    // Everything not handled above goes on to the base class.
    return QObject::eventFilter(watched, event);
}
