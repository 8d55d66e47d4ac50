#pragma once

#include "diagnostics/process_figures.h"
#include "model/output.h"
#include "model/result.h"
#include "outputs/output_engine_registry.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

namespace tavorin::cli {

// Writes the JSON lines of `play --stats FILE`: one object per line, each with the figures of
// the whole process and, per played output, the frames sent and late, the intervals between
// its frames and the figures its engine adds (OutputEngineStatus::figures). Counts are totals
// since play started; rates, CPU share and intervals cover the time
// since the line before. The lines are made on the main thread and written by a thread of the
// writer's own, so that a reader that is slow, stops reading or has not come yet (a FIFO) never
// holds play up: the file is opened without blocking, at most kQueuedLines lines wait, and a line
// that finds the queue full is dropped and counted. A FIFO without a reader is opened when one
// comes; the lines made before are dropped.
class PlayStatsWriter {
public:
    static constexpr std::size_t kQueuedLines = 8;

    PlayStatsWriter(QList<Output> outputs, const OutputEngineRegistry& engines);
    ~PlayStatsWriter();
    PlayStatsWriter(const PlayStatsWriter&) = delete;
    PlayStatsWriter& operator=(const PlayStatsWriter&) = delete;

    // Creates or empties the file and starts the writing thread; the error names the file and
    // the reason.
    std::optional<Error> open(const QString& path);
    // Starts the clock the first line counts from.
    void start();
    // Queues one line. The error of a write that failed (a reader that left: "Broken pipe"),
    // naming the file and the reason.
    std::optional<Error> writeLine();
    // Writes what is queued as far as the file takes it without waiting, then ends the thread;
    // what was left unwritten counts as dropped.
    void finish();
    // Lines dropped so far because the reader did not take them.
    qint64 droppedLines() const;

private:
    QByteArray line();
    void writeQueuedLines();
    bool ensureOpen();
    // Writes all of `bytes`, waiting for the reader only while the writer is not stopping.
    bool writeWhole(const QByteArray& bytes, std::unique_lock<std::mutex>& lock);
    void setError(int errorNumber);

    const QList<Output> outputs_;
    const OutputEngineRegistry& engines_;
    QString path_;
    QElapsedTimer sinceStart_;
    qint64 lastLineMs_ = 0;
    ProcessFigures lastFigures_;
    QHash<QUuid, OutputFrameStats::Snapshot> lastFrameStats_;

    // Shared with the writing thread, under mutex_.
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<QByteArray> queue_;
    bool stopping_ = false;
    qint64 dropped_ = 0;
    std::optional<Error> error_;
    int descriptor_ = -1;  // -1 while a FIFO waits for its reader
    std::thread thread_;
};

}  // namespace tavorin::cli
