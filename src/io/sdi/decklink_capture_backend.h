#pragma once

#include "capture/capture_backend.h"
#include "io/sdi/decklink_loader.h"
#include "render/bgra_buffer_pool.h"

#include <QUuid>

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

struct DLBridgeInput;

namespace tavorin {

// Captures SDI sources from the inputs of SDI cards: each source takes the input
// of the card its external id names ("decklink:" + persistent id), else of the
// first card with an input. A card's input is opened once, however many sources
// show it, and every frame the driver delivers is copied once, on the driver's
// thread, into memory of the input's pool, and put in the slot of each of them.
class DeckLinkCaptureBackend : public CaptureBackend {
public:
    explicit DeckLinkCaptureBackend(const DeckLinkLoader& loader = DeckLinkLoader::shared());
    ~DeckLinkCaptureBackend() override;

    QList<SourceType> sourceTypes() const override { return {SourceType::decklink}; }
    void open(const Source& source, std::shared_ptr<FrameSlot> slot) override;
    // A source that now names another card is opened again on it.
    void update(const Source& source) override;
    void close(const QUuid& sourceId) override;

private:
    // One opened input of a card and the slots of the sources showing it. The driver's threads
    // see only this, which stays where it is while the input is open.
    struct CardInput {
        DLBridgeInput* input = nullptr;
        std::mutex mutex;  // guards `frameSlots` against the driver's threads
        std::vector<std::shared_ptr<FrameSlot>> frameSlots;
        BgraBufferPool frames{BgraBufferPool::Sizes::lastOnly};
    };
    struct Session {
        Source source;
        std::shared_ptr<FrameSlot> slot;
        std::optional<int> deviceIndex;  // the card whose input it shows, when one was opened
    };

    static void frameArrived(void* context, const void* pixels, std::int32_t width,
                             std::int32_t height, std::int32_t bytesPerRow);
    static void formatChanged(void* context, std::uint32_t displayMode, std::int32_t width,
                              std::int32_t height, double framesPerSecond);
    void openInput(Session& session);
    void leaveInput(const Session& session);

    const DeckLinkLoader& loader_;
    std::map<QUuid, Session> sessions_;
    std::map<int, std::unique_ptr<CardInput>> inputs_;  // by device index
};

}  // namespace tavorin
