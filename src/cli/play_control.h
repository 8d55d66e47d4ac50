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
    struct Endpoint {
        std::optional<QHostAddress> address;  // none when only the port was given
        quint16 port = 0;
    };
    // "9410", "127.0.0.1:9410", "[::1]:9410", ":9410"; nothing when it is none of these.
    static std::optional<Endpoint> parseEndpoint(const QString& text);

    static void addOptions(CommandParser& parser);
    // The server's options when --control is given; the error names the option and value.
    static std::optional<Result<ControlServerOptions>> read(const CommandParser& parser);
    // Loads (or makes) the token and starts the server; prints where it listens.
    static Result<std::unique_ptr<ControlServer>> start(DocumentSession& session,
                                                        const ControlServerOptions& options);
};

}  // namespace tavorin::cli
