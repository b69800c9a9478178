#pragma once

#include <QLockFile>
#include <QString>

class QWidget;

// Keeps a second running copy of the program off the data folder that one copy is using: two
// copies writing the same tables would each write over the other's changes. A lock left behind
// by a copy that has ended without releasing it (a crash) is taken over.
class DataFolderLock
{
public:
    enum class Result { Taken, HeldByOther, Unavailable };

    explicit DataFolderLock(const QString &dataFolder);
    DataFolderLock(const DataFolderLock &) = delete;
    DataFolderLock &operator=(const DataFolderLock &) = delete;

    // Unavailable: the lock file cannot be made (a read-only folder); no copy is known to hold it.
    Result tryTake();
    bool isTaken() const { return m_lock.isLocked(); }
    void release() { m_lock.unlock(); }

    // Takes the lock; when another copy holds it, asks whether to quit (Close) or carry on
    // (Ignore). True when the program should go on: the lock is taken, cannot be made, or the
    // user chose to carry on.
    bool takeOrAsk(QWidget *parent);

    static QString lockFileName();

private:
    QString m_folder;
    QLockFile m_lock;
};
