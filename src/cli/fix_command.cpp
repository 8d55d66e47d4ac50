#include "cli/fix_command.h"

#include "cli/cli_io.h"
#include "cli/command_parser.h"
#include "cli/project_fingerprint.h"
#include "model/project_file.h"
#include "store/issue_presentation.h"
#include "store/project_validator.h"
#include "store/quick_fix.h"

#include <QSet>

#include <algorithm>
#include <cstdio>
#include <optional>

namespace tavorin::cli {

namespace {

std::optional<QuickFix> firstFixNeedingNoChoice(const ValidationIssue& issue,
                                                const Project& project) {
    for (const QuickFix& fix : QuickFix::offeredFor(issue, project)) {
        if (!fix.needsChoice()) {
            return fix;
        }
    }
    return std::nullopt;
}

// The records an issue is about.
QList<QUuid> recordsOf(const ValidationIssue& issue) {
    QList<QUuid> ids;
    for (const QUuid& id :
         {issue.canvasId, issue.sourceId, issue.mappingId, issue.splitId, issue.firstSplitId,
          issue.segmentId,
          issue.firstSegmentId, issue.secondSegmentId, issue.routeId, issue.outputId}) {
        if (!id.isNull()) {
            ids << id;
        }
    }
    return ids;
}

// The record a fix changes.
QUuid editedRecord(const QuickFix& fix) {
    using Action = QuickFix::Action;
    const ValidationIssue& issue = fix.issue;
    switch (fix.action) {
        case Action::setCanvasSize:
        case Action::addRoute:
        case Action::createOutputAndRoute:
            return issue.canvasId;
        case Action::setSourceSize:
        case Action::switchToBars:
        case Action::clearPlaceholder:
            return issue.sourceId;
        case Action::deleteMapping:
        case Action::matchSource:
        case Action::clampMapping:
            return issue.mappingId;
        case Action::removeSplit:
        case Action::assignFirstOutput:
        case Action::removeSegment:
        case Action::clampSegment:
        case Action::allowOverlap:
        case Action::fitBlendToOverlap:
            return issue.splitId;
        case Action::removeRoute:
            return issue.routeId;
        case Action::setOutputResolution:
        case Action::setExpectedResolution:
            return issue.outputId;
    }
    return {};
}

QString fixLine(const QuickFix& fix, const ValidationIssue& issue, const Project& project) {
    return fix.title + QStringLiteral(": ") + IssuePresentation::title(issue, project);
}

// One round applies the first fix of every issue `issues` lists, in order, each to its record as
// it is then, passing over an issue about a record an earlier fix of the round changed (it is
// looked at again in the next round). Returns the lines of the fixes applied.
QStringList applyFixesOfEveryIssue(Project& project, const QList<ValidationIssue>& issues) {
    QStringList lines;
    QSet<QUuid> changed;
    const RecordPositions<Mapping> mappings(project.mappings);
    for (const ValidationIssue& issue : issues) {
        const QList<QUuid> records = recordsOf(issue);
        if (std::any_of(records.cbegin(), records.cend(),
                        [&changed](const QUuid& id) { return changed.contains(id); })) {
            continue;
        }
        const std::optional<QuickFix> fix = firstFixNeedingNoChoice(issue, project);
        if (!fix) {
            continue;
        }
        const QString line = fixLine(*fix, issue, project);
        if (fix->applyUsing(project, mappings)) {
            lines << line;
            changed.insert(editedRecord(*fix));
        }
    }
    return lines;
}

// The careful round, for when fixes undo each other: applies the first fix that leads to a
// project not seen before; nothing when no fix does.
std::optional<QString> applyOneFix(Project& project, const QList<ValidationIssue>& issues,
                                   QSet<QByteArray>& seen) {
    for (const ValidationIssue& issue : issues) {
        const std::optional<QuickFix> fix = firstFixNeedingNoChoice(issue, project);
        Project next = project;
        if (!fix || !fix->applyTo(next)) {
            continue;
        }
        const QByteArray key = projectFingerprint(next);
        if (seen.contains(key)) {
            continue;
        }
        seen.insert(key);
        const QString line = fixLine(*fix, issue, project);
        project = std::move(next);
        return line;
    }
    return std::nullopt;
}

void printTo(std::FILE* stream, const QString& text) {
    const QByteArray line = (text + QLatin1Char('\n')).toUtf8();
    std::fwrite(line.constData(), 1, size_t(line.size()), stream);
}

}  // namespace

// Each round costs one validation and one fingerprint. A round whose fixes together lead back to
// a project seen before is done again one fix at a time, passing over the fixes that would. The
// project with the fewest issues seen is the one kept, so the outcome never has more issues than
// the input.
FixOutcome fixProject(Project project) {
    QList<ValidationIssue> issues = ProjectValidator::validate(project);
    FixOutcome best{project, {}, issues};
    QStringList appliedFixes;
    QSet<QByteArray> seen{projectFingerprint(project)};
    const qsizetype maxRounds = 8 * issues.size() + 16;
    for (qsizetype round = 0; round < maxRounds && !issues.isEmpty(); ++round) {
        Project next = project;
        QStringList lines = applyFixesOfEveryIssue(next, issues);
        if (lines.isEmpty()) {
            break;
        }
        const QByteArray key = projectFingerprint(next);
        if (seen.contains(key)) {
            next = project;
            const std::optional<QString> line = applyOneFix(next, issues, seen);
            if (!line) {
                break;
            }
            lines = QStringList{*line};
        }
        seen.insert(key);
        project = std::move(next);
        appliedFixes << lines;
        issues = ProjectValidator::validate(project);
        if (issues.size() <= best.remainingIssues.size()) {
            best = {project, appliedFixes, issues};
        }
    }
    return best;
}

int runFix(const QStringList& args) {
    CommandParser parser(QStringLiteral("fix"));
    parser.addOutputOption();
    if (auto error = parser.parse(args, 1)) {
        return fail(*error);
    }
    auto project = readProject(parser.positional(0));
    if (!project) {
        return fail(project.error().description);
    }
    const FixOutcome outcome = fixProject(std::move(project).value());
    const auto bytes = ProjectFile::encode(outcome.project);
    if (!bytes) {
        return fail(bytes.error().description);
    }
    if (auto error = writeOutput(bytes.value(), parser.outputPath())) {
        return fail(error->description);
    }
    std::FILE* log = parser.outputPath() ? stdout : stderr;
    for (const QString& line : outcome.appliedFixes) {
        printTo(log, line);
    }
    for (const ValidationIssue& issue : outcome.remainingIssues) {
        printTo(log, issue.message());
    }
    return outcome.remainingIssues.isEmpty() ? kExitOk : kExitIssues;
}

}  // namespace tavorin::cli
