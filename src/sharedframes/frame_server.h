#pragma once

#include "sharedframes/file_descriptor.h"
#include "sharedframes/server_directory.h"
#include "sharedframes/shared_segment.h"

#include <tavorin/shared_frames.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tavorin::sharedframes {

struct ControlHeader;

// One published server: its control segment, its current data segment and its locked
// entry in the server directory. Publishing never waits for a client: it writes the slot
// after the newest one, which no reader that is still on time is reading.
//
// Segment names carry a random part (the server's id, each data segment's generation), so
// that nobody can take them first; a name that is taken anyway is retried with another.
// A segment that another process cuts short fails the frame being published, with the
// reason, and the next frame goes into a new segment (a new control segment under the same
// name: readers see the server go and attach again).
class FrameServer {
public:
    static std::unique_ptr<FrameServer> create(const std::string& name,
                                               const std::string& appName, std::string& error);
    ~FrameServer();  // withdraws the server
    FrameServer(const FrameServer&) = delete;
    FrameServer& operator=(const FrameServer&) = delete;

    bool publish(const void* pixels, std::uint32_t width, std::uint32_t height,
                 std::uint32_t stride, std::string& error);
    void rename(const std::string& name);
    std::string name() const;
    int clientCount();
    TsfServerDescription description();

private:
    FrameServer(ServerDirectory directory, std::string appName);
    ControlHeader& control() const;
    const SharedSegment& controlSegment() const { return *controls_.back(); }
    bool createControl(std::string& error);
    bool renewControl(std::string& error);
    void adoptControl(SharedSegment segment);
    bool renewCutSegments(std::string& error);
    bool ensureCapacity(std::uint64_t frameBytes, std::string& error);
    void dropData();
    void copyPixels(std::uint8_t* target, const void* pixels, std::uint32_t height,
                    std::uint32_t stride, std::uint32_t rowBytes) const;
    void announceFrame();

    ServerDirectory directory_;
    std::string uuid_;
    std::string appName_;
    // Every control segment this server made, the current one last. One that was cut short
    // stays mapped until the server stops: other threads may still be reading it through
    // `control_` (clientCount, description).
    std::vector<std::unique_ptr<SharedSegment>> controls_;
    std::atomic<ControlHeader*> control_ = nullptr;
    SharedSegment data_;
    FileDescriptor entry_;
    std::uint64_t generation_ = 0;
    std::uint64_t slotCapacity_ = 0;
    std::uint64_t framesPublished_ = 0;
    mutable std::mutex nameMutex_;
    std::string name_;
};

}  // namespace tavorin::sharedframes
