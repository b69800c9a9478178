// The style sheets shipped beside the program: every listed style has its file, each file parses,
// and the colours it gives leave the grid text, selections and disabled buttons readable.
#include "gui/app/Options.h"
#include "support/Contrast.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Warning texts gathered during one test row; init empties the list, and appliesReadably searches
// it for "Could not parse" and "Unknown property".
QStringList g_warnings;
QtMessageHandler g_previousHandler = nullptr;

// Keeps only warnings, but hands every message on to the handler it replaced, so all output still
// reaches the usual place.
void recordWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg)
        g_warnings << message;
    g_previousHandler(type, context, message);
}

// Points into the source folder named by the build macro TILLWICK_STYLES_DIR; a listed name N
// gives "<that folder>/N.Style", with the capital S that folderHoldsExactlyTheListedStyles also
// matches on.
QString stylePath(const QString &name)
{
    return QStringLiteral(TILLWICK_STYLES_DIR "/") + name + QStringLiteral(".Style");
}

// A window with a sample of the program's kinds of controls.
struct Sampler
{
    // Declared before the window so it is destroyed after it: members go in reverse order, so the
    // grid that shows the model dies first. Only column 0 of rows 0 and 1 gets text, which leaves
    // column 2 empty for background samples.
    QStandardItemModel model{3, 3};
    QMainWindow window;
    // These pointers do not own: each widget belongs to the window through its parent chain and is
    // set once in the constructor.
    QTableView *grid = nullptr;
    QTreeWidget *tree = nullptr;
    QPushButton *enabled = nullptr;
    QPushButton *disabled = nullptr;
    QLabel *status = nullptr;
    QLineEdit *edit = nullptr;
    QCalendarWidget *calendar = nullptr;

    Sampler()
    {
        window.resize(900, 600);
        window.menuBar()->addMenu(QStringLiteral("&File"))->addAction(QStringLiteral("Quit"));
        auto *bar = window.addToolBar(QStringLiteral("Tools"));
        // This sheet of the toolbar's own keeps both buttons' padding at 3px by 7px whatever the
        // sheet under test says, because a widget's own sheet wins over the application's in a
        // conflict; face() relies on that 7px side padding.
        bar->setStyleSheet(QStringLiteral("QPushButton { padding: 3px 7px; min-width: 0px; }"));
        enabled = new QPushButton(QStringLiteral("Quote"), bar);
        disabled = new QPushButton(QStringLiteral("Merge"), bar);
        // Same bar and same size as the enabled one, so the two differ only in their enabled state
        // when appliesReadably compares them.
        disabled->setEnabled(false);
        bar->addWidget(enabled);
        bar->addWidget(disabled);
        auto *busy = new QProgressBar(bar);
        // A range of 0 to 0 turns the bar into a busy indicator, so the sheet's look for that
        // state is applied too.
        busy->setRange(0, 0);
        bar->addWidget(busy);

        auto *tabs = new QTabWidget(&window);
        tabs->setTabPosition(QTabWidget::South);
        grid = new QTableView;
        grid->setModel(&model);
        // Alternating rows make row 0 use the base colour; row 1 is the selected row, so its
        // sample shows the highlight, not the alternate colour.
        grid->setAlternatingRowColors(true);
        // With single selection, setCurrentIndex also selects the cell, so the current cell is
        // drawn highlighted.
        grid->setSelectionMode(QAbstractItemView::SingleSelection);
        model.setItem(0, 0, new QStandardItem(QStringLiteral("AAPL")));
        model.setItem(1, 0, new QStandardItem(QStringLiteral("MSFT")));
        tabs->addTab(grid, QStringLiteral("Quotes"));

        auto *page = new QWidget;
        auto *layout = new QVBoxLayout(page);
        tree = new QTreeWidget(page);
        tree->setHeaderHidden(true);
        tree->setAlternatingRowColors(true);
        // Tall lines leave room for a sample 5px below the top of a line that misses the text; the
        // tree's own sheet sets only the item height.
        tree->setStyleSheet(QStringLiteral("QTreeView::item { height: 32px; }"));
        // Exactly two top-level lines, read as rows 0 and 1 by treeBackground, one plain and one
        // alternate.
        new QTreeWidgetItem(tree, {QStringLiteral("100 - Checking -")});
        new QTreeWidgetItem(tree, {QStringLiteral("200 - Brokerage -")});
        layout->addWidget(tree);
        edit = new QLineEdit(QStringLiteral("text"), page);
        layout->addWidget(edit);
        auto *combo = new QComboBox(page);
        combo->addItems({QStringLiteral("1 Minute"), QStringLiteral("5 Minutes")});
        layout->addWidget(combo);
        auto *group = new QGroupBox(QStringLiteral("History"), page);
        auto *groupLayout = new QVBoxLayout(group);
        groupLayout->addWidget(new QRadioButton(QStringLiteral("On save"), group));
        groupLayout->addWidget(new QCheckBox(QStringLiteral("Lines"), group));
        layout->addWidget(group);
        calendar = new QCalendarWidget(page);
        layout->addWidget(calendar);
        tabs->addTab(page, QStringLiteral("Options"));
        window.setCentralWidget(tabs);

        status = new QLabel(QStringLiteral("Total"), window.statusBar());
        QFont big = status->font();
        // Fourteen points set in code before any sheet; appliesReadably then requires the label to
        // stay at least that large under every style.
        big.setPointSize(14);
        status->setFont(big);
        window.statusBar()->addWidget(status);
    }

    QImage shot(QWidget *page)
    {
        // Only the current tab page is painted, so the page is made current before the grab; the
        // image covers the whole window.
        static_cast<QTabWidget *>(window.centralWidget())->setCurrentWidget(page);
        return window.grab().toImage();
    }

    QColor pixel(const QImage &image, QWidget *from, QPoint at) const
    {
        // Grabbed images are in window coordinates, so a point given in a child widget's
        // coordinates is mapped up to the window first.
        return image.pixelColor(from->mapTo(&window, at));
    }

    // Background of a grid cell, away from its text, borders and grid lines.
    QColor cellBackground(const QImage &image, int row)
    {
        const QRect cell = grid->visualRect(model.index(row, 2));
        // Column 2 holds no text, so 5px in from the cell's corner misses the text, the borders
        // and the grid lines.
        return pixel(image, grid->viewport(), cell.topLeft() + QPoint(5, 5));
    }

    QColor treeBackground(const QImage &image, int row)
    {
        const QRect line = tree->visualItemRect(tree->topLevelItem(row));
        // Taken near the right end of the line, far from the text that starts at the left.
        return pixel(image, tree->viewport(), QPoint(line.right() - 5, line.top() + 5));
    }
};

} // namespace

class TestStyles : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        g_warnings.clear();
        // Installed afresh for each row and put back in cleanup, so each row sees only its own
        // warnings.
        g_previousHandler = qInstallMessageHandler(recordWarnings);
    }

    void cleanup()
    {
        qInstallMessageHandler(g_previousHandler);
        // Clearing the application sheet lets the next row's Sampler and its default point size
        // start from the unstyled look.
        qApp->setStyleSheet(QString());
    }

    // A file named otherwise than the list would never be found.
    void folderHoldsExactlyTheListedStyles()
    {
        // Only files ending in .Style count; both lists are sorted before comparing, so order does
        // not matter but any extra, missing or differently spelt name fails.
        QStringList files = QDir(QStringLiteral(TILLWICK_STYLES_DIR))
                                    .entryList({QStringLiteral("*.Style")}, QDir::Files, QDir::Name);
        for (QString &file : files)
            file.chop(int(qstrlen(".Style")));
        QStringList names = styleNames();
        names.sort();
        QCOMPARE(files, names);
    }

    void appliesReadably_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("position");
        const QStringList names = styleNames();
        // The index goes along with the name because styleTextColor looks a style up by its
        // position in the list.
        for (int i = 0; i < names.size(); ++i)
            QTest::newRow(qPrintable(names.at(i))) << names.at(i) << i;
    }

    void appliesReadably()
    {
        QFETCH(QString, name);
        QFETCH(int, position);

        QFile file(stylePath(name));
        QVERIFY2(file.open(QIODevice::ReadOnly | QIODevice::Text), qPrintable(file.fileName()));
        const QString sheet = QString::fromUtf8(file.readAll());
        // An empty sheet would pass the colour checks with the default look, so it fails here.
        QVERIFY(!sheet.trimmed().isEmpty());

        Sampler s;
        // Read before the sheet is applied; the baseline that styles not ending in "Large" must
        // keep.
        const double defaultPointSize = s.edit->font().pointSizeF();
        qApp->setStyleSheet(sheet);
        s.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&s.window));
        // Focus puts the grid in the Active colour group, which is the group read below for the
        // highlighted text.
        s.grid->setFocus();
        s.grid->setCurrentIndex(s.model.index(1, 2));
        const QImage gridShot = s.shot(s.grid);
        const QImage treeShot = s.shot(s.tree->parentWidget());
        // Checked once the window has shown and been painted, so warnings raised while the sheet
        // reached the widgets are included.
        for (const QString &warning : std::as_const(g_warnings)) {
            QVERIFY2(!warning.contains(QLatin1String("Could not parse"))
                             && !warning.contains(QLatin1String("Unknown property")),
                     qPrintable(warning));
        }

        // The program sets the grid text colour of the style; a style that keeps the colour shows
        // white after a first start, and the picker's red once the options have been saved.
        const std::optional<QColor> text = styleTextColor(position);
        // With no colour set for the style, both possible kept colours must read: 3 backgrounds by
        // 2 colours gives 6 checks.
        const QList<QColor> texts = text ? QList<QColor>{*text} : QList<QColor>{Qt::white, Qt::red};
        const double needed = 4.5;
        // Row 0 of the grid, and both tree lines, which cover the plain and the alternate colour.
        const QList<QColor> backgrounds{
                s.cellBackground(gridShot, 0), s.treeBackground(treeShot, 0), s.treeBackground(treeShot, 1)};
        for (const QColor &background : backgrounds) {
            for (const QColor &colour : texts) {
                QVERIFY2(contrast(colour, background) >= needed,
                         qPrintable(QStringLiteral("%1 text on %2: %3")
                                            .arg(colour.name(), background.name())
                                            .arg(contrast(colour, background), 0, 'f', 2)));
            }
        }

        // The current cell stands out from the rows around it, and its text reads on it.
        const QColor current = s.cellBackground(gridShot, 1);
        const QColor selectedText = s.grid->palette().color(QPalette::Active, QPalette::HighlightedText);
        QVERIFY2(contrast(selectedText, current) >= 4.5, qPrintable(current.name()));
        // At 1.5 or more against a plain row, the current cell is visibly set apart, not merely
        // tinted.
        QVERIFY2(contrast(current, backgrounds.first()) >= 1.5, qPrintable(current.name()));

        // The calendar draws its day names and week numbers on the alternate colour.
        const QPalette days = s.calendar->findChild<QTableView *>()->palette();
        // Day names and week numbers sit on both colours of the calendar's inner table, so the
        // text colour is checked against each.
        for (QPalette::ColorRole role : {QPalette::Base, QPalette::AlternateBase}) {
            const double c = contrast(days.color(QPalette::Text), days.color(role));
            QVERIFY2(c >= 4.5, qPrintable(QString::number(c)));
        }

        // A disabled button looks different from an enabled one and can still be read.
        const QImage barShot = s.window.grab().toImage();
        const auto face = [&](QPushButton *b) {
            // 4px from the left edge, half way down, falls in the 7px side padding, so it reads
            // the button's face and not its text.
            return s.pixel(barShot, b, QPoint(4, b->height() / 2));
        };
        const QColor enabledText = s.enabled->palette().color(QPalette::Active, QPalette::ButtonText);
        const QColor disabledText = s.disabled->palette().color(QPalette::Disabled, QPalette::ButtonText);
        const double enabledContrast = contrast(enabledText, face(s.enabled));
        const double disabledContrast = contrast(disabledText, face(s.disabled));
        QVERIFY2(disabledContrast >= 2.3, qPrintable(QString::number(disabledContrast)));
        // The disabled button must stay at or above 2.3 yet fall more than 1.0 below the enabled
        // one; e.g. enabled 7.0 allows disabled only below 6.0.
        QVERIFY2(disabledContrast < enabledContrast - 1.0,
                 qPrintable(QStringLiteral("%1 vs %2").arg(disabledContrast).arg(enabledContrast)));

        // Large styles enlarge the text; the others leave sizes to the program.
        const double pointSize = s.edit->font().pointSizeF();
        // Going by the name: only names ending in "Large" may change the edit box's size, and must
        // bring it to at least 13 points.
        if (name.endsWith(QLatin1String("Large")))
            QVERIFY2(pointSize >= 13, qPrintable(QString::number(pointSize)));
        else
            QCOMPARE(pointSize, defaultPointSize);
        QVERIFY(s.status->font().pointSizeF() >= 14);
    }

    // The build copies the sheets beside the program and beside the tests, and copies a changed
    // sheet again.
    void buildCopiesMatchTheSources_data()
    {
        QTest::addColumn<QString>("folder");
        // The test binary's own folder; the program's copies sit one level up, in its Styles
        // folder.
        const QString here = QCoreApplication::applicationDirPath();
        QTest::newRow("tests") << here + QStringLiteral("/Styles");
        QTest::newRow("program") << here + QStringLiteral("/../Styles");
    }

    void buildCopiesMatchTheSources()
    {
        QFETCH(QString, folder);
        const QDir copies(folder);
        // Skipped, not failed, when a build tree has no copies in that place.
        if (!copies.exists())
            QSKIP("nothing built there in this tree");
        for (const QString &name : styleNames()) {
            QFile source(stylePath(name));
            QFile copy(copies.filePath(name + QStringLiteral(".Style")));
            QVERIFY(source.open(QIODevice::ReadOnly));
            QVERIFY2(copy.open(QIODevice::ReadOnly), qPrintable(copy.fileName()));
            // Byte for byte, so a copy left over from before a change to its source fails here.
            QVERIFY2(source.readAll() == copy.readAll(), qPrintable(name));
        }
    }
};

QTEST_MAIN(TestStyles)
#include "tst_styles.moc"
