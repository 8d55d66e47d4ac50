#pragma once

// The plain values of the DeckLink bridge (DeckLinkBridge): device descriptions, opaque output
// and input handles, and callbacks. No objects or exceptions cross this boundary; callers use
// plain integers, pointers and callbacks. Display modes are four-character codes
// with the first character in the most significant byte; pixels are always 8-bit BGRA.

#include <cstddef>
#include <cstdint>

extern "C" {

struct DLBridgeDeviceInfo {
    std::int32_t index;
    char displayName[256];  // NUL-terminated UTF-8, cut to fit; empty when unavailable
    char modelName[256];
    std::uint8_t padding0[4];
    std::int64_t persistentId;  // 0 when unavailable
    std::uint8_t hasInput;
    std::uint8_t hasOutput;
    std::uint8_t padding1[2];
    std::uint32_t videoInputConnections;
    std::uint32_t videoOutputConnections;
    std::uint8_t padding2[4];
};

static_assert(sizeof(DLBridgeDeviceInfo) == 544);
static_assert(offsetof(DLBridgeDeviceInfo, index) == 0);
static_assert(offsetof(DLBridgeDeviceInfo, displayName) == 4);
static_assert(offsetof(DLBridgeDeviceInfo, modelName) == 260);
static_assert(offsetof(DLBridgeDeviceInfo, persistentId) == 520);
static_assert(offsetof(DLBridgeDeviceInfo, hasInput) == 528);
static_assert(offsetof(DLBridgeDeviceInfo, hasOutput) == 529);
static_assert(offsetof(DLBridgeDeviceInfo, videoInputConnections) == 532);
static_assert(offsetof(DLBridgeDeviceInfo, videoOutputConnections) == 536);

struct DLBridgeOutput;
struct DLBridgeInput;

// Pixels are valid only during the call.
typedef void (*DLBridgeFrameCallback)(void* context, const void* pixels, std::int32_t width,
                                      std::int32_t height, std::int32_t bytesPerRow);
typedef void (*DLBridgeFormatChangedCallback)(void* context, std::uint32_t displayMode,
                                              std::int32_t width, std::int32_t height,
                                              double framesPerSecond);

}  // extern "C"
