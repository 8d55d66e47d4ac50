#pragma once

#include "decklink_sim/sim_config.h"
#include "decklink_sim/sim_picture.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace tavorin::sdi {
struct ISdiVideoFrame;
}

namespace tavorin::sim {

// What a card's output connector carries now, as a looped input sees it.
struct SimSignal {
    std::shared_ptr<const SimPicture> picture;  // null before the first frame
    std::uint32_t modeCode = 0;                 // 0 while the output is off
};

// The state one virtual card shares between its device, output and input objects: whether it
// is still plugged in, who uses its connectors, and the picture its output shows. The picture
// is kept only while another card's input loops the output back: a copy of each frame shown,
// made into memory the card reuses once no looped frame holds it any more. Otherwise nothing is
// copied, as a real card's output hands the frame to the wire.
class SimCard {
public:
    SimCard(SimCardConfig config, int index) : config_(std::move(config)), index_(index) {}

    const SimCardConfig& config() const { return config_; }
    int index() const { return index_; }
    bool isPresent() const { return isPresent_.load(); }
    bool offersMode(std::uint32_t code) const;

    bool claimOutput(std::uint32_t modeCode);
    void releaseOutput();
    bool claimInput();
    void releaseInput();

    // One more frame shown; false (and nothing shown) once the configured display failure
    // has come, or when the frame is not BGRA or its pixels cannot be read. Unplugs the card
    // when its configured time is up.
    bool show(sdi::ISdiVideoFrame* frame);
    SimSignal outputSignal() const;
    // An input that loops the output back starts or stops reading the signal: the pictures
    // shown are kept while one reads it, from the next frame shown on.
    void watchOutput();
    void unwatchOutput();
    // Whether the configured hang has come: the output's calls then block as a hung driver's do.
    bool isHanging() const;
    // One more frame delivered by the input; unplugs the card when its time is up.
    void countDelivered();

private:
    void countFrame(std::int64_t& counter);
    // Memory for the next picture kept: a kept one nobody else holds any more, or a new one.
    std::shared_ptr<SimPicture> sparePicture();

    static constexpr std::size_t kKeptPictures = 4;

    const SimCardConfig config_;
    const int index_;
    std::atomic<bool> isPresent_{true};
    mutable std::mutex mutex_;
    bool isOutputClaimed_ = false;
    bool isInputClaimed_ = false;
    SimSignal signal_;
    int outputWatchers_ = 0;
    std::vector<std::shared_ptr<SimPicture>> keptPictures_;
    std::int64_t framesShown_ = 0;
    std::int64_t framesDelivered_ = 0;
};

}  // namespace tavorin::sim
