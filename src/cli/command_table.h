#pragma once

#include "cli/cli_command.h"

#include <QString>

#include <span>

namespace tavorin::cli {

// Every command of tavorin-cli, in the order --help lists them.
std::span<const CliCommand> commandTable();

// The command called `name`, or null.
const CliCommand* findCommand(const QString& name);

}  // namespace tavorin::cli
