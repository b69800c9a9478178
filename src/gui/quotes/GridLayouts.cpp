// Column layouts of the five grids of the main window.
#include "gui/quotes/GridLayouts.h"

#include "gui/app/Tillwick.h"
#include "gui/binding/StringGrid.h"
#include "gui/ledger/HistoryTab.h"
#include "gui/ledger/PurchasesTab.h"
#include "gui/quotes/GridColumns.h"
#include "gui/quotes/QuotesTab.h"

#include <QMenu>

namespace {
// One grid's layout: the columns to hide, the header texts to set, and a run of columns from
// firstWide through lastWide, each set to width.
struct Layout
{
    std::initializer_list<int> hidden;
    std::initializer_list<std::pair<int, const char *>> headers;
    int firstWide;
    int lastWide;
    int width;
};

// An empty grid is laid out too: its headers are what the user sees of it.
bool apply(StringGrid *grid, const Layout &layout)
{
    // A missing grid, or one with no columns, is left alone and reports false, so callers skip
    // their extra widths and menu.
    if (!grid || grid->columnCount() < 1)
        return false;
    // Painting is paused while the columns change, so the grid repaints once at the end.
    grid->setUpdatesEnabled(false);
    for (int column : layout.hidden)
        grid->hideColumn(column);
    for (const auto &[column, header] : layout.headers)
        grid->setHeaderText(column, QString::fromLatin1(header));
    // The wide run stops at the grid's last column, so a lastWide beyond it is clipped.
    for (int column = layout.firstWide; column <= layout.lastWide && column < grid->columnCount(); ++column)
        grid->setColumnWidth(column, layout.width);
    grid->setUpdatesEnabled(true);
    return true;
}

namespace H = HoldingColumn;
namespace T = TransactionColumn;

// The key columns that every holdings, summary and history layout hides.
const std::initializer_list<int> kKeyColumns = {H::ID, H::FrstAccountNo, H::AccountNo};
const std::initializer_list<std::pair<int, const char *>> kSummaryHeaders
        = {{H::AveCost, "Ave Cost"}, {H::PercentDiff, "Percent"}, {H::LastUpdated, "Last Updated"}};
} // namespace

void layOutHoldingsGrid(StringGrid *grid)
{
    if (!apply(grid, {kKeyColumns, kSummaryHeaders, H::Symbol, H::LastUpdated, 160}))
        return;
    // The run from Symbol sets these columns to 160 first; Name, Quantity and Price are then
    // narrowed to 100, and LastUpdated, the end of the run, is set again to 160.
    for (int column : {H::Name, H::Quantity, H::Price})
        grid->setColumnWidth(column, 100);
    grid->setColumnWidth(H::LastUpdated, 160);
}

void layOutTransactionsGrid(StringGrid *grid, QMenu *transactionMenu)
{
    // The transaction type column gets its menu only when the grid could be laid out.
    if (apply(grid,
              {{T::ID, T::FrstAccountNo, T::AccountNo, T::LastUpdated},
               {{T::TransDateDsp, "Trans Date"}, {T::TransactionDate, "Last Updated"}},
               T::Name,
               T::TransactionDate,
               125}))
        grid->setColumnMenu(T::Transaction, transactionMenu);
}

void layOutHistoryGrid(StringGrid *grid)
{
    apply(grid, {kKeyColumns, {}, H::Name, H::LastUpdated, 125});
}

void layOutHoldingsSummaryGrid(StringGrid *grid)
{
    apply(grid, {kKeyColumns, kSummaryHeaders, H::Name, H::LastUpdated, 125});
}

// Each tab lays out the grids it owns; the purchases and history tabs each lay out two.
void TTillwick1::SetupAllGrids()
{
    m_quotes->SetupGrid1();
    m_purchases->SetupGrid2();
    m_history->SetupGrid3();
    m_purchases->SetupGrid4();
    m_history->SetupGrid5();
}
