/*
 * Starts this test executable again with the system environment plus one variable and any
 * adjustments, waits for it, and returns how it ended and what it printed.
 */
#include "support/ChildRun.h"

#include <QCoreApplication>
#include <QProcess>

ChildRun runThisProgramWith(const char *variable,
                            const QString &value,
                            int timeoutMs,
                            const std::function<void(QProcessEnvironment &)> &adjust)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(variable), value);
    if (adjust)
        adjust(env);
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), QStringList());
    ChildRun run;
    // False on a timeout, a failed start or a crash; exitCode is read in every case.
    run.finished = child.waitForFinished(timeoutMs) && child.exitStatus() == QProcess::NormalExit;
    run.exitCode = child.exitCode();
    run.output = child.readAllStandardOutput();
    return run;
}
