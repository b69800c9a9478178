#include "gui/app/DataFolderLock.h"

#include "gui/seams/MessageBox.h"

#include <QDir>
#include <QSysInfo>

#include <cerrno>
#include <signal.h>

namespace {
// Only a lock made on this machine can name a process that is known to be gone.
bool ownerIsGone(qint64 pid, const QString &host)
{
    if (pid <= 0 || (!host.isEmpty() && host != QSysInfo::machineHostName()))
        return false;
    return ::kill(pid_t(pid), 0) == -1 && errno == ESRCH;
}
} // namespace

DataFolderLock::DataFolderLock(const QString &dataFolder)
    : m_folder(QDir(dataFolder).absolutePath())
    , m_lock(QDir(dataFolder).absoluteFilePath(lockFileName()))
{
    // A copy may run for weeks: a lock grows stale only when its owner is gone, never with age.
    m_lock.setStaleLockTime(0);
}

QString DataFolderLock::lockFileName()
{
    return QStringLiteral(".lock");
}

DataFolderLock::Result DataFolderLock::tryTake()
{
    if (m_lock.isLocked())
        return Result::Taken;
    QDir().mkpath(m_folder);
    // A copy started by the one before it waits for that one to end.
    if (m_lock.tryLock(qEnvironmentVariableIntValue("TILLWICK_LOCK_WAIT_MS")))
        return Result::Taken;
    if (m_lock.error() != QLockFile::LockFailedError)
        return Result::Unavailable;
    qint64 pid = 0;
    QString host;
    QString app;
    if (m_lock.getLockInfo(&pid, &host, &app) && ownerIsGone(pid, host) && m_lock.removeStaleLockFile()
        && m_lock.tryLock(0))
        return Result::Taken;
    return Result::HeldByOther;
}

bool DataFolderLock::takeOrAsk(QWidget *parent)
{
    if (tryTake() != Result::HeldByOther)
        return true;
    const QMessageBox::StandardButton answer = MessageBox::question(
            parent,
            QObject::tr("Tillwick"),
            QObject::tr("Tillwick is already running with the data in %1")
                    .arg(QDir::toNativeSeparators(m_folder)),
            {{QMessageBox::Close, QObject::tr("Quit")}, {QMessageBox::Ignore, QObject::tr("Carry On")}},
            QMessageBox::Close);
    // Closing the box quits too: carrying on must be chosen.
    return answer == QMessageBox::Ignore;
}
