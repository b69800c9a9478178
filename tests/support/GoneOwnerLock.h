#pragma once

#include <QString>

// Writes at lockPath a lock file as a copy of the program leaves it when it crashes: in QLockFile's
// own form, naming a process that has ended. A host name other than this machine's makes it a
// lock from another machine. False when the file could not be made.
bool writeLockOfGoneProcess(const QString &lockPath, const QString &host = QString());
