#pragma once

#include "capture/frame_buffer_pool.h"
#include "capture/frame_slot.h"
#include "runtimes/ndi_loader.h"

#include <QString>

#include <atomic>
#include <memory>
#include <thread>

namespace tavorin {

// One NDI receiver on a thread of its own: it connects to the sender of that NDI name, asks
// for BGRA frames and puts each into the slot, copied once into a buffer of its own (the
// runtime's frame is given back at once); the buffers are recycled once the slot's readers let
// them go. Destroying it stops the thread within one capture
// wait (a twentieth of a second) and destroys the receiver.
class NDIReceiver {
public:
    // Null when the runtime cannot receive or refuses to create the receiver.
    static std::unique_ptr<NDIReceiver> connect(const NDILoader& loader, const QString& ndiName,
                                                std::shared_ptr<FrameSlot> slot);
    ~NDIReceiver();
    NDIReceiver(const NDIReceiver&) = delete;
    NDIReceiver& operator=(const NDIReceiver&) = delete;

    // The wait of one capture call, the longest a stop waits for the thread.
    static constexpr std::uint32_t kCaptureTimeoutMs = 50;

    // Turns one received frame into the slot's form in one pass, in a buffer of `pool`; nothing
    // for frames that are not BGRA or BGRX, or whose size or rows do not add up.
    static std::optional<BgraBuffer> copyFrame(const NDIVideoFrameV2& frame,
                                               FrameBufferPool& pool);

private:
    NDIReceiver(const NDIFunctions& functions, NDIRecvInstance* receiver,
                std::shared_ptr<FrameSlot> slot);
    void run();

    const NDIFunctions& functions_;
    NDIRecvInstance* const receiver_;
    const std::shared_ptr<FrameSlot> slot_;
    FrameBufferPool pool_;
    std::atomic<bool> stopping_ = false;
    std::thread thread_;
};

}  // namespace tavorin
