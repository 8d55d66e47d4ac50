#pragma once

#include "sharedframes/segment_layout.h"

#include <cstdint>
#include <string>

namespace tavorin::sharedframes {

// Reading and writing the parts of a control segment that change while it is shared, each
// under its seqlock or with atomic operations.

// The server's name and application name; false with `error` when a field is not a
// terminated text or the server keeps renaming itself.
bool readDescriptionTexts(const ControlHeader& header, std::string& name, std::string& appName,
                          std::string& error);

// Server side: replaces the name, cut to fit.
void writeName(ControlHeader& header, const std::string& name);

// A consistent copy of slot `index`, with the slot's sequence number in `sequence`;
// false when the server was writing the slot.
bool snapshotSlot(const ControlHeader& header, std::uint32_t index, SlotSnapshot& slot,
                  std::uint32_t& sequence);

// Whether slot `index` still holds what it held at `sequence` (after reading its pixels).
bool slotUnchanged(const ControlHeader& header, std::uint32_t index, std::uint32_t sequence);

// The newest frame's slot, or false when there is none yet or it keeps changing.
bool snapshotNewestSlot(const ControlHeader& header, SlotSnapshot& slot);

// Attached clients whose process is alive.
int countLiveClients(const ControlHeader& header);
// Server side: the same count; the slots of clients whose process died are freed on the way.
int countLiveClientsAndReclaim(ControlHeader& header);

// Client side: takes a free client slot for this process; -1 when all are taken.
int claimClientSlot(ControlHeader& header);
void releaseClientSlot(ControlHeader& header, int index);

}  // namespace tavorin::sharedframes
