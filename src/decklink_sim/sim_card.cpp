#include "decklink_sim/sim_card.h"

#include "decklink_sim/sim_video_frame.h"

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

// The copy is made outside the lock: a looped input reading the signal meanwhile sees the
// picture shown before.
bool SimCard::show(sdi::ISdiVideoFrame* frame) {
    std::shared_ptr<SimPicture> picture;
    {
        const std::lock_guard lock(mutex_);
        if (config_.failAfterFrames && framesShown_ >= *config_.failAfterFrames) {
            return false;
        }
        if (outputWatchers_ > 0) {
            picture = sparePicture();
        }
    }
    if (!readFramePicture(frame, picture.get())) {
        return false;
    }
    const std::lock_guard lock(mutex_);
    if (picture) {
        signal_.picture = std::move(picture);
    }
    countFrame(framesShown_);
    return true;
}

// Call with the card locked. A kept picture that only this list holds is read by nobody (a
// looped input gets its pictures only from the signal, under the lock), so it may be written.
std::shared_ptr<SimPicture> SimCard::sparePicture() {
    for (const std::shared_ptr<SimPicture>& kept : keptPictures_) {
        if (kept.use_count() == 1) {
            return kept;
        }
    }
    auto picture = std::make_shared<SimPicture>();
    if (keptPictures_.size() < kKeptPictures) {
        keptPictures_.push_back(picture);
    }
    return picture;
}

SimSignal SimCard::outputSignal() const {
    if (!isPresent()) {
        return {};
    }
    const std::lock_guard lock(mutex_);
    return signal_;
}

void SimCard::watchOutput() {
    const std::lock_guard lock(mutex_);
    ++outputWatchers_;
}

void SimCard::unwatchOutput() {
    const std::lock_guard lock(mutex_);
    if (--outputWatchers_ == 0) {
        keptPictures_.clear();
        signal_.picture.reset();
    }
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
