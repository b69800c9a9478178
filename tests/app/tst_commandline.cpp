// The program's command line, tried on the built program as a child process: help and version,
// refusals with their exit code and message, and the folder each way of starting keeps its data in.
#include "BuildInfo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Replaces "<tmp>" in each argument by the test's folder.
QStringList placed(const QStringList &arguments, const QString &tmp)
{
    QStringList out;
    for (const QString &argument : arguments)
        out << QString(argument).replace(QLatin1String("<tmp>"), tmp);
    return out;
}

// A child that is stopped when the test ends, however it ends.
struct Program
{
    // Started in the constructor and not waited for there; each test waits on it for its finish or
    // its state.
    QProcess process;

    Program(const QStringList &arguments,
            const QString &workDir,
            const QString &dataHome,
            const QProcessEnvironment &base = QProcessEnvironment::systemEnvironment())
    {
        // Each child gets an XDG_DATA_HOME inside the test folder, so the standard data folder
        // lands in the temporary tree and never in the real home; the rest of the environment
        // comes from base.
        QProcessEnvironment env = base;
        env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(workDir);
        // TILLWICK_PROGRAM is the path of the built program. start returns at once, and a failure
        // to start shows later as a failed wait.
        process.start(QStringLiteral(TILLWICK_PROGRAM), arguments);
    }
    ~Program()
    {
        // A test that stops early on a failed check still kills its child and reaps it. Waiting
        // also keeps QProcess from being destroyed while the process still runs.
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
        }
    }
};

} // namespace

class TestCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void answersAndRefusals_data();
    void answersAndRefusals();
    void dataFolder_data();
    void dataFolder();
    void printsWithoutADisplay_data();
    void printsWithoutADisplay();

private:
    // Held by pointer so that init can replace it before every test row, which deletes the
    // previous row's folder with all its contents.
    std::unique_ptr<QTemporaryDir> m_tmp;
    QString m_workDir;
    QString m_dataHome;
};

void TestCommandLine::init()
{
    m_tmp = std::make_unique<QTemporaryDir>();
    QVERIFY(m_tmp->isValid());
    m_workDir = m_tmp->filePath(QStringLiteral("work"));
    // Not made here, so the checks in answersAndRefusals can prove that nothing created it.
    m_dataHome = m_tmp->filePath(QStringLiteral("home/.local/share"));
    QVERIFY(QDir().mkpath(m_workDir));
    // An empty regular file named "file" backs the two rows with a data folder under a file or at
    // a file; it is closed when it goes out of scope.
    QFile file(m_tmp->filePath(QStringLiteral("file")));
    QVERIFY(file.open(QIODevice::WriteOnly));
}

void TestCommandLine::answersAndRefusals_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("output");   // texts the standard output holds
    QTest::addColumn<QStringList>("messages"); // texts the error output holds

    const QStringList helpTexts{"Usage:", "--data-folder <folder>", "--standard-data-folder", "--version"};
    QTest::newRow("--help") << QStringList{"--help"} << 0 << helpTexts << QStringList();
    QTest::newRow("-h") << QStringList{"-h"} << 0 << helpTexts << QStringList();
    // Even with a valid data folder given, the common checks later require that <tmp>/made was
    // never made.
    QTest::newRow("help wins over a data folder")
            << QStringList{"--data-folder", "<tmp>/made", "--help"} << 0 << helpTexts << QStringList();
    // A single expected text is later compared with the whole output, so this must be the exact
    // line, newline included.
    QTest::newRow("--version") << QStringList{"--version"} << 0
                               << QStringList{QStringLiteral("Tillwick " TILLWICK_VERSION "\n")}
                               << QStringList();

    // Exit code 2 marks every usage error; the message must name the offending option and point to
    // --help.
    QTest::newRow("unknown option") << QStringList{"--colour"} << 2 << QStringList()
                                    << QStringList{"colour", "--help"};
    QTest::newRow("data folder without a folder")
            << QStringList{"--data-folder"} << 2 << QStringList() << QStringList{"data-folder", "--help"};
    QTest::newRow("empty data folder")
            << QStringList{"--data-folder", ""} << 2 << QStringList() << QStringList{"empty"};
    QTest::newRow("both data folders")
            << QStringList{"--data-folder", "<tmp>/made", "--standard-data-folder"} << 2 << QStringList()
            << QStringList{"--data-folder", "--standard-data-folder"};
    QTest::newRow("stray argument") << QStringList{"Summary.cds"} << 2 << QStringList()
                                    << QStringList{"Summary.cds", "--help"};
    // Expected messages go through placed as well, so the message must quote the path as it was
    // typed.
    QTest::newRow("data folder under a file")
            << QStringList{"--data-folder", "<tmp>/file/data"} << 2 << QStringList()
            << QStringList{"<tmp>/file/data", "cannot be used"};
    QTest::newRow("data folder that is a file") << QStringList{"--data-folder", "<tmp>/file"} << 2
                                                << QStringList() << QStringList{"<tmp>/file", "is a file"};
}

// Each of these ends at once, starts no window and makes no data folder anywhere.
void TestCommandLine::answersAndRefusals()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QStringList, output);
    QFETCH(QStringList, messages);
    Program program(placed(arguments, m_tmp->path()), m_workDir, m_dataHome);

    // A minute leaves room for a slow start; a run that hangs fails here, and Program then kills
    // it.
    QVERIFY(program.process.waitForFinished(60000));
    QCOMPARE(program.process.exitStatus(), QProcess::NormalExit);
    const QString out = QString::fromLocal8Bit(program.process.readAllStandardOutput());
    const QString err = QString::fromLocal8Bit(program.process.readAllStandardError());
    QCOMPARE(program.process.exitCode(), exitCode);
    for (const QString &text : output)
        QVERIFY2(out.contains(text), qPrintable(out));
    for (const QString &text : placed(messages, m_tmp->path()))
        QVERIFY2(err.contains(text), qPrintable(err));
    // A refusal writes only to the error output.
    if (exitCode != 0)
        QVERIFY(out.isEmpty());
    if (output.size() == 1)
        QCOMPARE(out, output.constFirst());
    // These are the three places a data folder could appear: the one asked for, DataFiles in the
    // working folder, and the standard folder's base.
    QVERIFY(!QFileInfo::exists(m_tmp->filePath(QStringLiteral("made"))));
    QVERIFY(!QFileInfo::exists(m_workDir + QStringLiteral("/DataFiles")));
    QVERIFY(!QFileInfo::exists(m_dataHome));
}

void TestCommandLine::dataFolder_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("dataFiles"); // relative to the test's folder

    // With no option, DataFiles goes under the child's working folder, which is m_workDir.
    QTest::newRow("no option: the current folder") << QStringList() << "work/DataFiles";
    QTest::newRow("a folder made with its parents")
            << QStringList{"--data-folder", "<tmp>/new/deeper"} << "new/deeper/DataFiles";
    QTest::newRow("a folder that is there") << QStringList{"--data-folder", "<tmp>/home"} << "home/DataFiles";
    // The relative path resolves against the working folder, and the trailing slash adds no extra
    // level.
    QTest::newRow("a relative folder")
            << QStringList{"--data-folder", "relative/"} << "work/relative/DataFiles";
    // XDG_DATA_HOME followed by Tillwick, with DataFiles inside it.
    QTest::newRow("the standard folder")
            << QStringList{"--standard-data-folder"} << "home/.local/share/Tillwick/DataFiles";
}

// A program started with the option keeps its tables there and nowhere else.
void TestCommandLine::dataFolder()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, dataFiles);
    // Made beforehand, so the row "a folder that is there" really names an existing folder.
    QVERIFY(QDir().mkpath(m_tmp->filePath(QStringLiteral("home"))));
    Program program(placed(arguments, m_tmp->path()), m_workDir, m_dataHome);

    // The summary table is written as soon as the main window is made.
    const QString summary = m_tmp->filePath(dataFiles + QStringLiteral("/Summary.cds"));
    // Stops waiting as soon as the program exits, so an early exit fails at once, with its error
    // output, and does not use up the minute.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(summary) || program.process.state() == QProcess::NotRunning,
                             60000);
    QVERIFY2(QFile::exists(summary), program.process.readAllStandardError().constData());
    // The program must still be running, so writing the table was part of starting up and not a
    // step before quitting.
    QCOMPARE(program.process.state(), QProcess::Running);
    // Only the row without the option may use the working folder.
    if (dataFiles != QLatin1String("work/DataFiles"))
        QVERIFY(!QFileInfo::exists(m_workDir + QStringLiteral("/DataFiles")));
}

void TestCommandLine::printsWithoutADisplay_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("output");
    QTest::newRow("--help") << QStringLiteral("--help") << QStringLiteral("--data-folder <folder>");
    QTest::newRow("--version") << QStringLiteral("--version") << QStringLiteral("Tillwick " TILLWICK_VERSION);
}

// A terminal with no window system still gets its answer.
void TestCommandLine::printsWithoutADisplay()
{
    QFETCH(QString, argument);
    QFETCH(QString, output);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // With no display and xcb forced, a GUI start cannot succeed, so exit code 0 shows that help
    // and version are answered before any window system is needed.
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    Program program({argument}, m_workDir, m_dataHome, env);
    QVERIFY(program.process.waitForFinished(60000));
    QCOMPARE(program.process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.process.exitCode(), 0);
    const QString out = QString::fromLocal8Bit(program.process.readAllStandardOutput());
    QVERIFY2(out.contains(output), qPrintable(out));
}

// The test process itself needs no window system; only the children are GUI programs.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
