#pragma once

#include "model/project.h"
#include "model/result.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace tavorin::cli {

// Exit codes shared by every command.
inline constexpr int kExitOk = 0;
inline constexpr int kExitIssues = 1;  // the command ran and found problems
inline constexpr int kExitError = 2;   // bad arguments or unreadable input

// Prints "tavorin-cli: <message>" on standard error and returns kExitError.
int fail(const QString& message);

void printLine(const QString& text);

// Reads a whole file; "-" reads standard input.
Result<QByteArray> readInput(const QString& path);

// Reads and decodes a project file. The error names the file and what is wrong in it.
Result<Project> readProject(const QString& path);

// Writes bytes to `path` atomically (the file is replaced only when every byte was written),
// or to standard output when no path is given.
std::optional<Error> writeOutput(const QByteArray& bytes, const std::optional<QString>& path);

}  // namespace tavorin::cli
