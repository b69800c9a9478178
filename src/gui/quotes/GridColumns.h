#pragma once

// Grid columns by position. A grid shows its store's fields in layout order (data/Layouts.cpp),
// so each column here is the position of the field of the same name.

// The holdings grid and every other grid of Summary or History rows: the two summary grids, the
// History tab and the history archive.
namespace HoldingColumn {
enum : int {
    ID,
    FrstAccountNo,
    AccountNo,
    Symbol,
    Name,
    Quantity,
    Price,
    Extension,
    AveCost,
    Difference,
    PercentDiff,
    LastUpdated,
    TranType,   // History rows only
    DateCreated // History rows only
};
} // namespace HoldingColumn

// The transactions grid (Purchases rows), whose rows begin as holdings do.
namespace TransactionColumn {
using HoldingColumn::AccountNo;
using HoldingColumn::Extension;
using HoldingColumn::FrstAccountNo;
using HoldingColumn::ID;
using HoldingColumn::Name;
using HoldingColumn::Price;
using HoldingColumn::Quantity;
using HoldingColumn::Symbol;
enum : int { TransDateDsp = Extension + 1, Transaction, TransactionDate, LastUpdated };
} // namespace TransactionColumn
