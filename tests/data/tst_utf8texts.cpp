// Texts are told apart by every byte and their length, however alike their ends, and keep the
// numbers they were first given.
#include "core/data/Utf8Texts.h"

#include <QTest>

class TestUtf8Texts : public QObject
{
    Q_OBJECT

private slots:
    void everyShortTextIsItsOwn();
    void longTextsDifferingInTheMiddle_data();
    void longTextsDifferingInTheMiddle();
};

// Every text of up to six bytes over 'a', 'b' and a zero byte: the lengths where the ends are
// read in one, two or overlapping loads, and texts that differ by trailing zeros alone.
void TestUtf8Texts::everyShortTextIsItsOwn()
{
    const char letters[] = {'a', 'b', '\0'};
    std::vector<QByteArray> texts = {QByteArray()};
    for (size_t from = 0; texts.back().size() < 6;) {
        const size_t to = texts.size();
        for (size_t i = from; i < to; ++i) {
            for (char c : letters)
                texts.push_back(texts[i] + c);
        }
        from = to;
    }
    Utf8Texts pool;
    for (size_t i = 0; i < texts.size(); ++i)
        QCOMPARE(pool.intern(texts[i].constData(), texts[i].size()), quint32(i));
    QCOMPARE(pool.size(), quint32(texts.size()));
    // Again, in another order, so each is found through the table and not as the text met last.
    for (size_t i = texts.size(); i-- > 0;) {
        QCOMPARE(pool.intern(texts[i].constData(), texts[i].size()), quint32(i));
        QCOMPARE(pool.at(quint32(i)), QByteArrayView(texts[i]));
    }
    QCOMPARE(pool.size(), quint32(texts.size()));
}

void TestUtf8Texts::longTextsDifferingInTheMiddle_data()
{
    QTest::addColumn<QByteArray>("first");
    QTest::addColumn<QByteArray>("second");
    QTest::newRow("17 bytes, the ninth")
            << QByteArray("01234567X01234567") << QByteArray("01234567Y01234567");
    QTest::newRow("a name") << QByteArray("Northwind Holdings Inc.") << QByteArray("Northwind Holdingz Inc.");
    QTest::newRow("one byte longer") << QByteArray("0123456789abcdef") << QByteArray("0123456789abcdeff");
}

void TestUtf8Texts::longTextsDifferingInTheMiddle()
{
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, second);
    Utf8Texts pool;
    // Many texts between, so the table grows while both are in it.
    QCOMPARE(pool.intern(first.constData(), first.size()), 0u);
    QCOMPARE(pool.intern(second.constData(), second.size()), 1u);
    for (int i = 0; i < 5000; ++i) {
        const QByteArray filler = first + QByteArray::number(i);
        QCOMPARE(pool.intern(filler.constData(), filler.size()), quint32(i + 2));
    }
    QCOMPARE(pool.intern(second.constData(), second.size()), 1u);
    QCOMPARE(pool.intern(first.constData(), first.size()), 0u);
    QCOMPARE(pool.at(1), QByteArrayView(second));
}

QTEST_GUILESS_MAIN(TestUtf8Texts)
#include "tst_utf8texts.moc"
