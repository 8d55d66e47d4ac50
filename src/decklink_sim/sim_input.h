#pragma once

#include <tavorin/sdi_driver.h>

#include "decklink_sim/sim_card.h"
#include "decklink_sim/sim_display_modes.h"
#include "decklink_sim/sim_reference_count.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace tavorin::sim {

// A card's capture connector. While streams run, a thread of its own delivers one frame per
// period of the enabled mode: the looped card's output, or the configured pattern, or (while
// there is no signal) black frames flagged as having no input source.
class SimInput final : public sdi::ISdiInput {
public:
    // Frames a card holds for a receiver that is late; older ones are lost.
    static constexpr int kBufferedFrames = 4;

    // `loopSource` is the card whose output feeds this input, or null for a pattern input.
    SimInput(std::shared_ptr<SimCard> card, std::shared_ptr<SimCard> loopSource);

    sdi::SdiResult QueryInterface(sdi::SdiInterfaceId id, void** object) override;
    std::uint32_t AddRef() override { return references_.increment(); }
    std::uint32_t Release() override;

    sdi::SdiResult EnableVideoInput(std::uint32_t displayMode, std::uint32_t pixelFormat,
                                    std::uint32_t flags) override;
    sdi::SdiResult DisableVideoInput() override;
    sdi::SdiResult SetCallback(sdi::ISdiInputCallback* callback) override;
    sdi::SdiResult StartStreams() override;
    sdi::SdiResult StopStreams() override;

private:
    // One frame and, when the signal changed, the mode now detected.
    struct Delivery {
        sdi::SdiRef<sdi::ISdiVideoFrame> frame;
        sdi::SdiRef<sdi::ISdiDisplayMode> formatChange;
    };

    ~SimInput();
    bool isStreamThread() const { return std::this_thread::get_id() == stream_.get_id(); }
    void runStreams(std::chrono::nanoseconds period);
    void deliver(std::int64_t frameIndex);
    Delivery nextFrame(std::int64_t frameIndex);
    Delivery loopedFrame();
    Delivery noSignalFrame() const;
    sdi::SdiRef<sdi::ISdiDisplayMode> detectMode(std::uint32_t code);
    bool signalLost(std::int64_t frameIndex) const;

    std::shared_ptr<SimCard> card_;
    std::shared_ptr<SimCard> loopSource_;
    SimReferenceCount references_;
    std::mutex mutex_;
    std::condition_variable wake_;
    const SimDisplayModeSpec* mode_ = nullptr;  // set while video input is enabled
    bool detectsFormat_ = false;
    std::uint32_t detectedCode_ = 0;
    std::shared_ptr<SimPicture> pattern_;
    std::shared_ptr<SimPicture> black_;
    sdi::SdiRef<sdi::ISdiInputCallback> callback_;
    std::thread stream_;
    bool stopStreams_ = false;
};

}  // namespace tavorin::sim
