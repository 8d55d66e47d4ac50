#pragma once

#include "capture/capture_backend.h"
#include "runtimes/decklink_loader.h"

#include <QUuid>

#include <map>
#include <memory>

struct DLBridgeInput;

namespace tavorin {

// Captures SDI sources from the inputs of SDI cards: each source opens an input
// on the card its external id names ("decklink:" + persistent id), else on the
// first card with an input, and every frame the driver delivers is copied, on
// the driver's thread, into the source's slot.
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
    // The driver's threads see only the slot, which stays where it is while the input is open.
    struct Session {
        Source source;
        std::shared_ptr<FrameSlot> slot;
        DLBridgeInput* input = nullptr;
    };

    static void frameArrived(void* context, const void* pixels, std::int32_t width,
                             std::int32_t height, std::int32_t bytesPerRow);
    static void formatChanged(void* context, std::uint32_t displayMode, std::int32_t width,
                              std::int32_t height, double framesPerSecond);
    void openInput(Session& session);

    const DeckLinkLoader& loader_;
    std::map<QUuid, Session> sessions_;
};

}  // namespace tavorin
