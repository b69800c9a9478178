// The grid over a store: cursor in step both ways, editing cells, messages, menus, layout.
#include "core/data/TableStore.h"
#include "gui/binding/StringGrid.h"
#include "gui/seams/MessageBox.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {
// The column numbers follow the order of fields(), so one enum value serves as both the store's
// field index and the model's column.
enum Column { ID, Symbol, Quantity, Price };

FieldList fields()
{
    return {{QStringLiteral("ID"), FieldType::AutoInc, 0},
            {QStringLiteral("Symbol"), FieldType::Text, 10},
            {QStringLiteral("Quantity"), FieldType::Number, 0},
            {QStringLiteral("Price"), FieldType::Number, 0}};
}

// Appends, fills and posts one row with Quantity 5. A failed QVERIFY returns from this helper
// only, not from the test that called it.
void addRow(TableStore &store, const QString &symbol, double price)
{
    QVERIFY(store.append());
    QVERIFY(store.setValue(Symbol, symbol));
    QVERIFY(store.setValue(Quantity, 5.0));
    QVERIFY(store.setValue(Price, price));
    QVERIFY(store.post());
}

// AAPL, IBM, MSFT in symbol order; the cursor ends on IBM, the last row posted.
class GridFixture
{
public:
    // The index is set before any row is added, so the store keeps rows in Symbol order. MSFT,
    // AAPL and IBM, posted in that order, show as AAPL, IBM, MSFT, and the cursor stays on IBM, at
    // row 1.
    GridFixture()
        : store(fields())
    {
        store.createDataSet();
        store.setIndexFieldNames(QStringLiteral("Symbol"));
        addRow(store, QStringLiteral("MSFT"), 300);
        addRow(store, QStringLiteral("AAPL"), 190);
        addRow(store, QStringLiteral("IBM"), 150);
        grid.setStore(&store, QStringLiteral("ClientDataSet1"));
        // The tester is made after setStore, so it checks the bound model's invariants for the
        // rest of the test and reports breaks as QtTest failures.
        tester = std::make_unique<QAbstractItemModelTester>(
                grid.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The grid is shown at a fixed size so cells have real geometry, and centre() gives points
        // that land inside them for mouse events.
        grid.resize(640, 320);
        grid.show();
    }

    QModelIndex cell(int row, int column) const { return grid.model()->index(row, column); }
    QPoint centre(int row, int column) const { return grid.visualRect(cell(row, column)).center(); }

    // Reads the Symbol texts from top to bottom, so a test can see where a post has moved rows.
    QStringList symbols() const
    {
        QStringList out;
        for (int r = 0; r < grid.model()->rowCount(); ++r)
            out << cell(r, Symbol).data().toString();
        return out;
    }

    // The open cell editor, if any.
    QLineEdit *editor() const
    {
        // Takes the first visible QLineEdit under the viewport. An editor that is no longer shown
        // is passed over, so nullptr means no editor is open.
        const auto edits = grid.viewport()->findChildren<QLineEdit *>();
        for (QLineEdit *e : edits) {
            if (e->isVisible())
                return e;
        }
        return nullptr;
    }

    // Making the cell current first moves the store's cursor to that row before the edit begins.
    // Returns nullptr when the grid opens no editor, as when it is read-only.
    QLineEdit *openEditor(int row, int column)
    {
        grid.setCurrentIndex(cell(row, column));
        grid.edit(cell(row, column));
        return editor();
    }

    // Members are destroyed in reverse order: the tester first, then the grid, then the store. The
    // grid is therefore never left pointing at a store that is gone.
    TableStore store;
    StringGrid grid;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

void typeAndEnter(QLineEdit *editor, const QString &text)
{
    // Selecting first makes the typed text replace the cell text instead of adding to it, and
    // Return then commits the edit.
    editor->selectAll();
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
}

// Closes and counts any box nobody answered, so an unexpected message fails a test, not hangs it.
class UnansweredBoxes : public QObject
{
public:
    UnansweredBoxes()
    {
        // Every 20 ms, any modal widget still open is counted and closed. The lambda has this as
        // its context, so the polling stops when the object is destroyed.
        connect(&m_timer, &QTimer::timeout, this, [this] {
            if (QWidget *box = QApplication::activeModalWidget()) {
                ++count;
                box->close();
            }
        });
        m_timer.start(20);
    }
    int count = 0;

private:
    QTimer m_timer;
};
} // namespace

class TestStringGrid : public QObject
{
    Q_OBJECT

private slots:
    void cursorFollowsBothWays_data();
    void cursorFollowsBothWays();
    void typingEditsCellAndLeavingRowPosts();
    void clickAfterEditSelectsTheClickedRow();
    void escapeDiscardsEdit();
    void clickAndEditingDoneCarryCell_data();
    void clickAndEditingDoneCarryCell();
    void refusedNumberKeepsValueAndShowsOneMessage();
    void readOnlyGridDoesNotEdit();
    void columnMenuTakesPlaceOfGridMenu_data();
    void columnMenuTakesPlaceOfGridMenu();
    void detachStopsFollowing();
    void columnLayoutSurvivesStoreChanges_data();
    void columnLayoutSurvivesStoreChanges();
    // Runs after each test function and data row, so a scripted answer left unused by one test
    // cannot answer a box in the next.
    void cleanup() { MessageBox::setNextAnswer(QMessageBox::NoButton); }
};

void TestStringGrid::cursorFollowsBothWays_data()
{
    QTest::addColumn<bool>("rowSelection");
    QTest::newRow("cells") << false;
    QTest::newRow("rows") << true;
}

void TestStringGrid::cursorFollowsBothWays()
{
    QFETCH(bool, rowSelection);
    GridFixture f;
    f.grid.setRowSelection(rowSelection);
    QVERIFY(QTest::qWaitForWindowExposed(&f.grid));
    // The fixture leaves the store on IBM, at recNo 1, and the grid's current row must already
    // match it when the window appears.
    QCOMPARE(f.grid.currentIndex().row(), f.store.recNo());
    QSignalSpy selected(&f.grid, &StringGrid::selectionChanged);

    // A move made by the user, to MSFT at row 2, moves the store to recNo 2 and counts as one
    // selectionChanged.
    f.grid.setCurrentIndex(f.cell(2, Symbol));
    QCOMPARE(f.store.recNo(), 2);
    QCOMPARE(selected.count(), 1);

    // The store moving the cursor is not the user selecting.
    f.store.first();
    // first() and locate() move the grid's current cell, to rows 0 and then 1, yet the spy stays
    // at 1.
    QCOMPARE(f.grid.currentIndex(), f.cell(0, Symbol));
    QVERIFY(f.store.locate(QStringLiteral("Symbol"), QStringLiteral("IBM")));
    QCOMPARE(f.grid.currentIndex(), f.cell(1, Symbol));
    QCOMPARE(selected.count(), 1);
    // With row selection every column of the current row is selected; with cell selection only the
    // current cell is.
    QCOMPARE(f.grid.selectionModel()->selectedIndexes().size(), rowSelection ? f.grid.columnCount() : 1);

    // Clicking any column of row 2 also drives the store, here to MSFT, and counts as a second
    // user selection.
    QTest::mouseClick(f.grid.viewport(), Qt::LeftButton, {}, f.centre(2, Price));
    QCOMPARE(f.store.value(Symbol).toString(), QStringLiteral("MSFT"));
    QCOMPARE(selected.count(), 2);
}

void TestStringGrid::typingEditsCellAndLeavingRowPosts()
{
    GridFixture f;
    QVERIFY(QTest::qWaitForWindowExposed(&f.grid));
    QSignalSpy done(&f.grid, &StringGrid::editingDone);
    f.grid.setCurrentIndex(f.cell(0, Symbol)); // AAPL

    // A printable key pressed on the grid opens an editor holding only that key's character, not
    // the old cell text.
    QTest::keyClick(&f.grid, 'Z');
    QLineEdit *editor = f.editor();
    QVERIFY(editor);
    QCOMPARE(editor->text(), QStringLiteral("Z"));
    QTest::keyClicks(editor, QStringLiteral("ZZ"));
    QCOMPARE(f.store.state(), TableStore::State::Browse); // nothing written while typing
    // Return sends editingDone with (column, row). The store is left in Edit and not posted, so
    // ZZZ stays at row 0 even though it sorts last.
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_COMPARE(done.count(), 1);
    QCOMPARE(done.at(0), (QVariantList{int(Symbol), 0}));
    QCOMPARE(f.store.state(), TableStore::State::Edit);
    QCOMPARE(f.store.value(Symbol).toString(), QStringLiteral("ZZZ"));
    QCOMPARE(f.symbols(), QString("ZZZ IBM MSFT").split(' '));

    // Moving down posts the row, which moves to its place; the cursor lands on the row moved to.
    QTest::keyClick(&f.grid, Qt::Key_Down);
    // Down aimed at row 1, which is IBM. The post moves ZZZ to row 2 and IBM up to row 0, so both
    // the current cell and the one selected cell follow IBM to row 0.
    QCOMPARE(f.store.state(), TableStore::State::Browse);
    QCOMPARE(f.symbols(), QString("IBM MSFT ZZZ").split(' '));
    QCOMPARE(f.store.value(Symbol).toString(), QStringLiteral("IBM"));
    QCOMPARE(f.grid.currentIndex(), f.cell(0, Symbol));
    QCOMPARE(f.grid.selectionModel()->selectedIndexes(), QModelIndexList{f.cell(0, Symbol)});
}

// A press selects by position; when posting moves rows the clicked row is elsewhere by then.
void TestStringGrid::clickAfterEditSelectsTheClickedRow()
{
    GridFixture f;
    QVERIFY(QTest::qWaitForWindowExposed(&f.grid));
    f.grid.setCurrentIndex(f.cell(0, Symbol));
    // setData writes ZZZ with no editor, leaving the store in Edit on the AAPL row.
    QVERIFY(f.grid.model()->setData(f.cell(0, Symbol), QStringLiteral("ZZZ")));

    // The press aims at IBM at row 1. The post moves ZZZ last and IBM to row 0, so the grid must
    // end on (0, Price) rather than (1, Price).
    QTest::mouseClick(f.grid.viewport(), Qt::LeftButton, {}, f.centre(1, Price)); // IBM
    QCOMPARE(f.store.state(), TableStore::State::Browse);
    QCOMPARE(f.store.value(Symbol).toString(), QStringLiteral("IBM"));
    QCOMPARE(f.grid.currentIndex(), f.cell(0, Price));
    QCOMPARE(f.grid.selectionModel()->selectedIndexes(), QModelIndexList{f.cell(0, Price)});
}

void TestStringGrid::escapeDiscardsEdit()
{
    GridFixture f;
    QVERIFY(QTest::qWaitForWindowExposed(&f.grid));
    QSignalSpy done(&f.grid, &StringGrid::editingDone);
    QLineEdit *editor = f.openEditor(1, Price);
    QVERIFY(editor);
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("99"));
    // Escape closes the editor without a commit. There is no editingDone, the store stays in
    // Browse, and IBM's price still reads 150.
    QTest::keyClick(editor, Qt::Key_Escape);
    QTRY_VERIFY(!f.editor());
    QCOMPARE(done.count(), 0);
    QCOMPARE(f.store.state(), TableStore::State::Browse);
    QCOMPARE(f.cell(1, Price).data().toString(), QStringLiteral("150"));
}

void TestStringGrid::clickAndEditingDoneCarryCell_data()
{
    // Each row gives the cell, the text typed into it, and the text the cell shows afterwards.
    // Typing 1500 into Quantity comes back grouped as 1,500.
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::newRow("price") << 1 << int(Price) << "7"
                           << "7";
    QTest::newRow("quantity") << 2 << int(Quantity) << "1500"
                              << "1,500";
    QTest::newRow("symbol") << 0 << int(Symbol) << "AA"
                            << "AA";
}

void TestStringGrid::clickAndEditingDoneCarryCell()
{
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QString, text);
    QFETCH(QString, shown);
    GridFixture f;
    QVERIFY(QTest::qWaitForWindowExposed(&f.grid));
    QSignalSpy clicked(&f.grid, &StringGrid::cellClicked);
    QSignalSpy done(&f.grid, &StringGrid::editingDone);

    // A single click sends cellClicked with the column as its first argument and moves the store
    // to the clicked row.
    QTest::mouseClick(f.grid.viewport(), Qt::LeftButton, {}, f.centre(row, column));
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(clicked.at(0).at(0).toInt(), column);
    QCOMPARE(f.store.recNo(), row);

    QTest::mouseDClick(f.grid.viewport(), Qt::LeftButton, {}, f.centre(row, column));
    QLineEdit *editor = f.editor();
    QVERIFY(editor);
    typeAndEnter(editor, text);
    QTRY_COMPARE(done.count(), 1);
    // editingDone carries the column first and then the row, the opposite order to QModelIndex.
    QCOMPARE(done.at(0), (QVariantList{column, row}));
    QCOMPARE(f.cell(row, column).data().toString(), shown);
}

void TestStringGrid::refusedNumberKeepsValueAndShowsOneMessage()
{
    GridFixture f;
    QVERIFY(QTest::qWaitForWindowExposed(&f.grid));
    // Made before the edit, so any box that the scripted answer does not cover is closed and
    // counted instead of blocking the test.
    UnansweredBoxes unanswered;
    QSignalSpy done(&f.grid, &StringGrid::editingDone);

    // The next message gets Ok as its answer. unanswered.count staying at 0 shows that no other
    // box was left waiting.
    MessageBox::setNextAnswer(QMessageBox::Ok);
    QLineEdit *editor = f.openEditor(1, Quantity);
    QVERIFY(editor);
    typeAndEnter(editor, QStringLiteral("12,5x"));
    QTRY_VERIFY(!f.editor());
    // Gives the 20 ms timer several turns to catch a second message, should one follow the first.
    QTest::qWait(100);

    // The refusal names both the text typed and the field, and the row keeps its Quantity of 5
    // from addRow.
    QVERIFY2(MessageBox::lastText().contains(QStringLiteral("12,5x")), qPrintable(MessageBox::lastText()));
    QVERIFY(MessageBox::lastText().contains(QStringLiteral("Quantity")));
    QCOMPARE(unanswered.count, 0);
    QCOMPARE(done.count(), 0);
    QCOMPARE(f.store.state(), TableStore::State::Browse);
    QCOMPARE(f.cell(1, Quantity).data().toString(), QStringLiteral("5"));
}

void TestStringGrid::readOnlyGridDoesNotEdit()
{
    GridFixture f;
    f.grid.setReadOnly(true);
    QVERIFY(QTest::qWaitForWindowExposed(&f.grid));
    f.grid.setCurrentIndex(f.cell(0, Price));
    // Neither a printable key nor a double-click opens an editor on a read-only grid.
    QTest::keyClick(&f.grid, '7');
    QTest::mouseDClick(f.grid.viewport(), Qt::LeftButton, {}, f.centre(0, Price));
    QVERIFY(!f.editor());
    QCOMPARE(f.store.state(), TableStore::State::Browse);
}

void TestStringGrid::columnMenuTakesPlaceOfGridMenu_data()
{
    QTest::addColumn<int>("column");
    // Only Price gets a menu of its own; a right-click on Quantity falls back to the grid's menu.
    QTest::addColumn<bool>("ownMenu");
    QTest::newRow("column with a menu") << int(Price) << true;
    QTest::newRow("other column") << int(Quantity) << false;
}

void TestStringGrid::columnMenuTakesPlaceOfGridMenu()
{
    QFETCH(int, column);
    QFETCH(bool, ownMenu);
    GridFixture f;
    QVERIFY(QTest::qWaitForWindowExposed(&f.grid));
    QMenu gridMenu;
    gridMenu.addAction(QStringLiteral("Grid"));
    QMenu columnMenu;
    columnMenu.addAction(QStringLiteral("Column"));
    f.grid.setPopupMenu(&gridMenu);
    f.grid.setColumnMenu(Price, &columnMenu);

    const QPoint at = f.centre(1, column);
    // The event goes straight to the viewport at a cell centre, with the global position mapped
    // from the same point.
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, f.grid.viewport()->mapToGlobal(at));
    QApplication::sendEvent(f.grid.viewport(), &event);
    QMenu *opened = ownMenu ? &columnMenu : &gridMenu;
    QMenu *other = ownMenu ? &gridMenu : &columnMenu;
    // Exactly one of the two menus is shown: the one for the clicked column. The test then hides
    // it so it does not stay open.
    QTRY_VERIFY(opened->isVisible());
    QVERIFY(!other->isVisible());
    opened->hide();
}

void TestStringGrid::detachStopsFollowing()
{
    GridFixture f;
    QVERIFY(QTest::qWaitForWindowExposed(&f.grid));
    // Detaching empties the rows but keeps the four columns, and store changes made afterwards,
    // such as GOOG and first(), are not followed.
    f.grid.detach();
    QCOMPARE(f.grid.rowCount(), 0);
    QCOMPARE(f.grid.columnCount(), 4);
    addRow(f.store, QStringLiteral("GOOG"), 140);
    f.store.first();
    QCOMPARE(f.grid.rowCount(), 0);

    // Attaching reloads all four rows in Symbol order and puts the current row at the store's
    // recNo, 0 after first(). A later last() is followed again, to row 3.
    f.grid.attach();
    QCOMPARE(f.symbols(), QString("AAPL GOOG IBM MSFT").split(' '));
    QCOMPARE(f.grid.currentIndex().row(), 0);
    f.store.last();
    QCOMPARE(f.grid.currentIndex().row(), 3);
}

void TestStringGrid::columnLayoutSurvivesStoreChanges_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("filter") << "filter";
    QTest::newRow("index order") << "order";
    QTest::newRow("close and open") << "reopen";
}

// Filters change at every account click and sorts reopen the store; the column layout the
// program set, and what the user moved, must stay.
void TestStringGrid::columnLayoutSurvivesStoreChanges()
{
    QFETCH(QString, change);
    // Gives the "reopen" case a file name for the store to be closed and opened under.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    GridFixture f;
    QVERIFY(QTest::qWaitForWindowExposed(&f.grid));
    // The layout set here covers a hidden column, a renamed header, a width and a moved section.
    // Price is moved to visual position 1.
    f.grid.hideColumn(ID);
    f.grid.setHeaderText(Price, QStringLiteral("Last Price"));
    f.grid.setColumnWidth(Symbol, 160);
    f.grid.horizontalHeader()->moveSection(f.grid.horizontalHeader()->visualIndex(Price), 1);
    f.grid.setCurrentIndex(f.cell(2, Symbol));

    if (change == QLatin1String("filter")) {
        QVERIFY(f.store.setFilter(QStringLiteral("[Symbol] <> 'IBM'")));
    } else if (change == QLatin1String("order")) {
        QVERIFY(f.store.setIndexFieldNames(QStringLiteral("Price")));
    } else {
        // Closing empties the grid, and the order is changed while the store is closed so that
        // open() brings the rows back sorted by Price.
        f.store.setFileName(dir.filePath(QStringLiteral("Summary.cds")));
        QVERIFY(f.store.close());
        QCOMPARE(f.grid.rowCount(), 0);
        QVERIFY(f.store.setIndexFieldNames(QStringLiteral("Price")));
        QVERIFY(f.store.open());
    }

    // After each change the rows match what the store shows, every layout setting and the row
    // height are kept, and the current cell follows recNo while staying in the Symbol column.
    QCOMPARE(f.grid.rowCount(), f.store.rowsShown());
    QVERIFY(f.grid.isColumnHidden(ID));
    QCOMPARE(f.grid.model()->headerData(Price, Qt::Horizontal).toString(), QStringLiteral("Last Price"));
    QCOMPARE(f.grid.columnWidth(Symbol), 160);
    QCOMPARE(f.grid.horizontalHeader()->visualIndex(Price), 1);
    QCOMPARE(f.grid.rowHeight(0), 26);
    QCOMPARE(f.grid.currentIndex().row(), f.store.recNo());
    QCOMPARE(f.grid.currentIndex().column(), int(Symbol));
}

QTEST_MAIN(TestStringGrid)
#include "tst_stringgrid.moc"
