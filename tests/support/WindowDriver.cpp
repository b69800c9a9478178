/*
 * Drives and inspects the running main window the way a user would. It finds controls by object
 * name, clicks tree lines, list items and grid cells at their on-screen centres, types into cell
 * editors and waits for quote work to end. Every helper gets its widget through control(), which
 * goes through findControl; a missing or wrongly typed name stops the process with a fatal
 * message, so a helper never goes on with a null widget. Every helper here except quotesDone uses
 * Tillwick1 without checking that it exists.
 */
#include "support/WindowDriver.h"

#include "gui/app/Tillwick.h"
#include "gui/app/Windows.h"
#include "gui/binding/StringGrid.h"
#include "gui/quotes/QuoteRun.h"

#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <QtCharts/QAbstractSeries>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>

bool quotesDone(int timeoutMs)
{
    const bool done = QTest::qWaitFor(
            [] {
                // All four conditions must hold at once, and qWaitFor polls them until they do or
                // the timeout passes.
                return Tillwick1 && !Tillwick1->quoteBusy()
                       && control<QPushButton>("TQuoteBtn")->text() == QLatin1String("Quote")
                       && !Tillwick1->findChild<QuoteRun *>();
            },
            timeoutMs);
    // What the end posted (the status bar laid out again) is handled, as a user would see it.
    QCoreApplication::processEvents();
    return done;
}

QStringList topLines()
{
    const QTreeWidget *tree = control<QTreeWidget>("TreeView1");
    QStringList lines;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        lines << tree->topLevelItem(i)->text(0);
    return lines;
}

void clickAccountLine(int line)
{
    QTreeWidget *tree = control<QTreeWidget>("TreeView1");
    QTreeWidgetItem *item = tree->topLevelItem(line);
    QVERIFY(item);
    // Scrolling first brings the item's rectangle on screen, so the click lands on it.
    tree->scrollToItem(item);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());
}

void chooseStyle(const QString &name)
{
    QListWidget *list = control<QListWidget>("ListBox1");
    // value(0) gives null when no item matches exactly, and the QVERIFY reports that.
    QListWidgetItem *item = list->findItems(name, Qt::MatchExactly).value(0);
    QVERIFY(item);
    list->scrollToItem(item);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
}

void clickGridRow(StringGrid *grid, int row)
{
    // The first shown column: the leading ones are hidden in most grids.
    int column = 0;
    // If every column is hidden, column ends at columnCount, the index is invalid and the QVERIFY
    // fails.
    while (column < grid->model()->columnCount() && grid->isColumnHidden(column))
        ++column;
    const QModelIndex index = grid->model()->index(row, column);
    QVERIFY(index.isValid());
    grid->scrollTo(index);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(index).center());
}

QString cell(StringGrid *grid, int row, int column)
{
    // An out-of-range row or column gives an invalid index, whose data reads as an empty text.
    return grid->model()->index(row, column).data(Qt::DisplayRole).toString();
}

void editCell(StringGrid *grid, int row, int column, const QString &text)
{
    const QModelIndex index = grid->model()->index(row, column);
    // The cell is made current and clicked before edit() opens its editor. The editor is then
    // looked up as a QLineEdit under the viewport, and selectAll makes the typed text replace the
    // old contents.
    grid->setCurrentIndex(index);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(index).center());
    grid->edit(index);
    auto *editor = grid->viewport()->findChild<QLineEdit *>();
    QVERIFY(editor);
    editor->selectAll();
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    // The delegate ends the edit from the event loop.
    QTRY_VERIFY(!grid->viewport()->findChild<QLineEdit *>() || !editor->isVisible());
}

namespace {
QObject *checked(QObject *found, const char *name, const QMetaObject &type)
{
    // Both a null object and an object of another type end the process, naming the type and the
    // object name.
    if (!found || !type.cast(found))
        qFatal("The main window has no %s named %s", type.className(), name);
    return found;
}

// Whether the object belongs to the main window itself, not to a small window it parents (they
// reuse names such as Edit1); the popup menus are the main window's.
bool inMainWindow(const QObject *object)
{
    // Walks up the parents towards the main window. Any window met on the way, other than a popup
    // menu, means the object belongs to another window. An object that is not under the main
    // window at all ends the walk on null and is refused.
    for (; object && object != Tillwick1; object = object->parent()) {
        const auto *widget = qobject_cast<const QWidget *>(object);
        if (widget && widget->isWindow() && !qobject_cast<const QMenu *>(widget))
            return false;
    }
    return object == Tillwick1;
}
} // namespace

QObject *findControl(const char *name, const QMetaObject &type)
{
    // Of all descendants with this name, the first one of the asked type that lies in the main
    // window itself is returned.
    const auto objects = Tillwick1->findChildren<QObject *>(QLatin1String(name));
    for (QObject *object : objects) {
        if (type.cast(object) && inMainWindow(object))
            return object;
    }
    // Passing null makes checked stop the process when nothing matched.
    return checked(nullptr, name, type);
}

QObject *findChartSeries(const char *name, const QMetaObject &type)
{
    for (QChartView *view : Tillwick1->findChildren<QChartView *>()) {
        for (QAbstractSeries *series : view->chart()->series()) {
            // The first series with the name is taken and only then checked for its type; a later
            // series with the same name is never looked at.
            if (series->objectName() == QLatin1String(name))
                return checked(series, name, type);
        }
    }
    return checked(nullptr, name, type);
}
