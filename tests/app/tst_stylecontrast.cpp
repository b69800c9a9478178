// Every style chosen in the main window as a user does: the figures of the grids, the lines of the
// tree and the text of the edit boxes read against what they are drawn on, and the style list shows
// every name whole.
#include "gui/app/Options.h"
#include "gui/app/OptionsTab.h"
#include "gui/app/Tillwick.h"
#include "gui/app/Windows.h"
#include "gui/binding/StringGrid.h"
#include "gui/seams/MessageBox.h"
#include "support/AppSession.h"
#include "support/Contrast.h"
#include "support/Records.h"
#include "support/WindowDriver.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

namespace {
const QString kBank = QStringLiteral("100");

// A place on the screen where text is drawn, and what is drawn there.
struct Sample
{
    QString what;
    DrawnText drawn;
};

// The text part of an item, inside its borders and right of any picture.
QRect textArea(QRect item, int picture)
{
    return item.adjusted(2 + picture, 2, -2, -2);
}
} // namespace

class TestStyleContrast : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void textReads_data();
    void textReads();

private:
    QList<Sample> samples();
    AppSession *m_app = nullptr;
};

void TestStyleContrast::initTestCase()
{
    MessageBox::setNextAnswer(QMessageBox::NoButton);
    m_app = new AppSession;
    seedAndStart(*m_app,
                 {{accountRecord(kBank, QStringLiteral("Bank"), QStringLiteral("Savings")),
                   accountRecord(QStringLiteral("200"), QStringLiteral("Broker"), QStringLiteral("Spare"))},
                  {holdingRecord(kBank, QStringLiteral("IBM"), 10, 120.5, 100),
                   holdingRecord(kBank, QStringLiteral("MSFT"), 5, 300, 350)},
                  {},
                  {}});
    Tillwick1->resize(1325, 649); // its size at design: the style list needs its scroll bar
    clickAccountLine(0);
    control<QTreeWidget>("TreeView1")->expandAll();
    control<QLineEdit>("Edit4")->setText(QStringLiteral("chime.wav"));
}

void TestStyleContrast::cleanupTestCase()
{
    delete m_app;
    qApp->setStyleSheet(QString());
}

// Measured on the window as drawn, which is what the user reads: the grid's figures take the
// program's colour (per style, or the one kept from before), selected rows and tree lines the
// style's own, and any of them may be painted over by rules of the sheet. Each sample's background
// is the commonest colour of its text area and its text the colour that stands out most.
QList<Sample> TestStyleContrast::samples()
{
    QList<Sample> found;
    StringGrid *grid = control<StringGrid>("StringGrid1");
    control<QTabWidget>("TabControl1")->setCurrentWidget(control<QWidget>("TabItem1"));
    const QImage gridShot = grid->viewport()->grab().toImage();
    for (int row = 0; row < 2; ++row) {
        const QModelIndex name = grid->model()->index(row, 4);
        found.append({QStringLiteral("grid row %1%2")
                              .arg(row)
                              .arg(grid->selectionModel()->isRowSelected(row) ? " (selected)" : ""),
                      drawnText(gridShot, textArea(grid->visualRect(name), 0))});
    }

    QTreeWidget *tree = control<QTreeWidget>("TreeView1");
    const QImage treeShot = tree->viewport()->grab().toImage();
    const int picture = tree->iconSize().width() + 4;
    for (int line = 0; line < tree->topLevelItemCount(); ++line) {
        QTreeWidgetItem *account = tree->topLevelItem(line);
        found.append({QStringLiteral("account line%1").arg(account->isSelected() ? " (chosen)" : ""),
                      drawnText(treeShot, textArea(tree->visualItemRect(account), picture))});
        if (account->childCount() > 0) {
            found.append({QStringLiteral("holding line"),
                          drawnText(treeShot, textArea(tree->visualItemRect(account->child(0)), picture))});
        }
    }

    control<QTabWidget>("TabControl1")->setCurrentWidget(control<QWidget>("TabItem5"));
    QLineEdit *edit = control<QLineEdit>("Edit4");
    found.append({QStringLiteral("edit box"),
                  drawnText(edit->grab().toImage(), edit->rect().adjusted(3, 3, -3, -3))});
    return found;
}

void TestStyleContrast::textReads_data()
{
    // A style that keeps the grid colour shows the one there was: white after a first start, the
    // picker's red (its default hue) on every start once the options have been saved.
    QTest::addColumn<QString>("style");
    QTest::addColumn<QColor>("before");
    for (const QString &style : styleNames()) {
        const int position = int(styleNames().indexOf(style));
        if (styleTextColor(position)) {
            QTest::newRow(qPrintable(style)) << style << QColor(Qt::white);
            continue;
        }
        QTest::newRow(qPrintable(style + QStringLiteral(", kept white"))) << style << QColor(Qt::white);
        QTest::newRow(qPrintable(style + QStringLiteral(", kept red"))) << style << QColor(Qt::red);
    }
}

void TestStyleContrast::textReads()
{
    QFETCH(QString, style);
    QFETCH(QColor, before);
    control<QTabWidget>("TabControl1")->setCurrentWidget(control<QWidget>("TabItem5"));
    Tillwick1->options()->setFontColor(before);
    chooseStyle(style);
    QCOMPARE(Tillwick1->options()->styleName(), style);

    QStringList poor;
    for (const Sample &sample : samples()) {
        if (sample.drawn.contrast < 4.5) {
            poor << QStringLiteral("%1: %2 on %3, %4:1")
                            .arg(sample.what, sample.drawn.text.name(), sample.drawn.background.name())
                            .arg(sample.drawn.contrast, 0, 'f', 2);
        }
    }
    QVERIFY2(poor.isEmpty(), qPrintable(poor.join(QStringLiteral("; "))));

    // The list of styles shows every name whole in the font the style gives it.
    QListWidget *list = control<QListWidget>("ListBox1");
    QTRY_VERIFY2(list->viewport()->width() >= list->sizeHintForColumn(0),
                 qPrintable(QStringLiteral("%1 for %2")
                                    .arg(list->viewport()->width())
                                    .arg(list->sizeHintForColumn(0))));
}

QTEST_MAIN(TestStyleContrast)
#include "tst_stylecontrast.moc"
