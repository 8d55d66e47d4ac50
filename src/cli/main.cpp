#include "cli_io.h"
#include "play_command.h"
#include "project_commands.h"
#include "render_commands.h"

#include <QGuiApplication>

#include <array>

using namespace tavorin::cli;

namespace {

struct Command {
    const char* name;
    const char* synopsis;
    int (*run)(const QStringList& args);
};

constexpr std::array kCommands{
    Command{"validate", "validate FILE [--json]", runValidate},
    Command{"report", "report FILE [-o OUT]", runReport},
    Command{"sample", "sample [-o OUT]", runSample},
    Command{"stress-test", "stress-test [--canvases N] [--sources N] [--outputs N] [-o OUT]",
            runStressTest},
    Command{"format", "format FILE [-o OUT]", runFormat},
    Command{"check", "check FILE", runCheck},
    Command{"play", "play FILE [--duration SECONDS]", runPlay},
    Command{"render",
            "render FILE (--canvas NAME-OR-ID | --output NAME-OR-ID) [--size WxH] -o OUT.png",
            runRender},
    Command{"placeholder", "placeholder --style RAW-VALUE --size WxH [--name TEXT] -o OUT.png",
            runPlaceholder},
};

void printHelp() {
    printLine(QStringLiteral("Usage: tavorin-cli COMMAND [ARGUMENTS]\n\n"
                             "Reads, checks, reports and plays Tavorin projects (.tvrn) without "
                             "a display.\nFILE may be - for standard input; -o writes the result "
                             "to a file atomically.\n\nCommands:"));
    for (const Command& command : kCommands) {
        printLine(QStringLiteral("  tavorin-cli %1").arg(QLatin1String(command.synopsis)));
    }
    printLine(QStringLiteral("  tavorin-cli --help | --version"));
}

}  // namespace

int main(int argc, char* argv[]) {
    // The tool never opens a window; pictures it draws need a GUI application without a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // The words are taken before Qt removes the options it knows itself from argv, such as
    // "--style", which the placeholder command uses.
    QStringList words;
    for (int i = 1; i < argc; ++i) {
        words.append(QString::fromLocal8Bit(argv[i]));
    }
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("tavorin-cli"));
    QGuiApplication::setApplicationVersion(QStringLiteral(TAVORIN_VERSION));

    if (words.isEmpty() || words.first() == QLatin1String("--help") ||
        words.first() == QLatin1String("-h") || words.first() == QLatin1String("help")) {
        printHelp();
        return words.isEmpty() ? kExitError : kExitOk;
    }
    if (words.first() == QLatin1String("--version")) {
        printLine(QStringLiteral("tavorin-cli %1").arg(QStringLiteral(TAVORIN_VERSION)));
        return kExitOk;
    }
    for (const Command& command : kCommands) {
        if (words.first() == QLatin1String(command.name)) {
            return command.run(words.mid(1));
        }
    }
    return fail(QStringLiteral("unknown command \"%1\" (see tavorin-cli --help)").arg(words.first()));
}
