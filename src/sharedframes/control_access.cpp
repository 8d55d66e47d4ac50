#include "sharedframes/control_access.h"

#include "sharedframes/process_identity.h"
#include "sharedframes/shared_atomics.h"

#include <unistd.h>

#include <atomic>

namespace tavorin::sharedframes {
namespace {

constexpr int kSeqlockAttempts = 64;

bool isClientAlive(const ClientSlot& slot, std::int32_t pid) {
    return isProcessAlive(pid, loadRelaxed(slot.startTime));
}

// The claimed client slots whose process is alive; `onDead(slot, pid)` sees each other one.
template <typename Header, typename OnDead>
int countLive(Header& header, OnDead onDead) {
    int count = 0;
    for (auto& slot : header.clients) {
        const std::int32_t pid = loadAcquire(slot.pid);
        if (pid <= 0) {
            continue;
        }
        if (isClientAlive(slot, pid)) {
            ++count;
        } else {
            onDead(slot, pid);
        }
    }
    return count;
}

}  // namespace

bool readDescriptionTexts(const ControlHeader& header, std::string& name, std::string& appName,
                          std::string& error) {
    char nameCopy[kTextCapacity];
    char appNameCopy[kTextCapacity];
    for (int attempt = 0; attempt < kSeqlockAttempts; ++attempt) {
        const std::uint32_t before = loadAcquire(header.descriptionSequence);
        if (before % 2 != 0) {
            continue;
        }
        copyBytesOut(nameCopy, header.name, kTextCapacity);
        copyBytesOut(appNameCopy, header.appName, kTextCapacity);
        std::atomic_thread_fence(std::memory_order_acquire);
        if (loadRelaxed(header.descriptionSequence) != before) {
            continue;
        }
        if (!readTextField(nameCopy, kTextCapacity, name) ||
            !readTextField(appNameCopy, kTextCapacity, appName)) {
            error = "the server's name is not a terminated text";
            return false;
        }
        return true;
    }
    error = "the server's name keeps changing";
    return false;
}

void writeName(ControlHeader& header, const std::string& name) {
    char field[kTextCapacity] = {};
    copyText(name, field, kTextCapacity);
    const std::uint32_t sequence = loadRelaxed(header.descriptionSequence);
    storeRelaxed(header.descriptionSequence, sequence + 1);
    std::atomic_thread_fence(std::memory_order_release);
    copyBytesIn(header.name, field, kTextCapacity);
    storeRelease(header.descriptionSequence, sequence + 2);
}

bool snapshotSlot(const ControlHeader& header, std::uint32_t index, SlotSnapshot& slot,
                  std::uint32_t& sequence) {
    const FrameSlot& source = header.frameSlots[index];
    sequence = loadAcquire(source.sequence);
    if (sequence % 2 != 0) {
        return false;
    }
    slot.generation = loadRelaxed(source.generation);
    slot.offset = loadRelaxed(source.offset);
    slot.byteSize = loadRelaxed(source.byteSize);
    slot.width = loadRelaxed(source.width);
    slot.height = loadRelaxed(source.height);
    slot.stride = loadRelaxed(source.stride);
    slot.frameNumber = loadRelaxed(source.frameNumber);
    return slotUnchanged(header, index, sequence);
}

bool slotUnchanged(const ControlHeader& header, std::uint32_t index, std::uint32_t sequence) {
    std::atomic_thread_fence(std::memory_order_acquire);
    return loadRelaxed(header.frameSlots[index].sequence) == sequence;
}

bool snapshotNewestSlot(const ControlHeader& header, SlotSnapshot& slot) {
    for (int attempt = 0; attempt < kSeqlockAttempts; ++attempt) {
        const std::uint32_t index = loadAcquire(header.latestSlot);
        std::uint32_t sequence = 0;
        if (index < kSlotCount && snapshotSlot(header, index, slot, sequence)) {
            return slot.frameNumber != 0;
        }
    }
    return false;
}

int countLiveClients(const ControlHeader& header) {
    return countLive(header, [](const ClientSlot&, std::int32_t) {});
}

int countLiveClientsAndReclaim(ControlHeader& header) {
    return countLive(header, [](ClientSlot& slot, std::int32_t pid) {
        std::atomic_ref<std::int32_t>(slot.pid).compare_exchange_strong(pid, 0);
    });
}

int claimClientSlot(ControlHeader& header) {
    const std::int32_t self = ::getpid();
    const std::uint64_t startTime = processStartTime(self);
    for (std::uint32_t index = 0; index < kClientCapacity; ++index) {
        ClientSlot& slot = header.clients[index];
        std::int32_t expected = 0;
        if (loadRelaxed(slot.pid) == 0 &&
            std::atomic_ref<std::int32_t>(slot.pid).compare_exchange_strong(expected, self)) {
            storeRelease(slot.startTime, startTime);
            return int(index);
        }
    }
    return -1;
}

void releaseClientSlot(ControlHeader& header, int index) {
    if (index < 0 || index >= int(kClientCapacity)) {
        return;
    }
    ClientSlot& slot = header.clients[index];
    // The start time goes first so that the next owner's pid is never paired with it.
    storeRelaxed(slot.startTime, std::uint64_t(0));
    storeRelease(slot.pid, std::int32_t(0));
}
}  // namespace tavorin::sharedframes
