#include "FuzzScratch.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {
// SQLite syncs every commit to disk; in memory the sync costs nothing and inputs run many times faster.
QString scratchTemplate()
{
    const QFileInfo shm(QStringLiteral("/dev/shm"));
    const QString base = shm.isDir() && shm.isWritable() ? shm.filePath() : QDir::tempPath();
    return base + QStringLiteral("/tillwick-fuzz-XXXXXX");
}
} // namespace

QString freshTablePath()
{
    static QTemporaryDir dir(scratchTemplate());
    static int inputs = 0;
    // Rows a store could not write stay in memory for the next store on the same file; a name of
    // its own keeps each input from seeing the last one's rows.
    const QString previous = dir.filePath(QStringLiteral("%1.cds").arg(inputs));
    for (const char *suffix : {"", "-journal", "-wal", "-shm"})
        QFile::remove(previous + QLatin1String(suffix));
    return dir.filePath(QStringLiteral("%1.cds").arg(++inputs));
}
