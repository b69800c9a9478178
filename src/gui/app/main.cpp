#include "gui/app/CommandLine.h"
#include "gui/app/Tillwick.h"
#include "gui/app/Windows.h"

#include <QApplication>
#include <QIcon>

#include <algorithm>
#include <cstdio>

namespace {
// Help and version need no display: a terminal without one still answers them.
bool onlyPrints(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "-h" || arg == "--help" || arg == "-?" || arg == "--help-all" || arg == "-v"
            || arg == "--version")
            return true;
    }
    return false;
}

// Zero when the program is to run; otherwise the exit code, after printing what was asked.
int answered(const CommandLine &command)
{
    switch (command.action) {
    case CommandLine::Action::ShowHelp:
    case CommandLine::Action::ShowVersion:
        std::fputs(qPrintable(command.text), stdout);
        return 0;
    case CommandLine::Action::Refuse:
        std::fprintf(stderr, "%s\n", qPrintable(command.text));
        return 2;
    case CommandLine::Action::Run:
        break;
    }
    return -1;
}
} // namespace

int main(int argc, char *argv[])
{
    setProgramIdentity();
    if (onlyPrints(argc, argv)) {
        QCoreApplication app(argc, argv);
        return std::max(0, answered(parseCommandLine(QCoreApplication::arguments())));
    }
    QApplication app(argc, argv);
    const CommandLine command = parseCommandLine(QCoreApplication::arguments());
    if (const int code = answered(command); code >= 0)
        return code;
    if (!command.dataFolder.isEmpty()) {
        const QString error = enterDataFolder(command.dataFolder);
        if (!error.isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 2;
        }
    }

    QIcon icon;
    icon.addFile(QStringLiteral(":/icons/tillwick-48.png"));
    icon.addFile(QStringLiteral(":/icons/tillwick-128.png"));
    QApplication::setWindowIcon(icon);
    CreateWindows();
    if (!Tillwick1)
        return 0; // another copy has the data folder, and the user chose to leave it
    Tillwick1->show();
    const int code = app.exec();
    DestroyWindows();
    return code;
}
