#include "decklink_sim/sim_card.h"

#include <algorithm>

namespace tavorin::sim {

bool SimCard::offersMode(std::uint32_t code) const {
    return std::find(config_.modes.begin(), config_.modes.end(), code) != config_.modes.end();
}

bool SimCard::claimOutput(std::uint32_t modeCode) {
    const std::lock_guard lock(mutex_);
    if (isOutputClaimed_) {
        return false;
    }
    isOutputClaimed_ = true;
    signal_ = {nullptr, modeCode};
    return true;
}

void SimCard::releaseOutput() {
    const std::lock_guard lock(mutex_);
    isOutputClaimed_ = false;
    signal_ = {};
}

bool SimCard::claimInput() {
    const std::lock_guard lock(mutex_);
    if (isInputClaimed_) {
        return false;
    }
    isInputClaimed_ = true;
    return true;
}

void SimCard::releaseInput() {
    const std::lock_guard lock(mutex_);
    isInputClaimed_ = false;
}

bool SimCard::show(std::shared_ptr<const SimPicture> picture) {
    const std::lock_guard lock(mutex_);
    if (config_.failAfterFrames && framesShown_ >= *config_.failAfterFrames) {
        return false;
    }
    signal_.picture = std::move(picture);
    countFrame(framesShown_);
    return true;
}

SimSignal SimCard::outputSignal() const {
    if (!isPresent()) {
        return {};
    }
    const std::lock_guard lock(mutex_);
    return signal_;
}

bool SimCard::isHanging() const {
    const std::lock_guard lock(mutex_);
    return config_.hangAfterFrames && framesShown_ >= *config_.hangAfterFrames;
}

void SimCard::countDelivered() {
    const std::lock_guard lock(mutex_);
    countFrame(framesDelivered_);
}

void SimCard::countFrame(std::int64_t& counter) {
    ++counter;
    if (config_.unplugAfterFrames && counter >= *config_.unplugAfterFrames) {
        isPresent_ = false;
    }
}

}  // namespace tavorin::sim
