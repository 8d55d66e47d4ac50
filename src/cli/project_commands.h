#pragma once

#include <QStringList>

// The commands that read, check, normalise and report project files. Each takes the words
// after its name and returns the process exit code.
namespace tavorin::cli {

int runValidate(const QStringList& args);
int runReport(const QStringList& args);
int runSample(const QStringList& args);
int runStressTest(const QStringList& args);
int runFormat(const QStringList& args);
int runCheck(const QStringList& args);

}  // namespace tavorin::cli
