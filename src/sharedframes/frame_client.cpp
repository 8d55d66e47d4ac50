/*
 * Attaches a reader to one frame server and copies the server's newest frame out of shared memory.
 * attach opens the server's directory entry and its control segment, checks the header and claims
 * a client slot; when a callback is given it starts a watcher thread that sleeps on the control
 * header's notify sequence. readFrame follows the newest slot index to a slot snapshot and opens
 * the data segment of that slot's generation. It copies the pixels with pread and keeps the copy
 * only if the slot's sequence did not change meanwhile. The destructor stops and joins the watcher
 * before it releases the client slot.
 */
#include "sharedframes/frame_client.h"

#include "sharedframes/control_access.h"
#include "sharedframes/segment_layout.h"
#include "sharedframes/shared_atomics.h"

#include <fcntl.h>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>

namespace tavorin::sharedframes {
namespace {

// Bound on how often readFrame retries when slots are rewritten or the data segment moves while it
// reads.
constexpr int kReadAttempts = 64;
constexpr long kWatchIntervalNs = 100'000'000;  // how often an idle watcher checks the server

// Returns when woken, at once if the word no longer equals `expected`, or after one watch
// interval; the result is ignored because the caller reloads the word itself.
void futexWait(std::uint32_t& word, std::uint32_t expected) {
    timespec timeout{0, kWatchIntervalNs};
    ::syscall(SYS_futex, &word, FUTEX_WAIT, expected, &timeout, nullptr, 0);
}

// INT_MAX wakes every thread waiting on the word, not just one.
void futexWakeAll(std::uint32_t& word) {
    ::syscall(SYS_futex, &word, FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0);
}

}  // namespace

// Each step needs the one before it: the entry is opened before the liveness check, and the
// control header is checked before its client table is touched. Any failure returns null with
// `error` set, and the partly built client's destructor undoes what was done.
std::unique_ptr<FrameClient> FrameClient::attach(const std::string& uuid,
                                                 TsfNewFrameCallback callback, void* context,
                                                 std::string& error) {
    if (!isWellFormedUuid(uuid)) {
        error = "\"" + uuid + "\" is not a server id";
        return nullptr;
    }
    std::optional<ServerDirectory> directory = ServerDirectory::open(error);
    if (!directory) {
        return nullptr;
    }
    // Plain new because the constructor is private to make_unique.
    std::unique_ptr<FrameClient> client(new FrameClient(*directory, uuid));
    client->entry_ = directory->openEntry(uuid, error);
    if (!client->entry_.isOpen()) {
        return nullptr;
    }
    if (!client->isServerAlive()) {
        error = "server " + uuid + " has stopped";
        return nullptr;
    }
    client->control_ =
        SharedSegment::open(segmentName(uuid, "ctl"), true, sizeof(ControlHeader), error);
    if (!client->control_.isValid()) {
        return nullptr;
    }
    const std::string problem =
        checkControlHeader(client->control(), client->control_.size(), uuid);
    if (!problem.empty()) {
        error = "server " + uuid + " refused: " + problem;
        return nullptr;
    }
    // A negative slot means the client table is full.
    client->clientSlot_ = claimClientSlot(client->control());
    if (client->clientSlot_ < 0) {
        error = "server " + uuid + " has no room for another client";
        return nullptr;
    }
    if (callback != nullptr) {
        client->callback_ = callback;
        client->context_ = context;
        // Taken here, not on the new thread, so that a frame published meanwhile is announced.
        const std::uint32_t seen = loadAcquire(client->control().notifySequence);
        // The raw pointer stays valid for the thread's whole life because the destructor joins the
        // thread before the object is freed.
        client->watcher_ = std::thread([raw = client.get(), seen] { raw->watch(seen); });
    }
    return client;
}

FrameClient::FrameClient(ServerDirectory directory, std::string uuid)
    : directory_(std::move(directory)), uuid_(std::move(uuid)) {}

FrameClient::~FrameClient() {
    // Set before the wake, so the woken watcher sees it and leaves its loop instead of waiting
    // again.
    stopping_ = true;
    if (watcher_.joinable()) {
        // Without the wake the join could wait up to a full watch interval.
        futexWakeAll(control().notifySequence);
        watcher_.join();
    }
    if (control_.isValid()) {
        releaseClientSlot(control(), clientSlot_);
    }
}

ControlHeader& FrameClient::control() const {
    return *static_cast<ControlHeader*>(control_.data());
}

// A control segment cut short by another process ends the server for this reader: the
// server publishes into a new one, which a new reader finds.
bool FrameClient::isServerAlive() const {
    // While the control segment is not yet open, only the directory lock is checked; attach relies
    // on this.
    return ServerDirectory::isHeld(entry_.get()) &&
           (!control_.isValid() || control_.isIntact());
}

int FrameClient::readFrame(TsfFrame& frame, std::string& error) {
    // Checked first so a cut segment is never read through the header.
    if (!control_.isIntact()) {
        return TSF_SERVER_GONE;
    }
    const ControlHeader& header = control();
    for (int attempt = 0; attempt < kReadAttempts; ++attempt) {
        // The index comes from the server's memory, so it is validated before it selects a slot.
        const std::uint32_t index = loadAcquire(header.latestSlot);
        const std::string badIndex = checkNewestSlotIndex(index);
        if (!badIndex.empty()) {
            error = "server " + uuid_ + " refused: " + badIndex;
            return TSF_ERROR;
        }
        SlotSnapshot slot;
        std::uint32_t sequence = 0;
        // A failed snapshot means the slot was mid-write; another attempt rereads the newest
        // index.
        if (!snapshotSlot(header, index, slot, sequence)) {
            continue;
        }
        // Frame number 0 marks a slot never written; a number equal to the last one returned means
        // nothing new.
        if (slot.frameNumber == 0 || slot.frameNumber == lastFrameNumber_) {
            return noNewFrame();
        }
        if (slot.generation == 0) {
            error = "server " + uuid_ + " refused: a frame names no data segment";
            return TSF_ERROR;
        }
        // A new generation means the server moved to a larger data segment; `moved` retries,
        // because the newest slot may already name a later one.
        if (slot.generation != dataGeneration_) {
            const DataOpen opened = openData(slot.generation, error);
            if (opened == DataOpen::moved) {
                continue;
            }
            if (opened == DataOpen::refused) {
                return TSF_ERROR;
            }
        }
        // Checked against the data segment's size before any byte is read.
        const std::string problem = checkSlot(slot, dataSize_);
        if (!problem.empty()) {
            error = "server " + uuid_ + " refused: " + problem;
            return TSF_ERROR;
        }
        // Overwrites pixels_, so the frame returned by the previous call is no longer valid.
        if (!readPixels(slot.offset, slot.byteSize, error)) {
            return TSF_ERROR;
        }
        if (control_.wasCut()) {
            return TSF_SERVER_GONE;  // what was read came from zero pages
        }
        // Compares the slot's sequence with the one seen in the snapshot, so a copy taken during a
        // rewrite is dropped and retried.
        if (!slotUnchanged(header, index, sequence)) {
            continue;  // the server rewrote the slot while we copied it
        }
        lastFrameNumber_ = slot.frameNumber;
        // The server stores rows packed, so stride is width * 4, e.g. 7680 bytes for a width of
        // 1920.
        frame = TsfFrame{.pixels = pixels_.data(),
                         .width = slot.width,
                         .height = slot.height,
                         .stride = slot.stride,
                         .reserved = 0,
                         .frame_number = slot.frameNumber};
        return TSF_OK;
    }
    // The server outpaced every attempt; the next call tries again.
    return noNewFrame();
}

int FrameClient::noNewFrame() const {
    return isServerAlive() ? TSF_NO_NEW_FRAME : TSF_SERVER_GONE;
}

// `missing` separates a segment that no longer exists, which is normal once the server replaced
// it, from one that exists but cannot be used.
FrameClient::DataOpen FrameClient::openData(std::uint64_t generation, std::string& error) {
    bool missing = false;
    std::uint64_t size = 0;
    FileDescriptor fd = openCheckedSegment(segmentName(uuid_, std::to_string(generation)),
                                           O_RDONLY, size, error, &missing);
    if (!fd.isOpen()) {
        // A generation the server has already replaced is gone; the newest slot names the
        // next one.
        return missing ? DataOpen::moved : DataOpen::refused;
    }
    DataHeader dataHeader{};
    // The data header is read with pread like the pixels, so a cut segment shows as a short count
    // rather than a fault.
    const ssize_t count = ::pread(fd.get(), &dataHeader, sizeof dataHeader, 0);
    const std::string problem =
        count == ssize_t(sizeof dataHeader)
            ? checkDataHeader(dataHeader, size, generation)
            : "truncated: " + std::to_string(size) + " bytes";
    if (!problem.empty()) {
        error = "server " + uuid_ + " data segment refused: " + problem;
        return DataOpen::refused;
    }
    // Only a fully checked segment replaces the current one; on refusal the previous generation
    // stays in use.
    data_ = std::move(fd);
    dataGeneration_ = generation;
    dataSize_ = size;
    return DataOpen::opened;
}

// pread() rather than a mapping: a segment cut short by another process yields a short
// read here instead of a SIGBUS.
bool FrameClient::readPixels(std::uint64_t offset, std::uint64_t byteSize, std::string& error) {
    // For a 1920x1080 frame byteSize is 1920 * 4 * 1080 = 8,294,400 bytes.
    pixels_.resize(byteSize);
    std::uint64_t done = 0;
    while (done < byteSize) {
        const ssize_t count =
            ::pread(data_.get(), pixels_.data() + done, byteSize - done, off_t(offset + done));
        // A read interrupted by a signal is repeated.
        if (count < 0 && errno == EINTR) {
            continue;
        }
        // A count of 0 means the file ended before the frame did.
        if (count <= 0) {
            error = "server " + uuid_ + " refused: its data segment is shorter than its frame";
            return false;
        }
        done += std::uint64_t(count);
    }
    return true;
}

void FrameClient::watch(std::uint32_t seen) {
    ControlHeader& header = control();
    while (!stopping_) {
        // The waiters count lets the server skip the wake system call when nobody waits.
        std::atomic_ref<std::uint32_t>(header.waiters).fetch_add(1);
        futexWait(header.notifySequence, seen);
        std::atomic_ref<std::uint32_t>(header.waiters).fetch_sub(1);
        if (stopping_) {
            break;
        }
        const std::uint32_t now = loadAcquire(header.notifySequence);
        // Several frames published between two wakes give a single callback.
        if (now != seen) {
            seen = now;
            callback_(context_);
        } else if (!isServerAlive()) {
            callback_(context_);  // once, so that the reader learns that the server is gone
            break;
        }
    }
}

}  // namespace tavorin::sharedframes
