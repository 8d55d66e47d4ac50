#pragma once

#include "io/sharedframes/syphon_loader.h"
#include "model/result.h"
#include "render/bgra_buffer.h"
#include "render/bgra_buffer_pool.h"

#include <functional>
#include <memory>

namespace tavorin {

// A reader attached to one Shared Frames server, detached when the object goes.
class SyphonClient {
public:
    enum class ReadStatus { newFrame, noNewFrame, serverGone, failed };

    // `onNewFrame` (optional) runs on the library's own thread for every new frame, and once
    // when the server goes; it must return quickly.
    static Result<std::unique_ptr<SyphonClient>> attach(const SyphonLoader& loader,
                                                        const TsfServerDescription& server,
                                                        std::function<void()> onNewFrame = {});
    ~SyphonClient();
    SyphonClient(const SyphonClient&) = delete;
    SyphonClient& operator=(const SyphonClient&) = delete;

    // The newest frame, copied into memory of `pool`, when it is newer than the last one read.
    ReadStatus read(BgraBufferPool& pool, BgraBuffer& frame, QString& error);
    bool isServerAlive() const;

private:
    SyphonClient(const TsfClientClass* clientClass, std::function<void()> onNewFrame);
    static void announce(void* context);

    const TsfClientClass* clientClass_;
    std::function<void()> onNewFrame_;
    TsfClient* client_ = nullptr;
};

}  // namespace tavorin
