#pragma once

#include <QStringList>

// The Shared Frames commands: list the live servers, grab a server's newest frame as a PNG,
// and publish a test pattern as a server.
namespace tavorin::cli {

// "frames list [--json]", "frames grab NAME [-o OUT.png] [--timeout S]",
// "frames publish NAME [--pattern STYLE] [--size WxH] [--duration S]"
int runFrames(const QStringList& args);

}  // namespace tavorin::cli
