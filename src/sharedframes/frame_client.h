#pragma once

#include "sharedframes/file_descriptor.h"
#include "sharedframes/server_directory.h"
#include "sharedframes/shared_segment.h"

#include <tavorin/shared_frames.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace tavorin::sharedframes {

struct ControlHeader;

// A reader attached to one server. It copies the newest frame out of the server's memory
// and keeps the copy only when the slot was not rewritten meanwhile, so it never returns a
// torn frame; it never writes anything the server waits for. Every value it reads from the
// server's memory is checked before use.
class FrameClient {
public:
    static std::unique_ptr<FrameClient> attach(const std::string& uuid,
                                               TsfNewFrameCallback callback, void* context,
                                               std::string& error);
    ~FrameClient();
    FrameClient(const FrameClient&) = delete;
    FrameClient& operator=(const FrameClient&) = delete;

    int readFrame(TsfFrame& frame, std::string& error);
    bool isServerAlive() const;

private:
    enum class DataOpen { opened, moved, refused };

    FrameClient(ServerDirectory directory, std::string uuid);
    ControlHeader& control() const;
    DataOpen openData(std::uint64_t generation, std::string& error);
    bool readPixels(std::uint64_t offset, std::uint64_t byteSize, std::string& error);
    int noNewFrame() const;
    void watch(std::uint32_t seen);

    ServerDirectory directory_;
    std::string uuid_;
    FileDescriptor entry_;
    SharedSegment control_;
    int clientSlot_ = -1;
    FileDescriptor data_;
    std::uint64_t dataGeneration_ = 0;
    std::uint64_t dataSize_ = 0;
    std::vector<std::uint8_t> pixels_;
    std::uint64_t lastFrameNumber_ = 0;
    TsfNewFrameCallback callback_ = nullptr;
    void* context_ = nullptr;
    std::atomic<bool> stopping_{false};
    std::thread watcher_;
};

}  // namespace tavorin::sharedframes
