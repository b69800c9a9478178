#pragma once

#include <QByteArray>
#include <QString>

// Runs sql on the SQLite file at path, as another program would change a table file; the error
// SQLite gives, or an empty text.
QString runSqlOn(const QString &path, const QByteArray &sql);
