/*
 * Opens a SQLite file, runs a batch of SQL on it and closes it again, turning any failure into
 * SQLite's message text.
 */
#include "support/SqlFile.h"

#include <QFile>

#include <sqlite3.h>

QString runSqlOn(const QString &path, const QByteArray &sql)
{
    sqlite3 *db = nullptr;
    // The handle is closed even when the open fails.
    if (sqlite3_open(QFile::encodeName(path).constData(), &db) != SQLITE_OK) {
        const QString message = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_close(db);
        return message;
    }
    char *error = nullptr;
    const int rc = sqlite3_exec(db, sql.constData(), nullptr, nullptr, &error);
    const QString message = rc == SQLITE_OK ? QString() : QString::fromUtf8(error ? error : "SQL failed");
    sqlite3_free(error);
    sqlite3_close(db);
    return message;
}
