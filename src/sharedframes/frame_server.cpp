/*
 * Publishes frames into shared memory for readers in other processes. create makes a control
 * segment whose name carries a random server id and then locks an entry for it in the server
 * directory. publish writes each frame into the slot after the newest one, in a data segment whose
 * size fits the frame. It brackets the writes with an odd and then an even slot sequence, moves
 * the newest-slot index, and wakes watching clients through a futex. A control or data segment
 * found cut short fails the current frame and is replaced: data segments by a new generation, the
 * control segment by a new one under the same name. Other threads reach the current control header
 * through an atomic pointer, and every control segment made stays mapped until the server stops.
 */
#include "sharedframes/frame_server.h"

#include "sharedframes/control_access.h"
#include "sharedframes/process_identity.h"
#include "sharedframes/segment_layout.h"
#include "sharedframes/server_description.h"
#include "sharedframes/shared_atomics.h"

#include <linux/futex.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstring>
#include <new>

namespace tavorin::sharedframes {
namespace {

// How many random names are tried before creating a segment is given up.
constexpr int kNameAttempts = 8;

// One wording for both control and data segments, used when a cut is found before or after a frame
// is written.
std::string cutShortError(const SharedSegment& segment) {
    return "shared memory " + segment.name() +
           " was cut short by another process; the next frame goes into a new segment";
}

}  // namespace

std::unique_ptr<FrameServer> FrameServer::create(const std::string& name,
                                                 const std::string& appName,
                                                 std::string& error) {
    std::optional<ServerDirectory> directory = ServerDirectory::open(error);
    if (!directory) {
        return nullptr;
    }
    // Called only for its side effect; the list it returns is dropped.
    directory->liveServerIds();  // reclaims what dead servers left behind
    // Plain new because the constructor is private to make_unique.
    std::unique_ptr<FrameServer> server(new FrameServer(*directory, appName));
    if (!server->createControl(error)) {
        return nullptr;
    }
    // Called after the control segment exists, because rename writes the name into its header.
    server->rename(name);
    server->entry_ = directory->publishEntry(server->uuid_, error);
    if (!server->entry_.isOpen()) {
        return nullptr;  // the destructor removes the control segment
    }
    return server;
}

FrameServer::FrameServer(ServerDirectory directory, std::string appName)
    : directory_(std::move(directory)) {
    // The application name is stored already cut to the header's field size, so appName_ and the
    // header agree.
    char field[kTextCapacity];
    copyText(appName, field, sizeof field);
    appName_ = field;
}

// The entry goes first, so that no listing finds the server without its memory.
FrameServer::~FrameServer() {
    if (entry_.isOpen()) {
        ::unlink(directory_.entryPath(uuid_).c_str());
    }
    // Renewed control segments reuse the first one's name, so unlinking the current name removes
    // the only one still linked.
    if (!controls_.empty()) {
        ::shm_unlink(controlSegment().name().c_str());
    }
    // Unlinks the current data segment and resets generation and capacity.
    dropData();
}

ControlHeader& FrameServer::control() const {
    // The acquire load pairs with the release store in adoptControl, so a thread that gets the
    // pointer also sees the header fully filled in.
    return *control_.load(std::memory_order_acquire);
}

// The server's id names its control segment; an id whose name is taken is replaced.
bool FrameServer::createControl(std::string& error) {
    // A name already taken leads to another random id; any other failure ends the loop. After
    // kNameAttempts taken names, `error` holds the last create's reason.
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const std::string uuid = randomUuid();
        if (uuid.empty()) {
            error = "no randomness for a server id";
            return false;
        }
        bool taken = false;
        SharedSegment segment = SharedSegment::create(segmentName(uuid, "ctl"),
                                                      sizeof(ControlHeader), true, error, &taken);
        if (segment.isValid()) {
            uuid_ = uuid;
            adoptControl(std::move(segment));
            return true;
        }
        if (!taken) {
            return false;
        }
    }
    return false;
}

// A new control segment under the same name, so that readers find the server again.
bool FrameServer::renewControl(std::string& error) {
    // Copied before unlink, because the name is reused for the new segment.
    const std::string name = controlSegment().name();
    ::shm_unlink(name.c_str());
    // If this fails, the cut segment stays current, so the next publish finds it cut again and
    // retries the renewal.
    SharedSegment segment = SharedSegment::create(name, sizeof(ControlHeader), true, error);
    if (!segment.isValid()) {
        return false;
    }
    adoptControl(std::move(segment));
    return true;
}

void FrameServer::adoptControl(SharedSegment segment) {
    auto owned = std::make_unique<SharedSegment>(std::move(segment));
    // Value-initialised, so the latest slot, every slot's frame number and the notify sequence
    // start at zero.
    ControlHeader& header = *new (owned->data()) ControlHeader{};
    std::memcpy(header.magic, kControlMagic, sizeof kControlMagic);
    header.version = kLayoutVersion;
    header.headerSize = sizeof(ControlHeader);
    header.slotCount = kSlotCount;
    header.clientCapacity = kClientCapacity;
    header.serverPid = ::getpid();
    header.serverStartTime = processStartTime(::getpid());
    copyText(uuid_, header.uuid, sizeof header.uuid);
    copyText(appName_, header.appName, sizeof header.appName);
    // Taken before the name is written so a concurrent rename cannot write into the old header
    // after this one copied the name. The pointer is stored last, with release, once the header is
    // complete.
    std::lock_guard lock(nameMutex_);
    writeName(header, name_);
    controls_.push_back(std::move(owned));
    control_.store(&header, std::memory_order_release);
}

bool FrameServer::publish(const void* pixels, std::uint32_t width, std::uint32_t height,
                          std::uint32_t stride, std::string& error) {
    // Stride must cover a packed row: width 1920 needs a stride of at least 7680.
    if (pixels == nullptr || width == 0 || height == 0 || width > kMaxFrameSide ||
        height > kMaxFrameSide || stride < width * 4) {
        error = "frame " + std::to_string(width) + "x" + std::to_string(height) +
                " with stride " + std::to_string(stride) + " cannot be published";
        return false;
    }
    // A segment already cut fails this frame before anything is written.
    if (!renewCutSegments(error)) {
        return false;
    }
    // The segment stores rows packed without the caller's padding.
    const std::uint32_t rowBytes = width * 4;
    const std::uint64_t frameBytes = std::uint64_t(rowBytes) * height;
    if (!ensureCapacity(frameBytes, error)) {
        return false;
    }
    ControlHeader& header = control();
    // The slot after the newest one, wrapping to 0 after the last; readers still copying the
    // newest slot are untouched.
    const std::uint32_t index = (loadRelaxed(header.latestSlot) + 1) % kSlotCount;
    FrameSlot& slot = header.frameSlots[index];
    const std::uint32_t sequence = loadRelaxed(slot.sequence);
    // An odd sequence marks the slot as being written; the release fence makes a reader that sees
    // any new field also see the odd value and discard its copy.
    storeRelaxed(slot.sequence, sequence + 1);
    std::atomic_thread_fence(std::memory_order_release);
    // Each slot has its own region of slotCapacity_ bytes, so this write cannot overlap the newest
    // frame.
    const std::uint64_t offset = slotOffset(index, slotCapacity_);
    copyPixels(static_cast<std::uint8_t*>(data_.data()) + offset, pixels, height, stride,
               rowBytes);
    // Frame numbers start at 1, because 0 marks a slot never written.
    const std::uint64_t frameNumber = ++framesPublished_;
    storeRelaxed(slot.generation, generation_);
    storeRelaxed(slot.offset, offset);
    storeRelaxed(slot.byteSize, frameBytes);
    storeRelaxed(slot.width, width);
    storeRelaxed(slot.height, height);
    // The stored stride is the packed row size that copyPixels produced, not the caller's stride.
    storeRelaxed(slot.stride, rowBytes);
    storeRelaxed(slot.frameNumber, frameNumber);
    // The even value, stored with release, marks the slot complete; only then is it named as
    // newest, so a reader following latestSlot finds finished data.
    storeRelease(slot.sequence, sequence + 2);
    storeRelease(header.latestSlot, index);
    storeRelease(header.framesPublished, frameNumber);
    announceFrame();
    // Cut short while the frame was written: it reached nobody.
    const SharedSegment* const segments[] = {&controlSegment(), &data_};
    // Checked after the frame was announced: a cut found here means readers could not get the
    // frame, so publish reports failure.
    for (const SharedSegment* segment : segments) {
        if (segment->wasCut()) {
            error = cutShortError(*segment);
            return false;
        }
    }
    return true;
}

// A segment cut short by another process (found by its size, or by a SIGBUS the guard
// caught) is given up: the frame fails with the reason and the next one goes into a new
// segment.
bool FrameServer::renewCutSegments(std::string& error) {
    // dropData resets slotCapacity_ to 0, so the next publish's ensureCapacity makes a new data
    // segment of any size.
    if (data_.isValid() && !data_.isIntact()) {
        error = cutShortError(data_);
        dropData();
        return false;
    }
    if (controlSegment().isIntact()) {
        return true;
    }
    error = cutShortError(controlSegment());
    std::string renewError;
    // The frame fails whether or not the renewal works; a renewal error is added to the reason.
    if (!renewControl(renewError)) {
        error += " (" + renewError + ")";
    }
    return false;
}

void FrameServer::copyPixels(std::uint8_t* target, const void* pixels, std::uint32_t height,
                             std::uint32_t stride, std::uint32_t rowBytes) const {
    const auto* source = static_cast<const std::uint8_t*>(pixels);
    // With no padding between rows, one copy covers the whole frame.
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
    // The sequence changes before waiters is read; a watcher whose futex wait starts later returns
    // at once because the word no longer equals the value it last saw.
    std::atomic_ref<std::uint32_t>(header.notifySequence).fetch_add(1, std::memory_order_release);
    if (loadAcquire(header.waiters) != 0) {
        ::syscall(SYS_futex, &header.notifySequence, FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0);
    }
}

// Frames that outgrow the slots move to a new, larger data segment; readers follow the
// generation named in each slot. A generation is a random number, and names its segment.
bool FrameServer::ensureCapacity(std::uint64_t frameBytes, std::string& error) {
    // A frame that fits the current slots keeps the current generation.
    if (frameBytes <= slotCapacity_) {
        return true;
    }
    // The capacity per slot is rounded up to pages; the segment holds kSlotCount such slots after
    // kDataPayloadOffset.
    const std::uint64_t capacity = pageAligned(frameBytes);
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const std::uint64_t generation = randomNonZero();
        // Zero is kept for "no data segment", and reusing the current generation would name the
        // segment in use.
        if (generation == 0 || generation == generation_) {
            error = "no randomness for a segment name";
            continue;
        }
        bool taken = false;
        SharedSegment data =
            SharedSegment::create(segmentName(uuid_, std::to_string(generation)),
                                  kDataPayloadOffset + capacity * kSlotCount, true, error, &taken);
        if (data.isValid()) {
            auto* header = new (data.data()) DataHeader{};
            std::memcpy(header->magic, kDataMagic, sizeof kDataMagic);
            header->generation = generation;
            header->slotCapacity = capacity;
            // The old segment is unlinked only once the new one exists, so a failed create leaves
            // publishing on the old segment.
            dropData();
            data_ = std::move(data);
            generation_ = generation;
            slotCapacity_ = capacity;
            return true;
        }
        if (!taken) {
            return false;
        }
    }
    return false;
}

void FrameServer::dropData() {
    if (data_.isValid()) {
        ::shm_unlink(data_.name().c_str());
    }
    // Generation 0 and capacity 0 force ensureCapacity to make a fresh segment for the next frame.
    data_ = SharedSegment();
    generation_ = 0;
    slotCapacity_ = 0;
}

void FrameServer::rename(const std::string& name) {
    std::lock_guard lock(nameMutex_);
    char field[kTextCapacity];
    copyText(name, field, sizeof field);
    // Both the member and the header get the name already cut to the field size, under the same
    // lock that adoptControl takes.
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
    // name() takes nameMutex_, so a concurrent rename cannot tear the copy.
    ServerFacts facts{.uuid = uuid_, .name = name(), .appName = appName_, .pid = ::getpid()};
    SlotSnapshot newest;
    // If no newest slot can be read, width and height keep ServerFacts' defaults.
    if (snapshotNewestSlot(control(), newest)) {
        facts.width = newest.width;
        facts.height = newest.height;
    }
    facts.clients = clientCount();
    return describe(facts);
}

}  // namespace tavorin::sharedframes
