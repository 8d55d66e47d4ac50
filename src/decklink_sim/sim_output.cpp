/*
 * Simulates a card's playout connector. EnableVideoOutput claims the card's output and starts a
 * clock thread that ticks once per mode period. ScheduleVideoFrame queues frames sorted by start
 * time; once StartScheduledPlayback sets the stream origin, each tick shows at most one due frame
 * and drops frames whose time has passed. DisplayVideoFrameSync bypasses the queue and shows a
 * frame at once. Completions, flushes and the stop notice are gathered under mutex_ and reported
 * only after the lock is released, so callbacks may call back into the output.
 */
#include "decklink_sim/sim_output.h"

#include "decklink_sim/sim_interface_query.h"
#include "decklink_sim/sim_video_frame.h"

#include <algorithm>
#include <thread>

namespace tavorin::sim {

using namespace sdi;

SimOutput::~SimOutput() {
    DisableVideoOutput();
}

SdiResult SimOutput::QueryInterface(SdiInterfaceId id, void** object) {
    return querySingleInterface(static_cast<ISdiOutput*>(this), kSdiIidOutput, id, object);
}

std::uint32_t SimOutput::Release() {
    return references_.release([this] { delete this; });
}

SdiResult SimOutput::EnableVideoOutput(std::uint32_t displayMode, std::uint32_t /*flags*/) {
    if (!card_->isPresent()) {
        return kSdiDeviceGone;
    }
    const SimDisplayModeSpec* mode = findSimDisplayMode(displayMode);
    if (mode == nullptr || !card_->offersMode(displayMode)) {
        return kSdiNotSupported;
    }
    const std::lock_guard lock(mutex_);
    if (mode_ != nullptr || !card_->claimOutput(displayMode)) {
        return kSdiBusy;
    }
    mode_ = mode;
    stopClock_ = false;
    clock_ = std::thread([this, period = mode->period()] { runClock(period); });
    return kSdiOk;
}

SdiResult SimOutput::DisableVideoOutput() {
    std::vector<Completion> flushed;
    {
        std::unique_lock lock(mutex_);
        if (mode_ == nullptr || !clock_.joinable()) {
            return kSdiOk;
        }
        // Completion callbacks run on the clock thread, so disabling from one fails with busy
        // rather than joining its own thread.
        if (isClockThread()) {
            return kSdiBusy;
        }
        stopClock_ = true;
        wake_.notify_all();
        std::thread clock = std::move(clock_);
        // The join happens without the lock because tick takes mutex_. stopPlayback then runs once
        // no tick can race it.
        lock.unlock();
        clock.join();
        lock.lock();
        flushed = stopPlayback();
        mode_ = nullptr;
    }
    // The card is released and the flushed frames reported after the lock is dropped, because
    // report takes mutex_ itself and callbacks may re-enter.
    card_->releaseOutput();
    report(flushed);
    return kSdiOk;
}

SdiResult SimOutput::GetDisplayMode(std::uint32_t displayMode, ISdiDisplayMode** mode) {
    if (mode == nullptr) {
        return kSdiPointer;
    }
    *mode = nullptr;
    const SimDisplayModeSpec* spec = findSimDisplayMode(displayMode);
    if (spec == nullptr || !card_->offersMode(displayMode)) {
        return kSdiNotSupported;
    }
    *mode = new SimDisplayMode(*spec);
    return kSdiOk;
}

SdiResult SimOutput::CreateVideoFrame(std::int32_t width, std::int32_t height,
                                      std::int32_t rowBytes, std::uint32_t pixelFormat,
                                      std::uint32_t /*flags*/, ISdiVideoFrame** frame) {
    if (frame == nullptr) {
        return kSdiPointer;
    }
    *frame = nullptr;
    if (pixelFormat != kSdiPixelFormatBGRA) {
        return kSdiNotSupported;
    }
    // Rows may be padded but never shorter than four bytes per pixel. Example: 1920x1080 with
    // rowBytes 7680 allocates 8294400 bytes, all zero, alpha included.
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384 || rowBytes < width * 4) {
        return kSdiInvalidArgument;
    }
    auto picture = std::make_shared<SimPicture>();
    picture->width = width;
    picture->height = height;
    picture->rowBytes = rowBytes;
    picture->bytes.assign(std::size_t(rowBytes) * std::size_t(height), 0);
    *frame = new SimVideoFrame(std::move(picture), kSdiFrameFlagDefault, true);
    return kSdiOk;
}

SdiResult SimOutput::DisplayVideoFrameSync(ISdiVideoFrame* frame) {
    if (frame == nullptr) {
        return kSdiPointer;
    }
    // A hanging card blocks the caller for kHangDuration before any other check, then the call
    // proceeds as usual.
    if (card_->isHanging()) {
        std::this_thread::sleep_for(kHangDuration);
    }
    if (!card_->isPresent()) {
        return kSdiDeviceGone;
    }
    {
        const std::lock_guard lock(mutex_);
        if (mode_ == nullptr) {
            return kSdiFail;
        }
    }
    if (!readFramePicture(frame, nullptr)) {
        return kSdiInvalidArgument;
    }
    return card_->show(frame) ? kSdiOk : kSdiFail;
}

SdiResult SimOutput::SetScheduledFrameCompletionCallback(ISdiOutputCallback* callback) {
    const std::lock_guard lock(mutex_);
    callback_ = SdiRef<ISdiOutputCallback>::share(callback);
    return kSdiOk;
}

SdiResult SimOutput::ScheduleVideoFrame(ISdiVideoFrame* frame, std::int64_t displayTime,
                                        std::int64_t displayDuration, std::int64_t timeScale) {
    if (frame == nullptr) {
        return kSdiPointer;
    }
    if (displayDuration <= 0 || timeScale <= 0) {
        return kSdiInvalidArgument;
    }
    if (!card_->isPresent()) {
        return kSdiDeviceGone;
    }
    const std::lock_guard lock(mutex_);
    if (mode_ == nullptr) {
        return kSdiFail;
    }
    ScheduledFrame entry{SdiRef<ISdiVideoFrame>::share(frame),
                         double(displayTime) / double(timeScale),
                         double(displayTime + displayDuration) / double(timeScale)};
    // upper_bound on start keeps scheduled_ sorted and places a frame after queued frames with the
    // same start, so equal starts keep their scheduling order. Frames may be queued before
    // playback starts.
    const auto position = std::upper_bound(
        scheduled_.begin(), scheduled_.end(), entry.start,
        [](double start, const ScheduledFrame& other) { return start < other.start; });
    scheduled_.insert(position, std::move(entry));
    return kSdiOk;
}

SdiResult SimOutput::StartScheduledPlayback(std::int64_t startTime, std::int64_t timeScale,
                                            double speed) {
    // The negated comparison also rejects a NaN speed.
    if (timeScale <= 0 || !(speed > 0.0)) {
        return kSdiInvalidArgument;
    }
    const std::lock_guard lock(mutex_);
    if (mode_ == nullptr || isPlaying_) {
        return kSdiFail;
    }
    isPlaying_ = true;
    playbackStart_ = double(startTime) / double(timeScale);
    ticksPlayed_ = 0;
    return kSdiOk;
}

SdiResult SimOutput::StopScheduledPlayback() {
    std::vector<Completion> flushed;
    {
        const std::lock_guard lock(mutex_);
        // Succeeds even when nothing is playing; then only the queued frames are flushed and no
        // stop notice is sent.
        flushed = stopPlayback();
    }
    report(flushed);
    return kSdiOk;
}

SdiResult SimOutput::GetBufferedVideoFrameCount(std::uint32_t* count) {
    if (count == nullptr) {
        return kSdiPointer;
    }
    const std::lock_guard lock(mutex_);
    *count = std::uint32_t(scheduled_.size());
    return kSdiOk;
}

void SimOutput::runClock(std::chrono::nanoseconds period) {
    // The first tick runs at once, not one period after enable.
    auto next = std::chrono::steady_clock::now();
    std::unique_lock lock(mutex_);
    while (!wake_.wait_until(lock, next, [this] { return stopClock_; })) {
        lock.unlock();
        tick();
        lock.lock();
        next += period;
        // A clock that fell more than a frame behind skips the missed ticks.
        const auto now = std::chrono::steady_clock::now();
        // Example with a 40 ms period: if a tick returns at 200 ms while next is 80 ms, 200 > 120,
        // so next becomes 200 ms and the ticks due from 80 to 160 ms never run. Stream time
        // advances per tick, not with the clock, so a stall shifts later frames instead of
        // dropping them.
        if (now > next + period) {
            next = now;
        }
    }
}

void SimOutput::tick() {
    SdiRef<ISdiVideoFrame> shown;
    std::vector<Completion> completions;
    {
        const std::lock_guard lock(mutex_);
        if (!isPlaying_ || mode_ == nullptr) {
            return;
        }
        // Example: frameDuration 1001 over timeScale 30000 gives about 0.0334 s. The
        // post-increment makes the first tick play playbackStart_ itself.
        const double periodSeconds = double(mode_->frameDuration) / double(mode_->timeScale);
        const double streamTime = playbackStart_ + double(ticksPlayed_++) * periodSeconds;
        completions = takeDueFrames(streamTime, shown);
    }
    if (shown) {
        // The frame is shown without the lock held. If the card refuses it, its completion, always
        // the last one from takeDueFrames, becomes dropped.
        if (!card_->show(shown.get())) {
            completions.back().result = SdiFrameCompletion::dropped;
        }
    }
    report(completions);
}

// Frames whose time has passed are dropped; the first frame due now is shown (last in the list).
std::vector<SimOutput::Completion> SimOutput::takeDueFrames(double streamTime,
                                                            SdiRef<ISdiVideoFrame>& shown) {
    std::vector<Completion> completions;
    // The tolerance absorbs rounding from the double divisions, so a frame ending exactly at the
    // tick time counts as ended, and one starting then counts as due.
    const double tolerance = 1e-9;
    // Example at stream time 0.04 s: an unshown frame spanning 0 to 0.04 is dropped, and a frame
    // starting at 0.04 is then shown. Only the front is examined, relying on the start order.
    while (!scheduled_.empty() && scheduled_.front().end <= streamTime + tolerance) {
        completions.push_back({scheduled_.front().frame, SdiFrameCompletion::dropped});
        scheduled_.pop_front();
    }
    if (!scheduled_.empty() && scheduled_.front().start <= streamTime + tolerance) {
        shown = scheduled_.front().frame;
        completions.push_back({shown, SdiFrameCompletion::completed});
        scheduled_.pop_front();
    }
    return completions;
}

std::vector<SimOutput::Completion> SimOutput::stopPlayback() {
    std::vector<Completion> flushed;
    for (ScheduledFrame& entry : scheduled_) {
        flushed.push_back({std::move(entry.frame), SdiFrameCompletion::flushed});
    }
    scheduled_.clear();
    if (isPlaying_) {
        isPlaying_ = false;
        // Appended after the flushed frames, so the stop notice is reported last.
        flushed.push_back({{}, SdiFrameCompletion::flushed});  // marks the stop itself
    }
    return flushed;
}

void SimOutput::report(const std::vector<Completion>& completions) {
    SdiRef<ISdiOutputCallback> callback;
    {
        const std::lock_guard lock(mutex_);
        // The callback is copied under the lock and called without it, so a callback can schedule
        // frames or replace the callback without deadlocking. With no callback set, the
        // completions are simply discarded.
        callback = callback_;
    }
    if (!callback) {
        return;
    }
    for (const Completion& completion : completions) {
        if (completion.frame) {
            callback->ScheduledFrameCompleted(completion.frame.get(), completion.result);
        } else {
            callback->ScheduledPlaybackHasStopped();
        }
    }
}

}  // namespace tavorin::sim
