#pragma once

#include "capture/capture_backend.h"
#include "io/sharedframes/syphon_client.h"
#include "io/sharedframes/syphon_loader.h"

#include <QHash>
#include <QTimer>

#include <atomic>
#include <memory>
#include <mutex>

namespace tavorin {

// Serves Shared Frames sources: finds the server a source's external id names ("syphon:" taken
// away, then the unique id, the "app · name" label or the bare name) and delivers every new
// frame into the source's slot from the library's own thread. A source whose server is not
// there (yet), or has gone, keeps its last frame and is looked up again every second
// (on the main thread, while any source is open).
class SyphonCaptureBackend : public CaptureBackend {
public:
    explicit SyphonCaptureBackend(const SyphonLoader& library = SyphonLoader::shared());
    ~SyphonCaptureBackend() override;

    QList<SourceType> sourceTypes() const override { return {SourceType::syphon}; }
    void open(const Source& source, std::shared_ptr<FrameSlot> slot) override;
    void update(const Source& source) override;
    void close(const QUuid& sourceId) override;

private:
    // One attached source. The client's thread reads frames into the slot; `serverGone` tells
    // the main thread to look the server up again. A client announces its first frame as soon
    // as it is attached, before the main thread has stored it: `clientMutex` guards `client`.
    struct Feed {
        Source source;
        std::shared_ptr<FrameSlot> slot;
        std::mutex clientMutex;
        std::unique_ptr<SyphonClient> client;
        BgraBufferPool frames{BgraBufferPool::Sizes::lastOnly};
        std::atomic<bool> serverGone = false;
    };

    void attach(Feed& feed);
    void retryUnattached();
    static void deliver(Feed& feed);

    const SyphonLoader& library_;
    QHash<QUuid, std::shared_ptr<Feed>> feeds_;
    QTimer retryTimer_;
};

}  // namespace tavorin
