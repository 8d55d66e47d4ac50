#pragma once

namespace tavorin::cli {

// The whole of tavorin-cli: picks the command named by the first word, starts the Qt
// application it needs, runs it and returns the process exit code. "--verbose", anywhere
// among the words, also sends the diagnostic log lines to standard error.
int runCli(int argc, char** argv);

}  // namespace tavorin::cli
