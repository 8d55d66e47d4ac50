#pragma once

#include "model/message_text.h"
#include "model/project.h"
#include "model/result.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <optional>

namespace tavorin::cli {

// Exit codes shared by every command.
inline constexpr int kExitOk = 0;
inline constexpr int kExitIssues = 1;  // the command ran and found problems
inline constexpr int kExitError = 2;   // bad arguments, unreadable input or unwritable output

// Prints "tavorin-cli: <message>" on standard error and returns kExitError.
int fail(const QString& message);

void printLine(const QString& text);

// A duration given in seconds ("2.5") as milliseconds; nothing when it is not a number greater
// than 0 that a timer can count.
std::optional<int> parseDurationMs(const QString& text);

// Reads a whole file; "-" reads standard input.
Result<QByteArray> readInput(const QString& path);

// Reads and decodes a project file. The error names the file and what is wrong in it.
Result<Project> readProject(const QString& path);

// Writes bytes to standard output when no path is given. Otherwise a regular file (or a new
// path) is replaced atomically, only when every byte was written; an existing character
// device, FIFO or socket (such as /dev/stdout) is written into directly; anything else, such
// as a directory, is refused.
std::optional<Error> writeOutput(const QByteArray& bytes, const std::optional<QString>& path);

// Encodes `image` as PNG and writes it as writeOutput does. On failure prints the error
// ("<encodeErrorPrefix>: cannot encode PNG: <reason>" when encoding fails) and returns
// kExitError; kExitOk otherwise.
int writePng(const QImage& image, const std::optional<QString>& path,
             const QString& encodeErrorPrefix);

// Sends what was printed so far; a failure is remembered for finishStandardOutput().
void flushStandardOutput();

// Whether anything written to standard output so far did not arrive (a reader that left).
bool standardOutputFailed();

// Flushes standard output. The error, with the system's reason, when anything written to it
// since the start did not arrive.
std::optional<Error> finishStandardOutput();

}  // namespace tavorin::cli
