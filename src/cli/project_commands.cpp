/*
 * Implements the project-file commands validate, report, sample, stress-test, format and check.
 * Each one builds a CommandParser named after the command and parses its words. It then reads a
 * project from the single positional FILE, or makes one, and returns an exit code. That code is
 * kExitOk, kExitIssues when validation or the integrity check finds problems, or whatever fail
 * returns. sample, stress-test and format all write through writeProject, so they share
 * ProjectFile's encoding and the --output path.
 */
#include "cli/project_commands.h"

#include "cli/cli_io.h"
#include "cli/command_parser.h"
#include "model/project_file.h"
#include "model/project_integrity_check.h"
#include "store/project_report.h"
#include "store/project_store.h"
#include "store/project_validator.h"
#include "store/ready_made_projects.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace tavorin::cli {
namespace {

// Encodes a project and writes it where the command was told to.
int writeProject(const Project& project, const std::optional<QString>& path) {
    auto bytes = ProjectFile::encode(project);
    // When encoding fails, its message goes to fail and nothing is written.
    if (!bytes) {
        return fail(bytes.error().description);
    }
    if (auto error = writeOutput(bytes.value(), path)) {
        return fail(error->description);
    }
    return kExitOk;
}

// Parses the words of a command that takes one project FILE, then reads that project.
Result<Project> parseAndReadProject(CommandParser& parser, const QStringList& args) {
    // A parse error is wrapped as the Error of the result, so callers report parse and read
    // failures the same way.
    if (auto error = parser.parse(args, 1)) {
        return Error{*error};
    }
    return readProject(parser.positional(0));
}

std::optional<qint64> parseCount(const QString& text) {
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    // Text such as "12x" or "-1" is refused. The cap of 1000 also keeps the later int casts exact.
    if (!ok || value < 0 || value > 1000) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

int runValidate(const QStringList& args) {
    CommandParser parser(QStringLiteral("validate"));
    parser.addFlag({QStringLiteral("json")}, QStringLiteral("Print the messages as a JSON array."));
    auto project = parseAndReadProject(parser, args);
    if (!project) {
        return fail(project.error().description);
    }
    const QList<ValidationIssue> issues = ProjectValidator::validate(project.value());
    // With --json the messages are written as one indented JSON array; the exit code still depends
    // on whether there are issues.
    if (parser.isSet(QStringLiteral("json"))) {
        QJsonArray messages;
        for (const ValidationIssue& issue : issues) {
            messages.append(issue.message());
        }
        writeOutput(QJsonDocument(messages).toJson(QJsonDocument::Indented), std::nullopt);
    } else {
        // One line per message, whatever the names quoted in it hold.
        for (const ValidationIssue& issue : issues) {
            printLine(escapedControls(issue.message()));
        }
    }
    // Any issue gives kExitIssues, even though the messages were printed successfully.
    return issues.isEmpty() ? kExitOk : kExitIssues;
}

int runReport(const QStringList& args) {
    CommandParser parser(QStringLiteral("report"));
    parser.addOutputOption();
    auto project = parseAndReadProject(parser, args);
    if (!project) {
        return fail(project.error().description);
    }
    // The report takes the project and its issues from a ProjectStore built from the project that
    // was read.
    const ProjectStore store(project.value());
    const ProjectReport report = ProjectReport::make(store.project(), store.validationIssues());
    auto bytes = report.encode();
    if (!bytes) {
        return fail(bytes.error().description);
    }
    if (auto error = writeOutput(bytes.value(), parser.outputPath())) {
        return fail(error->description);
    }
    return kExitOk;
}

int runSample(const QStringList& args) {
    CommandParser parser(QStringLiteral("sample"));
    parser.addOutputOption();
    if (auto error = parser.parse(args, 0)) {
        return fail(*error);
    }
    return writeProject(exampleProject(), parser.outputPath());
}

int runStressTest(const QStringList& args) {
    CommandParser parser(QStringLiteral("stress-test"));
    parser.addValueOption({QStringLiteral("canvases")}, QStringLiteral("N"),
                          QStringLiteral("Number of canvases (default 4)."));
    parser.addValueOption({QStringLiteral("sources")}, QStringLiteral("N"),
                          QStringLiteral("Sources per canvas (default 12)."));
    parser.addValueOption({QStringLiteral("outputs")}, QStringLiteral("N"),
                          QStringLiteral("Outputs shared by all canvases (default 8)."));
    parser.addOutputOption();
    if (auto error = parser.parse(args, 0)) {
        return fail(*error);
    }
    // The defaults follow the order of names, and i indexes both arrays; for example, "--sources
    // 20" gives 4, 20 and 8.
    qint64 counts[3] = {4, 12, 8};
    const QString names[3] = {QStringLiteral("canvases"), QStringLiteral("sources"),
                              QStringLiteral("outputs")};
    for (int i = 0; i < 3; ++i) {
        if (!parser.isSet(names[i])) {
            continue;
        }
        const auto count = parseCount(parser.value(names[i]));
        if (!count) {
            // For example, "--canvases 2000" ends the command with this message before any project
            // is built.
            return fail(QStringLiteral("stress-test: --%1 needs a whole number from 0 to 1000, "
                                       "not %2")
                            .arg(names[i], quoted(parser.value(names[i]))));
        }
        counts[i] = *count;
    }
    return writeProject(stressTestProject(int(counts[0]), int(counts[1]), int(counts[2])),
                        parser.outputPath());
}

int runFormat(const QStringList& args) {
    CommandParser parser(QStringLiteral("format"));
    parser.addOutputOption();
    auto project = parseAndReadProject(parser, args);
    if (!project) {
        return fail(project.error().description);
    }
    // The project is read and then encoded again, so the output has ProjectFile's layout whatever
    // the layout of the input file.
    return writeProject(project.value(), parser.outputPath());
}

int runCheck(const QStringList& args) {
    CommandParser parser(QStringLiteral("check"));
    auto project = parseAndReadProject(parser, args);
    if (!project) {
        return fail(project.error().description);
    }
    const IntegrityCheckResult result = runIntegrityCheck(project.value());
    // The message is printed whether or not the check passed; only the exit code tells the two
    // apart.
    printLine(result.message);
    return result.passed ? kExitOk : kExitIssues;
}

}  // namespace tavorin::cli
