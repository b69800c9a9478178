// A data folder that cannot be written: told at start and at the first failed save of each file,
// nothing on disk touched, and the unsaved rows written by the first save that succeeds.
// Root writes anywhere, so the test gives root's rights up and runs as nobody.
#include "core/data/Stores.h"
#include "core/data/TableStore.h"
#include "gui/app/Tillwick.h"
#include "gui/app/Windows.h"
#include "gui/seams/MessageBox.h"
#include "support/AppSession.h"
#include "support/Records.h"
#include "support/WindowDriver.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Every file of the data folder with its bytes.
QMap<QString, QByteArray> filesOf(const QString &folder)
{
    QMap<QString, QByteArray> files;
    for (const QFileInfo &info : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden)) {
        QFile file(info.filePath());
        if (file.open(QIODevice::ReadOnly))
            files.insert(info.fileName(), file.readAll());
    }
    return files;
}

void setWritable(AppSession &app, bool writable)
{
    QVERIFY(::chmod(QFile::encodeName(app.dataPath(QString())).constData(), writable ? 0755 : 0555) == 0);
}

void addHolding(const QString &symbol)
{
    QTest::mouseClick(control<QPushButton>("TAddRowBtn"), Qt::LeftButton);
    QTest::keyClicks(control<QLineEdit>("Edit8"), symbol);
    QTest::keyClicks(control<QLineEdit>("Edit9"), symbol + QStringLiteral(" Inc"));
    QTest::keyClicks(control<QLineEdit>("Edit10"), QStringLiteral("10"));
    QTest::mouseClick(control<QPushButton>("QuoteInputExitBtn"), Qt::LeftButton);
}

QStringList symbolsOnDisk(AppSession &app)
{
    QStringList symbols;
    for (const QVariantMap &row :
         readTable(app.dataPath(QStringLiteral("Summary.cds")), QStringLiteral("Summary.cds")))
        symbols << row.value(QStringLiteral("Symbol")).toString();
    symbols.sort();
    return symbols;
}
} // namespace

class TestUnwritableFolder : public QObject
{
    Q_OBJECT

private slots:
    void init() { MessageBox::setNextAnswer(QMessageBox::NoButton); }
    void toldAtStartAndLeftAsItWas();
    void failedSaveToldOnceAndSavedLater();
};

void TestUnwritableFolder::toldAtStartAndLeftAsItWas()
{
    AppSession app;
    seedAndStart(app,
                 {{accountRecord(QStringLiteral("100"), QStringLiteral("Bank"), QStringLiteral("A"))},
                  {holdingRecord(QStringLiteral("100"), QStringLiteral("IBM"), 5, 100, 90)},
                  {},
                  {}});
    app.stop();
    const QMap<QString, QByteArray> before = filesOf(app.dataPath(QString()));
    setWritable(app, false);

    const int asked = MessageBox::askedCount();
    MessageBox::setNextAnswer(QMessageBox::Ok);
    app.start();
    QCOMPARE(MessageBox::askedCount(), asked + 1);
    QVERIFY2(MessageBox::lastText().contains(QStringLiteral("cannot write in its data folder")),
             qPrintable(MessageBox::lastText()));
    QVERIFY(MessageBox::lastText().contains(app.dataPath(QString()).chopped(1)));
    QCOMPARE(Tillwick1->stores()->holdings()->recordCount(), 1); // the data is there to look at

    // Quitting writes the window's place into the options, which cannot be saved: asked, and Yes quits.
    MessageBox::setNextAnswer(QMessageBox::Yes);
    app.stop();
    QVERIFY2(MessageBox::lastText().contains(QStringLiteral("Quit anyway?")),
             qPrintable(MessageBox::lastText()));
    QVERIFY2(MessageBox::lastText().contains(QStringLiteral("Options.cds")),
             qPrintable(MessageBox::lastText()));
    setWritable(app, true);
    QCOMPARE(filesOf(app.dataPath(QString())), before);
}

void TestUnwritableFolder::failedSaveToldOnceAndSavedLater()
{
    AppSession app;
    seedAndStart(app,
                 {{accountRecord(QStringLiteral("100"), QStringLiteral("Bank"), QStringLiteral("A"))},
                  {},
                  {},
                  {}});
    clickAccountLine(0);
    addHolding(QStringLiteral("AAPL"));
    QCOMPARE(symbolsOnDisk(app), QStringList{QStringLiteral("AAPL")});
    const QByteArray summary = filesOf(app.dataPath(QString())).value(QStringLiteral("Summary.cds"));

    setWritable(app, false);
    int asked = MessageBox::askedCount();
    MessageBox::setNextAnswer(QMessageBox::Ok);
    addHolding(QStringLiteral("IBM"));
    QTRY_COMPARE(MessageBox::askedCount(), asked + 1); // told once the handler is done
    const QString told = MessageBox::lastText();
    QVERIFY2(told.contains(QStringLiteral("Summary.cds"))
                     && told.contains(QStringLiteral("cannot be written"))
                     && told.contains(QStringLiteral("stay in memory")),
             qPrintable(told));
    // The next failure of the same file is not told again.
    addHolding(QStringLiteral("MSFT"));
    QTest::qWait(50);
    QCOMPARE(MessageBox::askedCount(), asked + 1);
    QCOMPARE(filesOf(app.dataPath(QString())).value(QStringLiteral("Summary.cds")), summary);
    QCOMPARE(Tillwick1->stores()->holdings()->recordCount(), 3);

    // The first save that succeeds writes every row that waited.
    setWritable(app, true);
    addHolding(QStringLiteral("T"));
    QCOMPARE(symbolsOnDisk(app),
             QStringList({QStringLiteral("AAPL"),
                          QStringLiteral("IBM"),
                          QStringLiteral("MSFT"),
                          QStringLiteral("T")}));

    // Failing again after a success is told again; quitting then asks, and No keeps the program.
    setWritable(app, false);
    asked = MessageBox::askedCount();
    MessageBox::setNextAnswer(QMessageBox::Ok);
    addHolding(QStringLiteral("XOM"));
    QTRY_COMPARE(MessageBox::askedCount(), asked + 1);
    MessageBox::setNextAnswer(QMessageBox::No);
    QVERIFY(!Tillwick1->close());
    QVERIFY(MessageBox::lastText().contains(QStringLiteral("Quit anyway?")));
    QVERIFY(Tillwick1->isVisible());
    QCOMPARE(Tillwick1->stores()->holdings()->recordCount(), 5);

    setWritable(app, true);
    asked = MessageBox::askedCount();
    app.stop();
    QCOMPARE(MessageBox::askedCount(), asked); // nothing left to tell
    QCOMPARE(symbolsOnDisk(app).size(), 5);
}

int main(int argc, char **argv)
{
    // As nobody, the folder's permissions hold; the test's own folders are made after this.
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) {
        std::fputs("could not give up root's rights\n", stderr);
        return 1;
    }
    // Giving up root makes a process undumpable, which the leak checker of a sanitized build needs.
    ::prctl(PR_SET_DUMPABLE, 1);
    QApplication app(argc, argv);
    TestUnwritableFolder test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_unwritablefolder.moc"
