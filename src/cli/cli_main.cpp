#include "cli/cli_main.h"

#include "cli/cli_io.h"
#include "cli/command_table.h"
#include "control/control_token_store.h"
#include "diagnostics/tv_log.h"
#include "io/builtin/builtin_technologies.h"

#include <QGuiApplication>

#include <csignal>
#include <memory>

namespace tavorin::cli {
namespace {

const QString kVerbose = QStringLiteral("--verbose");

void printHelp() {
    printLine(
        QStringLiteral("Usage: tavorin-cli [--verbose] COMMAND [ARGUMENTS]\n\n"
                       "Reads, checks, reports and plays Tavorin projects (.tvrn) without "
                       "a display.\nFILE may be - for standard input; -o writes the result "
                       "to a file atomically.\n--verbose also shows the diagnostic log on "
                       "standard error.\n\nCommands:"));
    for (const CliCommand& command : commandTable()) {
        printLine(QStringLiteral("  tavorin-cli %1").arg(QLatin1String(command.synopsis)));
    }
    printLine(QStringLiteral("  tavorin-cli --help | --version"));
}

QtMessageHandler qtHandler = nullptr;

// Without a session's runtime folder Qt's GUI layer warns once on start-up; the tool never
// shows a window, so that warning says nothing to its user.
void dropRuntimeDirWarning(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (!text.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set")) &&
        qtHandler != nullptr) {
        qtHandler(type, context, text);
    }
}

bool hasDisplaySession() {
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

std::unique_ptr<QCoreApplication> makeApplication(int& argc, char** argv,
                                                  const CliCommand* command) {
    if (command == nullptr || !command->drawsPictures) {
        return std::make_unique<QCoreApplication>(argc, argv);
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        // Each platform in the list is tried in turn; one that cannot connect gives way.
        qputenv("QT_QPA_PLATFORM", command->listsScreens && hasDisplaySession()
                                       ? "xcb;wayland;offscreen"
                                       : "offscreen");
    }
    qtHandler = qInstallMessageHandler(dropRuntimeDirWarning);
    return std::make_unique<QGuiApplication>(argc, argv);
}

int runWords(const QStringList& words, const CliCommand* command) {
    if (command != nullptr) {
        return command->run(words.mid(1));
    }
    if (words.isEmpty() || words.first() == QLatin1String("--help") ||
        words.first() == QLatin1String("-h") || words.first() == QLatin1String("help")) {
        printHelp();
        return words.isEmpty() ? kExitError : kExitOk;
    }
    if (words.first() == QLatin1String("--version")) {
        printLine(QStringLiteral("tavorin-cli %1").arg(QStringLiteral(TAVORIN_VERSION)));
        return kExitOk;
    }
    return fail(
        QStringLiteral("unknown command %1 (see tavorin-cli --help)").arg(quoted(words.first())));
}

}  // namespace

int runCli(int argc, char** argv) {
    // A reader that goes away (a closed pipe, `| head`) makes writes fail with EPIPE, which each
    // command reports, instead of ending the process silently.
    std::signal(SIGPIPE, SIG_IGN);
    // The words are taken before Qt removes the options it knows itself from argv, such as
    // "--style", which the placeholder command uses.
    QStringList words;
    for (int i = 1; i < argc; ++i) {
        words.append(QString::fromLocal8Bit(argv[i]));
    }
    if (words.removeAll(kVerbose) > 0) {
        setLogToStandardError(true);
    }
    const CliCommand* command = words.isEmpty() ? nullptr : findCommand(words.first());
    const auto app = makeApplication(argc, argv, command);
    QCoreApplication::setApplicationName(QStringLiteral("tavorin-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TAVORIN_VERSION));
    installUserTokenSource([] { return ControlTokenStore().loadOrCreate(); });

    const int status = runWords(words, command);
    if (std::optional<Error> error = finishStandardOutput()) {
        return fail(error->description);
    }
    return status;
}

}  // namespace tavorin::cli
