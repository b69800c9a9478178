#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdlib>

class StringGrid;

// Drives the main window as a user does.
QStringList topLines();          // texts of the account lines of the tree
void clickAccountLine(int line); // a click on the line-th account of the tree
void clickGridRow(StringGrid *grid, int row);
void chooseStyle(const QString &name); // a click on the name in the style list
QString cell(StringGrid *grid, int row, int column);
// Types text into a cell through its editor and ends the edit with Enter.
void editCell(StringGrid *grid, int row, int column, const QString &text);
// Waits in the event loop until no quote run, All Quotes, single quote or name retrieval goes on,
// the Quote button reads "Quote" again and the run is gone; false when that did not come in time.
[[nodiscard]] bool quotesDone(int timeoutMs = 30000);

// The main window's control or object of that object name, as a user or an outside driver finds
// it; a missing one stops the test with its name.
QObject *findControl(const char *name, const QMetaObject &type);
template<typename T>
T *control(const char *name)
{
    return static_cast<T *>(findControl(name, T::staticMetaObject));
}
// A series of the Graphs tab's charts by its object name (the charts own their series).
QObject *findChartSeries(const char *name, const QMetaObject &type);
template<typename T>
T *chartSeries(const char *name)
{
    return static_cast<T *>(findChartSeries(name, T::staticMetaObject));
}
