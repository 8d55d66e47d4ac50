/*
 * Holds the fixed table of tavorin-cli commands and finds a command by its exact name. Each entry
 * gives the name, the synopsis printed by --help and the function that runs it; the first flag
 * after the function is drawsPictures, which makes the tool start a GUI application. Synopses that
 * take more than one line continue after a newline and spaces, so the following lines print
 * indented under the first in --help. The table's order is the order in which --help lists the
 * commands.
 */
#include "cli/command_table.h"

#include "cli/control_token_command.h"
#include "cli/frames_commands.h"
#include "cli/node_command.h"
#include "cli/devices_command.h"
#include "cli/doctor_command.h"
#include "cli/fix_command.h"
#include "cli/play_command.h"
#include "cli/project_commands.h"
#include "cli/render_commands.h"
#include "cli/wall_command.h"

#include <array>

namespace tavorin::cli {
namespace {

// A new command is one line here.
constexpr std::array kCommands{
    CliCommand{"validate", "validate FILE [--json]", runValidate},
    CliCommand{"report", "report FILE [-o OUT]", runReport},
    CliCommand{"sample", "sample [-o OUT]", runSample},
    CliCommand{"stress-test", "stress-test [--canvases N] [--sources N] [--outputs N] [-o OUT]",
               runStressTest},
    CliCommand{"wall",
               "wall --rows R --columns C --panel WxH [--panel-mm WxH --gap-mm HxV | --overlap PX]\n"
               "               [--rotate 90] [--output-type ndi_output] [--name TEXT] [--nodes]\n"
               "               -o FILE",
               runWall},
    CliCommand{"format", "format FILE [-o OUT]", runFormat},
    CliCommand{"check", "check FILE", runCheck},
    CliCommand{"fix", "fix FILE [-o OUT]", runFix},
    CliCommand{"play",
               "play FILE [--duration SECONDS] [--stats FILE] [--synthetic-sources N]\n"
               "               [--control [ADDR:]PORT [--osc [ADDR:]PORT] [--control-bind ADDR]]",
               runPlay, true, true},
    CliCommand{"control-token", "control-token [--renew]", runControlToken},
    CliCommand{"render",
               "render FILE (--canvas NAME-OR-ID | --output NAME-OR-ID) [--size WxH] -o OUT.png",
               runRender, true},
    CliCommand{"placeholder", "placeholder --style RAW-VALUE --size WxH [--name TEXT] -o OUT.png",
               runPlaceholder, true},
    CliCommand{"frames",
               "frames list [--json] | frames grab NAME [-o OUT.png] [--timeout S] |\n"
               "               frames publish NAME [--pattern STYLE] [--size WxH] [--duration S]",
               runFrames, true},
    CliCommand{"devices", "devices [--json] [--watch] [--interval SECONDS]", runDevices, true, true},
    CliCommand{"doctor", "doctor [FILE] [--json]", runDoctor, true, true},
    CliCommand{"node", "node [--name NAME] [--control [ADDR:]PORT] [--duration SECONDS]", runNode, true, true},
};

}  // namespace

// The std::array has static storage, so the returned span stays valid for the whole run.
std::span<const CliCommand> commandTable() {
    return kCommands;
}

const CliCommand* findCommand(const QString& name) {
    // Linear search by exact, case-sensitive name; words such as --help or a misspelt command
    // match nothing and give null.
    for (const CliCommand& command : kCommands) {
        if (name == QLatin1String(command.name)) {
            return &command;
        }
    }
    return nullptr;
}

}  // namespace tavorin::cli
