/*
 * Builds one JSON line of process and per-output figures on the calling thread and hands it to a
 * writing thread through a bounded queue. open starts the thread, start resets the baselines, and
 * each writeLine builds a line and queues it. finish, or the destructor, stops the thread and
 * counts any lines left in the queue as dropped. queue_, stopping_, dropped_, error_ and
 * descriptor_ are shared under mutex_. The writing thread releases the lock around each write and
 * poll, so writeLine does not wait on the file. Each line's rates are worked out against the
 * figures saved by the line before.
 */
#include "cli/play_stats_writer.h"

#include "model/enum_traits.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <QFile>

#include <cerrno>
#include <cmath>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace tavorin::cli {
namespace {

// For example, rounded(12.34567, 3) scales by 1000 to 12345.67, rounds that to 12346 and gives
// 12.346.
double rounded(double value, int decimals) {
    const double scale = std::pow(10.0, decimals);
    return std::round(value * scale) / scale;
}

// [[milliseconds, count], ...] of the intervals counted since `before`, shortest first.
QJsonArray intervalsSince(const OutputFrameStats::Snapshot& now,
                          const OutputFrameStats::Snapshot& before) {
    QJsonArray intervals;
    // The index is the interval length in milliseconds. A bucket absent before counts from 0, and
    // buckets with no new intervals are left out. For example, before [0,3,5] and now [0,4,5,2]
    // give [[1,1],[3,2]].
    for (std::size_t ms = 0; ms < now.intervalCountsByMs.size(); ++ms) {
        const qint64 earlier =
            ms < before.intervalCountsByMs.size() ? before.intervalCountsByMs[ms] : 0;
        if (const qint64 count = now.intervalCountsByMs[ms] - earlier; count > 0) {
            intervals.append(QJsonArray{qint64(ms), count});
        }
    }
    return intervals;
}

constexpr int kWaitForReaderMs = 100;

Error cannotWrite(const QString& path, int errorNumber) {
    return Error{QStringLiteral("%1: cannot write: %2")
                     .arg(path, QString::fromLocal8Bit(std::strerror(errorNumber)))};
}

}  // namespace

PlayStatsWriter::PlayStatsWriter(QList<Output> outputs, const OutputEngineRegistry& engines)
    : outputs_(std::move(outputs)), engines_(engines) {}

PlayStatsWriter::~PlayStatsWriter() {
    finish();
    // The descriptor is closed only after finish has joined the thread that writes to it.
    if (descriptor_ >= 0) {
        ::close(descriptor_);
    }
}

void PlayStatsWriter::finish() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) {
        thread_.join();
    }
    const std::lock_guard lock(mutex_);
    // Lines still queued once the thread has ended, for instance while a FIFO had no reader, are
    // added to the dropped count.
    dropped_ += qint64(queue_.size());
    queue_.clear();
}

// A FIFO without a reader (ENXIO) is no error: the writing thread opens it once a reader comes.
std::optional<Error> PlayStatsWriter::open(const QString& path) {
    path_ = path;
    // O_NONBLOCK makes opening a FIFO that has no reader fail with ENXIO instead of waiting; a
    // regular file is created or emptied.
    const int descriptor = ::open(QFile::encodeName(path).constData(),
                                  O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC, 0666);
    if (descriptor < 0 && errno != ENXIO) {
        return cannotWrite(path, errno);
    }
    // On ENXIO this stores -1, which ensureOpen later retries.
    descriptor_ = descriptor;
    thread_ = std::thread([this] { writeQueuedLines(); });
    return std::nullopt;
}

void PlayStatsWriter::start() {
    sinceStart_.start();
    lastLineMs_ = 0;
    lastFigures_ = ProcessFigures::now();
    lastFrameStats_.clear();
}

// A full queue lets its oldest line go: a reader that catches up reads the latest figures.
std::optional<Error> PlayStatsWriter::writeLine() {
    // The line is built before the lock is taken, so the writing thread is never held up while
    // JSON is built.
    QByteArray bytes = line() + '\n';
    const std::lock_guard lock(mutex_);
    // After a write has failed, every later call returns the same error and queues nothing.
    if (error_) {
        return error_;
    }
    if (queue_.size() >= kQueuedLines) {
        queue_.pop_front();
        ++dropped_;
    }
    queue_.push_back(std::move(bytes));
    wake_.notify_all();
    return std::nullopt;
}

qint64 PlayStatsWriter::droppedLines() const {
    const std::lock_guard lock(mutex_);
    return dropped_;
}

// The writing thread: waits for lines, opens a FIFO once it has a reader, writes each line whole.
// Ends when the writer stops (after writing what the file takes without waiting) or on an error.
void PlayStatsWriter::writeQueuedLines() {
    std::unique_lock lock(mutex_);
    while (!error_) {
        // The thread wakes when stopping, or when a line can be written; otherwise it wakes every
        // 100 ms to retry opening a FIFO.
        wake_.wait_for(lock, std::chrono::milliseconds(kWaitForReaderMs),
                       [this] { return stopping_ || (!queue_.empty() && descriptor_ >= 0); });
        // While a FIFO has no reader, lines stay queued, and writeLine's cap drops the oldest of
        // them.
        if (!ensureOpen()) {
            if (stopping_) {
                return;
            }
            continue;
        }
        while (!queue_.empty() && !error_) {
            // The line leaves the queue before it is written and is not put back if the write
            // stops partway.
            const QByteArray bytes = std::move(queue_.front());
            queue_.pop_front();
            if (!writeWhole(bytes, lock)) {
                return;
            }
        }
        // After a stop, one pass writes what is queued; writeWhole gives up at the first EAGAIN.
        if (stopping_) {
            return;
        }
    }
}

bool PlayStatsWriter::ensureOpen() {
    if (descriptor_ >= 0) {
        return true;
    }
    const int descriptor =
        ::open(QFile::encodeName(path_).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    // ENXIO leaves -1 without an error, so the thread tries again on its next wake; any other
    // errno sets error_, which ends the loop.
    if (descriptor < 0 && errno != ENXIO) {
        setError(errno);
    }
    descriptor_ = descriptor;
    return descriptor_ >= 0;
}

bool PlayStatsWriter::writeWhole(const QByteArray& bytes, std::unique_lock<std::mutex>& lock) {
    qsizetype written = 0;
    while (written < bytes.size()) {
        // The descriptor is copied while the lock is held, because the write runs unlocked.
        const int descriptor = descriptor_;
        lock.unlock();
        const ssize_t count =
            ::write(descriptor, bytes.constData() + written, std::size_t(bytes.size() - written));
        // errno is saved before locking, since locking may change it.
        const int errorNumber = errno;
        lock.lock();
        if (count > 0) {
            written += count;
            continue;
        }
        if (count < 0 && errorNumber == EINTR) {
            continue;
        }
        // EAGAIN from a full pipe, and a write of 0 bytes, fall through to waiting for the reader.
        if (count < 0 && errorNumber != EAGAIN) {
            setError(errorNumber);
            return false;
        }
        if (stopping_) {
            return false;  // the reader stopped reading: what is left is not waited for
        }
        lock.unlock();
        pollfd writable{descriptor, POLLOUT, 0};
        ::poll(&writable, 1, kWaitForReaderMs);
        lock.lock();
    }
    return true;
}

void PlayStatsWriter::setError(int errorNumber) {
    error_ = cannotWrite(path_, errorNumber);
}

QByteArray PlayStatsWriter::line() {
    const qint64 nowMs = sinceStart_.elapsed();
    // The span is at least 1 ms, so the rates never divide by zero; for example, lines at 1000 ms
    // and 2000 ms give a span of 1.0 s.
    const double spanSeconds = std::max<qint64>(1, nowMs - lastLineMs_) / 1000.0;
    const ProcessFigures figures = ProcessFigures::now();
    const QHash<QUuid, OutputFrameStats::Snapshot> frameStats = engines_.frameStatsByOutputId();
    const QHash<QUuid, OutputEngineStatus>& statuses = engines_.statusByOutputId();

    QJsonArray outputs;
    for (const Output& output : outputs_) {
        // value() gives a zeroed snapshot for an output that the registry does not report.
        const OutputFrameStats::Snapshot now = frameStats.value(output.id);
        // A session started anew (its output was reopened) counts from zero again.
        const OutputFrameStats::Snapshot before =
            now.framesSent >= lastFrameStats_.value(output.id).framesSent
                ? lastFrameStats_.value(output.id)
                : OutputFrameStats::Snapshot{};
        const auto status = statuses.constFind(output.id);
        // An output with no status is reported as stopped.
        const OutputEngineState state =
            status == statuses.constEnd() ? OutputEngineState::stopped : status->state;
        QJsonObject figures{
            {QStringLiteral("id"), output.id.toString(QUuid::WithoutBraces)},
            {QStringLiteral("name"), output.label()},
            {QStringLiteral("state"), rawString(state)},
            {QStringLiteral("framesSent"), now.framesSent},
            {QStringLiteral("framesLate"), now.framesLate},
            {QStringLiteral("framesRepeated"), now.framesRepeated},
            {QStringLiteral("framesDropped"), now.framesDropped},
            {QStringLiteral("fps"),
             rounded(double(now.framesSent - before.framesSent) / spanSeconds, 3)},
            {QStringLiteral("intervalsMs"), intervalsSince(now, before)},
        };
        // The engine's own figures, each group under its name.
        if (status != statuses.constEnd()) {
            for (auto group = status->figures.constBegin(); group != status->figures.constEnd();
                 ++group) {
                // An engine group whose name matches a field set above replaces that field.
                figures.insert(group.key(), group.value());
            }
        }
        outputs.append(figures);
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
    // The baselines are updated only after the line is built, so the next line covers just the
    // time since this one.
    lastLineMs_ = nowMs;
    lastFigures_ = figures;
    lastFrameStats_ = frameStats;
    // Compact encoding puts no newlines inside the object, which keeps one object per line.
    return QJsonDocument(line).toJson(QJsonDocument::Compact);
}

}  // namespace tavorin::cli
