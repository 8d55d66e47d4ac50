#include "cli/play_stats_writer.h"

#include "model/enum_traits.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace tavorin::cli {
namespace {

double rounded(double value, int decimals) {
    const double scale = std::pow(10.0, decimals);
    return std::round(value * scale) / scale;
}

// [[milliseconds, count], ...] of the intervals counted since `before`, shortest first.
QJsonArray intervalsSince(const OutputFrameStats::Snapshot& now,
                          const OutputFrameStats::Snapshot& before) {
    QJsonArray intervals;
    for (std::size_t ms = 0; ms < now.intervalCountsByMs.size(); ++ms) {
        const qint64 earlier =
            ms < before.intervalCountsByMs.size() ? before.intervalCountsByMs[ms] : 0;
        if (const qint64 count = now.intervalCountsByMs[ms] - earlier; count > 0) {
            intervals.append(QJsonArray{qint64(ms), count});
        }
    }
    return intervals;
}

}  // namespace

PlayStatsWriter::PlayStatsWriter(QList<Output> outputs, const OutputEngineRegistry& engines)
    : outputs_(std::move(outputs)), engines_(engines) {}

std::optional<Error> PlayStatsWriter::open(const QString& path) {
    file_.setFileName(path);
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return Error{QStringLiteral("%1: cannot write: %2").arg(path, file_.errorString())};
    }
    return std::nullopt;
}

void PlayStatsWriter::start() {
    sinceStart_.start();
    lastLineMs_ = 0;
    lastFigures_ = ProcessFigures::now();
    lastFrameStats_.clear();
}

std::optional<Error> PlayStatsWriter::writeLine() {
    const QByteArray bytes = line() + '\n';
    if (file_.write(bytes) != bytes.size() || !file_.flush()) {
        return Error{
            QStringLiteral("%1: cannot write: %2").arg(file_.fileName(), file_.errorString())};
    }
    return std::nullopt;
}

QByteArray PlayStatsWriter::line() {
    const qint64 nowMs = sinceStart_.elapsed();
    const double spanSeconds = std::max<qint64>(1, nowMs - lastLineMs_) / 1000.0;
    const ProcessFigures figures = ProcessFigures::now();
    const QHash<QUuid, OutputFrameStats::Snapshot> frameStats = engines_.frameStatsByOutputId();
    const QHash<QUuid, OutputEngineStatus>& statuses = engines_.statusByOutputId();

    QJsonArray outputs;
    for (const Output& output : outputs_) {
        const OutputFrameStats::Snapshot now = frameStats.value(output.id);
        // A session started anew (its output was reopened) counts from zero again.
        const OutputFrameStats::Snapshot before =
            now.framesSent >= lastFrameStats_.value(output.id).framesSent
                ? lastFrameStats_.value(output.id)
                : OutputFrameStats::Snapshot{};
        const auto status = statuses.constFind(output.id);
        const OutputEngineState state =
            status == statuses.constEnd() ? OutputEngineState::stopped : status->state;
        outputs.append(QJsonObject{
            {QStringLiteral("id"), output.id.toString(QUuid::WithoutBraces)},
            {QStringLiteral("name"), output.label()},
            {QStringLiteral("state"), rawString(state)},
            {QStringLiteral("framesSent"), now.framesSent},
            {QStringLiteral("framesLate"), now.framesLate},
            {QStringLiteral("fps"),
             rounded(double(now.framesSent - before.framesSent) / spanSeconds, 3)},
            {QStringLiteral("intervalsMs"), intervalsSince(now, before)},
        });
    }
    const QJsonObject line{
        {QStringLiteral("time"), QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)},
        {QStringLiteral("seconds"), rounded(nowMs / 1000.0, 3)},
        {QStringLiteral("cpuSeconds"), rounded(figures.cpuSeconds, 3)},
        {QStringLiteral("cpuPercent"),
         rounded((figures.cpuSeconds - lastFigures_.cpuSeconds) / spanSeconds * 100, 1)},
        {QStringLiteral("residentBytes"), figures.residentBytes},
        {QStringLiteral("openDescriptors"), figures.openDescriptors},
        {QStringLiteral("outputs"), outputs},
    };
    lastLineMs_ = nowMs;
    lastFigures_ = figures;
    lastFrameStats_ = frameStats;
    return QJsonDocument(line).toJson(QJsonDocument::Compact);
}

}  // namespace tavorin::cli
