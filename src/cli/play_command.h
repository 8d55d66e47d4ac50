#pragma once

#include <QStringList>

namespace tavorin::cli {

// "play FILE [--duration SECONDS] [--stats FILE] [--synthetic-sources N]": sends the project's
// live outputs, as the desktop application would, without a display, printing each output's
// status once a second until SIGINT or SIGTERM arrives or the duration has passed. `--stats`
// also writes the figures of the process and of every output as one JSON line a second;
// `--synthetic-sources` gives the first N sources generated live frames, for measurements.
// With `--control` it also serves the remote control (play_control.h).
// Returns the process exit code.
int runPlay(const QStringList& args);

}  // namespace tavorin::cli
