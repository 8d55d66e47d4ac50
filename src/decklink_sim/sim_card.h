#pragma once

#include "decklink_sim/sim_config.h"
#include "decklink_sim/sim_picture.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

namespace tavorin::sim {

// What a card's output connector carries now, as a looped input sees it.
struct SimSignal {
    std::shared_ptr<const SimPicture> picture;  // null before the first frame
    std::uint32_t modeCode = 0;                 // 0 while the output is off
};

// The state one virtual card shares between its device, output and input objects: whether it
// is still plugged in, who uses its connectors, and the picture its output shows.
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
    // has come. Unplugs the card when its configured time is up.
    bool show(std::shared_ptr<const SimPicture> picture);
    SimSignal outputSignal() const;
    // Whether the configured hang has come: the output's calls then block as a hung driver's do.
    bool isHanging() const;
    // One more frame delivered by the input; unplugs the card when its time is up.
    void countDelivered();

private:
    void countFrame(std::int64_t& counter);

    const SimCardConfig config_;
    const int index_;
    std::atomic<bool> isPresent_{true};
    mutable std::mutex mutex_;
    bool isOutputClaimed_ = false;
    bool isInputClaimed_ = false;
    SimSignal signal_;
    std::int64_t framesShown_ = 0;
    std::int64_t framesDelivered_ = 0;
};

}  // namespace tavorin::sim
