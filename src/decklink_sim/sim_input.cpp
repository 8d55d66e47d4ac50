/*
 * Simulates a card's capture connector. EnableVideoInput checks the mode against the card, claims
 * the card's input, and prepares either the pattern or a watch on the looped card's output.
 * StartStreams then runs a thread that calls deliver once per mode period. Each delivery picks a
 * frame through nextFrame (signal loss, looped output or pattern) and passes it, with any detected
 * mode change, to the callback without the lock held. StopStreams and DisableVideoInput join that
 * thread before the enable state is torn down.
 */
#include "decklink_sim/sim_input.h"

#include "decklink_sim/sim_interface_query.h"
#include "decklink_sim/sim_pattern.h"
#include "decklink_sim/sim_video_frame.h"

#include <algorithm>
#include <cstring>

namespace tavorin::sim {

using namespace sdi;

namespace {

// The part of `source` that fits, over black, at the input's size.
std::shared_ptr<SimPicture> fitPicture(const SimPicture& source, std::int32_t width,
                                       std::int32_t height) {
    // Starting from black() leaves opaque black wherever the source does not reach. Example: a
    // 1280x720 source fitted to 1920x1080 copies 720 rows of 5120 bytes each, and columns from
    // 1280 and rows from 720 stay black. A larger source is cropped to its top-left part.
    auto picture = SimPicture::black(width, height);
    const std::size_t rowLength = std::size_t(std::min(width, source.width)) * 4;
    for (std::int32_t row = 0; row < std::min(height, source.height); ++row) {
        std::memcpy(picture->bytes.data() + std::size_t(row) * std::size_t(picture->rowBytes),
                    source.bytes.data() + std::size_t(row) * std::size_t(source.rowBytes),
                    rowLength);
    }
    return picture;
}

}  // namespace

SimInput::SimInput(std::shared_ptr<SimCard> card, std::shared_ptr<SimCard> loopSource)
    : card_(std::move(card)), loopSource_(std::move(loopSource)) {}

SimInput::~SimInput() {
    DisableVideoInput();
}

SdiResult SimInput::QueryInterface(SdiInterfaceId id, void** object) {
    return querySingleInterface(static_cast<ISdiInput*>(this), kSdiIidInput, id, object);
}

std::uint32_t SimInput::Release() {
    return references_.release([this] { delete this; });
}

SdiResult SimInput::EnableVideoInput(std::uint32_t displayMode, std::uint32_t pixelFormat,
                                     std::uint32_t flags) {
    if (!card_->isPresent()) {
        return kSdiDeviceGone;
    }
    const SimDisplayModeSpec* mode = findSimDisplayMode(displayMode);
    if (pixelFormat != kSdiPixelFormatBGRA || mode == nullptr || !card_->offersMode(displayMode)) {
        return kSdiNotSupported;
    }
    const std::lock_guard lock(mutex_);
    // Because of the short-circuit, claimInput is tried only when this object is not already
    // enabled, so a second enable never claims the card twice.
    if (mode_ != nullptr || !card_->claimInput()) {
        return kSdiBusy;
    }
    mode_ = mode;
    detectsFormat_ = (flags & kSdiInputFlagEnableFormatDetection) != 0;
    // Starting from the enabled mode's code keeps detectMode silent until the signal reports a
    // different mode.
    detectedCode_ = mode->code;
    black_ = SimPicture::black(mode->width, mode->height);
    if (loopSource_) {
        loopSource_->watchOutput();
    } else {
        const QString style = card_->config().pattern;
        pattern_ = drawSimPattern(style.isEmpty() ? QStringLiteral("color_bars") : style,
                                  mode->width, mode->height);
    }
    return kSdiOk;
}

SdiResult SimInput::DisableVideoInput() {
    // Streams are stopped first because the stream thread reads the state reset below. Called from
    // that thread, this fails with busy and nothing is torn down.
    const SdiResult stopped = StopStreams();
    if (!sdiSucceeded(stopped)) {
        return stopped;
    }
    const std::lock_guard lock(mutex_);
    if (mode_ != nullptr) {
        mode_ = nullptr;
        pattern_.reset();
        black_.reset();
        card_->releaseInput();
        if (loopSource_) {
            loopSource_->unwatchOutput();
        }
    }
    return kSdiOk;
}

SdiResult SimInput::SetCallback(ISdiInputCallback* callback) {
    if (isStreamThread()) {
        return kSdiBusy;
    }
    const std::lock_guard lock(mutex_);
    callback_ = SdiRef<ISdiInputCallback>::share(callback);
    return kSdiOk;
}

SdiResult SimInput::StartStreams() {
    const std::lock_guard lock(mutex_);
    if (mode_ == nullptr) {
        return kSdiFail;
    }
    if (stream_.joinable()) {
        return kSdiBusy;
    }
    if (!card_->isPresent()) {
        return kSdiDeviceGone;
    }
    stopStreams_ = false;
    stream_ = std::thread([this, period = mode_->period()] { runStreams(period); });
    return kSdiOk;
}

SdiResult SimInput::StopStreams() {
    if (isStreamThread()) {
        return kSdiBusy;
    }
    std::unique_lock lock(mutex_);
    if (!stream_.joinable()) {
        return kSdiOk;
    }
    stopStreams_ = true;
    wake_.notify_all();
    // The thread is moved out and joined without the lock, because the stream thread takes mutex_
    // in its wait and in deliver. The empty stream_ also makes a concurrent StopStreams return at
    // once.
    std::thread stream = std::move(stream_);
    lock.unlock();
    stream.join();
    return kSdiOk;
}

// A card captures on its own clock into a few buffers of its own: frames that came due while
// this thread was held up (a busy machine, a receiver that kept a frame long) are still
// delivered, late and one after the other. Only frames beyond those buffers are lost.
void SimInput::runStreams(std::chrono::nanoseconds period) {
    // Example with a 40 ms period: frame 0 is due at 40 ms. If its delivery returns at 440 ms,
    // next is 80 ms, and the catch-up loop moves it to 280 ms, the first time no more than four
    // periods behind. Frames due at 280 through 440 ms then go out back to back, and the earlier
    // ones are never delivered.
    auto next = std::chrono::steady_clock::now() + period;
    std::int64_t delivered = 0;
    std::unique_lock lock(mutex_);
    while (!wake_.wait_until(lock, next, [this] { return stopStreams_; })) {
        lock.unlock();
        // frameIndex counts calls to deliver, including those skipped while the card is absent.
        // Frames lost to the catch-up never get an index.
        deliver(delivered++);
        lock.lock();
        next += period;
        const auto now = std::chrono::steady_clock::now();
        while (next + kBufferedFrames * period < now) {
            next += period;
        }
    }
}

void SimInput::deliver(std::int64_t frameIndex) {
    if (!card_->isPresent()) {
        return;
    }
    const Delivery delivery = nextFrame(frameIndex);
    SdiRef<ISdiInputCallback> callback;
    {
        const std::lock_guard lock(mutex_);
        callback = callback_;
    }
    if (callback && delivery.formatChange) {
        callback->VideoInputFormatChanged(kSdiFormatChangedDisplayMode, delivery.formatChange.get(),
                                          kSdiDetectedSignalRGB);
    }
    if (callback) {
        callback->VideoInputFrameArrived(delivery.frame.get(), nullptr);
    }
    card_->countDelivered();
}

SimInput::Delivery SimInput::nextFrame(std::int64_t frameIndex) {
    if (signalLost(frameIndex)) {
        return noSignalFrame();
    }
    if (loopSource_) {
        return loopedFrame();
    }
    Delivery delivery{SdiRef<ISdiVideoFrame>::adopt(new SimVideoFrame(pattern_, 0, false)), {}};
    const SimCardConfig& config = card_->config();
    // The configured change fires on exactly one index. detectMode still suppresses it unless
    // detection was requested and the target mode is known and differs.
    if (config.formatChangeAfterFrames && frameIndex == *config.formatChangeAfterFrames) {
        delivery.formatChange = detectMode(config.formatChangeTo);
    }
    return delivery;
}

SimInput::Delivery SimInput::loopedFrame() {
    const SimSignal signal = loopSource_->outputSignal();
    if (signal.modeCode == 0 || !signal.picture) {
        return noSignalFrame();
    }
    Delivery delivery;
    delivery.formatChange = detectMode(signal.modeCode);
    const SimPicture& picture = *signal.picture;
    // Sharing needs an exact size and tightly packed rows; anything else goes through fitPicture,
    // which copies.
    const bool fits = picture.width == mode_->width && picture.height == mode_->height &&
                      picture.rowBytes == mode_->width * 4;
    // The shown picture is never written again, so a frame of the same size shares it.
    auto pixels = fits ? std::const_pointer_cast<SimPicture>(signal.picture)
                       : fitPicture(picture, mode_->width, mode_->height);
    delivery.frame = SdiRef<ISdiVideoFrame>::adopt(new SimVideoFrame(std::move(pixels), 0, false));
    return delivery;
}

SimInput::Delivery SimInput::noSignalFrame() const {
    return {
        SdiRef<ISdiVideoFrame>::adopt(new SimVideoFrame(black_, kSdiFrameHasNoInputSource, false)),
        {}};
}

// The mode object to report when the signal's mode differs from the last one detected.
SdiRef<ISdiDisplayMode> SimInput::detectMode(std::uint32_t code) {
    const SimDisplayModeSpec* spec = findSimDisplayMode(code);
    // Example: enabled at mode A with detection on, a signal in A yields nothing. The first frame
    // in B yields a B mode object and records B, so later B frames yield nothing again.
    if (!detectsFormat_ || spec == nullptr || code == detectedCode_) {
        return {};
    }
    detectedCode_ = code;
    return SdiRef<ISdiDisplayMode>::adopt(new SimDisplayMode(*spec));
}

bool SimInput::signalLost(std::int64_t frameIndex) const {
    const SimCardConfig& config = card_->config();
    if (!config.signalLossAfterFrames || frameIndex < *config.signalLossAfterFrames) {
        return false;
    }
    // Example: loss after 100 for 25 frames gives black for indices 100 through 124. A count of
    // zero keeps the signal lost from 100 on.
    return config.signalLossFrames == 0 ||
           frameIndex < *config.signalLossAfterFrames + config.signalLossFrames;
}

}  // namespace tavorin::sim
