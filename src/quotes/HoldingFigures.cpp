/*
 * Turns stored holding values into figures: a holding's market value, cost, gain and gain percent,
 * a fresh quote's price with the value change it brings, and running totals over an account.
 * gainPercent is shared by the single-holding figures and the account totals, so a zero cost or a
 * non-finite ratio gives 0 in both.
 */
#include "quotes/HoldingFigures.h"

#include "data/TableStore.h"
#include "quotes/PriceText.h"

#include <cmath>

double numberAt(const TableStore &store, int row, QStringView field)
{
    return numberAt(store, row, store.fieldIndex(field));
}

double numberAt(const TableStore &store, int row, int field)
{
    return store.valueAt(row, field).toDouble();
}

double gainPercent(double gain, double cost)
{
    // For example, a gain of 25 on a cost of 200 gives 12.5; a cost of 0 gives 0.
    const double percent = cost != 0 ? gain / cost * 100 : 0.0;
    return std::isfinite(percent) ? percent : 0.0;
}

HoldingFigures holdingFigures(double quantity, double price, double aveCost)
{
    HoldingFigures f;
    f.extension = quantity * price;
    f.cost = quantity * aveCost;
    f.difference = f.extension - f.cost;
    f.percent = gainPercent(f.difference, f.cost);
    return f;
}

QuotedHolding quotedHolding(const QString &priceText, double oldPrice, double oldExtension, double quantity)
{
    QuotedHolding q;
    q.price = priceFromText(priceText, oldPrice);
    q.extension = q.price * quantity;
    q.change = q.extension - oldExtension;
    return q;
}

void AccountTotals::add(double extension, double quantity, double aveCost)
{
    total += extension;
    cost += quantity * aveCost;
    costDifference += extension - quantity * aveCost;
}

double AccountTotals::percent() const
{
    return gainPercent(costDifference, cost);
}
