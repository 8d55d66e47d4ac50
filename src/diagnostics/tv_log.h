#pragma once

#include <QString>

namespace tavorin {

// Appends "[<UTC time, e.g. 2025-03-01T14:05:09Z>] <message>\n" to the diagnostic log file,
// "/tmp/tavorin.log" unless the environment variable TAVORIN_LOG_PATH names another file. The
// file is created with mode 0600 and written only when it is a regular file with one link,
// owned by this user; a symbolic link at its path is never followed. The same line goes to
// standard error only when asked for: setLogToStandardError(true) (the programs' --verbose)
// or TAVORIN_LOG_STDERR=1 in the environment.
// Callable from any thread; takes no lock, each line goes out in one write.
void tvLog(const QString& message);

// Something the user must know even without --verbose (an engine's runtime is missing), in
// one line: printed on standard error as "<program>: <notice>", once per process. The caller
// logs the details with tvLog.
void tvNotice(const QString& message);

// Called once at start-up, before any thread logs.
void setLogToStandardError(bool enabled);

}  // namespace tavorin
