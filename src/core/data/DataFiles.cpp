/*
 * Builds the paths for the data and style folders and opens the main window's tables through
 * TableStore, starting an empty table when a file is absent. Each open goes through
 * openOrCreateTable, so a store that is already open is left as it is. Index field names are set
 * before the open, so a table opens in its order. The Summary file is opened by two stores on one
 * path, and an options file of another layout is replaced by a new one. One process-wide size,
 * which tests set, decides which history files are read in the background.
 */
#include "core/data/DataFiles.h"

#include "BuildInfo.h"

#include "core/data/Layouts.h"
#include "core/data/TableStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

DataPaths dataPathsForCurrentDir()
{
    DataPaths p;
    p.HELPPATH = QDir::currentPath();
    // FILE_DELIM stays empty because ROOTPATH already ends in "/", so tablePath gives ROOTPATH
    // followed directly by the file name.
    p.FILE_DELIM = QString();
    p.FILE_DELIM2 = QLatin1Char('/');
    p.ROOTPATH = p.HELPPATH + QStringLiteral("/DataFiles/");
    // applicationDirPath needs an application object; without one, the current directory stands in
    // for the program's folder.
    const QString programDir
            = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : p.HELPPATH;
    p.STYLE_PATH = styleFolderFor(programDir);
    return p;
}

QString styleFolderFor(const QString &programDir)
{
    const QString beside = programDir + QStringLiteral("/Styles/");
    // The install folder is given relative to the program's folder; cleanPath resolves "." and
    // ".." parts so the isDir test below sees a plain path.
    const QString installed
            = QDir::cleanPath(programDir + QLatin1Char('/') + QStringLiteral(TILLWICK_INSTALLED_STYLES))
              + QLatin1Char('/');
    // With neither there, the message about a missing style names the folder beside the program.
    return !QFileInfo(beside).isDir() && QFileInfo(installed).isDir() ? installed : beside;
}

void makeDataFolder(const DataPaths &paths)
{
    QDir().mkpath(paths.ROOTPATH);
}

namespace {
// 4 MiB by default; one value for the whole process, which setHistoryBackgroundBytes overwrites
// without any check.
qint64 g_historyBackgroundBytes = 4 * 1024 * 1024;
} // namespace

qint64 historyBackgroundBytes()
{
    return g_historyBackgroundBytes;
}

void setHistoryBackgroundBytes(qint64 bytes)
{
    g_historyBackgroundBytes = bytes;
}

bool openOrCreateTable(TableStore &store, const QString &path)
{
    if (store.isOpen())
        return true;
    // The file name is set before the existence test so that createDataSet starts the empty table
    // on path.
    store.setFileName(path);
    if (!QFileInfo::exists(path))
        return store.createDataSet();
    return store.open();
}

namespace {
bool openOrCreate(TableStore &store, const QString &path, const QString &order = QString())
{
    // An empty order leaves the store's index field names as they were, as for the options table.
    if (!order.isEmpty())
        store.setIndexFieldNames(order);
    return openOrCreateTable(store, path);
}
} // namespace

bool OpenDataFile(const DataPaths &paths, TableStore &ClientDataSet1, TableStore &ClientDataSet6)
{
    const QString path = paths.tablePath(TableFileName::Summary);
    const QString order = QStringLiteral("AccountNo;Symbol");
    bool ok = true;
    // Both stores get the order before either is opened, even a store that is already open.
    ClientDataSet1.setIndexFieldNames(order);
    ClientDataSet6.setIndexFieldNames(order);
    if (!ClientDataSet1.isOpen()) {
        ClientDataSet1.setFileName(path);
        if (!QFileInfo::exists(path)) {
            // A new Summary table is written at once so that the file exists when ClientDataSet6
            // opens the same path below.
            ok = ClientDataSet1.createDataSet() && ClientDataSet1.write();
        } else {
            ok = ClientDataSet1.open();
        }
    }
    ClientDataSet6.setFileName(path);
    // The second store is opened even when the first failed, and a failure of either gives false.
    if (!ClientDataSet6.isOpen())
        ok = ClientDataSet6.open() && ok;
    return ok;
}

bool OpenDataFile2(const DataPaths &paths, TableStore &ClientDataSet2)
{
    return openOrCreate(ClientDataSet2,
                        paths.tablePath(TableFileName::Purchases),
                        QStringLiteral("AccountNo;Symbol;TransactionDate"));
}

QString historyOrder()
{
    return QStringLiteral("AccountNo;Symbol;LastUpdated");
}

bool OpenDataFile3(const DataPaths &paths, TableStore &ClientDataSet3)
{
    return openOrCreate(ClientDataSet3, paths.tablePath(TableFileName::History), historyOrder());
}

bool OpenDataFile8(const DataPaths &paths, TableStore &ClientDataSet8)
{
    return openOrCreate(ClientDataSet8, paths.tablePath(TableFileName::HistoryArcv), historyOrder());
}

bool OpenAccountsFile(const DataPaths &paths, TableStore &ClientDataSet4)
{
    return openOrCreate(
            ClientDataSet4, paths.tablePath(TableFileName::Accounts), QStringLiteral("AccountNo"));
}

bool OpenOptionsFile(const DataPaths &paths,
                     TableStore &ClientDataSet5,
                     const std::function<void()> &loadOptions)
{
    const QString path = paths.tablePath(TableFileName::Options);
    bool ok = openOrCreate(ClientDataSet5, path);
    // Only a layout mismatch is recovered; any other failure leaves the file on disk.
    if (!ok && ClientDataSet5.lastErrorKind() == TableStore::ErrorKind::OtherLayout) {
        // Options of an earlier version: start again from the defaults.
        ClientDataSet5.close();
        QFile::remove(path);
        ok = ClientDataSet5.createDataSet();
    }
    // This runs even when the open failed, so the options store always ends with a current row, in
    // edit or in insert state.
    if (ClientDataSet5.recordCount() > 0) {
        ClientDataSet5.first();
        if (loadOptions)
            loadOptions();
        ClientDataSet5.edit();
    } else {
        ClientDataSet5.append();
    }
    return ok;
}
