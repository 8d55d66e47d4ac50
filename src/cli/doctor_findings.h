#pragma once

#include "cli/doctor_finding.h"
#include "model/detected_output.h"
#include "model/project.h"

#include <QList>
#include <QString>

#include <optional>

namespace tavorin {
class OutputEngineRegistry;
}  // namespace tavorin

namespace tavorin::cli {

// The findings of `tavorin-cli doctor`, each from what it is given, so that each can be had over
// any folder or figure. The runtimes' findings are the technologies' own.

// Whether windows can keep unsaved work in `path`: its owner, mode and waiting files.
DoctorFinding recoveryFinding(const QString& path);

// About what playing `project` takes in memory: its frames and the process itself.
qint64 memoryNeeded(const Project& project);
// `availableBytes` as the system tells it (MemAvailable), against what `project` needs.
DoctorFinding memoryFinding(const Project& project, std::optional<qint64> availableBytes);
// One finding per enabled live output: whether an engine here sends its type and the machine
// offers an output of that type (`detected`, as discovery lists them). One finding saying so
// when there is no enabled live output.
QList<DoctorFinding> outputFindings(const Project& project, const OutputEngineRegistry& engines,
                                    const QList<DetectedOutput>& detected);

// The system's MemAvailable, in bytes; nothing when it cannot be read.
std::optional<qint64> availableMemory();

}  // namespace tavorin::cli
