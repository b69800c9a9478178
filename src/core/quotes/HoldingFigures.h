#pragma once

#include <QStringView>

class QString;
class TableStore;

// Figures of holdings worked out from their field values. No widgets here.

// A number field of a row the store shows; a null field counts as 0, as a blank cell always has.
double numberAt(const TableStore &store, int row, QStringView field);
// The same by field position, for loops over many rows.
double numberAt(const TableStore &store, int row, int field);

// A gain as a percent of what it cost: the one rule of the percent of a holding, of an account and
// of a report's total; 0 when nothing was paid.
double gainPercent(double gain, double cost);

// A holding's extension (quantity x price), its cost (quantity x average cost), the difference
// and that as a percent of the cost.
struct HoldingFigures
{
    double extension = 0;
    double cost = 0;
    double difference = 0;
    double percent = 0;
};
HoldingFigures holdingFigures(double quantity, double price, double aveCost);

// A holding's quantity and average cost.
struct HoldingAmount
{
    double quantity = 0;
    double aveCost = 0;
};
// Two holdings of one symbol made one, with no transactions to work the cost out from: the
// quantities added and the average cost weighted by them. With nothing held in all, the first
// holding's cost stays (the second's when the first has none).
HoldingAmount joinedHolding(const HoldingAmount &first, const HoldingAmount &second);
// Sets the quantity and average cost of the row a summary store is editing, and the extension,
// difference and percent that follow from them at its price.
void setHoldingAmount(TableStore &store, const HoldingAmount &amount);

// What one quote does to a holding: the price read from the page's text (the old one when the
// text gives none), the new extension and its change since the last quote.
struct QuotedHolding
{
    double price = 0;
    double extension = 0;
    double change = 0;
};
QuotedHolding quotedHolding(const QString &priceText, double oldPrice, double oldExtension, double quantity);

// Sums over an account's holdings, added in the order they are shown.
struct AccountTotals
{
    double total = 0;
    double cost = 0;
    double costDifference = 0;

    void add(double extension, double quantity, double aveCost);
    // The cost difference as a percent of the cost, as a holding's.
    double percent() const;
};
