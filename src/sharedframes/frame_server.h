#pragma once

#include "file_descriptor.h"
#include "server_directory.h"
#include "shared_segment.h"

#include <tavorin/shared_frames.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace tavorin::sharedframes {

struct ControlHeader;

// One published server: its control segment, its current data segment and its locked
// entry in the server directory. Publishing never waits for a client: it writes the slot
// after the newest one, which no reader that is still on time is reading.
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
    FrameServer(ServerDirectory directory, std::string uuid, std::string appName);
    ControlHeader& control() const;
    bool ensureCapacity(std::uint64_t frameBytes, std::string& error);
    void copyPixels(std::uint8_t* target, const void* pixels, std::uint32_t height,
                    std::uint32_t stride, std::uint32_t rowBytes) const;
    void announceFrame();

    ServerDirectory directory_;
    std::string uuid_;
    std::string appName_;
    SharedSegment control_;
    SharedSegment data_;
    FileDescriptor entry_;
    std::uint64_t generation_ = 0;
    std::uint64_t slotCapacity_ = 0;
    mutable std::mutex nameMutex_;
    std::string name_;
};

}  // namespace tavorin::sharedframes
