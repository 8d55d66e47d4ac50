/*
 * Feeds every opened source a fresh 1920 × 1080 BgraBuffer about every 33.4 ms from a background
 * thread, so outputs can be loaded without a live input. open draws two pictures per source, puts
 * the first one into the source's FrameSlot at once, and adds a Feed under mutex_. The delivery
 * thread holds mutex_ except while it waits. On each wake it wraps the other picture of every feed
 * in a new buffer and puts it into the slot. close removes the feed, and destruction stops and
 * joins the thread before the feeds are destroyed.
 */
#include "io/placeholder/synthetic_capture_backend.h"

#include <chrono>

namespace tavorin {
namespace {

using Clock = std::chrono::steady_clock;

// 1001 / 30000 s is about 33.367 ms, the 29.97 Hz period, truncated to the steady clock's tick.
const auto kFramePeriod =
    std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1001.0 / 30000.0));

// A diagonal ramp tinted by the source, with a white bar whose place tells the two pictures
// apart. Null when the memory cannot be had.
std::shared_ptr<const BgraBuffer> drawPicture(const QUuid& sourceId, int phase) {
    std::optional<BgraBuffer> buffer = BgraBuffer::allocate(SyntheticCaptureBackend::kFrameWidth,
                                                            SyntheticCaptureBackend::kFrameHeight);
    if (!buffer) {
        return nullptr;
    }
    // The hash of the source id tints the ramp, so different sources get differently coloured
    // pictures.
    const uint tint = uint(qHash(sourceId));
    // For the 1920-pixel width, phase 0 puts the 64-pixel bar at x 640 and phase 1 at x 1280.
    const int barLeft = (phase + 1) * buffer->width() / 3;
    for (int y = 0; y < buffer->height(); ++y) {
        auto* row = reinterpret_cast<quint32*>(buffer->bits() + y * buffer->bytesPerLine());
        for (int x = 0; x < buffer->width(); ++x) {
            const bool onBar = x >= barLeft && x < barLeft + 64;
            // The ramp climbs one step every 12 pixels along x + y and wraps at 256; for example,
            // x + y = 3000 gives 250.
            const uint ramp = uint(x + y) / 12 & 0xff;
            // Each pixel is packed as a 32-bit word with opaque alpha in the top byte: red is ramp
            // XOR the tint's low byte, green is ramp plus the tint's second byte, and blue is the
            // tint's third byte.
            row[x] = onBar ? 0xffffffffu
                           : 0xff000000u | ((ramp ^ tint) & 0xff) << 16 |
                                 ((ramp + (tint >> 8)) & 0xff) << 8 | ((tint >> 16) & 0xff);
        }
    }
    return std::make_shared<const BgraBuffer>(std::move(*buffer));
}

// A new buffer over the picture's bytes that keeps the picture alive.
std::shared_ptr<const BgraBuffer> newFrameOver(const std::shared_ptr<const BgraBuffer>& picture) {
    if (!picture) {
        return nullptr;
    }
    // The release callback captures a copy of `picture`, so the drawn pixels outlive every frame
    // wrapped over them; the buffer is only handed out as const.
    std::optional<BgraBuffer> frame =
        BgraBuffer::wrap(const_cast<uchar*>(picture->constBits()), picture->width(),
                         picture->height(), picture->bytesPerLine(), [picture] {});
    return frame ? std::make_shared<const BgraBuffer>(std::move(*frame)) : nullptr;
}

}  // namespace

// thread_ is declared last, so mutex_, wake_ and feeds_ are constructed before the thread starts
// using them.
SyntheticCaptureBackend::SyntheticCaptureBackend()
    : thread_([this](std::stop_token stop) { deliverEveryFrame(std::move(stop)); }) {}

SyntheticCaptureBackend::~SyntheticCaptureBackend() {
    // The stop request interrupts the wait_until in deliverEveryFrame, so join does not wait out a
    // frame period.
    thread_.request_stop();
    thread_.join();
}

void SyntheticCaptureBackend::open(const Source& source, std::shared_ptr<FrameSlot> slot) {
    // Both pictures are drawn and the first frame put before the lock is taken, so drawing never
    // stalls delivery to other sources. A failed allocation leaves a null picture, and the slot
    // then receives null frames. Inserting an id that is already present replaces its feed.
    Feed feed{std::move(slot), {drawPicture(source.id, 0), drawPicture(source.id, 1)}};
    feed.slot->put(newFrameOver(feed.pictures[0]));
    const std::lock_guard lock(mutex_);
    feeds_.insert(source.id, std::move(feed));
}

void SyntheticCaptureBackend::close(const QUuid& sourceId) {
    const std::lock_guard lock(mutex_);
    feeds_.remove(sourceId);
}

// Keeps to the 29.97 Hz rhythm; after a stall it goes on from now rather than catching up.
void SyntheticCaptureBackend::deliverEveryFrame(std::stop_token stop) {
    Clock::time_point due = Clock::now() + kFramePeriod;
    std::unique_lock lock(mutex_);
    while (!stop.stop_requested()) {
        // The predicate never holds, so the wait ends only at `due` or on a stop request; mutex_
        // is released meanwhile, letting open and close go through.
        wake_.wait_until(lock, stop, due, [] { return false; });
        if (stop.stop_requested()) {
            return;
        }
        deliverOneFrameEach();
        due += kFramePeriod;
        // For example, if a delivery overran by two periods, `due` is already past and is set to
        // one period from now, dropping the missed frames instead of bursting them.
        if (due <= Clock::now()) {
            due = Clock::now() + kFramePeriod;
        }
    }
}

// Called with the feeds locked.
void SyntheticCaptureBackend::deliverOneFrameEach() {
    const Clock::time_point now = Clock::now();
    for (Feed& feed : feeds_) {
        // open already put picture 0, so the first increment gives index 1, and after that the
        // pictures alternate. Every feed gets the same timestamp for this tick.
        feed.slot->put(newFrameOver(feed.pictures[++feed.delivered % 2]), now);
    }
}

}  // namespace tavorin
