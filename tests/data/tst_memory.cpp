/*
 * Checks two parts of the memory code: that pagesWithin trims an address range to the whole pages
 * inside it, and that a PlainVector reserved for at least a huge page's worth of 8-byte elements
 * starts on a 2 MiB boundary. The large vector is then grown, copied, shrunk and swapped away, so
 * each of those paths runs on large blocks. Each test slot reads its rows from the matching _data
 * slot through QFETCH and QTEST.
 */
#include "core/data/Memory.h"

#include <QTest>

class TestMemory : public QObject
{
    Q_OBJECT

private slots:
    void pagesWithin_data();
    void pagesWithin();
    void largeColumnsStartOnAHugePage_data();
    void largeColumnsStartOnAHugePage();
};

void TestMemory::pagesWithin_data()
{
    QTest::addColumn<quintptr>("from");
    QTest::addColumn<quintptr>("to");
    QTest::addColumn<quintptr>("page");
    QTest::addColumn<quintptr>("start");
    QTest::addColumn<quintptr>("length");

    // Both ends already sit on 4 KiB boundaries, so all three pages count: start 0x10000, length
    // 0x3000.
    QTest::newRow("aligned") << quintptr(0x10000) << quintptr(0x13000) << quintptr(0x1000)
                             << quintptr(0x10000) << quintptr(0x3000);
    // The start rounds up to 0x11000 and the end rounds down to 0x13000, leaving two whole pages,
    // 0x2000 bytes.
    QTest::newRow("ends cut to whole pages") << quintptr(0x10001) << quintptr(0x13fff) << quintptr(0x1000)
                                             << quintptr(0x11000) << quintptr(0x2000);
    // Rounding up gives 0x11000, which lies past the rounded-down end 0x10000, so no whole page
    // fits and the length is 0.
    QTest::newRow("inside one page") << quintptr(0x10001) << quintptr(0x10fff) << quintptr(0x1000)
                                     << quintptr(0x11000) << quintptr(0);
    QTest::newRow("empty") << quintptr(0x10000) << quintptr(0x10000) << quintptr(0x1000) << quintptr(0x10000)
                           << quintptr(0);
    // With 2 MiB pages, 0x100000 rounds up to 0x200000 and 0x900000 rounds down to 0x800000, which
    // gives three huge pages, 0x600000 bytes.
    QTest::newRow("huge pages") << quintptr(0x100000) << quintptr(0x900000) << quintptr(0x200000)
                                << quintptr(0x200000) << quintptr(0x600000);
}

void TestMemory::pagesWithin()
{
#ifdef Q_OS_LINUX
    QFETCH(quintptr, from);
    QFETCH(quintptr, to);
    QFETCH(quintptr, page);
    const auto span = MemoryDetail::pagesWithin(
            reinterpret_cast<const void *>(from), reinterpret_cast<const void *>(to), page);
    // The length is checked first, and the start only when it is non-zero, because a span with no
    // pages has no start worth comparing.
    QTEST(quintptr(span.length), "length");
    if (span.length > 0)
        QTEST(quintptr(span.start), "start");
#else
    QSKIP("Pages are advised on Linux only.");
#endif
}

void TestMemory::largeColumnsStartOnAHugePage_data()
{
    QTest::addColumn<int>("elements");
    QTest::addColumn<bool>("aligned");
    QTest::newRow("small") << 1000 << false;
    // 1 << 18 elements of 8 bytes make 2,097,152 bytes, exactly 2 MiB; one element fewer falls 8
    // bytes short and is not expected to be aligned.
    QTest::newRow("one element short of a huge page") << (1 << 18) - 1 << false;
    QTest::newRow("a huge page") << (1 << 18) << true;
    QTest::newRow("past several") << 3 * (1 << 18) + 5 << true;
}

// Large blocks come from another allocation than small ones: growing, shrinking, copying and
// freeing must pair them (the sanitized build checks each pair).
void TestMemory::largeColumnsStartOnAHugePage()
{
    QFETCH(int, elements);
    QFETCH(bool, aligned);
    const auto size = size_t(elements);
    PlainVector<quint64> v;
    v.reserve(size);
    // Alignment is checked straight after reserve and before any push, so it reflects the block
    // the reserve chose.
    QCOMPARE(quintptr(v.data()) % (2 * 1024 * 1024) == 0, aligned);
    for (size_t i = 0; i < size; ++i)
        v.push_back(i);
    v.push_back(size); // grows past the reserve
    PlainVector<quint64> copy = v;
    QCOMPARE(copy.size(), size + 1);
    QCOMPARE(copy.back(), quint64(size));
    QCOMPARE(copy[size / 2], quint64(size / 2));
    // For 1 << 18 elements this leaves 87381 elements, below a huge page's worth, so shrink_to_fit
    // has to move the data across the size at which alignment was expected.
    v.resize(size / 3);
    v.shrink_to_fit();
    QCOMPARE(v.size(), size / 3);
    // Swapping with an empty temporary leaves copy empty, and the temporary frees copy's old block
    // at the end of the statement.
    PlainVector<quint64>().swap(copy);
    QVERIFY(copy.empty());
}

QTEST_GUILESS_MAIN(TestMemory)
#include "tst_memory.moc"
