/*
 * Adapts the driver's input-callback interface to the bridge's plain C callbacks. The driver calls
 * it with format changes and arriving frames. It passes the mode's numbers, or the frame's
 * readable pixels, to the stored function pointers along with the caller's context. Its lifetime
 * is reference counted, and it deletes itself when the last reference is released.
 */
#include "io/sdi/dl_input_callback_impl.h"

namespace tavorin {

using namespace sdi;

DLInputCallbackImpl::DLInputCallbackImpl(DLBridgeFrameCallback frameCallback,
                                         DLBridgeFormatChangedCallback formatChangedCallback,
                                         void* context)
    : frameCallback_(frameCallback),
      formatChangedCallback_(formatChangedCallback),
      context_(context) {}

SdiResult DLInputCallbackImpl::QueryInterface(SdiInterfaceId id, void** object) {
    if (object == nullptr) {
        // A null out-pointer is rejected before anything is written through it.
        return kSdiPointer;
    }
    // Only the input-callback and base interface ids are served; each success adds a reference
    // that the caller must release.
    if (id == kSdiIidInputCallback || id == kSdiIidUnknown) {
        *object = static_cast<ISdiInputCallback*>(this);
        AddRef();
        return kSdiOk;
    }
    *object = nullptr;
    return kSdiNoInterface;
}

std::uint32_t DLInputCallbackImpl::AddRef() {
    return referenceCount_.fetch_add(1) + 1;
}

std::uint32_t DLInputCallbackImpl::Release() {
    // fetch_sub returns the old count, so subtracting one gives the count after this release. At
    // zero the object deletes itself, which the private destructor makes the only way to end it.
    const std::uint32_t remaining = referenceCount_.fetch_sub(1) - 1;
    if (remaining == 0) {
        delete this;
    }
    return remaining;
}

SdiResult DLInputCallbackImpl::VideoInputFormatChanged(std::uint32_t /*events*/,
                                                       ISdiDisplayMode* newMode,
                                                       std::uint32_t /*detectedSignalFlags*/) {
    if (newMode == nullptr || formatChangedCallback_ == nullptr) {
        return kSdiOk;
    }
    std::int64_t duration = 0;
    std::int64_t timeScale = 0;
    double framesPerSecond = 0.0;
    // The rate is timeScale over duration, e.g. 30000 / 1001 ≈ 29.97. A failed query or a duration
    // below 1 leaves 0.0 and avoids dividing by zero.
    if (sdiSucceeded(newMode->GetFrameRate(&duration, &timeScale)) && duration >= 1) {
        framesPerSecond = double(timeScale) / double(duration);
    }
    formatChangedCallback_(context_, newMode->GetCode(), newMode->GetWidth(), newMode->GetHeight(),
                           framesPerSecond);
    return kSdiOk;
}

SdiResult DLInputCallbackImpl::VideoInputFrameArrived(ISdiVideoFrame* frame,
                                                      void* /*audioPacket*/) {
    if (frame == nullptr || frameCallback_ == nullptr ||
        (frame->GetFlags() & kSdiFrameHasNoInputSource) != 0) {
        return kSdiOk;
    }
    const auto buffer = SdiRef<ISdiVideoBuffer>::query(frame, kSdiIidVideoBuffer);
    if (!buffer) {
        return kSdiOk;
    }
    // Bytes are read only between StartAccess and EndAccess, so the pixels handed on stay valid
    // only until the callback returns.
    if (!sdiSucceeded(buffer->StartAccess(kSdiBufferAccessRead))) {
        return kSdiOk;
    }
    void* bytes = nullptr;
    if (sdiSucceeded(buffer->GetBytes(&bytes)) && bytes != nullptr) {
        frameCallback_(context_, bytes, frame->GetWidth(), frame->GetHeight(),
                       frame->GetRowBytes());
    }
    buffer->EndAccess(kSdiBufferAccessRead);
    // Returns success even when a frame was skipped.
    return kSdiOk;
}

}  // namespace tavorin
