#pragma once

class QMenu;
class StringGrid;

// Column layouts of the grids: the columns hidden, their headers and
// widths. The tabs that own the grids lay them out.
void layOutHoldingsGrid(StringGrid *grid);
void layOutTransactionsGrid(StringGrid *grid, QMenu *transactionMenu);
void layOutHistoryGrid(StringGrid *grid);
void layOutHoldingsSummaryGrid(StringGrid *grid); // above the transactions and the history
