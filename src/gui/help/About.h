#pragma once

#include <QString>

class QWidget;

// The text of the About box: the version, where the data lives (dataFolder, shown as an
// absolute path), the licence and the versions of Qt and SQLite the program runs on.
QString aboutText(const QString &dataFolder);

// Shows the About box over parent.
void showAbout(QWidget *parent, const QString &dataFolder);
