#include "decklink_sim/sim_video_frame.h"

namespace tavorin::sim {

using namespace sdi;

SimVideoFrame::SimVideoFrame(std::shared_ptr<SimPicture> picture, std::uint32_t flags,
                             bool isWritable)
    : picture_(std::move(picture)), flags_(flags), isWritable_(isWritable) {}

SdiResult SimVideoFrame::QueryInterface(SdiInterfaceId id, void** object) {
    if (object == nullptr) {
        return kSdiPointer;
    }
    if (id == kSdiIidVideoFrame || id == kSdiIidUnknown) {
        *object = static_cast<ISdiVideoFrame*>(this);
    } else if (id == kSdiIidVideoBuffer) {
        *object = static_cast<ISdiVideoBuffer*>(this);
    } else {
        *object = nullptr;
        return kSdiNoInterface;
    }
    AddRef();
    return kSdiOk;
}

std::uint32_t SimVideoFrame::Release() {
    return references_.release([this] { delete this; });
}

SdiResult SimVideoFrame::StartAccess(std::uint32_t accessFlags) {
    if ((accessFlags & kSdiBufferAccessWrite) != 0 && !isWritable_) {
        return kSdiInvalidArgument;
    }
    return kSdiOk;
}

SdiResult SimVideoFrame::GetBytes(void** bytes) {
    if (bytes == nullptr) {
        return kSdiPointer;
    }
    *bytes = picture_->bytes.data();
    return kSdiOk;
}

SdiResult SimVideoFrame::EndAccess(std::uint32_t /*accessFlags*/) {
    return kSdiOk;
}

bool readFramePicture(ISdiVideoFrame* frame, SimPicture* into) {
    if (frame == nullptr || frame->GetPixelFormat() != kSdiPixelFormatBGRA ||
        frame->GetWidth() <= 0 || frame->GetHeight() <= 0 ||
        frame->GetRowBytes() < frame->GetWidth() * 4) {
        return false;
    }
    const auto buffer = SdiRef<ISdiVideoBuffer>::query(frame, kSdiIidVideoBuffer);
    if (!buffer || !sdiSucceeded(buffer->StartAccess(kSdiBufferAccessRead))) {
        return false;
    }
    void* bytes = nullptr;
    const bool isReadable = sdiSucceeded(buffer->GetBytes(&bytes)) && bytes != nullptr;
    if (isReadable && into != nullptr) {
        into->width = frame->GetWidth();
        into->height = frame->GetHeight();
        into->rowBytes = frame->GetRowBytes();
        const std::size_t size = std::size_t(into->rowBytes) * std::size_t(into->height);
        const auto* source = static_cast<const std::uint8_t*>(bytes);
        into->bytes.assign(source, source + size);
    }
    buffer->EndAccess(kSdiBufferAccessRead);
    return isReadable;
}

}  // namespace tavorin::sim
