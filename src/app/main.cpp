/*
 * Entry point of the program: it parses the command line, answers help, version or a refused
 * command at once, optionally switches to a data folder, then builds the windows and runs the
 * event loop. Help and version text goes to standard output with exit code 0. A refusal or a
 * data-folder error goes to standard error with exit code 2.
 */
#include "app/CommandLine.h"
#include "app/Tillwick.h"
#include "app/Windows.h"

#include <QApplication>
#include <QIcon>

#include <cstdio>

int main(int argc, char *argv[])
{
    setProgramIdentity();
    QApplication app(argc, argv);
    const CommandLine command = parseCommandLine(QCoreApplication::arguments());
    switch (command.action) {
    case CommandLine::Action::ShowHelp:
    case CommandLine::Action::ShowVersion:
        // The text is written as given, with no newline added, unlike the error paths below.
        std::fputs(qPrintable(command.text), stdout);
        return 0;
    case CommandLine::Action::Refuse:
        std::fprintf(stderr, "%s\n", qPrintable(command.text));
        return 2;
    case CommandLine::Action::Run:
        break;
    }
    if (!command.dataFolder.isEmpty()) {
        // An empty string means the folder was entered; any other text is the message to print
        // before quitting.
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
    // Runs after the event loop returns and while app still exists, so the windows are torn down
    // before QApplication.
    DestroyWindows();
    return code;
}
