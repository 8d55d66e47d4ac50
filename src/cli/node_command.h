#pragma once

#include <QStringList>

namespace tavorin::cli {

// "node [--name NAME] [--control [ADDR:]PORT] [--duration SECONDS]": runs this machine as a
// display node. Each screen shows the NDI source a planner assigns to it through the node's
// HTTP API (on 127.0.0.1:9420 unless told otherwise), until SIGINT or SIGTERM (or the
// duration has passed). The token is
// TAVORIN_NODE_TOKEN when set, otherwise the user's control token. Returns the exit code.
int runNode(const QStringList& args);

}  // namespace tavorin::cli
