/*
 * Routes the program's open, save and folder dialogs through one point: a name set beforehand with
 * setNextFileName answers the next dialog of any of the three kinds, and otherwise the Qt dialog
 * is shown. Each call records its filter for lastFilter, including an empty one for the folder
 * dialog.
 */
#include "gui/seams/FileDialog.h"

#include <QFileDialog>

#include <optional>
#include <utility>

namespace {
// Empty optional means no answer is waiting, which is not the same as a waiting empty name.
std::optional<QString> g_nextFileName;
QString g_lastFilter;
} // namespace

void FileDialog::setNextFileName(const QString &fileName)
{
    g_nextFileName = fileName;
}

QString FileDialog::lastFilter()
{
    return g_lastFilter;
}

std::optional<QString> FileDialog::takeAnswer(const QString &filter)
{
    g_lastFilter = filter;
    // The exchange empties the slot, so one set name answers exactly one dialog and the dialogs
    // after it show again.
    return std::exchange(g_nextFileName, std::nullopt);
}

QString FileDialog::getOpenFileName(QWidget *parent,
                                    const QString &caption,
                                    const QString &dir,
                                    const QString &filter)
{
    if (const auto answer = takeAnswer(filter))
        return *answer;
    return QFileDialog::getOpenFileName(parent, caption, dir, filter);
}

QString FileDialog::getSaveFileName(QWidget *parent,
                                    const QString &caption,
                                    const QString &dir,
                                    const QString &filter)
{
    if (const auto answer = takeAnswer(filter))
        return *answer;
    return QFileDialog::getSaveFileName(parent, caption, dir, filter);
}

QString FileDialog::getExistingDirectory(QWidget *parent, const QString &caption, const QString &dir)
{
    if (const auto answer = takeAnswer(QString()))
        return *answer;
    return QFileDialog::getExistingDirectory(parent, caption, dir);
}
