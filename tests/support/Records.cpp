/*
 * Builds the field maps that tests seed as table rows, and moves such rows into and out of table
 * files on disk. Each record builder starts from one shared set of holding fields, adds the fields
 * of its own kind and works out the derived values from the quantity and prices given. seedTable
 * writes a list of these maps through a TableStore made from the layout's fields. readTable reads
 * every row back the same way, so a test can seed a data folder before the program starts and
 * inspect it after the program stops.
 */
#include "support/Records.h"

#include "core/data/DateText.h"
#include "core/data/Layouts.h"
#include "core/data/TableStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

QVariantMap accountRecord(const QString &number, const QString &name, const QString &desc, double total)
{
    // The number fills both FrstAccountNo and AccountNo.
    return {{QStringLiteral("FrstAccountNo"), number},
            {QStringLiteral("AccountNo"), number},
            {QStringLiteral("AccountName"), name},
            {QStringLiteral("AccountDesc"), desc},
            {QStringLiteral("Total"), total}};
}

namespace {
// The fields every record of a holding carries.
QVariantMap holdingFields(const QString &accountNo, const QString &symbol, double quantity, double price)
{
    // Extension is quantity times price, so 2 at 10 gives 20. Name is the symbol with " Inc"
    // added, as in "IBM Inc".
    return {{QStringLiteral("FrstAccountNo"), accountNo},
            {QStringLiteral("AccountNo"), accountNo},
            {QStringLiteral("Symbol"), symbol},
            {QStringLiteral("Name"), symbol + QStringLiteral(" Inc")},
            {QStringLiteral("Quantity"), quantity},
            {QStringLiteral("Price"), price},
            {QStringLiteral("Extension"), quantity * price}};
}
} // namespace

QVariantMap
holdingRecord(const QString &accountNo, const QString &symbol, double quantity, double price, double aveCost)
{
    QVariantMap row = holdingFields(accountNo, symbol, quantity, price);
    row.insert(QStringLiteral("AveCost"), aveCost);
    // Difference is the value at price less the value at average cost: 2 at 10 with a cost of 5
    // gives 20 - 10 = 10.
    row.insert(QStringLiteral("Difference"), quantity * price - quantity * aveCost);
    return row;
}

QVariantMap transactionRecord(const QString &accountNo,
                              const QString &symbol,
                              const QString &type,
                              double quantity,
                              double price,
                              const QDateTime &date)
{
    QVariantMap row = holdingFields(accountNo, symbol, quantity, price);
    row.insert(QStringLiteral("Transaction"), type);
    // TransactionDate is always set from FlopDate of the date, but TransDateDsp is set only for a
    // valid date, so an undated row has no TransDateDsp field.
    row.insert(QStringLiteral("TransactionDate"), FlopDate(date));
    if (date.isValid())
        row.insert(QStringLiteral("TransDateDsp"), date);
    return row;
}

QVariantMap historyRecord(const QString &accountNo, const QString &symbol, double quantity, double price)
{
    // Passing the price as the average cost makes Difference 0. The row is then stamped as a Chart
    // entry with a fixed creation time.
    QVariantMap row = holdingRecord(accountNo, symbol, quantity, price, price);
    row.insert(QStringLiteral("TranType"), QStringLiteral("Chart"));
    row.insert(QStringLiteral("DateCreated"), QStringLiteral("20240102101010"));
    return row;
}

void seedTable(const QString &path, const QString &layoutFileName, const QList<QVariantMap> &rows)
{
    // The folder is made first, so a path into a folder that does not exist yet can still be
    // seeded.
    QDir().mkpath(QFileInfo(path).absolutePath());
    TableStore store(fieldsOfFile(layoutFileName));
    store.setFileName(path);
    // On failure, QVERIFY returns from this function with the store's error, and the rest of the
    // rows stay unwritten.
    QVERIFY2(store.open(), qPrintable(store.lastError()));
    for (const QVariantMap &row : rows) {
        // Each row is appended, given every field of its map by name and then posted. A false from
        // setValue stops the seeding with the store's error.
        QVERIFY(store.append());
        for (auto it = row.cbegin(); it != row.cend(); ++it)
            QVERIFY2(store.setValue(it.key(), it.value()), qPrintable(store.lastError()));
        QVERIFY(store.post());
    }
    // The close is checked as well, and its error is shown if it fails.
    QVERIFY2(store.close(), qPrintable(store.lastError()));
}

QList<QVariantMap> readTable(const QString &path, const QString &layoutFileName)
{
    TableStore store(fieldsOfFile(layoutFileName));
    store.setFileName(path);
    // What is on disk, not what the running program holds in memory.
    store.setShared(false);
    // Unfiltered, so every row is read and not only those a filter would let through.
    store.setFiltered(false);
    QList<QVariantMap> rows;
    // A missing file, or one that will not open, gives an empty list rather than a test failure.
    if (!QFile::exists(path) || !store.open())
        return rows;
    for (store.first(); !store.eof(); store.next()) {
        QVariantMap row;
        // Each row carries every field of the layout, keyed by field name, including fields that
        // were never seeded.
        for (const FieldDef &field : store.fields())
            row.insert(field.name, store.value(field.name));
        rows << row;
    }
    return rows;
}
