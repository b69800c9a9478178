// Rows posted or removed reach the file without a save: soon after the change, never the row
// still being edited, and a batch of changes is written once at its end.
#include "core/data/PostWriter.h"
#include "core/data/TableStore.h"
#include "support/ScopedWorkDir.h"

#include <QCoreApplication>
#include <QFile>
#include <QTest>

#include <optional>

namespace {
FieldList holdingFields()
{
    return {{QStringLiteral("ID"), FieldType::AutoInc, 0},
            {QStringLiteral("Symbol"), FieldType::Text, 10},
            {QStringLiteral("Price"), FieldType::Number, 0}};
}

bool addRow(TableStore &store, const QString &symbol, double price)
{
    return store.append() && store.setValue(QStringLiteral("Symbol"), symbol)
           && store.setValue(QStringLiteral("Price"), price) && store.post();
}

// The rows of the file as another program reads them: symbol and price, by symbol.
QStringList rowsOnDisk(const QString &path)
{
    TableStore reader(holdingFields());
    reader.setShared(false);
    reader.setFileName(path);
    reader.setIndexFieldNames(QStringLiteral("Symbol"));
    QStringList rows;
    if (!QFile::exists(path) || !reader.open())
        return rows;
    for (reader.first(); !reader.eof(); reader.next()) {
        rows << reader.value(QStringLiteral("Symbol")).toString() + u' '
                        + QString::number(reader.value(QStringLiteral("Price")).toDouble());
    }
    return rows;
}

QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Two stores on one file, both watched, the file holding IBM and T.
struct Watched
{
    ScopedWorkDir dir;
    QString path = dir.filePath(QStringLiteral("Summary.cds"));
    TableStore grid{holdingFields()};
    TableStore view{holdingFields()};
    PostWriter writer;

    Watched()
    {
        for (TableStore *s : {&grid, &view}) {
            s->setFileName(path);
            s->setIndexFieldNames(QStringLiteral("Symbol"));
        }
        if (grid.open() && addRow(grid, QStringLiteral("IBM"), 150) && addRow(grid, QStringLiteral("T"), 20))
            grid.write();
        view.open();
        writer.watch(&grid);
        writer.watch(&view);
    }
};
} // namespace

class TestPostWriter : public QObject
{
    Q_OBJECT

private slots:
    void everyChangeReachesTheFile_data();
    void everyChangeReachesTheFile();
    void rowBeingEditedIsLeftAlone();
    void batchWritesOnceAtItsEnd();
};

void TestPostWriter::everyChangeReachesTheFile_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QStringList>("onDisk");
    QTest::newRow("a new row") << "append" << QStringList{"AAPL 90", "IBM 150", "T 20"};
    QTest::newRow("an edited row, left") << "edit" << QStringList{"IBM 155", "T 20"};
    QTest::newRow("a row removed") << "remove" << QStringList{"T 20"};
    QTest::newRow("every row shown removed") << "removeShown" << QStringList{};
    QTest::newRow("through the other store") << "view" << QStringList{"IBM 150", "T 21"};
}

void TestPostWriter::everyChangeReachesTheFile()
{
    QFETCH(QString, change);
    QFETCH(QStringList, onDisk);
    Watched w;
    QCOMPARE(rowsOnDisk(w.path), (QStringList{"IBM 150", "T 20"}));
    w.grid.first();
    if (change == QLatin1String("append")) {
        QVERIFY(addRow(w.grid, QStringLiteral("AAPL"), 90));
    } else if (change == QLatin1String("edit")) {
        QVERIFY(w.grid.edit() && w.grid.setValue(QStringLiteral("Price"), 155));
        w.grid.next(); // leaving the row posts it
    } else if (change == QLatin1String("remove")) {
        QVERIFY(w.grid.remove());
    } else if (change == QLatin1String("removeShown")) {
        QVERIFY(w.grid.removeShown());
    } else {
        QVERIFY(w.view.locate(QStringLiteral("Symbol"), QStringLiteral("T")));
        QVERIFY(w.view.edit() && w.view.setValue(QStringLiteral("Price"), 21) && w.view.post());
    }
    QVERIFY(w.writer.isWaiting());
    QTRY_COMPARE(rowsOnDisk(w.path), onDisk);
    QVERIFY(!w.writer.isWaiting());
    QVERIFY(!w.grid.hasUnwrittenChanges());
}

void TestPostWriter::rowBeingEditedIsLeftAlone()
{
    Watched w;
    // The view's user is still typing into T when a row is posted through the grid.
    QVERIFY(w.view.locate(QStringLiteral("Symbol"), QStringLiteral("T")));
    QVERIFY(w.view.edit() && w.view.setValue(QStringLiteral("Price"), 99));
    QVERIFY(addRow(w.grid, QStringLiteral("AAPL"), 90));
    QTRY_VERIFY(!w.writer.isWaiting());
    QCOMPARE(rowsOnDisk(w.path), (QStringList{"AAPL 90", "IBM 150", "T 20"}));
    QCOMPARE(w.view.state(), TableStore::State::Edit);
    QCOMPARE(w.view.value(QStringLiteral("Price")).toDouble(), 99.0);
    // Posted later, it is written like any other.
    QVERIFY(w.view.post());
    QTRY_COMPARE(rowsOnDisk(w.path), (QStringList{"AAPL 90", "IBM 150", "T 99"}));
}

void TestPostWriter::batchWritesOnceAtItsEnd()
{
    Watched w;
    const QByteArray before = bytesOf(w.path);
    std::optional<PostWriter::Batch> outer(std::in_place, &w.writer);
    {
        const PostWriter::Batch inner(&w.writer);
        for (const char *symbol : {"A", "B", "C"}) {
            QVERIFY(addRow(w.grid, QLatin1String(symbol), 1));
            QCoreApplication::processEvents(); // a quote run lets events run after each holding
        }
    }
    QCoreApplication::processEvents();
    QVERIFY(w.writer.isWaiting());
    QCOMPARE(bytesOf(w.path), before); // not a row written while any batch holds
    outer.reset();
    QVERIFY(!w.writer.isWaiting());
    QCOMPARE(rowsOnDisk(w.path), (QStringList{"A 1", "B 1", "C 1", "IBM 150", "T 20"}));
}

QTEST_GUILESS_MAIN(TestPostWriter)
#include "tst_postwriter.moc"
