#pragma once

#include "model/project.h"
#include "store/validation_issue.h"

#include <QStringList>

namespace tavorin::cli {

// What `fix` did to a project: the project after the fixes, one line per fix applied
// ("Clamp to Canvas: Mapping 1A2B3C") and the issues left.
struct FixOutcome {
    Project project;
    QStringList appliedFixes;
    QList<ValidationIssue> remainingIssues;
};

// Repeats, until nothing more can be fixed: validate, then apply the first fix that needs no
// choice of the first issue that offers one. A fix that changes nothing, or that leads back to
// a project seen before (two fixes undoing each other), is passed over; the number of rounds is
// bounded, so this ends on any project.
FixOutcome fixProject(Project project);

// `tavorin-cli fix FILE [-o OUT]`: writes the fixed project to OUT (atomically) or to standard
// output. The fixes and the remaining issues are printed on standard output when the project
// goes to a file and on standard error when it goes to standard output. Exit status 0 when no
// issue remains, 1 when some do, 2 when the file cannot be read or the result cannot be written.
int runFix(const QStringList& args);

}  // namespace tavorin::cli
