#include "cli/fix_command.h"

#include "cli/cli_io.h"
#include "cli/command_parser.h"
#include "model/project_file.h"
#include "store/issue_presentation.h"
#include "store/project_validator.h"
#include "store/quick_fix.h"

#include <QCryptographicHash>
#include <QSet>

#include <cstdio>
#include <optional>

namespace tavorin::cli {

namespace {

// A fingerprint of the project's contents, leaving out when it was last edited.
QByteArray fingerprint(Project project) {
    project.updatedAt = project.createdAt;
    const auto bytes = ProjectFile::encode(project);
    return bytes ? QCryptographicHash::hash(bytes.value(), QCryptographicHash::Sha256)
                 : QByteArray();
}

std::optional<QuickFix> firstFixNeedingNoChoice(const ValidationIssue& issue,
                                                const Project& project) {
    for (const QuickFix& fix : QuickFix::offeredFor(issue, project)) {
        if (!fix.needsChoice()) {
            return fix;
        }
    }
    return std::nullopt;
}

// Applies the first fix that leads somewhere new; returns its line, or nothing when no fix
// does.
std::optional<QString> applyOneFix(Project& project, QSet<QByteArray>& seen) {
    for (const ValidationIssue& issue : ProjectValidator::validate(project)) {
        const std::optional<QuickFix> fix = firstFixNeedingNoChoice(issue, project);
        Project next = project;
        if (!fix || !fix->applyTo(next)) {
            continue;
        }
        const QByteArray key = fingerprint(next);
        if (seen.contains(key)) {
            continue;
        }
        seen.insert(key);
        const QString line = fix->title + QStringLiteral(": ") +
                             IssuePresentation::title(issue, project);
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

FixOutcome fixProject(Project project) {
    FixOutcome outcome;
    QSet<QByteArray> seen{fingerprint(project)};
    const qsizetype maxRounds = 8 * ProjectValidator::validate(project).size() + 16;
    for (qsizetype round = 0; round < maxRounds; ++round) {
        const std::optional<QString> line = applyOneFix(project, seen);
        if (!line) {
            break;
        }
        outcome.appliedFixes << *line;
    }
    outcome.remainingIssues = ProjectValidator::validate(project);
    outcome.project = std::move(project);
    return outcome;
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
