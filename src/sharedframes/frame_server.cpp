#include "frame_server.h"

#include "control_access.h"
#include "process_identity.h"
#include "segment_layout.h"
#include "server_description.h"
#include "shared_atomics.h"

#include <linux/futex.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstring>
#include <new>

namespace tavorin::sharedframes {

std::unique_ptr<FrameServer> FrameServer::create(const std::string& name,
                                                 const std::string& appName,
                                                 std::string& error) {
    std::optional<ServerDirectory> directory = ServerDirectory::open(error);
    if (!directory) {
        return nullptr;
    }
    directory->liveServerIds();  // reclaims what dead servers left behind
    const std::string uuid = randomUuid();
    if (uuid.empty()) {
        error = "no randomness for a server id";
        return nullptr;
    }
    std::unique_ptr<FrameServer> server(new FrameServer(*directory, uuid, appName));
    server->control_ =
        SharedSegment::create(segmentName(uuid, "ctl"), sizeof(ControlHeader), true, error);
    if (!server->control_.isValid()) {
        return nullptr;
    }
    ControlHeader& header = *new (server->control_.data()) ControlHeader{};
    std::memcpy(header.magic, kControlMagic, sizeof kControlMagic);
    header.version = kLayoutVersion;
    header.headerSize = sizeof(ControlHeader);
    header.slotCount = kSlotCount;
    header.clientCapacity = kClientCapacity;
    header.serverPid = ::getpid();
    header.serverStartTime = processStartTime(::getpid());
    copyText(uuid, header.uuid, sizeof header.uuid);
    copyText(server->appName_, header.appName, sizeof header.appName);
    server->rename(name);
    server->entry_ = directory->publishEntry(uuid, error);
    if (!server->entry_.isOpen()) {
        unlinkSegments(uuid);
        return nullptr;
    }
    return server;
}

FrameServer::FrameServer(ServerDirectory directory, std::string uuid, std::string appName)
    : directory_(std::move(directory)), uuid_(std::move(uuid)) {
    char field[kTextCapacity];
    copyText(appName, field, sizeof field);
    appName_ = field;
}

FrameServer::~FrameServer() {
    if (entry_.isOpen()) {
        directory_.withdraw(uuid_);
    }
}

ControlHeader& FrameServer::control() const {
    return *static_cast<ControlHeader*>(control_.data());
}

bool FrameServer::publish(const void* pixels, std::uint32_t width, std::uint32_t height,
                          std::uint32_t stride, std::string& error) {
    if (pixels == nullptr || width == 0 || height == 0 || width > kMaxFrameSide ||
        height > kMaxFrameSide || stride < width * 4) {
        error = "frame " + std::to_string(width) + "x" + std::to_string(height) +
                " with stride " + std::to_string(stride) + " cannot be published";
        return false;
    }
    const std::uint32_t rowBytes = width * 4;
    const std::uint64_t frameBytes = std::uint64_t(rowBytes) * height;
    if (!ensureCapacity(frameBytes, error)) {
        return false;
    }
    ControlHeader& header = control();
    const std::uint32_t index = (loadRelaxed(header.latestSlot) + 1) % kSlotCount;
    FrameSlot& slot = header.frameSlots[index];
    const std::uint32_t sequence = loadRelaxed(slot.sequence);
    storeRelaxed(slot.sequence, sequence + 1);
    std::atomic_thread_fence(std::memory_order_release);
    const std::uint64_t offset = slotOffset(index, slotCapacity_);
    copyPixels(static_cast<std::uint8_t*>(data_.data()) + offset, pixels, height, stride,
               rowBytes);
    const std::uint64_t frameNumber = loadRelaxed(header.framesPublished) + 1;
    storeRelaxed(slot.generation, generation_);
    storeRelaxed(slot.offset, offset);
    storeRelaxed(slot.byteSize, frameBytes);
    storeRelaxed(slot.width, width);
    storeRelaxed(slot.height, height);
    storeRelaxed(slot.stride, rowBytes);
    storeRelaxed(slot.frameNumber, frameNumber);
    storeRelease(slot.sequence, sequence + 2);
    storeRelease(header.latestSlot, index);
    storeRelease(header.framesPublished, frameNumber);
    announceFrame();
    return true;
}

void FrameServer::copyPixels(std::uint8_t* target, const void* pixels, std::uint32_t height,
                             std::uint32_t stride, std::uint32_t rowBytes) const {
    const auto* source = static_cast<const std::uint8_t*>(pixels);
    if (stride == rowBytes) {
        std::memcpy(target, source, std::size_t(rowBytes) * height);
        return;
    }
    for (std::uint32_t row = 0; row < height; ++row) {
        std::memcpy(target + std::size_t(row) * rowBytes, source + std::size_t(row) * stride,
                    rowBytes);
    }
}

// Wakes the clients waiting for a frame; without waiters no system call is made.
void FrameServer::announceFrame() {
    ControlHeader& header = control();
    std::atomic_ref<std::uint32_t>(header.notifySequence).fetch_add(1, std::memory_order_release);
    if (loadAcquire(header.waiters) != 0) {
        ::syscall(SYS_futex, &header.notifySequence, FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0);
    }
}

// Frames that outgrow the slots move to a new, larger data segment; readers follow the
// generation named in each slot.
bool FrameServer::ensureCapacity(std::uint64_t frameBytes, std::string& error) {
    if (frameBytes <= slotCapacity_) {
        return true;
    }
    const std::uint64_t capacity = pageAligned(frameBytes);
    const std::uint64_t generation = generation_ + 1;
    SharedSegment data = SharedSegment::create(
        segmentName(uuid_, std::to_string(generation)),
        kDataPayloadOffset + capacity * kSlotCount, true, error);
    if (!data.isValid()) {
        return false;
    }
    auto* header = new (data.data()) DataHeader{};
    std::memcpy(header->magic, kDataMagic, sizeof kDataMagic);
    header->generation = generation;
    header->slotCapacity = capacity;
    if (generation_ != 0) {
        ::shm_unlink(segmentName(uuid_, std::to_string(generation_)).c_str());
    }
    data_ = std::move(data);
    generation_ = generation;
    slotCapacity_ = capacity;
    return true;
}

void FrameServer::rename(const std::string& name) {
    std::lock_guard lock(nameMutex_);
    char field[kTextCapacity];
    copyText(name, field, sizeof field);
    name_ = field;
    writeName(control(), name_);
}

std::string FrameServer::name() const {
    std::lock_guard lock(nameMutex_);
    return name_;
}

int FrameServer::clientCount() {
    return countLiveClientsAndReclaim(control());
}

TsfServerDescription FrameServer::description() {
    ServerFacts facts{.uuid = uuid_, .name = name(), .appName = appName_, .pid = ::getpid()};
    SlotSnapshot newest;
    if (snapshotNewestSlot(control(), newest)) {
        facts.width = newest.width;
        facts.height = newest.height;
    }
    facts.clients = clientCount();
    return describe(facts);
}

}  // namespace tavorin::sharedframes
