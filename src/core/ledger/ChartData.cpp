/*
 * Turns the rows a history store shows into value-chart lines. shownValuePoints reads each shown
 * row's symbol and extension in store order, and valueLines groups each run of one symbol into a
 * line.
 */
#include "core/ledger/ChartData.h"

#include "core/data/TableStore.h"

QList<ValueLine> valueLines(const QList<ValuePoint> &records)
{
    QList<ValueLine> lines;
    for (const ValuePoint &record : records) {
        // Only adjacent records join, so symbols A, A, B, A give three lines, and the last A
        // starts again at x = 1.
        if (lines.isEmpty() || lines.last().symbol != record.symbol)
            lines.append({record.symbol, {}});
        ValueLine &line = lines.last();
        line.points.append(QPointF(line.points.size() + 1, record.extension));
    }
    return lines;
}

QList<ValuePoint> shownValuePoints(const TableStore &history)
{
    QList<ValuePoint> records;
    const int symbolField = history.fieldIndex(u"Symbol");
    const int extensionField = history.fieldIndex(u"Extension");
    for (int row = 0; row < history.rowsShown(); ++row)
        records.append({history.valueAt(row, symbolField).toString(),
                        history.valueAt(row, extensionField).toDouble()});
    return records;
}
