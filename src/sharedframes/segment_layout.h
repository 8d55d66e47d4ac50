#pragma once

// The bytes of a server's two kinds of shared-memory segments and the checks a reader makes
// before it trusts any of them. Every value read from a segment comes from another process
// and is checked here; nothing in this file touches the operating system.
//
// Control segment "/tavorin-sf.<uid>.<uuid>.ctl": one ControlHeader (fixed size).
// Data segment "/tavorin-sf.<uid>.<uuid>.<generation>": a DataHeader, then kSlotCount pixel
// slots from kDataPayloadOffset. The server makes a new generation when a frame outgrows
// the slots and removes the old one.

#include <tavorin/shared_frames.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace tavorin::sharedframes {

inline constexpr char kControlMagic[8] = {'T', 'V', 'S', 'F', 'C', 'T', 'L', '1'};
inline constexpr char kDataMagic[8] = {'T', 'V', 'S', 'F', 'D', 'A', 'T', '1'};
inline constexpr std::uint32_t kLayoutVersion = 1;
inline constexpr std::uint32_t kSlotCount = 3;
inline constexpr std::uint32_t kClientCapacity = 32;
inline constexpr std::size_t kUuidLength = 36;
inline constexpr std::size_t kTextCapacity = TSF_MAX_TEXT + 1;
inline constexpr std::uint64_t kPageSize = 4096;
inline constexpr std::uint64_t kDataPayloadOffset = kPageSize;
inline constexpr std::uint32_t kMaxFrameSide = TSF_MAX_FRAME_SIDE;

// One frame buffer. `sequence` is odd while the server writes the slot (a seqlock): a reader
// keeps a copy only when the sequence was even and unchanged around its reads.
struct FrameSlot {
    std::uint32_t sequence;
    std::uint32_t reserved0;
    std::uint64_t generation;  // the data segment holding the pixels
    std::uint64_t offset;      // of the first pixel in that segment
    std::uint64_t byteSize;    // stride * height
    std::uint32_t width;
    std::uint32_t height;
    std::uint32_t stride;
    std::uint32_t reserved1;
    std::uint64_t frameNumber;  // 0: never written
};

// An attached client: `pid` claims the slot (0: free), `startTime` tells a reused pid apart.
struct ClientSlot {
    std::int32_t pid;
    std::uint32_t reserved;
    std::uint64_t startTime;
};

struct ControlHeader {
    char magic[8];
    std::uint32_t version;
    std::uint32_t headerSize;
    std::uint32_t slotCount;
    std::uint32_t clientCapacity;
    std::int32_t serverPid;
    std::uint32_t reserved0;
    std::uint64_t serverStartTime;
    char uuid[40];
    std::uint32_t descriptionSequence;  // seqlock over name and appName
    std::uint32_t reserved1;
    char name[kTextCapacity];
    char appName[kTextCapacity];
    std::uint32_t latestSlot;      // index of the newest frame
    std::uint32_t notifySequence;  // futex word, bumped by every frame
    std::uint32_t waiters;         // clients waiting on notifySequence
    std::uint32_t reserved2;
    std::uint64_t framesPublished;
    FrameSlot frameSlots[kSlotCount];
    ClientSlot clients[kClientCapacity];
};

struct DataHeader {
    char magic[8];
    std::uint64_t generation;
    std::uint64_t slotCapacity;
    std::uint64_t reserved;
};

static_assert(sizeof(FrameSlot) == 56);
static_assert(sizeof(ClientSlot) == 16);
static_assert(offsetof(ControlHeader, uuid) == 40);
static_assert(offsetof(ControlHeader, name) == 88);
static_assert(offsetof(ControlHeader, latestSlot) == 600);
static_assert(offsetof(ControlHeader, frameSlots) == 624);
static_assert(offsetof(ControlHeader, clients) == 792);
static_assert(sizeof(ControlHeader) == 1304);
static_assert(sizeof(DataHeader) == 32);

// A consistent copy of one slot's description, taken under its seqlock.
struct SlotSnapshot {
    std::uint64_t generation = 0;
    std::uint64_t offset = 0;
    std::uint64_t byteSize = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t stride = 0;
    std::uint64_t frameNumber = 0;
};

// Each check returns an empty text when the bytes are acceptable, else what is wrong.

// A control segment of `segmentSize` bytes that should belong to the server `uuid`.
std::string checkControlHeader(const ControlHeader& header, std::uint64_t segmentSize,
                               const std::string& uuid);

// The index of the newest frame's slot, which the server rewrites with every frame.
std::string checkNewestSlotIndex(std::uint32_t index);

// The frame a slot describes, against the data segment it points into.
std::string checkSlot(const SlotSnapshot& slot, std::uint64_t dataSegmentSize);

// The header at the start of a data segment of `segmentSize` bytes.
std::string checkDataHeader(const DataHeader& header, std::uint64_t segmentSize,
                            std::uint64_t expectedGeneration);

// A text field: NUL-terminated within its capacity. Writes the text into `out`.
bool readTextField(const char* field, std::size_t capacity, std::string& out);

// "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx" in lower-case hexadecimal.
bool isWellFormedUuid(const std::string& text);

// Byte offset of slot `index` in a data segment whose slots hold `slotCapacity` bytes each.
std::uint64_t slotOffset(std::uint32_t index, std::uint64_t slotCapacity);

// Slot capacity rounded up to whole pages.
std::uint64_t pageAligned(std::uint64_t bytes);

}  // namespace tavorin::sharedframes
