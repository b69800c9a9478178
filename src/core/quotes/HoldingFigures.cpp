/*
 * Works out a holding's extension, cost, difference and percent from its quantity, price and
 * average cost. It writes them into the row a summary store is editing, or sums them over an
 * account. holdingFigures and AccountTotals::percent share gainPercent as their single percent
 * rule. joinedHolding merges two holdings of a symbol by their quantity-weighted cost.
 */
#include "core/quotes/HoldingFigures.h"

#include "core/data/TableStore.h"
#include "core/quotes/PriceText.h"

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
    // A zero cost gives 0 rather than a division; isfinite also turns an overflowing or NaN
    // quotient into 0, e.g. a gain of 1e300 over a cost of 1e-300.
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

HoldingAmount joinedHolding(const HoldingAmount &first, const HoldingAmount &second)
{
    HoldingAmount joined;
    joined.quantity = first.quantity + second.quantity;
    // This is a weighted mean: 10 at 5 and 30 at 9 join as 40 at (50 + 270) / 40 = 8. Quantities
    // that cancel, such as 10 and -10, skip the division.
    if (joined.quantity != 0)
        joined.aveCost
                = (first.quantity * first.aveCost + second.quantity * second.aveCost) / joined.quantity;
    else
        joined.aveCost = first.aveCost != 0 ? first.aveCost : second.aveCost;
    return joined;
}

void setHoldingAmount(TableStore &store, const HoldingAmount &amount)
{
    const HoldingFigures f = holdingFigures(
            amount.quantity, store.value(QStringLiteral("Price")).toDouble(), amount.aveCost);
    store.setValue(QStringLiteral("Quantity"), amount.quantity);
    store.setValue(QStringLiteral("Extension"), f.extension);
    store.setValue(QStringLiteral("AveCost"), amount.aveCost);
    store.setValue(QStringLiteral("Difference"), f.difference);
    // When there is a cost but the extension or the difference is 0, PercentDiff keeps whatever
    // value the store already had.
    if (f.cost == 0)
        store.setValue(QStringLiteral("PercentDiff"), 0.0); // everything sold, or nothing paid
    else if (f.extension != 0 && f.difference != 0)
        store.setValue(QStringLiteral("PercentDiff"), f.percent);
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
