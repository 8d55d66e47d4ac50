/*
 * Declares the simulated playout connector and the state its clock thread shares with API callers,
 * all guarded by mutex_. Frames wait in scheduled_ with start and end times in seconds. Each tick
 * turns due entries into Completion records, which are reported to callback_ once the lock is
 * released.
 */
#pragma once

#include <tavorin/sdi_driver.h>

#include "decklink_sim/sim_card.h"
#include "decklink_sim/sim_display_modes.h"
#include "decklink_sim/sim_reference_count.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace tavorin::sim {

// A card's playout connector. While video output is enabled a clock thread ticks at the
// mode's rate and, during scheduled playback, shows the frame due at each tick.
class SimOutput final : public sdi::ISdiOutput {
public:
    // How long a call blocks once the card's configured hang has come.
    static constexpr std::chrono::seconds kHangDuration{60};

    explicit SimOutput(std::shared_ptr<SimCard> card) : card_(std::move(card)) {}

    sdi::SdiResult QueryInterface(sdi::SdiInterfaceId id, void** object) override;
    std::uint32_t AddRef() override { return references_.increment(); }
    std::uint32_t Release() override;

    sdi::SdiResult EnableVideoOutput(std::uint32_t displayMode, std::uint32_t flags) override;
    sdi::SdiResult DisableVideoOutput() override;
    sdi::SdiResult GetDisplayMode(std::uint32_t displayMode, sdi::ISdiDisplayMode** mode) override;
    sdi::SdiResult CreateVideoFrame(std::int32_t width, std::int32_t height, std::int32_t rowBytes,
                                    std::uint32_t pixelFormat, std::uint32_t flags,
                                    sdi::ISdiVideoFrame** frame) override;
    sdi::SdiResult DisplayVideoFrameSync(sdi::ISdiVideoFrame* frame) override;
    sdi::SdiResult SetScheduledFrameCompletionCallback(sdi::ISdiOutputCallback* callback) override;
    sdi::SdiResult ScheduleVideoFrame(sdi::ISdiVideoFrame* frame, std::int64_t displayTime,
                                      std::int64_t displayDuration,
                                      std::int64_t timeScale) override;
    sdi::SdiResult StartScheduledPlayback(std::int64_t startTime, std::int64_t timeScale,
                                          double speed) override;
    sdi::SdiResult StopScheduledPlayback() override;
    sdi::SdiResult GetBufferedVideoFrameCount(std::uint32_t* count) override;

private:
    // One queued frame. start is displayTime over timeScale, and end is displayTime plus
    // displayDuration over the same scale.
    struct ScheduledFrame {
        sdi::SdiRef<sdi::ISdiVideoFrame> frame;
        double start = 0.0;  // seconds of stream time
        double end = 0.0;
    };
    // A completion with an empty frame stands for the end of playback and is reported as
    // ScheduledPlaybackHasStopped.
    struct Completion {
        sdi::SdiRef<sdi::ISdiVideoFrame> frame;
        sdi::SdiFrameCompletion result;
    };

    ~SimOutput();
    // Lets DisableVideoOutput refuse to join the clock thread from within that thread.
    bool isClockThread() const { return std::this_thread::get_id() == clock_.get_id(); }
    void runClock(std::chrono::nanoseconds period);
    void tick();
    std::vector<Completion> takeDueFrames(double streamTime,
                                          sdi::SdiRef<sdi::ISdiVideoFrame>& shown);
    std::vector<Completion> stopPlayback();
    void report(const std::vector<Completion>& completions);

    std::shared_ptr<SimCard> card_;
    SimReferenceCount references_;
    std::mutex mutex_;
    std::condition_variable wake_;
    const SimDisplayModeSpec* mode_ = nullptr;  // set while video output is enabled
    std::thread clock_;
    // Set under mutex_ and signalled through wake_ to end runClock's wait.
    bool stopClock_ = false;
    // Copied out under the lock before each report, so callbacks run without mutex_ held.
    sdi::SdiRef<sdi::ISdiOutputCallback> callback_;
    std::deque<ScheduledFrame> scheduled_;  // in display order
    // Set by StartScheduledPlayback and cleared by stopPlayback; ticks do nothing while it is
    // false.
    bool isPlaying_ = false;
    // Stream time in seconds of the first tick after playback starts.
    double playbackStart_ = 0.0;
    // Ticks since playback started. Multiplied by the mode period and added to playbackStart_, it
    // gives each tick's stream time.
    std::int64_t ticksPlayed_ = 0;
};

}  // namespace tavorin::sim
