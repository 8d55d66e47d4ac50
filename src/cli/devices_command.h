#pragma once

#include "discovery/discovery_store.h"

#include <QByteArray>
#include <QStringList>

namespace tavorin::cli {

// "devices [--json] [--watch] [--interval SECONDS]": the live sources and outputs found by a
// full refresh (made a second after the NDI finder started listening), as a table or as JSON; with --watch printed again whenever a refresh
// changes them, until SIGINT or SIGTERM. Returns the process exit code.
int runDevices(const QStringList& args);

// The lists of `store` as the command prints them: aligned columns, or one line of JSON.
QString devicesTable(const DiscoveryStore& store);
QByteArray devicesJson(const DiscoveryStore& store);

}  // namespace tavorin::cli
