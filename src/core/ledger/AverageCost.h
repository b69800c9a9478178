#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

// One transaction as the lot rule reads it.
struct TransactionLine
{
    QString transaction; // "Purchase", "Sell" or "Split"
    double quantity = 0; // negative for a sale
    double price = 0;
    QDateTime date; // null when no date was chosen: such a line comes before every dated one
};

struct AverageCostResult
{
    double quantity = 0;     // what the transactions add up to
    double average = 0;      // cost of the shares still held over their number; 0 when none are held
    double realisedGain = 0; // sale proceeds minus the cost of the shares they took
};

// Quantity, average cost and realised gain of a holding by lots, first in first out. The lines are
// walked in date order (lines of one moment in the order given). A purchase opens a lot; a sale
// takes its shares from the oldest open lots first, partly where needed; a split adds its quantity
// at no cost, spread over the open lots in proportion (a negative one takes shares away the same
// way). Shares sold beyond what the lots hold have no known cost and count in no gain.
AverageCostResult averageCost(const QList<TransactionLine> &lines);
