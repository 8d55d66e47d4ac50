#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace tavorin::cli {

// Makes sure `play` ends within a second of being told to, whatever a driver or a reader does.
// A thread of its own watches the clock, the termination signals and endNow(); once play should
// end, it waits kGrace for the orderly end (destroying this object). When that has not come (a
// call into a driver that does not return, a reader of standard output that stopped reading), it
// says so in the log and on standard error, abandons what is stuck and ends the process with
// exit status 2.
class PlayDeadline {
public:
    static constexpr std::chrono::milliseconds kGrace{1000};

    // `durationMs`: play ends that long from now.
    explicit PlayDeadline(std::optional<int> durationMs);
    // Play ended in order: the watch ends.
    ~PlayDeadline();
    PlayDeadline(const PlayDeadline&) = delete;
    PlayDeadline& operator=(const PlayDeadline&) = delete;

    // Play ends for a reason of its own (an error); the grace starts now.
    void endNow();
    // Counts the duration from now, with the timer that ends play in order.
    void restartDuration();

private:
    using Clock = std::chrono::steady_clock;

    void watch();
    bool shouldEnd(Clock::time_point now) const;
    [[noreturn]] static void abandon();

    std::mutex mutex_;
    std::condition_variable wake_;
    bool isDone_ = false;
    bool isEndRequested_ = false;
    std::optional<std::chrono::milliseconds> duration_;
    std::optional<Clock::time_point> durationEnd_;
    std::thread thread_;
};

}  // namespace tavorin::cli
