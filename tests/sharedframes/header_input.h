#pragma once

// One input of the header fuzzer, also replayed by an ordinary test over the stored corpus:
// 8 bytes of data-segment size, then the bytes of a control segment (any length). Whatever
// the checks accept must describe a frame that lies inside the data segment; anything else
// aborts.

#include "sharedframes/control_access.h"
#include "sharedframes/segment_layout.h"
#include "sharedframes/server_description.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace tavorin::sharedframes {

inline void requireInside(const SlotSnapshot& slot, std::uint64_t dataSize) {
    const bool inside = slot.offset >= kDataPayloadOffset && slot.offset <= dataSize &&
                        slot.byteSize <= dataSize - slot.offset &&
                        slot.stride >= std::uint64_t(slot.width) * 4 &&
                        slot.byteSize == std::uint64_t(slot.stride) * slot.height &&
                        slot.width >= 1 && slot.height >= 1;
    if (!inside) {
        std::abort();
    }
}

inline int checkHeaderInput(const std::uint8_t* data, std::size_t size) {
    std::uint64_t dataSize = 0;
    std::memcpy(&dataSize, data, size < sizeof dataSize ? size : sizeof dataSize);
    const std::size_t rest = size > sizeof dataSize ? size - sizeof dataSize : 0;
    ControlHeader header{};
    std::memcpy(&header, data + (size - rest), rest < sizeof header ? rest : sizeof header);

    const std::string uuid = "00000000-0000-4000-8000-000000000000";
    const bool acceptedHeader = checkControlHeader(header, rest, uuid).empty();
    std::string name;
    std::string appName;
    std::string error;
    readDescriptionTexts(header, name, appName, error);
    if (name.size() >= kTextCapacity || appName.size() >= kTextCapacity) {
        std::abort();
    }
    for (std::uint32_t index = 0; index < kSlotCount; ++index) {
        SlotSnapshot slot;
        std::uint32_t sequence = 0;
        if (snapshotSlot(header, index, slot, sequence) && checkSlot(slot, dataSize).empty()) {
            requireInside(slot, dataSize);
        }
    }
    if (acceptedHeader && header.latestSlot >= kSlotCount) {
        std::abort();
    }
    DataHeader dataHeader{};
    std::memcpy(&dataHeader, &header, sizeof dataHeader);
    checkDataHeader(dataHeader, dataSize, 1);

    TsfServerDescription description{};
    std::memcpy(&description, data, size < sizeof description ? size : sizeof description);
    const char* value = descriptionValue(description, kNameKey);
    if (value != nullptr && std::strlen(value) >= TSF_VALUE_CAPACITY) {
        std::abort();
    }
    return 0;
}

}  // namespace tavorin::sharedframes
