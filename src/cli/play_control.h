#pragma once

#include "cli/command_parser.h"
#include "control/control_server.h"
#include "model/result.h"

#include <memory>
#include <optional>

namespace tavorin::cli {

// The remote control of `play`: "--control [ADDR:]PORT", "--osc [ADDR:]PORT" and
// "--control-bind ADDR" (the address of both when theirs is not given; 127.0.0.1 by default).
class PlayControl {
public:
    static void addOptions(CommandParser& parser);
    // The server's options when --control is given; the error names the option and value.
    static std::optional<Result<ControlServerOptions>> read(const CommandParser& parser);
    // Loads (or makes) the token and starts the server; prints where it listens.
    static Result<std::unique_ptr<ControlServer>> start(DocumentSession& session,
                                                        const ControlServerOptions& options);
};

}  // namespace tavorin::cli
