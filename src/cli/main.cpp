#include "cli/cli_io.h"
#include "cli/fix_command.h"
#include "cli/play_command.h"
#include "cli/project_commands.h"
#include "cli/render_commands.h"

#include <QGuiApplication>

#include <array>
#include <memory>

using namespace tavorin::cli;

namespace {

struct Command {
    const char* name;
    const char* synopsis;
    int (*run)(const QStringList& args);
    bool drawsPictures = false;  // placeholder text needs a GUI application (without a screen)
};

constexpr std::array kCommands{
    Command{"validate", "validate FILE [--json]", runValidate},
    Command{"report", "report FILE [-o OUT]", runReport},
    Command{"sample", "sample [-o OUT]", runSample},
    Command{"stress-test", "stress-test [--canvases N] [--sources N] [--outputs N] [-o OUT]",
            runStressTest},
    Command{"format", "format FILE [-o OUT]", runFormat},
    Command{"check", "check FILE", runCheck},
    Command{"fix", "fix FILE [-o OUT]", runFix},
    Command{"play", "play FILE [--duration SECONDS]", runPlay, true},
    Command{"render",
            "render FILE (--canvas NAME-OR-ID | --output NAME-OR-ID) [--size WxH] -o OUT.png",
            runRender, true},
    Command{"placeholder", "placeholder --style RAW-VALUE --size WxH [--name TEXT] -o OUT.png",
            runPlaceholder, true},
};

void printHelp() {
    printLine(
        QStringLiteral("Usage: tavorin-cli COMMAND [ARGUMENTS]\n\n"
                       "Reads, checks, reports and plays Tavorin projects (.tvrn) without "
                       "a display.\nFILE may be - for standard input; -o writes the result "
                       "to a file atomically.\n\nCommands:"));
    for (const Command& command : kCommands) {
        printLine(QStringLiteral("  tavorin-cli %1").arg(QLatin1String(command.synopsis)));
    }
    printLine(QStringLiteral("  tavorin-cli --help | --version"));
}

const Command* findCommand(const QString& name) {
    for (const Command& command : kCommands) {
        if (name == QLatin1String(command.name)) {
            return &command;
        }
    }
    return nullptr;
}

// Without a session's runtime folder Qt's GUI layer warns once on start-up; the tool never
// shows a window, so that warning says nothing to its user.
void dropRuntimeDirWarning(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    static const QtMessageHandler qtHandler = qInstallMessageHandler(nullptr);
    if (!text.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set"))) {
        qtHandler(type, context, text);
    }
}

std::unique_ptr<QCoreApplication> makeApplication(int& argc, char** argv, bool drawsPictures) {
    if (!drawsPictures) {
        return std::make_unique<QCoreApplication>(argc, argv);
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    qInstallMessageHandler(dropRuntimeDirWarning);
    return std::make_unique<QGuiApplication>(argc, argv);
}

}  // namespace

int main(int argc, char* argv[]) {
    // The words are taken before Qt removes the options it knows itself from argv, such as
    // "--style", which the placeholder command uses.
    QStringList words;
    for (int i = 1; i < argc; ++i) {
        words.append(QString::fromLocal8Bit(argv[i]));
    }
    const Command* command = words.isEmpty() ? nullptr : findCommand(words.first());
    const auto app = makeApplication(argc, argv, command != nullptr && command->drawsPictures);
    QCoreApplication::setApplicationName(QStringLiteral("tavorin-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TAVORIN_VERSION));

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
        QStringLiteral("unknown command \"%1\" (see tavorin-cli --help)").arg(words.first()));
}
