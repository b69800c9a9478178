/*
 * Builds the About text from the program version, the data folder and the Qt and SQLite versions
 * the program runs on, and shows it in a message box over the given parent.
 */
#include "gui/help/About.h"

#include "BuildInfo.h"
#include "gui/seams/MessageBox.h"

#include <QCoreApplication>
#include <QDir>

#include <sqlite3.h>

namespace {
QString tr(const char *text)
{
    return QCoreApplication::translate("About", text);
}
} // namespace

QString aboutText(const QString &dataFolder)
{
    // A relative folder is resolved against the working directory and cleaned, so "data/../x"
    // shows as an absolute path with native separators.
    const QString folder = QDir::toNativeSeparators(QDir::cleanPath(QDir(dataFolder).absolutePath()));
    return tr("Tillwick %1\n"
              "Keeps track of your stocks, mutual funds and ETFs on your own computer.\n"
              "\n"
              "Your data: %2\n"
              "\n"
              "Distributed under the MIT License.\n"
              "Runs on Qt %3 and SQLite %4.")
            .arg(QStringLiteral(TILLWICK_VERSION),
                 folder,
                 QString::fromLatin1(qVersion()),
                 QString::fromLatin1(sqlite3_libversion()));
}

void showAbout(QWidget *parent, const QString &dataFolder)
{
    MessageBox::about(parent, tr("About Tillwick"), aboutText(dataFolder));
}
