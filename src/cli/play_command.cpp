#include "cli/play_command.h"

#include "cli/cli_io.h"
#include "cli/command_parser.h"
#include "session/document_session.h"
#include "cli/termination_signals.h"

#include <QCoreApplication>
#include <QTimer>

#include <cmath>
#include <cstdio>

namespace tavorin::cli {
namespace {

// "A", "A or B", "A, B or C".
QString joinedWithOr(QStringList names) {
    if (names.size() < 2) {
        return names.join(QString());
    }
    const QString last = names.takeLast();
    return names.join(QStringLiteral(", ")) + QStringLiteral(" or ") + last;
}

constexpr int kReportIntervalMs = 1000;
// Keeps the duration within what a timer can count in milliseconds.
constexpr double kMaxDurationSeconds = 2'000'000;

std::optional<int> parseDurationMs(const QString& text) {
    bool ok = false;
    const double seconds = text.toDouble(&ok);
    if (!ok || !(seconds > 0) || seconds > kMaxDurationSeconds) {
        return std::nullopt;
    }
    return int(std::ceil(seconds * 1000));
}

// The enabled live outputs of a type that has an output engine here.
QList<Output> playedOutputs(const Project& project, const OutputEngineRegistry& engines) {
    QList<Output> played;
    std::copy_if(project.outputs.cbegin(), project.outputs.cend(), std::back_inserter(played),
                 [&](const Output& output) { return engines.sends(output); });
    return played;
}

// "Output 1: running — Frames: 31 (connections=0)"
QString statusLine(const Output& output, const std::optional<OutputEngineStatus>& status) {
    if (!status) {
        return QStringLiteral("%1: %2").arg(output.label(), rawString(OutputEngineState::stopped));
    }
    QString line =
        QStringLiteral("%1: %2 — %3").arg(output.label(), rawString(status->state), status->detail);
    if (!status->info.isEmpty()) {
        QStringList entries;
        for (auto entry = status->info.cbegin(); entry != status->info.cend(); ++entry) {
            entries << entry.key() + QLatin1Char('=') + entry.value();
        }
        line += QStringLiteral(" (%1)").arg(entries.join(QStringLiteral(", ")));
    }
    return line;
}

void printStatuses(const QList<Output>& outputs, const DocumentSession& session) {
    const QHash<QUuid, OutputEngineStatus>& statuses = session.outputEngines().statusByOutputId();
    for (const Output& output : outputs) {
        const auto status = statuses.constFind(output.id);
        printLine(statusLine(
            output, status == statuses.constEnd() ? std::nullopt : std::optional(*status)));
    }
    flushStandardOutput();
}

// Runs until a termination signal or the end of the duration. Leaving stops the tick and
// capture, then destroys every sender, frees the frames and joins the session threads.
int play(Project project, const QString& path, std::optional<int> durationMs) {
    auto installed = TerminationSignals::install();
    if (!installed) {
        return fail(QStringLiteral("play: %1").arg(installed.error().description));
    }
    std::unique_ptr<TerminationSignals> terminationSignals = std::move(installed).value();
    DocumentSession session(std::move(project));
    const QList<Output> outputs = playedOutputs(session.store().project(), session.outputEngines());
    if (outputs.isEmpty()) {
        fail(QStringLiteral("play: %1 has no enabled live %2 output")
                 .arg(path, joinedWithOr(session.outputEngines().displayNames())));
        return kExitIssues;
    }
    QObject::connect(terminationSignals.get(), &TerminationSignals::received, qApp,
                     &QCoreApplication::quit);
    QTimer reports;
    reports.setInterval(kReportIntervalMs);
    QObject::connect(&reports, &QTimer::timeout, [&] { printStatuses(outputs, session); });
    if (durationMs) {
        QTimer::singleShot(*durationMs, qApp, &QCoreApplication::quit);
    }
    session.start();
    reports.start();
    QCoreApplication::exec();
    // A second signal during the shutdown acts as it would have before.
    terminationSignals.reset();
    session.shutdown();
    return kExitOk;
}

}  // namespace

int runPlay(const QStringList& args) {
    CommandParser parser(QStringLiteral("play"));
    parser.addValueOption({QStringLiteral("duration")}, QStringLiteral("SECONDS"),
                          QStringLiteral("Stop after SECONDS (default: at SIGINT or SIGTERM)."));
    if (auto error = parser.parse(args, 1)) {
        return fail(*error);
    }
    std::optional<int> durationMs;
    if (parser.isSet(QStringLiteral("duration"))) {
        durationMs = parseDurationMs(parser.value(QStringLiteral("duration")));
        if (!durationMs) {
            return fail(QStringLiteral("play: --duration needs a number of seconds greater than "
                                       "0, not %1")
                            .arg(quoted(parser.value(QStringLiteral("duration")))));
        }
    }
    auto project = readProject(parser.positional(0));
    if (!project) {
        return fail(project.error().description);
    }
    return play(std::move(project).value(), parser.positional(0), durationMs);
}

}  // namespace tavorin::cli
