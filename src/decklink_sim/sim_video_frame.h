#pragma once

#include <tavorin/sdi_driver.h>

#include "decklink_sim/sim_picture.h"
#include "decklink_sim/sim_reference_count.h"

#include <memory>

namespace tavorin::sim {

// A frame and its pixel buffer in one object. Output frames own a writable picture; input
// frames share a picture that is never written again and only allow reading.
class SimVideoFrame final : public sdi::ISdiVideoFrame, public sdi::ISdiVideoBuffer {
public:
    SimVideoFrame(std::shared_ptr<SimPicture> picture, std::uint32_t flags, bool isWritable);

    sdi::SdiResult QueryInterface(sdi::SdiInterfaceId id, void** object) override;
    std::uint32_t AddRef() override { return references_.increment(); }
    std::uint32_t Release() override;

    std::int32_t GetWidth() override { return picture_->width; }
    std::int32_t GetHeight() override { return picture_->height; }
    std::int32_t GetRowBytes() override { return picture_->rowBytes; }
    std::uint32_t GetPixelFormat() override { return sdi::kSdiPixelFormatBGRA; }
    std::uint32_t GetFlags() override { return flags_; }

    sdi::SdiResult StartAccess(std::uint32_t accessFlags) override;
    sdi::SdiResult GetBytes(void** bytes) override;
    sdi::SdiResult EndAccess(std::uint32_t accessFlags) override;

private:
    ~SimVideoFrame() = default;

    std::shared_ptr<SimPicture> picture_;
    std::uint32_t flags_;
    bool isWritable_;
    SimReferenceCount references_;
};

// Reads any frame's pixels through its video buffer, copying them into `into` unless it is null
// (its bytes are reused when they have room); false when the frame is not BGRA or its pixels
// cannot be read.
bool readFramePicture(sdi::ISdiVideoFrame* frame, SimPicture* into);

}  // namespace tavorin::sim
