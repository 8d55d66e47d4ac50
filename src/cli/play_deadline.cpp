/*
 * Runs a watchdog thread for play that ends the process itself when the orderly end takes longer
 * than kGrace. The constructor fixes the optional end time and then starts watch(). endNow,
 * restartDuration and the destructor change the shared fields under mutex_. watch checks every 50
 * ms and starts the grace once shouldEnd holds, then calls abandon when the grace runs out. The
 * destructor stops the thread by setting isDone_ and joining it.
 */
#include "cli/play_deadline.h"

#include "cli/cli_io.h"
#include "cli/termination_signals.h"
#include "diagnostics/tv_log.h"
#include "diagnostics/driver_call.h"

#include <poll.h>
#include <unistd.h>

namespace tavorin::cli {
namespace {

constexpr std::chrono::milliseconds kWatchInterval{50};

// Standard error may be a pipe nobody reads: the message goes out only when it cannot block.
void tellWithoutWaiting(const QByteArray& line) {
    // A timeout of 0 makes poll only look, so a full pipe drops the message instead of holding up
    // the exit.
    pollfd writable{STDERR_FILENO, POLLOUT, 0};
    if (::poll(&writable, 1, 0) == 1 && (writable.revents & POLLOUT) != 0) {
        [[maybe_unused]] const ssize_t written =
            ::write(STDERR_FILENO, line.constData(), std::size_t(line.size()));
    }
}

}  // namespace

PlayDeadline::PlayDeadline(std::optional<int> durationMs) {
    if (durationMs) {
        duration_ = std::chrono::milliseconds(*durationMs);
        durationEnd_ = Clock::now() + *duration_;
    }
    // The thread starts last because watch reads the duration fields set above.
    thread_ = std::thread([this] { watch(); });
}

PlayDeadline::~PlayDeadline() {
    {
        const std::lock_guard lock(mutex_);
        isDone_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void PlayDeadline::endNow() {
    const std::lock_guard lock(mutex_);
    isEndRequested_ = true;
}

void PlayDeadline::restartDuration() {
    const std::lock_guard lock(mutex_);
    if (duration_) {
        durationEnd_ = Clock::now() + *duration_;
    }
}

void PlayDeadline::watch() {
    std::optional<Clock::time_point> endBy;
    std::unique_lock lock(mutex_);
    // wait_for returns true only once isDone_ is set; each 50 ms timeout runs one check while
    // holding the lock.
    while (!wake_.wait_for(lock, kWatchInterval, [this] { return isDone_; })) {
        const Clock::time_point now = Clock::now();
        // endBy is fixed once, so a later restartDuration cannot push back a grace that has begun.
        // For example, an end noticed at 5000 ms leads to abandon at the first check at or after
        // 6000 ms.
        if (!endBy && shouldEnd(now)) {
            endBy = now + kGrace;
        }
        if (endBy && now >= *endBy) {
            abandon();
        }
    }
}

bool PlayDeadline::shouldEnd(Clock::time_point now) const {
    return isEndRequested_ || TerminationSignals::anyReceived() ||
           (durationEnd_ && now >= *durationEnd_);
}

void PlayDeadline::abandon() {
    const QStringList calls = DriverCall::underWay(std::chrono::milliseconds(0));
    const QString message =
        calls.isEmpty() ? QStringLiteral(
                              "play: did not end within a second of stopping (a reader that "
                              "stopped reading standard output?); leaving without waiting")
                        : QStringLiteral(
                              "play: a call into the SDI card driver did not return: %1; leaving "
                              "without waiting for it")
                              .arg(calls.join(QStringLiteral(", ")));
    tvLog(message);
    // The message goes to the log first, then to standard error without blocking; the _exit that
    // follows skips destructors and exit handlers.
    tellWithoutWaiting(QStringLiteral("tavorin-cli: %1\n").arg(message).toUtf8());
    ::_exit(kExitError);
}

}  // namespace tavorin::cli
