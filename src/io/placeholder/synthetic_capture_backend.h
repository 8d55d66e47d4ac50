#pragma once

#include "capture/capture_backend.h"

#include <QHash>

#include <array>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>

namespace tavorin {

// Stands in for live inputs when measuring how much the outputs can take: the sources it is
// given, whatever their type, get a new 1920 × 1080 frame 29.97 times a second from a thread of
// its own, as a camera or a network source would deliver them. Each frame is a new image, so
// nothing downstream can reuse work done for the one before; the pixels alternate between two
// pictures drawn when the source is opened, so that delivering costs next to nothing.
class SyntheticCaptureBackend : public CaptureBackend {
public:
    static constexpr int kFrameWidth = 1920;
    static constexpr int kFrameHeight = 1080;

    SyntheticCaptureBackend();
    ~SyntheticCaptureBackend() override;

    // It is added for particular sources, never for a whole type.
    QList<SourceType> sourceTypes() const override { return {}; }

    void open(const Source& source, std::shared_ptr<FrameSlot> slot) override;
    void update(const Source&) override {}
    void close(const QUuid& sourceId) override;

private:
    using Picture = std::shared_ptr<const BgraBuffer>;

    struct Feed {
        std::shared_ptr<FrameSlot> slot;
        std::array<Picture, 2> pictures;
        quint64 delivered = 0;
    };

    void deliverEveryFrame(std::stop_token stop);
    void deliverOneFrameEach();

    std::mutex mutex_;  // guards feeds_; frames are put into slots under it
    std::condition_variable_any wake_;
    QHash<QUuid, Feed> feeds_;
    std::jthread thread_;  // last: it stops and ends before the feeds go
};

}  // namespace tavorin
