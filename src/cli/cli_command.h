#pragma once

#include <QStringList>

namespace tavorin::cli {

// One tavorin-cli command: its name, the synopsis shown by --help, and the function that runs
// it with the words after its name and returns the process exit code.
struct CliCommand {
    const char* name;
    const char* synopsis;
    int (*run)(const QStringList& args);
    bool drawsPictures = false;  // needs a GUI application (without a screen) for text
};

}  // namespace tavorin::cli
