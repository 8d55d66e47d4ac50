#pragma once

// The records and functions of the NDI runtime that Tavorin calls, mirrored byte for byte
// (little-endian, 64-bit pointers). Explicit padding members keep every byte defined.

#include <cstddef>
#include <cstdint>
#include <limits>

namespace tavorin {

// Opaque handles owned by the runtime.
struct NDISendInstance;
struct NDIFindInstance;
struct NDIRecvInstance;

struct NDISendCreateRecord {
    const char* name = nullptr;    // NUL-terminated UTF-8
    const char* groups = nullptr;  // NUL-terminated UTF-8, or null for the default groups
    bool clockVideo = true;
    bool clockAudio = true;
    std::uint8_t padding[6] = {};
};

struct NDIVideoFrameV2 {
    std::int32_t xres = 0;
    std::int32_t yres = 0;
    std::uint32_t fourCC = 0;
    std::int32_t frameRateN = 0;
    std::int32_t frameRateD = 0;
    float pictureAspectRatio = 0.0f;  // 0: square pixels
    std::int32_t frameFormatType = 0;
    std::int32_t padding0 = 0;
    std::int64_t timecode = 0;
    std::uint8_t* data = nullptr;  // top row first
    std::int32_t lineStrideInBytes = 0;
    std::int32_t padding1 = 0;
    const char* metadata = nullptr;
    std::int64_t timestamp = 0;
};

struct NDIFindCreateRecord {
    bool showLocalSources = true;
    std::uint8_t padding[7] = {};
    const char* groups = nullptr;
    const char* extraIps = nullptr;
};

struct NDISourceRecord {
    const char* name;     // NUL-terminated UTF-8, may be null
    const char* address;  // NUL-terminated text
};

// Receiver settings (the runtime's receive-create record, third version).
struct NDIRecvCreateV3Record {
    NDISourceRecord source{nullptr, nullptr};
    std::int32_t colorFormat = 0;  // kNDIRecvColorFormatBGRXBGRA
    std::int32_t bandwidth = 100;  // kNDIRecvBandwidthHighest
    bool allowVideoFields = false;
    std::uint8_t padding[7] = {};
    const char* receiverName = nullptr;  // NUL-terminated UTF-8, or null
};

// What one capture call returned.
inline constexpr std::int32_t kNDIFrameTypeNone = 0;
inline constexpr std::int32_t kNDIFrameTypeVideo = 1;
inline constexpr std::int32_t kNDIFrameTypeError = 4;
// Video in BGRX, or BGRA when the picture has alpha.
inline constexpr std::int32_t kNDIRecvColorFormatBGRXBGRA = 0;
inline constexpr std::int32_t kNDIRecvBandwidthHighest = 100;

constexpr std::uint32_t ndiFourCC(char a, char b, char c, char d) {
    return std::uint32_t(std::uint8_t(a)) | std::uint32_t(std::uint8_t(b)) << 8 |
           std::uint32_t(std::uint8_t(c)) << 16 | std::uint32_t(std::uint8_t(d)) << 24;
}

inline constexpr std::uint32_t kNDIFourCCBGRA = ndiFourCC('B', 'G', 'R', 'A');
inline constexpr std::uint32_t kNDIFourCCBGRX = ndiFourCC('B', 'G', 'R', 'X');
inline constexpr std::int32_t kNDIFrameFormatProgressive = 1;
// A received frame's timestamp when the sender gave none.
inline constexpr std::int64_t kNDITimestampUndefined = std::numeric_limits<std::int64_t>::max();
// Asks the runtime to synthesise the timecode.
inline constexpr std::int64_t kNDITimecodeSynthesize = std::numeric_limits<std::int64_t>::max();
// The send-create record without its trailing padding, the size the loader reports.
inline constexpr std::size_t kNDISendCreateUnpaddedSize = offsetof(NDISendCreateRecord, padding);

static_assert(sizeof(bool) == 1);
static_assert(sizeof(void*) == 8, "the NDI records are laid out for 64-bit pointers");

static_assert(sizeof(NDISendCreateRecord) == 24);
static_assert(offsetof(NDISendCreateRecord, name) == 0);
static_assert(offsetof(NDISendCreateRecord, groups) == 8);
static_assert(offsetof(NDISendCreateRecord, clockVideo) == 16);
static_assert(offsetof(NDISendCreateRecord, clockAudio) == 17);
static_assert(kNDISendCreateUnpaddedSize == 18);

static_assert(sizeof(NDIVideoFrameV2) == 72);
static_assert(offsetof(NDIVideoFrameV2, xres) == 0);
static_assert(offsetof(NDIVideoFrameV2, yres) == 4);
static_assert(offsetof(NDIVideoFrameV2, fourCC) == 8);
static_assert(offsetof(NDIVideoFrameV2, frameRateN) == 12);
static_assert(offsetof(NDIVideoFrameV2, frameRateD) == 16);
static_assert(offsetof(NDIVideoFrameV2, pictureAspectRatio) == 20);
static_assert(offsetof(NDIVideoFrameV2, frameFormatType) == 24);
static_assert(offsetof(NDIVideoFrameV2, timecode) == 32);
static_assert(offsetof(NDIVideoFrameV2, data) == 40);
static_assert(offsetof(NDIVideoFrameV2, lineStrideInBytes) == 48);
static_assert(offsetof(NDIVideoFrameV2, metadata) == 56);
static_assert(offsetof(NDIVideoFrameV2, timestamp) == 64);

static_assert(sizeof(NDIFindCreateRecord) == 24);
static_assert(offsetof(NDIFindCreateRecord, showLocalSources) == 0);
static_assert(offsetof(NDIFindCreateRecord, groups) == 8);
static_assert(offsetof(NDIFindCreateRecord, extraIps) == 16);

static_assert(sizeof(NDISourceRecord) == 16);
static_assert(offsetof(NDISourceRecord, name) == 0);
static_assert(offsetof(NDISourceRecord, address) == 8);

static_assert(sizeof(NDIRecvCreateV3Record) == 40);
static_assert(offsetof(NDIRecvCreateV3Record, source) == 0);
static_assert(offsetof(NDIRecvCreateV3Record, colorFormat) == 16);
static_assert(offsetof(NDIRecvCreateV3Record, bandwidth) == 20);
static_assert(offsetof(NDIRecvCreateV3Record, allowVideoFields) == 24);
static_assert(offsetof(NDIRecvCreateV3Record, receiverName) == 32);

using NDIInitializeFn = bool (*)();
using NDIDestroyFn = void (*)();
using NDISendCreateFn = NDISendInstance* (*)(const NDISendCreateRecord*);
using NDISendDestroyFn = void (*)(NDISendInstance*);
using NDISendVideoV2Fn = void (*)(NDISendInstance*, const NDIVideoFrameV2*);
using NDISendGetNoConnectionsFn = std::int32_t (*)(NDISendInstance*, std::uint32_t timeoutMs);
// The sender's full name as receivers see it ("HOST (Output name)"); owned by the sender.
using NDISendGetSourceNameFn = const NDISourceRecord* (*)(NDISendInstance*);
using NDIFindCreateV2Fn = NDIFindInstance* (*)(const NDIFindCreateRecord*);
using NDIFindDestroyFn = void (*)(NDIFindInstance*);
using NDIFindGetCurrentSourcesFn = const NDISourceRecord* (*)(NDIFindInstance*,
                                                              std::uint32_t* count);

// Receiving. The audio and metadata frames of a capture call are passed as null: only video
// is asked for.
using NDIRecvCreateV3Fn = NDIRecvInstance* (*)(const NDIRecvCreateV3Record*);
using NDIRecvDestroyFn = void (*)(NDIRecvInstance*);
using NDIRecvCaptureV2Fn = std::int32_t (*)(NDIRecvInstance*, NDIVideoFrameV2* video,
                                            void* audio, void* metadata, std::uint32_t timeoutMs);
using NDIRecvFreeVideoV2Fn = void (*)(NDIRecvInstance*, const NDIVideoFrameV2*);
using NDIVersionFn = const char* (*)();

// The nine runtime functions, the optional receiver functions, the optional version and the
// optional source name of a sender, each null when the library does not export it.
struct NDIFunctions {
    NDIInitializeFn initialize = nullptr;
    NDIDestroyFn destroyLib = nullptr;
    NDISendCreateFn sendCreate = nullptr;
    NDISendDestroyFn sendDestroy = nullptr;
    NDISendVideoV2Fn sendVideo = nullptr;
    NDISendGetNoConnectionsFn sendConnections = nullptr;
    NDIFindCreateV2Fn findCreate = nullptr;
    NDIFindDestroyFn findDestroy = nullptr;
    NDIFindGetCurrentSourcesFn findGet = nullptr;
    NDIRecvCreateV3Fn recvCreate = nullptr;
    NDIRecvDestroyFn recvDestroy = nullptr;
    NDIRecvCaptureV2Fn recvCapture = nullptr;
    NDIRecvFreeVideoV2Fn recvFreeVideo = nullptr;
    NDIVersionFn version = nullptr;
    NDISendGetSourceNameFn sendSourceName = nullptr;
};

}  // namespace tavorin
