/*
 * Exposes DeckLinkBridge::shared() as plain C functions, so callers see only integers, pointers
 * and callbacks. Each function forwards its arguments unchanged and turns bool results into 1 or
 * 0.
 */
#include "io/sdi/dl_bridge.h"

#include "io/sdi/decklink_bridge.h"

using tavorin::DeckLinkBridge;

extern "C" {

int DLBridge_isAvailable(void) {
    return DeckLinkBridge::shared().isAvailable() ? 1 : 0;
}

const char* DLBridge_getLoadError(void) {
    return DeckLinkBridge::shared().loadError();
}

std::int32_t DLBridge_getDeviceCount(void) {
    return DeckLinkBridge::shared().deviceCount();
}

int DLBridge_getDeviceInfo(std::int32_t index, DLBridgeDeviceInfo* info) {
    return DeckLinkBridge::shared().deviceInfo(index, info) ? 1 : 0;
}

DLBridgeOutput* DLBridge_createOutput(std::int32_t index, std::uint32_t displayMode) {
    return DeckLinkBridge::shared().createOutput(index, displayMode);
}

int DLBridge_outputSendFrame(DLBridgeOutput* output, const void* pixels, std::int32_t width,
                             std::int32_t height, std::int32_t bytesPerRow) {
    // 1 only when the bridge reports that the frame was sent.
    return DeckLinkBridge::shared().outputSendFrame(output, pixels, width, height, bytesPerRow) ? 1
                                                                                                : 0;
}

void DLBridge_destroyOutput(DLBridgeOutput* output) {
    DeckLinkBridge::shared().destroyOutput(output);
}

DLBridgeInput* DLBridge_createInput(std::int32_t index, std::uint32_t displayMode,
                                    DLBridgeFrameCallback frameCallback,
                                    DLBridgeFormatChangedCallback formatChangedCallback,
                                    void* context) {
    // The callbacks and context are passed through untouched; the frame callback's pixels are
    // valid only during its call, so a caller that keeps them must copy them.
    return DeckLinkBridge::shared().createInput(index, displayMode, frameCallback,
                                                formatChangedCallback, context);
}

void DLBridge_destroyInput(DLBridgeInput* input) {
    DeckLinkBridge::shared().destroyInput(input);
}

}  // extern "C"
