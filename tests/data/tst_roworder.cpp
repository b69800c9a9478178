// An index order lists every live row, sorted by its fields with nulls first and creation order
// breaking ties, whether one thread counts the rows or a large table is counted in pieces at once.
#include "core/data/RowOrder.h"

#include <QTest>

#include <algorithm>

class TestRowOrder : public QObject
{
    Q_OBJECT

private slots:
    void sortRows_data();
    void sortRows();
};

namespace {
// Accounts and symbols repeat in no order, every field is null now and then, and some rows are
// deleted.
void fill(Columns &cols, int rows)
{
    cols.reset({{QStringLiteral("AccountNo"), FieldType::Text, 20},
                {QStringLiteral("Symbol"), FieldType::Text, 10},
                {QStringLiteral("Price"), FieldType::Number, 0}});
    quint32 seed = 12345;
    const auto next = [&seed](quint32 below) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % below;
    };
    for (int i = 0; i < rows; ++i) {
        const quint32 r = cols.appendRow(quint32(i + 1));
        const QByteArray account = "A" + QByteArray::number(next(7));
        const QByteArray symbol = "S" + QByteArray::number(next(300));
        if (next(50) != 0)
            cols.setTextUtf8(r, 0, account.constData(), account.size());
        if (next(40) != 0)
            cols.setTextUtf8(r, 1, symbol.constData(), symbol.size());
        if (next(30) != 0)
            cols.setNumber(r, 2, double(next(1000)) / 8);
        if (next(20) == 0)
            cols.setFlags(r, Columns::Deleted);
    }
}
} // namespace

void TestRowOrder::sortRows_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<std::vector<int>>("fields");
    const std::vector<int> texts = {0, 1};
    const std::vector<int> textThenNumber = {1, 2};
    const std::vector<int> numberThenText = {2, 0};
    for (int rows : {0, 1000, (1 << 17) - 1, 1 << 17, 300001}) {
        const QByteArray n = QByteArray::number(rows);
        QTest::newRow(n + " rows, two texts") << rows << texts;
        QTest::newRow(n + " rows, a text then a number") << rows << textThenNumber;
        QTest::newRow(n + " rows, a number then a text") << rows << numberThenText;
    }
}

void TestRowOrder::sortRows()
{
    QFETCH(int, rows);
    QFETCH(std::vector<int>, fields);
    Columns cols;
    fill(cols, rows);
    std::vector<quint32> want;
    for (quint32 r = 0; r < cols.rowCount(); ++r) {
        if (!(cols.flags(r) & Columns::Deleted))
            want.push_back(r);
    }
    std::sort(want.begin(), want.end(), [&](quint32 a, quint32 b) { return rowLess(cols, fields, a, b); });
    std::vector<quint32> got = {7, 7, 7}; // whatever an order held before is replaced
    ::sortRows(cols, fields, got);
    QCOMPARE(got.size(), want.size());
    QVERIFY(got == want);
}

QTEST_GUILESS_MAIN(TestRowOrder)
#include "tst_roworder.moc"
