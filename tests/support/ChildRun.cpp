#include "support/ChildRun.h"

#include <QCoreApplication>
#include <QProcess>

ChildRun runThisProgramWith(const char *variable, const QString &value, int timeoutMs)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(variable), value);
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), QStringList());
    ChildRun run;
    run.finished = child.waitForFinished(timeoutMs) && child.exitStatus() == QProcess::NormalExit;
    run.exitCode = child.exitCode();
    run.output = child.readAllStandardOutput();
    return run;
}
