#pragma once

#include <QString>
#include <QStringList>

// What the program was asked for on its command line.
struct CommandLine
{
    enum class Action { Run, ShowHelp, ShowVersion, Refuse };
    Action action = Action::Run;
    QString dataFolder; // the folder that holds DataFiles; empty for the current folder
    QString text;       // the help or version text, or why the command line is refused
};

// The program's name, version and desktop entry as Qt reports them.
void setProgramIdentity();

// Reads the arguments, the program's path first, as QCoreApplication::arguments() gives them.
CommandLine parseCommandLine(const QStringList &arguments);

// Where a program started from the desktop's menu keeps its DataFiles; empty when the system
// names no such place.
QString standardDataFolder();

// Makes the folder (and its parents) when missing and makes it the current directory, so
// DataFiles is made inside it. Returns why that failed, or an empty text.
QString enterDataFolder(const QString &folder);
