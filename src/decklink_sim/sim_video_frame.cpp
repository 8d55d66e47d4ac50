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

std::shared_ptr<SimPicture> copyFramePicture(ISdiVideoFrame* frame) {
    if (frame == nullptr || frame->GetPixelFormat() != kSdiPixelFormatBGRA ||
        frame->GetWidth() <= 0 || frame->GetHeight() <= 0 ||
        frame->GetRowBytes() < frame->GetWidth() * 4) {
        return nullptr;
    }
    const auto buffer = SdiRef<ISdiVideoBuffer>::query(frame, kSdiIidVideoBuffer);
    if (!buffer || !sdiSucceeded(buffer->StartAccess(kSdiBufferAccessRead))) {
        return nullptr;
    }
    std::shared_ptr<SimPicture> picture;
    void* bytes = nullptr;
    if (sdiSucceeded(buffer->GetBytes(&bytes)) && bytes != nullptr) {
        picture = std::make_shared<SimPicture>();
        picture->width = frame->GetWidth();
        picture->height = frame->GetHeight();
        picture->rowBytes = frame->GetRowBytes();
        const std::size_t size = std::size_t(picture->rowBytes) * std::size_t(picture->height);
        const auto* source = static_cast<const std::uint8_t*>(bytes);
        picture->bytes.assign(source, source + size);
    }
    buffer->EndAccess(kSdiBufferAccessRead);
    return picture;
}

}  // namespace tavorin::sim
