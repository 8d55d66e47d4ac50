/*
 * Checks bytes that another process wrote into the shared segments before anything uses them: the
 * control header, the newest-slot index, each frame slot against the data segment it points into,
 * and the data header. Each check returns an empty string on success or a readable reason, and
 * tests the segment size and fixed fields before the fields that depend on them. Small helpers
 * read bounded text fields, check the UUID form, and compute where slots lie in a data segment.
 */
#include "sharedframes/segment_layout.h"

#include <cstring>

namespace tavorin::sharedframes {
namespace {

std::string number(std::uint64_t value) {
    return std::to_string(value);
}

}  // namespace

std::string checkControlHeader(const ControlHeader& header, std::uint64_t segmentSize,
                               const std::string& uuid) {
    // Fails before any field is judged when the segment is smaller than the header.
    if (segmentSize < sizeof(ControlHeader)) {
        return "truncated: " + number(segmentSize) + " bytes, at least " +
               number(sizeof(ControlHeader)) + " expected";
    }
    if (std::memcmp(header.magic, kControlMagic, sizeof kControlMagic) != 0) {
        return "not a shared-frames control segment";
    }
    if (header.version != kLayoutVersion) {
        return "layout version " + number(header.version) + " is not supported";
    }
    if (header.headerSize != sizeof(ControlHeader) || header.slotCount != kSlotCount ||
        header.clientCapacity != kClientCapacity) {
        return "header sizes do not match this layout";
    }
    std::string storedUuid;
    // A uuid field with no NUL inside its 40 bytes is refused just like a different uuid.
    if (!readTextField(header.uuid, sizeof header.uuid, storedUuid) || storedUuid != uuid) {
        return "the segment belongs to another server";
    }
    // The first failing check is the one reported; the index is checked last and through the same
    // function used for later rereads.
    return checkNewestSlotIndex(header.latestSlot);
}

std::string checkNewestSlotIndex(std::uint32_t index) {
    // Valid indices run 0 to kSlotCount - 1, that is 0 to 2.
    if (index >= kSlotCount) {
        return "newest-frame index " + number(index) + " is out of range";
    }
    return {};
}

std::string checkSlot(const SlotSnapshot& slot, std::uint64_t dataSegmentSize) {
    if (slot.width == 0 || slot.height == 0 || slot.width > kMaxFrameSide ||
        slot.height > kMaxFrameSide) {
        return "frame size " + number(slot.width) + "x" + number(slot.height) +
               " is out of range";
    }
    // 4 bytes per pixel, widened to 64 bits before multiplying.
    const std::uint64_t rowBytes = std::uint64_t(slot.width) * 4;
    // Rows may carry up to one page of padding: width 100 gives rowBytes 400, so stride must lie
    // in 400..4496.
    if (slot.stride < rowBytes || slot.stride > rowBytes + kPageSize) {
        return "row stride " + number(slot.stride) + " does not fit width " +
               number(slot.width);
    }
    // stride 400 with height 50 requires byteSize exactly 20000.
    if (slot.byteSize != std::uint64_t(slot.stride) * slot.height) {
        return "frame byte size " + number(slot.byteSize) + " does not match its rows";
    }
    // Checking offset <= dataSegmentSize first keeps dataSegmentSize - offset from wrapping, so no
    // offset + byteSize sum is ever formed; offsets below kDataPayloadOffset would land in the
    // header page.
    if (slot.offset < kDataPayloadOffset || slot.offset > dataSegmentSize ||
        slot.byteSize > dataSegmentSize - slot.offset) {
        return "frame at offset " + number(slot.offset) + " (" + number(slot.byteSize) +
               " bytes) lies outside its " + number(dataSegmentSize) + "-byte segment";
    }
    return {};
}

std::string checkDataHeader(const DataHeader& header, std::uint64_t segmentSize,
                            std::uint64_t expectedGeneration) {
    // The whole first page must be present, not only the 32-byte DataHeader, since slots start at
    // kDataPayloadOffset.
    if (segmentSize < kDataPayloadOffset) {
        return "truncated: " + number(segmentSize) + " bytes, at least " +
               number(kDataPayloadOffset) + " expected";
    }
    if (std::memcmp(header.magic, kDataMagic, sizeof kDataMagic) != 0) {
        return "not a shared-frames data segment";
    }
    // A different generation means this is not the data segment the slot names.
    if (header.generation != expectedGeneration) {
        return "generation " + number(header.generation) + " instead of " +
               number(expectedGeneration);
    }
    return {};
}

bool readTextField(const char* field, std::size_t capacity, std::string& out) {
    // Searches only within capacity, so an unterminated field is refused instead of read past its
    // end.
    const void* end = std::memchr(field, '\0', capacity);
    if (end == nullptr) {
        return false;
    }
    out.assign(field, static_cast<const char*>(end));
    return true;
}

bool isWellFormedUuid(const std::string& text) {
    if (text.size() != kUuidLength) {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Dashes at 8, 13, 18 and 23 give groups of 8-4-4-4-12; upper-case hex digits are refused.
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
        if (dash ? c != '-' : !hex) {
            return false;
        }
    }
    return true;
}

std::uint64_t slotOffset(std::uint32_t index, std::uint64_t slotCapacity) {
    // Slots follow the header page back to back: slotCapacity 8192 puts slot 2 at 4096 + 16384 =
    // 20480.
    return kDataPayloadOffset + std::uint64_t(index) * slotCapacity;
}

std::uint64_t pageAligned(std::uint64_t bytes) {
    // Rounds up to whole 4096-byte pages: 1 gives 4096, 4096 stays 4096, 4097 gives 8192, 0 stays
    // 0.
    return (bytes + kPageSize - 1) / kPageSize * kPageSize;
}

}  // namespace tavorin::sharedframes
