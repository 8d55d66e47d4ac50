#include "cli/node_command.h"

#include "cli/cli_io.h"
#include "cli/command_parser.h"
#include "cli/play_control.h"
#include "cli/termination_signals.h"
#include "control/control_token_store.h"
#include "control/http_api_server.h"
#include "node/node_announcer.h"
#include "node/node_api.h"
#include "node/node_screen_player.h"
#include "node/node_service.h"

#include <QCoreApplication>
#include <QSysInfo>
#include <QTimer>

#include <utility>

namespace tavorin::cli {
namespace {

constexpr quint16 kDefaultNodePort = 9420;
const char* const kTokenVariable = "TAVORIN_NODE_TOKEN";

struct NodeOptions {
    QString name;
    ControlServerOptions server;
    std::optional<int> durationMs;
};

std::optional<QString> readOptions(const CommandParser& parser, NodeOptions& options) {
    const QString name = QStringLiteral("name");
    const QString control = QStringLiteral("control");
    options.name = parser.isSet(name) ? parser.value(name).trimmed() : QSysInfo::machineHostName();
    if (options.name.isEmpty()) {
        return QStringLiteral("node: --name needs a name that is not empty");
    }
    const QString duration = QStringLiteral("duration");
    if (parser.isSet(duration)) {
        options.durationMs = parseDurationMs(parser.value(duration));
        if (!options.durationMs) {
            return QStringLiteral("node: --duration needs a number of seconds greater than 0, "
                                  "not %1")
                .arg(quoted(parser.value(duration)));
        }
    }
    options.server.httpPort = kDefaultNodePort;
    if (parser.isSet(control)) {
        const auto endpoint = PlayControl::parseEndpoint(parser.value(control));
        if (!endpoint) {
            return QStringLiteral("node: --control needs a port such as 9420 or "
                                  "0.0.0.0:9420, not %1")
                .arg(quoted(parser.value(control)));
        }
        options.server.httpAddress = endpoint->address.value_or(options.server.httpAddress);
        options.server.httpPort = endpoint->port;
    }
    return std::nullopt;
}

// TAVORIN_NODE_TOKEN when set, otherwise the user's control token (made when there is none).
Result<QString> nodeToken() {
    const QString given = qEnvironmentVariable(kTokenVariable).trimmed();
    if (!given.isEmpty()) {
        return given;
    }
    return ControlTokenStore().loadOrCreate();
}

QString hostText(const QHostAddress& address) {
    return address.protocol() == QAbstractSocket::IPv6Protocol
               ? QLatin1Char('[') + address.toString() + QLatin1Char(']')
               : address.toString();
}

void printScreens(const NodeService& node) {
    if (node.screens().isEmpty()) {
        printLine(QStringLiteral("No screens: nothing can be shown (is DISPLAY set?)"));
    }
    for (const NodeScreen& screen : node.screens()) {
        printLine(QStringLiteral("Screen %1: %2 — %3×%4 at %5 Hz")
                      .arg(screen.index)
                      .arg(screen.name)
                      .arg(screen.pixels.width())
                      .arg(screen.pixels.height())
                      .arg(screen.refreshHz));
    }
}

int serve(const NodeOptions& options) {
    auto termination = TerminationSignals::install();
    if (!termination) {
        return fail(QStringLiteral("node: %1").arg(termination.error().description));
    }
    const Result<QString> token = nodeToken();
    if (!token) {
        return fail(QStringLiteral("node: %1").arg(token.error().description));
    }
    NodeService node(options.name, NodeScreenPlayer::systemScreens());
    NodeApi api(node);
    HttpApiServer server(api, token.value(), options.server);
    if (auto error = server.listenHttp()) {
        fail(QStringLiteral("node: --control: %1").arg(*error));
        return kExitIssues;
    }
    node.setControlPort(server.httpPort());
    printScreens(node);
    printLine(QStringLiteral("Node \"%1\" listening on http://%2:%3/")
                  .arg(options.name, hostText(options.server.httpAddress))
                  .arg(server.httpPort()));
    NodeAnnouncer announcer;
    auto notAnnounced = [name = options.name, said = false](const QString& reason) mutable {
        if (!std::exchange(said, true)) {
            printLine(QStringLiteral("Node \"%1\" is not announced on the network: %2")
                          .arg(name, reason));
            flushStandardOutput();
        }
    };
    QObject::connect(&announcer, &NodeAnnouncer::failed, notAnnounced);
    if (auto problem = announcer.announce(node)) {
        notAnnounced(*problem);
    } else {
        printLine(QStringLiteral("Announced on the network as %1")
                      .arg(QLatin1String(NodeAnnouncer::kServiceType)));
    }
    flushStandardOutput();
    QObject::connect(termination.value().get(), &TerminationSignals::received, qApp,
                     &QCoreApplication::quit);
    if (options.durationMs) {
        QTimer::singleShot(*options.durationMs, qApp, &QCoreApplication::quit);
    }
    QCoreApplication::exec();
    return kExitOk;
}

}  // namespace

int runNode(const QStringList& args) {
    CommandParser parser(QStringLiteral("node"));
    parser.addValueOption({QStringLiteral("name")}, QStringLiteral("NAME"),
                          QStringLiteral("The node's name for planners (default: the host "
                                         "name)."));
    parser.addValueOption({QStringLiteral("control")}, QStringLiteral("[ADDR:]PORT"),
                          QStringLiteral("Serve the node's API on PORT (default 9420; 0: any free "
                                         "port) at ADDR (default 127.0.0.1; 0.0.0.0 for the "
                                         "network). Clients need the token: "
                                         "TAVORIN_NODE_TOKEN, or tavorin-cli control-token."));
    parser.addValueOption({QStringLiteral("duration")}, QStringLiteral("SECONDS"),
                          QStringLiteral("Stop after SECONDS (default: at SIGINT or SIGTERM)."));
    if (auto error = parser.parse(args, 0)) {
        return fail(*error);
    }
    NodeOptions options;
    if (auto error = readOptions(parser, options)) {
        return fail(*error);
    }
    return serve(options);
}

}  // namespace tavorin::cli
