#pragma once

#include <QStringList>

namespace tavorin::cli {

// "control-token [--renew]": prints the remote-control token (made on first use); --renew
// replaces it first. Returns the process exit code.
int runControlToken(const QStringList& args);

}  // namespace tavorin::cli
