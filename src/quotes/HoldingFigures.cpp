#include "quotes/HoldingFigures.h"

#include "data/TableStore.h"
#include "quotes/PriceText.h"

double numberAt(const TableStore &store, int row, QStringView field)
{
    return numberAt(store, row, store.fieldIndex(field));
}

double numberAt(const TableStore &store, int row, int field)
{
    return store.valueAt(row, field).toDouble();
}

HoldingFigures holdingFigures(double quantity, double price, double aveCost)
{
    HoldingFigures f;
    f.extension = quantity * price;
    f.cost = quantity * aveCost;
    f.difference = f.extension - f.cost;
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
    costDifference += extension - quantity * aveCost;
}

double AccountTotals::percent() const
{
    return total != 0 ? costDifference / total * 100 : 0;
}
