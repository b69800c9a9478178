// Edit boxes and drop-down lists bound to a field of the current row.
#include "core/data/FieldText.h"
#include "core/data/TableStore.h"
#include "gui/binding/FieldBinder.h"
#include "gui/seams/MessageBox.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTest>

namespace {
// Column indexes in the order fields() declares them, e.g. Quantity is 2; setValue and value take
// these.
enum Column { ID, Symbol, Quantity, Transaction };

FieldList fields()
{
    return {{QStringLiteral("ID"), FieldType::AutoInc, 0},
            {QStringLiteral("Symbol"), FieldType::Text, 10},
            {QStringLiteral("Quantity"), FieldType::Number, 0},
            {QStringLiteral("Transaction"), FieldType::Text, 20}};
}

void addRow(TableStore &store, const QString &symbol, double quantity, const QString &transaction)
{
    QVERIFY(store.append());
    QVERIFY(store.setValue(Symbol, symbol));
    QVERIFY(store.setValue(Quantity, quantity));
    QVERIFY(store.setValue(Transaction, transaction));
    QVERIFY(store.post());
}

// AAPL then IBM; the cursor on AAPL.
void seed(TableStore &store)
{
    QVERIFY(store.createDataSet());
    // Sets Symbol as the index before the rows go in.
    QVERIFY(store.setIndexFieldNames(QStringLiteral("Symbol")));
    addRow(store, QStringLiteral("AAPL"), 10, QStringLiteral("Purchase"));
    addRow(store, QStringLiteral("IBM"), 1234.5, QStringLiteral("Sell"));
    store.first();
}

// Clears with key events and not setText, so the binder sees a user's edit, as it would in use.
void retype(QLineEdit &edit, const QString &text)
{
    edit.selectAll();
    QTest::keyClick(&edit, Qt::Key_Backspace);
    QTest::keyClicks(&edit, text);
}
} // namespace

class TestFieldBinder : public QObject
{
    Q_OBJECT

private slots:
    void showsFieldOfCurrentRow();
    void writesWhenEditingEnds();
    void readsNumbers_data();
    void readsNumbers();
    void dateMessageShowsAFormThatIsRead();
    void comboWritesChoiceAtOnce();
    void detachStopsFollowing();
    void cleanup() { MessageBox::setNextAnswer(QMessageBox::NoButton); }
};

void TestFieldBinder::showsFieldOfCurrentRow()
{
    TableStore store(fields());
    seed(store);
    QLineEdit symbol;
    QLineEdit quantity;
    FieldBinder symbolBinder(&symbol, &store, QStringLiteral("Symbol"));
    FieldBinder quantityBinder(&quantity, &store, QStringLiteral("Quantity"));
    QCOMPARE(symbol.text(), QStringLiteral("AAPL"));
    QCOMPARE(quantity.text(), QStringLiteral("10"));

    store.next();
    // The same number appears as typed back later: no thousands separator and no trailing zeros.
    QCOMPARE(quantity.text(), QStringLiteral("1234.5")); // general form, no grouping
    QVERIFY(store.edit());
    QVERIFY(store.setValue(Quantity, 0.0));
    QCOMPARE(quantity.text(), QStringLiteral("0"));
    // Cancel brings back the posted value, and the box follows it without being told.
    store.cancel();
    QCOMPARE(quantity.text(), QStringLiteral("1234.5"));

    QVERIFY(store.append());
    // A new row that is not yet posted shows an empty Symbol.
    QCOMPARE(symbol.text(), QString());
    store.cancel();
    QCOMPARE(symbol.text(), QStringLiteral("IBM"));
    // Filtering moves the cursor onto the only row left, and the box follows it there.
    QVERIFY(store.setFilter(QStringLiteral("[Symbol] = 'AAPL'")));
    QCOMPARE(symbol.text(), QStringLiteral("AAPL"));
    QVERIFY(store.close());
    // A closed store has no current row, so the box is emptied.
    QCOMPARE(symbol.text(), QString());
}

void TestFieldBinder::writesWhenEditingEnds()
{
    TableStore store(fields());
    seed(store);
    QWidget panel;
    auto *symbol = new QLineEdit(&panel);
    auto *quantity = new QLineEdit(&panel);
    quantity->move(0, 40);
    FieldBinder symbolBinder(symbol, &store, QStringLiteral("Symbol"));
    FieldBinder quantityBinder(quantity, &store, QStringLiteral("Quantity"));
    panel.show();
    // Key clicks and focus changes need the window to be active, not just shown.
    QVERIFY(QTest::qWaitForWindowActive(&panel));

    // Ending an edit that changed nothing leaves the row alone.
    QTest::keyClick(symbol, Qt::Key_Return);
    QCOMPARE(store.state(), TableStore::State::Browse);

    retype(*symbol, QStringLiteral("MSFT"));
    // Typing alone writes nothing and leaves the store browsing; only ending the edit writes.
    QCOMPARE(store.value(Symbol).toString(), QStringLiteral("AAPL"));
    QCOMPARE(store.state(), TableStore::State::Browse);
    QTest::keyClick(symbol, Qt::Key_Return);
    QCOMPARE(store.state(), TableStore::State::Edit);
    QCOMPARE(store.value(Symbol).toString(), QStringLiteral("MSFT"));

    // A change of the row while the user types into a box keeps what is typed there.
    quantity->setFocus();
    QTRY_VERIFY(quantity->hasFocus());
    retype(*quantity, QStringLiteral("2,000"));
    // The row changes while the quantity box has focus: the other box is refreshed, but the
    // focused one keeps what the user typed.
    QVERIFY(store.setValue(Symbol, QStringLiteral("MSFT2")));
    QCOMPARE(quantity->text(), QStringLiteral("2,000"));
    QCOMPARE(symbol->text(), QStringLiteral("MSFT2"));
    // commit() takes what is typed, for code that posts while the box still has the focus.
    QVERIFY(quantityBinder.commit());
    QCOMPARE(store.value(Quantity).toDouble(), 2000.0);
    // The comma is read as grouping, so "2,000" is stored as 2000 and shown back in general form.
    QCOMPARE(quantity->text(), QStringLiteral("2000"));

    QVERIFY(store.post());
    QCOMPARE(symbol->text(), QStringLiteral("MSFT2"));
}

void TestFieldBinder::readsNumbers_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<double>("stored");
    QTest::addColumn<QString>("shown");
    // Accepted rows show what was stored; refused rows keep the seeded 10, leave the store
    // browsing and show the typed text.
    QTest::newRow("commas") << "1,234.5" << true << 1234.5 << "1234.5";
    QTest::newRow("blanks") << " 7 " << true << 7.0 << "7";
    QTest::newRow("empty") << "" << true << 0.0 << "0";
    // Refused text stays in the box, to be mended.
    QTest::newRow("not a number") << "12,5x" << false << 10.0 << "12,5x";
    QTest::newRow("decimal comma") << "12.5.0" << false << 10.0 << "12.5.0";
}

void TestFieldBinder::readsNumbers()
{
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
    QFETCH(double, stored);
    QFETCH(QString, shown);
    TableStore store(fields());
    seed(store);
    QLineEdit quantity;
    quantity.setAccessibleName(QStringLiteral("Number of shares:"));
    FieldBinder binder(&quantity, &store, QStringLiteral("Quantity"));
    // The refusal asks the user through a message box; a set answer lets it return without
    // waiting.
    if (!accepted)
        MessageBox::setNextAnswer(QMessageBox::Ok);

    retype(quantity, typed);
    QTest::keyClick(&quantity, Qt::Key_Return);
    QCOMPARE(store.value(Quantity).toDouble(), stored);
    QCOMPARE(quantity.text(), shown);
    QCOMPARE(store.state(), accepted ? TableStore::State::Edit : TableStore::State::Browse);
    if (!accepted) {
        QVERIFY2(MessageBox::lastText().contains(typed), qPrintable(MessageBox::lastText()));
        // Named as the user sees the box, not by the field behind it.
        QVERIFY2(MessageBox::lastText().contains(QStringLiteral("for Number of shares.")),
                 qPrintable(MessageBox::lastText()));
    }
}

void TestFieldBinder::dateMessageShowsAFormThatIsRead()
{
    QVariant value;
    QString error;
    QVERIFY(!FieldText::read(
            QStringLiteral("14.3.26"), FieldType::DateTime, QStringLiteral("Date"), &value, &error));
    // The example is the text after "Type it as in ", less its last character.
    const QString example = error.section(QStringLiteral("Type it as in "), 1).chopped(1);
    QVERIFY2(!example.isEmpty(), qPrintable(error));
    // The form the message suggests must itself be read, and must give exactly the date and time
    // checked below.
    QVERIFY2(FieldText::read(example, FieldType::DateTime, QStringLiteral("Date"), &value, &error),
             qPrintable(example));
    QCOMPARE(value.toDateTime(), QDateTime(QDate(2026, 3, 14), QTime(9, 30)));
}

void TestFieldBinder::comboWritesChoiceAtOnce()
{
    TableStore store(fields());
    seed(store);
    QComboBox combo;
    combo.addItems({QStringLiteral("Purchase"), QStringLiteral("Sell"), QStringLiteral("Split")});
    FieldBinder binder(&combo, &store, QStringLiteral("Transaction"));
    // AAPL's Transaction is Purchase, item 0; IBM's Sell is item 1.
    QCOMPARE(combo.currentIndex(), 0);
    store.next();
    QCOMPARE(combo.currentIndex(), 1);
    QCOMPARE(store.state(), TableStore::State::Browse); // showing the field writes nothing

    // A new choice is written at once, with no end of edit needed, and this puts the store into
    // Edit.
    combo.setCurrentIndex(2);
    QCOMPARE(store.state(), TableStore::State::Edit);
    QCOMPARE(store.value(Transaction).toString(), QStringLiteral("Split"));

    QVERIFY(store.setValue(Transaction, QStringLiteral("Chart")));
    // A value that matches no item leaves the combo with no current item.
    QCOMPARE(combo.currentIndex(), -1);
}

void TestFieldBinder::detachStopsFollowing()
{
    TableStore store(fields());
    seed(store);
    QLineEdit symbol;
    FieldBinder binder(&symbol, &store, QStringLiteral("Symbol"));
    binder.detach();
    store.next();
    // Once detached the box shows nothing and does not follow the cursor; Return then writes
    // nothing, so the store keeps IBM and stays browsing.
    QCOMPARE(symbol.text(), QString());
    retype(symbol, QStringLiteral("MSFT"));
    QTest::keyClick(&symbol, Qt::Key_Return);
    QCOMPARE(store.state(), TableStore::State::Browse);
    QCOMPARE(store.value(Symbol).toString(), QStringLiteral("IBM"));

    binder.attach();
    // Attaching shows the current row at once and follows the cursor again from then on.
    QCOMPARE(symbol.text(), QStringLiteral("IBM"));
    store.first();
    QCOMPARE(symbol.text(), QStringLiteral("AAPL"));
}

QTEST_MAIN(TestFieldBinder)
#include "tst_fieldbinder.moc"
