#pragma once

#include "capture/frame_slot.h"
#include "io/ndi/ndi_loader.h"
#include "render/bgra_buffer_pool.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace tavorin {

// One NDI video frame as received: its pixels in the slot's form, the sender's timestamp
// (100 ns units since the Unix epoch; 0 or kNDITimestampUndefined when the sender set none),
// the stream's frame rate (0/0 when not given) and when it arrived.
struct NDIReceivedFrame {
    BgraFrame pixels;
    std::int64_t timestamp = 0;
    std::int32_t frameRateN = 0;
    std::int32_t frameRateD = 0;
    std::chrono::steady_clock::time_point arrivedAt;
};

// One NDI receiver on a thread of its own: it connects to the sender of that NDI name, asks
// for BGRA frames and puts each into the slot (or hands each, with its timestamp, to a sink).
//
// A frame whose pixels are already in the slot's form (opaque BGRA or BGRX) is not copied: the
// runtime's own frame is lent to the slot's readers, read-only, and given back to the runtime
// (freed through it) when the last reader lets it go, on whatever thread that reader is. Any
// other frame is copied once into a buffer of a pool (recycled once the readers let it go) and
// the runtime's frame is given back at once; so is every frame while `kMaxLentFrames` are
// lent, so that readers holding frames never make the runtime's frames pile up.
//
// Destroying the receiver stops the thread within one capture wait (a twentieth of a second).
// The runtime's receiver, and the runtime itself, live on until the last lent frame is given
// back: that holder destroys the receiver (and, the loader gone, shuts the runtime down).
class NDIReceiver {
public:
    // Null when the runtime cannot receive or refuses to create the receiver.
    static std::unique_ptr<NDIReceiver> connect(const NDILoader& loader, const QString& ndiName,
                                                std::shared_ptr<FrameSlot> slot);
    // Called on the receiver's thread with each frame; it must not block.
    using FrameSink = std::function<void(NDIReceivedFrame)>;
    // Hands every frame, with its timestamp and rate, to `sink` instead of a slot.
    static std::unique_ptr<NDIReceiver> connect(const NDILoader& loader, const QString& ndiName,
                                                FrameSink sink);
    ~NDIReceiver();
    NDIReceiver(const NDIReceiver&) = delete;
    NDIReceiver& operator=(const NDIReceiver&) = delete;

    // Tells the thread to stop after its capture call under way; destroying waits for it.
    void requestStop() { stopping_ = true; }

    // The wait of one capture call, the longest a stop waits for the thread.
    static constexpr std::uint32_t kCaptureTimeoutMs = 50;
    // Runtime frames lent to readers at most at a time; beyond, frames are copied.
    static constexpr int kMaxLentFrames = 4;

    // Whether the frame's pixels are already in the slot's form, so that it can be lent: BGRX
    // whose every X byte is 0xff, or BGRA whose every alpha is (premultiplying changes nothing),
    // in 32-bit aligned rows of at least width × 4 bytes. Only reads the pixels, up to the
    // first that is not opaque.
    static bool isOpaque(const NDIVideoFrameV2& frame);
    // Turns one received frame into the slot's form in one pass, in a buffer of `pool`; nothing
    // for frames that are not BGRA or BGRX, or whose size or rows do not add up.
    static std::optional<BgraBuffer> copyFrame(const NDIVideoFrameV2& frame, BgraBufferPool& pool);

private:
    struct Connection;

    NDIReceiver(std::shared_ptr<Connection> connection, FrameSink sink);
    void run();
    // The frame in the slot's form, lent or copied; the runtime's frame is given back unless
    // lent.
    std::optional<BgraBuffer> pixelsOf(const NDIVideoFrameV2& frame);
    std::optional<BgraBuffer> lend(const NDIVideoFrameV2& frame);

    const std::shared_ptr<Connection> connection_;
    const FrameSink sink_;
    BgraBufferPool pool_{BgraBufferPool::Sizes::lastOnly};
    std::atomic<bool> stopping_ = false;
    std::thread thread_;
};

}  // namespace tavorin
