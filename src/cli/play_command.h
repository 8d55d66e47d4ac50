#pragma once

#include <QStringList>

namespace tavorin::cli {

// "play FILE [--duration SECONDS]": sends the project's live outputs, as the desktop
// application would, without a display, printing each output's status once a second until
// SIGINT or SIGTERM arrives or the duration has passed. Returns the process exit code.
int runPlay(const QStringList& args);

}  // namespace tavorin::cli
