#pragma once

#include <QDateTime>
#include <QProcessEnvironment>
#include <QString>

namespace tavorin {

// Writes a backtrace when the process dies of a fatal signal (SIGSEGV, SIGBUS, SIGILL, SIGFPE,
// SIGABRT), then lets the process die as it would have. The report file's path is prepared at
// installation; the handler itself uses only async-signal-safe calls.
namespace CrashReporter {

// $XDG_STATE_HOME/tavorin, or ~/.local/state/tavorin when XDG_STATE_HOME is unset or not an
// absolute path.
QString reportDirectory(const QProcessEnvironment& environment);

// The report's file name for a process started at `startedAt` with id `pid`.
QString reportFileName(const QDateTime& startedAt, qint64 pid);

// Creates `directory` and installs the handlers; false when the directory cannot be made or
// the path is too long, in which case nothing is installed.
bool install(const QString& directory);

// The two steps of install: preparing the report's path (which needs the directory), and
// installing the handlers, which only calls async-signal-safe functions.
bool prepare(const QString& directory);
void installHandlers();

}  // namespace CrashReporter
}  // namespace tavorin
