#pragma once

#include "support/Records.h"
#include "support/ScopedWorkDir.h"

#include <QMap>
#include <QString>
#include <QVariantMap>

class QTimer;
class TableStore;

// Runs the program's windows in a fresh data folder: CreateWindows() and the main window shown,
// DestroyWindows() at the end. restart() stops and starts the program on the same folder.
class AppSession
{
public:
    AppSession();
    ~AppSession();
    AppSession(const AppSession &) = delete;
    AppSession &operator=(const AppSession &) = delete;

    // Leaves the program stopped (isRunning() false) when the user chose to quit at start.
    void start();
    void stop();
    void restart();

    bool isRunning() const { return m_running; }

    QString dataPath(const QString &fileName) const;
    ScopedWorkDir &dir() { return m_dir; }

private:
    ScopedWorkDir m_dir;
    bool m_running = false;
};

// Answers the confirmation window the next time it shows, by clicking "OK" or "Cancel". Deleting
// the returned timer withdraws the answer.
QTimer *answerConfirmation(bool ok);

// The rows of a table file of the data folder by the value of one field; of rows with the same
// value the last read stays.
QMap<QString, QVariantMap> rowsOnDiskBy(const AppSession &app, const QString &fileName, const QString &field);

// Stops the program, writes the given tables into its data folder and starts it again.
void seedAndStart(AppSession &app, const Seed &seed);
