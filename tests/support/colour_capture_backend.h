#pragma once

#include "capture/capture_backend.h"

#include <QColor>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <thread>

namespace tavorin::testing {

// A capture backend for tests that stands for live inputs: every open source gets a thread of
// its own that delivers frames of the source's pixel size in the current colour, as fast as it
// can, into memory the buffer does not own (given back through the release action).
class ColourCaptureBackend : public CaptureBackend {
public:
    explicit ColourCaptureBackend(SourceType type) : type_(type) {}
    ~ColourCaptureBackend() override {
        while (!threads_.empty()) {
            close(threads_.begin()->first);
        }
    }

    // Premultiplied BGRA bytes of the frames delivered from now on.
    void setColour(QRgb colour) { colour_.store(colour); }
    // Frames whose memory has been given back.
    int releasedFrames() const { return released_->load(); }
    int openSources() const { return int(threads_.size()); }

    QList<SourceType> sourceTypes() const override { return {type_}; }

    void open(const Source& source, std::shared_ptr<FrameSlot> slot) override {
        auto running = std::make_shared<std::atomic<bool>>(true);
        const int width = int(std::max<qint64>(source.pixelWidth, 1));
        const int height = int(std::max<qint64>(source.pixelHeight, 1));
        std::thread thread([this, running, slot, width, height] {
            while (running->load()) {
                slot->put(frame(width, height));
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
        threads_.emplace(source.id, Delivery{std::move(thread), running});
    }

    void update(const Source&) override {}

    void close(const QUuid& sourceId) override {
        auto found = threads_.find(sourceId);
        if (found == threads_.end()) {
            return;
        }
        found->second.running->store(false);
        found->second.thread.join();
        threads_.erase(found);
    }

private:
    struct Delivery {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> running;
    };

    std::shared_ptr<const BgraBuffer> frame(int width, int height) const {
        const std::size_t bytes = std::size_t(width) * std::size_t(height) * 4;
        auto* memory = static_cast<uchar*>(std::malloc(bytes));
        const QRgb colour = colour_.load();
        for (std::size_t i = 0; i < bytes; i += 4) {
            std::memcpy(memory + i, &colour, 4);
        }
        auto released = released_;
        std::optional<BgraBuffer> pixels =
            BgraBuffer::wrap(memory, width, height, qsizetype(width) * 4, [memory, released] {
                std::free(memory);
                released->fetch_add(1);
            });
        return std::make_shared<const BgraBuffer>(std::move(*pixels));
    }

    const SourceType type_;
    std::atomic<QRgb> colour_ = qRgba(0, 0, 0, 255);
    std::shared_ptr<std::atomic<int>> released_ = std::make_shared<std::atomic<int>>(0);
    std::map<QUuid, Delivery> threads_;
};

}  // namespace tavorin::testing
