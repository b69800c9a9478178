#pragma once

#include "core/reports/ReportColumns.h"
#include "gui/reports/PrntPrmt.h"

#include <QString>
#include <QVariant>

#include <array>
#include <optional>
#include <vector>

// One printed line of data of a report, as the walk over the stores finds it.
struct ReportRow
{
    QString frstAccountNo; // of the record printed (the page header's "Account")
    QString accountNo;     // of the holding
    QString symbol;
    QString name;      // whole; the page cuts it
    bool bare = false; // a holding without transactions or history: symbol and name only
    // Numbers in the order printed: summary Quantity, Price, Extension, AveCost, Difference,
    // PercentDiff; purchase Quantity, Price, Extension; history as the summary.
    std::array<QVariant, 6> numbers;
    QVariant when;       // TransDateDsp or LastUpdated
    QString transaction; // purchase report
};

// Where the walk hands a report's lines: the page painter or the CSV writer.
class ReportSink
{
public:
    virtual ~ReportSink() = default;
    virtual void row(const ReportRow &row) = 0;
    // After a holding's block of the purchase and history reports; total is the sum of its
    // records' extensions, none for a holding without records.
    virtual void blockEnd(std::optional<double> total, const QVariant &aveCost) = 0;
    // After the last holding of the summary; costTotal is the sum of quantity x average cost.
    virtual void summaryEnd(double extensionTotal, double differenceTotal, double costTotal) = 0;
};

// A column heading of a report and its column as laid out on a page that holds every text.
struct ReportHeading
{
    const char *text;
    ReportColumn column;
};
// The report's columns, left to right; the CSV export has the same columns.
const std::vector<ReportHeading> &reportHeadings(TPrntPrmt1::Report report);
