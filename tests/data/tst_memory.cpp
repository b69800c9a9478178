#include "data/Memory.h"

#include <QTest>

class TestMemory : public QObject
{
    Q_OBJECT

private slots:
    void pagesWithin_data();
    void pagesWithin();
};

void TestMemory::pagesWithin_data()
{
    QTest::addColumn<quintptr>("from");
    QTest::addColumn<quintptr>("to");
    QTest::addColumn<quintptr>("page");
    QTest::addColumn<quintptr>("start");
    QTest::addColumn<quintptr>("length");

    QTest::newRow("aligned") << quintptr(0x10000) << quintptr(0x13000) << quintptr(0x1000)
                             << quintptr(0x10000) << quintptr(0x3000);
    QTest::newRow("ends cut to whole pages") << quintptr(0x10001) << quintptr(0x13fff) << quintptr(0x1000)
                                             << quintptr(0x11000) << quintptr(0x2000);
    QTest::newRow("inside one page") << quintptr(0x10001) << quintptr(0x10fff) << quintptr(0x1000)
                                     << quintptr(0x11000) << quintptr(0);
    QTest::newRow("empty") << quintptr(0x10000) << quintptr(0x10000) << quintptr(0x1000) << quintptr(0x10000)
                           << quintptr(0);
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
    QTEST(quintptr(span.length), "length");
    if (span.length > 0)
        QTEST(quintptr(span.start), "start");
#else
    QSKIP("Pages are advised on Linux only.");
#endif
}

QTEST_GUILESS_MAIN(TestMemory)
#include "tst_memory.moc"
