#pragma once

#include "model/project.h"

#include <QString>

namespace tavorin {

// The outcome of the project integrity check: `passed` is true exactly when the
// message is the success message.
struct IntegrityCheckResult {
    QString message;
    bool passed = false;
    bool operator==(const IntegrityCheckResult&) const = default;
};

// The integrity check (runIntegrityCheck), held entirely in memory: encode with
// ProjectFile::encode, decode the bytes, compare with the project (dates at whole
// milliseconds). The message is exactly one of
//   "Round-trip encode/decode succeeded. No data loss detected."         (passed)
//   "Round-trip mismatch detected. Please export and re-import to verify."
//   "Integrity check failed: " + the error's description
IntegrityCheckResult runIntegrityCheck(const Project& project);

// runIntegrityCheck(project).message.
QString integrityCheckMessage(const Project& project);

// Steps 4 and 5 alone: the result for a project and the project that came back from its file
// bytes, compared with both projects' dates at whole milliseconds.
IntegrityCheckResult compareRoundTrip(const Project& original, const Project& roundTripped);

}  // namespace tavorin
