/*
 * Turns the play command's remote-control options into server options and starts the control
 * server. addOptions registers the three options, read checks them once the parser has run, and
 * start turns the checked options into a listening server. read relies on parseEndpoint for each
 * "[ADDR:]PORT" value and uses the --control-bind address as the host of any endpoint that names
 * none. read returns nothing when --control is absent, so no server is started, and returns an
 * error when --osc or --control-bind is given without it.
 */
#include "cli/play_control.h"

#include "cli/cli_io.h"
#include "control/control_token_store.h"

namespace tavorin::cli {
namespace {

const QString kControl = QStringLiteral("control");
const QString kOsc = QStringLiteral("osc");
const QString kBind = QStringLiteral("control-bind");

using Endpoint = PlayControl::Endpoint;

Error badValue(const QString& option, const QString& value, const char* form) {
    return Error{QStringLiteral("play: --%1 needs %2, not %3")
                     .arg(option, QLatin1String(form), quoted(value))};
}

}  // namespace

std::optional<Endpoint> PlayControl::parseEndpoint(const QString& text) {
    // The split is at the last colon so that an IPv6 host keeps its own colons: "[::1]:9410"
    // splits into "[::1]" and "9410".
    const qsizetype colon = text.lastIndexOf(u':');
    // With no colon the whole text is the port; ":9410" also leaves the host empty, so both forms
    // leave the address unset.
    QString host = colon < 0 ? QString() : text.left(colon);
    const QString portText = colon < 0 ? text : text.mid(colon + 1);
    bool ok = false;
    const uint port = portText.toUInt(&ok);
    // toUInt fails on empty or non-digit text, and values above 65535 are refused before the cast
    // to quint16.
    if (!ok || port > 65535) {
        return std::nullopt;
    }
    Endpoint endpoint;
    endpoint.port = quint16(port);
    // Brackets are removed only as a pair, so "[::1]" reaches QHostAddress as "::1".
    if (host.startsWith(u'[') && host.endsWith(u']')) {
        host = host.mid(1, host.size() - 2);
    }
    if (!host.isEmpty()) {
        QHostAddress address;
        // setAddress accepts only literal IP addresses, so a host name is refused here.
        if (!address.setAddress(host)) {
            return std::nullopt;
        }
        endpoint.address = address;
    }
    return endpoint;
}

void PlayControl::addOptions(CommandParser& parser) {
    parser.addValueOption({kControl}, QStringLiteral("[ADDR:]PORT"),
                          QStringLiteral("Serve the remote control (HTTP, WebSocket, the control "
                                         "page) on PORT (9410 is usual)."));
    parser.addValueOption({kOsc}, QStringLiteral("[ADDR:]PORT"),
                          QStringLiteral("With --control: also take OSC over UDP on PORT (9411 is "
                                         "usual)."));
    parser.addValueOption({kBind}, QStringLiteral("ADDR"),
                          QStringLiteral("Listen on ADDR instead of 127.0.0.1 (0.0.0.0: every "
                                         "interface; clients still need the token)."));
}

std::optional<Result<ControlServerOptions>> PlayControl::read(const CommandParser& parser) {
    if (!parser.isSet(kControl)) {
        if (parser.isSet(kOsc) || parser.isSet(kBind)) {
            return Result<ControlServerOptions>(
                Error{QStringLiteral("play: --osc and --control-bind need --control")});
        }
        return std::nullopt;
    }
    ControlServerOptions options;
    // The bind address is written into httpAddress first; without --control-bind, the default of
    // ControlServerOptions stays there.
    if (parser.isSet(kBind) && !options.httpAddress.setAddress(parser.value(kBind))) {
        return Result<ControlServerOptions>(
            badValue(kBind, parser.value(kBind), "an IP address such as 127.0.0.1"));
    }
    const QHostAddress bind = options.httpAddress;
    const std::optional<Endpoint> http = parseEndpoint(parser.value(kControl));
    if (!http) {
        return Result<ControlServerOptions>(
            badValue(kControl, parser.value(kControl), "a port such as 9410 or 127.0.0.1:9410"));
    }
    options.httpAddress = http->address.value_or(bind);
    options.httpPort = http->port;
    if (parser.isSet(kOsc)) {
        const std::optional<Endpoint> osc = parseEndpoint(parser.value(kOsc));
        if (!osc) {
            return Result<ControlServerOptions>(
                badValue(kOsc, parser.value(kOsc), "a port such as 9411 or 127.0.0.1:9411"));
        }
        options.oscAddress = osc->address.value_or(bind);
        options.oscPort = osc->port;
    }
    return Result<ControlServerOptions>(options);
}

Result<std::unique_ptr<ControlServer>> PlayControl::start(DocumentSession& session,
                                                          const ControlServerOptions& options) {
    const ControlTokenStore tokens;
    Result<QString> token = tokens.loadOrCreate();
    // A token that cannot be loaded or created ends start before any socket is opened.
    if (!token) {
        return Error{QStringLiteral("play: --control: %1").arg(token.error().description)};
    }
    auto server = std::make_unique<ControlServer>(session, token.value(), options);
    // listen reports failure as an optional message; on failure the server is discarded with this
    // function's result.
    if (auto error = server->listen()) {
        return Error{QStringLiteral("play: --control: %1").arg(*error)};
    }
    printLine(QStringLiteral("Remote control: %1 (token in %2)")
                  .arg(server->pageUrl(), tokens.path()));
    // The port is read back from the server rather than from the options, so the OSC line is
    // printed only when the server reports an OSC port.
    if (const std::optional<quint16> osc = server->oscPort()) {
        printLine(QStringLiteral("OSC: %1 port %2").arg(options.oscAddress->toString()).arg(*osc));
    }
    // Flushing makes the address visible at once to a reader of a pipe.
    flushStandardOutput();
    return server;
}

}  // namespace tavorin::cli
