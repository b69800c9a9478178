#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>

#include <functional>

// Runs this test program again as a child with one environment variable set, for work that needs
// limits of its own (memory, file size) or may end its process; the child's main() looks for it.
struct ChildRun
{
    bool finished = false; // ended normally, within the time
    int exitCode = -1;
    QByteArray output; // what it printed
};
// adjust may change the child's environment further.
ChildRun runThisProgramWith(const char *variable,
                            const QString &value,
                            int timeoutMs = 120000,
                            const std::function<void(QProcessEnvironment &)> &adjust = {});
