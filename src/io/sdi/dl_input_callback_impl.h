#pragma once

#include "io/sdi/dl_bridge.h"

#include <tavorin/sdi_driver.h>

#include <atomic>

namespace tavorin {

// The bridge's input callback: hands each arriving frame's pixels, while they are readable,
// to the caller's plain frame callback, and format changes to the format-changed callback.
// Runs on the driver's threads and adds no locking. Starts with one reference.
class DLInputCallbackImpl final : public sdi::ISdiInputCallback {
public:
    DLInputCallbackImpl(DLBridgeFrameCallback frameCallback,
                        DLBridgeFormatChangedCallback formatChangedCallback, void* context);

    sdi::SdiResult QueryInterface(sdi::SdiInterfaceId id, void** object) override;
    std::uint32_t AddRef() override;
    std::uint32_t Release() override;
    sdi::SdiResult VideoInputFormatChanged(std::uint32_t events, sdi::ISdiDisplayMode* newMode,
                                           std::uint32_t detectedSignalFlags) override;
    sdi::SdiResult VideoInputFrameArrived(sdi::ISdiVideoFrame* frame, void* audioPacket) override;

private:
    ~DLInputCallbackImpl() = default;

    DLBridgeFrameCallback frameCallback_;
    DLBridgeFormatChangedCallback formatChangedCallback_;
    void* context_;
    std::atomic<std::uint32_t> referenceCount_{1};
};

}  // namespace tavorin
