/*
 * Sets the program's name, version and desktop identity, then turns the command-line arguments
 * into a CommandLine: run, show help, show version or refuse with a reason. A run may name a data
 * folder, either given with --data-folder or taken from the system's standard place, and
 * enterDataFolder then creates that folder and makes it current. setProgramIdentity must come
 * before parseCommandLine, because QStandardPaths builds the application data location from the
 * application name and organization details.
 */
#include "gui/app/CommandLine.h"

#include "BuildInfo.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QStandardPaths>

#include <filesystem>
#include <system_error>

namespace {
// Free functions have no QObject::tr, so texts are translated under the "CommandLine" context.
QString tr(const char *text)
{
    return QCoreApplication::translate("CommandLine", text);
}

// A refusal carries no folder; its reason travels in text.
CommandLine refuse(const QString &why)
{
    return {CommandLine::Action::Refuse, QString(), why};
}
} // namespace

void setProgramIdentity()
{
    QCoreApplication::setApplicationName(QStringLiteral("Tillwick"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TILLWICK_VERSION));
    // A domain but no organization name: the name would put the standard data folder one
    // level deeper, in Tillwick/Tillwick.
    QCoreApplication::setOrganizationDomain(QStringLiteral("tillwick.org"));
    QGuiApplication::setDesktopFileName(QStringLiteral(TILLWICK_APP_ID));
}

CommandLine parseCommandLine(const QStringList &arguments)
{
    // Worked out first because the help text for --standard-data-folder shows this folder.
    const QString standard = standardDataFolder();
    QCommandLineParser parser;
    parser.setApplicationDescription(
            tr("Keeps track of your stocks, mutual funds and ETFs. Without an option it keeps its "
               "data in DataFiles in the current folder."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption dataFolder(
            QStringLiteral("data-folder"),
            tr("Keep the data in DataFiles in <folder>, which is made when missing."),
            tr("folder"));
    const QCommandLineOption standardFolder(
            QStringLiteral("standard-data-folder"),
            tr("Keep the data in DataFiles in your own data folder (%1), as the desktop menu's "
               "entry does.")
                    .arg(standard.isEmpty() ? tr("none on this system")
                                            : QDir::toNativeSeparators(standard)));
    parser.addOption(dataFolder);
    parser.addOption(standardFolder);

    // The hint names the program by the file name of its path, falling back to "tillwick" when the
    // list is empty.
    const QString program = QFileInfo(arguments.value(0, QStringLiteral("tillwick"))).fileName();
    const QString askForHelp = tr("Run \"%1 --help\" to see the options.").arg(program);
    if (!parser.parse(arguments))
        return refuse(parser.errorText() + QLatin1Char('\n') + askForHelp);
    // Help wins over version, and both win over stray arguments and clashing folder options, which
    // are checked only afterwards.
    if (parser.isSet(help))
        return {CommandLine::Action::ShowHelp, QString(), parser.helpText()};
    if (parser.isSet(version)) {
        return {CommandLine::Action::ShowVersion,
                QString(),
                QCoreApplication::applicationName() + QLatin1Char(' ')
                        + QCoreApplication::applicationVersion() + QLatin1Char('\n')};
    }
    if (!parser.positionalArguments().isEmpty()) {
        return refuse(tr("Unexpected argument \"%1\".").arg(parser.positionalArguments().constFirst())
                      + QLatin1Char('\n') + askForHelp);
    }
    if (parser.isSet(dataFolder) && parser.isSet(standardFolder))
        return refuse(tr("Give either --data-folder or --standard-data-folder, not both."));

    CommandLine command;
    if (parser.isSet(dataFolder)) {
        command.dataFolder = parser.value(dataFolder);
        // "--data-folder=" gives an empty value; it is refused rather than read as the current
        // folder, which an empty dataFolder means.
        if (command.dataFolder.isEmpty())
            return refuse(tr("The data folder given with --data-folder is empty."));
    } else if (parser.isSet(standardFolder)) {
        if (standard.isEmpty())
            return refuse(
                    tr("This system names no data folder for your programs; give one with --data-folder."));
        command.dataFolder = standard;
    }
    // With neither folder option, the result is Run with an empty dataFolder, so the current
    // folder is used.
    return command;
}

QString standardDataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

QString enterDataFolder(const QString &folder)
{
    // A relative folder is resolved against the current directory and cleaned, e.g. "a/../b" from
    // /home/u becomes /home/u/b.
    const QString absolute = QDir::cleanPath(QDir::current().absoluteFilePath(folder));
    const QFileInfo info(absolute);
    if (info.exists() && !info.isDir())
        return tr("The data folder %1 is a file, not a folder.").arg(QDir::toNativeSeparators(absolute));
    // QFile::encodeName gives the local 8-bit form of the name that std::filesystem expects.
    const std::filesystem::path path(QFile::encodeName(absolute).toStdString());
    std::error_code error;
    // The error_code form does not throw, and an existing directory is not an error; the directory
    // is entered only if creating it succeeded, and either failure's message is reported.
    std::filesystem::create_directories(path, error);
    if (!error)
        std::filesystem::current_path(path, error);
    if (error) {
        return tr("The data folder %1 cannot be used: %2.")
                .arg(QDir::toNativeSeparators(absolute), QString::fromLocal8Bit(error.message()));
    }
    return QString();
}
