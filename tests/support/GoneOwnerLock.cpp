#include "support/GoneOwnerLock.h"

#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>

namespace {
// The id of a process that has ended and been reaped.
qint64 deadPid()
{
    QProcess process;
    process.start(QStringLiteral("/bin/true"));
    if (!process.waitForStarted())
        return 0;
    const qint64 pid = process.processId();
    process.waitForFinished();
    return pid;
}
} // namespace

bool writeLockOfGoneProcess(const QString &lockPath, const QString &host)
{
    const qint64 pid = deadPid();
    if (pid <= 0)
        return false;
    // A real lock gives the form; only the owner is replaced.
    const QString templatePath = lockPath + QStringLiteral(".template");
    QLockFile real(templatePath);
    if (!real.tryLock(0))
        return false;
    QFile made(templatePath);
    if (!made.open(QIODevice::ReadOnly))
        return false;
    QList<QByteArray> lines = made.readAll().split('\n');
    made.close();
    real.unlock();
    lines[0] = QByteArray::number(pid);
    if (!host.isEmpty()) {
        // The host's name, and its machine and boot ids where the form has them.
        for (int i = 2; i < lines.size(); ++i) {
            if (!lines[i].isEmpty())
                lines[i] = host.toUtf8();
        }
    }
    const QByteArray bytes = lines.join('\n');
    QFile file(lockPath);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}
