#pragma once

#include <QString>

namespace tavorin {

// Writes "[<UTC time, e.g. 2025-03-01T14:05:09Z>] <message>\n" to standard error and appends
// it to the diagnostic log file, "/tmp/tavorin.log" unless the environment variable
// TAVORIN_LOG_PATH names another file. The file is created with mode 0600 and written only
// when it is a regular file owned by this user; a symbolic link at its path is never followed.
// Callable from any thread; takes no lock, each line goes out in one write.
void tvLog(const QString& message);

}  // namespace tavorin
