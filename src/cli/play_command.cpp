#include "cli/play_command.h"

#include "cli/cli_io.h"
#include "cli/command_parser.h"
#include "cli/play_control.h"
#include "cli/play_deadline.h"
#include "cli/play_stats_writer.h"
#include "cli/service_watchdog.h"
#include "cli/termination_signals.h"
#include "diagnostics/tv_log.h"
#include "io/builtin/builtin_technologies.h"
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
    std::optional<ControlServerOptions> control;
};

// The first `count` sources of the project.
QSet<QUuid> firstSourceIds(const Project& project, qsizetype count) {
    QSet<QUuid> ids;
    for (qsizetype i = 0; i < count; ++i) {
        ids.insert(project.sources[i].id);
    }
    return ids;
}

// What each played output went through: whether it ever ran, and its last status.
class OutputHistory {
public:
    void note(const QHash<QUuid, OutputEngineStatus>& statuses) {
        for (const OutputEngineStatus& status : statuses) {
            last_.insert(status.id, status);
            if (status.state == OutputEngineState::running) {
                ran_.insert(status.id);
            }
        }
    }

    // "SDI A never ran: DeckLink output failed to open", for each output that never ran and
    // last reported an error.
    QStringList neverRan(const QList<Output>& outputs) const {
        QStringList lines;
        for (const Output& output : outputs) {
            const auto status = last_.constFind(output.id);
            if (!ran_.contains(output.id) && status != last_.constEnd() &&
                status->state == OutputEngineState::error) {
                lines << QStringLiteral("%1 never ran: %2").arg(output.label(), status->detail);
            }
        }
        return lines;
    }

    bool noneRan() const { return ran_.isEmpty(); }

private:
    QHash<QUuid, OutputEngineStatus> last_;
    QSet<QUuid> ran_;
};

std::unique_ptr<CaptureRegistry> captureBackends(const Project& project, qsizetype synthetic) {
    return synthetic > 0
               ? builtinCaptureWithSyntheticSources(firstSourceIds(project, synthetic))
               : builtinTechnologies().captureRegistry();
}

// Runs until a termination signal or the end of the duration. Leaving stops the tick and
// capture, then destroys every sender, frees the frames and joins the session threads; what does
// not end within a second of that is abandoned (PlayDeadline). A stats file or standard output
// that cannot be written ends play with an error. When every output was in error for the whole
// run, play says why each never ran and ends with kExitIssues.
int play(Project project, const QString& path, const PlayOptions& options) {
    auto installed = TerminationSignals::install();
    if (!installed) {
        return fail(QStringLiteral("play: %1").arg(installed.error().description));
    }
    std::unique_ptr<TerminationSignals> terminationSignals = std::move(installed).value();
    PlayDeadline deadline(options.durationMs);
    std::unique_ptr<CaptureRegistry> capture = captureBackends(project, options.syntheticSources);
    DocumentSession session(std::move(project), builtinTechnologies().outputEngines(),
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
    OutputHistory history;
    QObject::connect(&session.outputEngines(), &OutputEngineRegistry::statusByOutputIdChanged, qApp,
                     [&] { history.note(session.outputEngines().statusByOutputId()); });
    int exitCode = kExitOk;
    auto endWithError = [&](const QString& message) {
        exitCode = message.isEmpty() ? kExitError : fail(message);
        deadline.endNow();
        QCoreApplication::quit();
    };
    QTimer reports;
    reports.setInterval(kReportIntervalMs);
    QObject::connect(&reports, &QTimer::timeout, [&] {
        printStatuses(outputs, session);
        if (standardOutputFailed()) {
            endWithError({});  // the reason is told once the command ends
            return;
        }
        if (!options.statsPath) {
            return;
        }
        if (auto error = stats.writeLine()) {
            endWithError(QStringLiteral("play: --stats: %1").arg(error->description));
        }
    });
    if (options.durationMs) {
        QTimer::singleShot(*options.durationMs, qApp, &QCoreApplication::quit);
        deadline.restartDuration();
    }
    // Remote control (play_control.*): serves from before the outputs start until play ends.
    std::unique_ptr<ControlServer> control;
    if (options.control) {
        auto started = PlayControl::start(session, *options.control);
        if (!started) {
            return fail(started.error().description);
        }
        control = std::move(started).value();
    }
    session.start();
    stats.start();
    reports.start();
    // Under a service manager: ready now, then watchdog pings while the outputs move.
    ServiceWatchdog watchdog(session.outputEngines());
    watchdog.start(QStringLiteral("Playing %1").arg(path));
    QCoreApplication::exec();
    history.note(session.outputEngines().statusByOutputId());
    watchdog.stopping();
    // A second signal during the shutdown acts as it would have before.
    terminationSignals.reset();
    control.reset();
    session.shutdown();
    stats.finish();
    if (const qint64 dropped = stats.droppedLines(); dropped > 0) {
        const QString message = QStringLiteral(
                                    "play: --stats: %1 lines dropped: the reader of %2 "
                                    "did not keep up")
                                    .arg(dropped)
                                    .arg(*options.statsPath);
        tvLog(message);
        fail(message);
    }
    const QStringList neverRan = history.neverRan(outputs);
    for (const QString& line : neverRan) {
        fail(QStringLiteral("play: ") + line);
    }
    if (exitCode == kExitOk && history.noneRan() && neverRan.size() == outputs.size()) {
        return kExitIssues;
    }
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
    PlayControl::addOptions(parser);
    if (auto error = parser.parse(args, 1)) {
        return fail(*error);
    }
    PlayOptions options;
    if (auto control = PlayControl::read(parser)) {
        if (!*control) {
            return fail(control->error().description);
        }
        options.control = control->value();
    }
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
