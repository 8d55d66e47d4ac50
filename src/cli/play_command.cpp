#include "cli/play_command.h"

#include "cli/cli_io.h"
#include "cli/command_parser.h"
#include "cli/play_stats_writer.h"
#include "cli/service_watchdog.h"
#include "cli/termination_signals.h"
#include "session/document_session.h"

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

struct PlayOptions {
    std::optional<int> durationMs;
    std::optional<QString> statsPath;
    qsizetype syntheticSources = 0;
};

// The first `count` sources of the project.
QSet<QUuid> firstSourceIds(const Project& project, qsizetype count) {
    QSet<QUuid> ids;
    for (qsizetype i = 0; i < count; ++i) {
        ids.insert(project.sources[i].id);
    }
    return ids;
}

std::unique_ptr<CaptureRegistry> captureBackends(const Project& project, qsizetype synthetic) {
    return synthetic > 0
               ? CaptureRegistry::standardWithSyntheticSources(firstSourceIds(project, synthetic))
               : CaptureRegistry::standard();
}

// Runs until a termination signal or the end of the duration. Leaving stops the tick and
// capture, then destroys every sender, frees the frames and joins the session threads. A stats
// file that cannot be written ends play with an error.
int play(Project project, const QString& path, const PlayOptions& options) {
    auto installed = TerminationSignals::install();
    if (!installed) {
        return fail(QStringLiteral("play: %1").arg(installed.error().description));
    }
    std::unique_ptr<TerminationSignals> terminationSignals = std::move(installed).value();
    std::unique_ptr<CaptureRegistry> capture = captureBackends(project, options.syntheticSources);
    DocumentSession session(std::move(project), OutputEngineRegistry::standard(),
                            std::move(capture));
    const QList<Output> outputs = playedOutputs(session.store().project(), session.outputEngines());
    if (outputs.isEmpty()) {
        fail(QStringLiteral("play: %1 has no enabled live %2 output")
                 .arg(path, joinedWithOr(session.outputEngines().displayNames())));
        return kExitIssues;
    }
    PlayStatsWriter stats(outputs, session.outputEngines());
    if (options.statsPath) {
        if (auto error = stats.open(*options.statsPath)) {
            return fail(QStringLiteral("play: --stats: %1").arg(error->description));
        }
    }
    QObject::connect(terminationSignals.get(), &TerminationSignals::received, qApp,
                     &QCoreApplication::quit);
    int exitCode = kExitOk;
    QTimer reports;
    reports.setInterval(kReportIntervalMs);
    QObject::connect(&reports, &QTimer::timeout, [&] {
        printStatuses(outputs, session);
        if (!options.statsPath) {
            return;
        }
        if (auto error = stats.writeLine()) {
            exitCode = fail(QStringLiteral("play: --stats: %1").arg(error->description));
            QCoreApplication::quit();
        }
    });
    if (options.durationMs) {
        QTimer::singleShot(*options.durationMs, qApp, &QCoreApplication::quit);
    }
    session.start();
    stats.start();
    reports.start();
    // Under a service manager: ready now, then watchdog pings while the outputs move.
    ServiceWatchdog watchdog(session.outputEngines());
    watchdog.start(QStringLiteral("Playing %1").arg(path));
    QCoreApplication::exec();
    watchdog.stopping();
    // A second signal during the shutdown acts as it would have before.
    terminationSignals.reset();
    session.shutdown();
    return exitCode;
}

}  // namespace

int runPlay(const QStringList& args) {
    const QString duration = QStringLiteral("duration");
    const QString statsOption = QStringLiteral("stats");
    const QString synthetic = QStringLiteral("synthetic-sources");
    CommandParser parser(QStringLiteral("play"));
    parser.addValueOption({duration}, QStringLiteral("SECONDS"),
                          QStringLiteral("Stop after SECONDS (default: at SIGINT or SIGTERM)."));
    parser.addValueOption({statsOption}, QStringLiteral("FILE"),
                          QStringLiteral("Write one JSON line of figures a second to FILE."));
    parser.addValueOption({synthetic}, QStringLiteral("N"),
                          QStringLiteral("For measurements: the first N sources get generated "
                                         "live 1080p frames instead of their input."));
    if (auto error = parser.parse(args, 1)) {
        return fail(*error);
    }
    PlayOptions options;
    if (parser.isSet(duration)) {
        options.durationMs = parseDurationMs(parser.value(duration));
        if (!options.durationMs) {
            return fail(QStringLiteral("play: --duration needs a number of seconds greater than "
                                       "0, not %1")
                            .arg(quoted(parser.value(duration))));
        }
    }
    if (parser.isSet(statsOption)) {
        options.statsPath = parser.value(statsOption);
    }
    auto project = readProject(parser.positional(0));
    if (!project) {
        return fail(project.error().description);
    }
    if (parser.isSet(synthetic)) {
        bool ok = false;
        options.syntheticSources = parser.value(synthetic).toLongLong(&ok);
        const qsizetype sourceCount = project.value().sources.size();
        if (!ok || options.syntheticSources < 0 || options.syntheticSources > sourceCount) {
            return fail(QStringLiteral("play: --synthetic-sources needs a whole number from 0 to "
                                       "%1 (the sources of %2), not %3")
                            .arg(sourceCount)
                            .arg(parser.positional(0), quoted(parser.value(synthetic))));
        }
    }
    return play(std::move(project).value(), parser.positional(0), options);
}

}  // namespace tavorin::cli
