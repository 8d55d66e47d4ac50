#pragma once

#include "cli/process_figures.h"
#include "model/output.h"
#include "model/result.h"
#include "outputs/output_engine_registry.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QList>

#include <optional>

namespace tavorin::cli {

// Writes the JSON lines of `play --stats FILE`: one object per line, each with the figures of
// the whole process and, per played output, the frames sent and late and the intervals between
// its frames. Counts are totals since play started; rates, CPU share and intervals cover the time
// since the line before. Each line is flushed as it is written. Lives on the main thread.
class PlayStatsWriter {
public:
    PlayStatsWriter(QList<Output> outputs, const OutputEngineRegistry& engines);

    // Creates or empties the file; the error names the file and the reason.
    std::optional<Error> open(const QString& path);
    // Starts the clock the first line counts from.
    void start();
    // Appends one line; the error names the file and the reason.
    std::optional<Error> writeLine();

private:
    QByteArray line();

    const QList<Output> outputs_;
    const OutputEngineRegistry& engines_;
    QFile file_;
    QElapsedTimer sinceStart_;
    qint64 lastLineMs_ = 0;
    ProcessFigures lastFigures_;
    QHash<QUuid, OutputFrameStats::Snapshot> lastFrameStats_;
};

}  // namespace tavorin::cli
