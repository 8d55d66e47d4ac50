/*
 * Implements the device object of one virtual card. It answers interface queries, its names and
 * its integer profile attributes from the card's configuration. Output and input objects are built
 * on demand around the shared SimCard, and the input also gets the card whose output it loops.
 */
#include "decklink_sim/sim_device.h"

#include "decklink_sim/sim_input.h"
#include "decklink_sim/sim_output.h"

namespace tavorin::sim {

using namespace sdi;

SimDevice::SimDevice(std::shared_ptr<SimCard> card, std::shared_ptr<SimCard> loopSource)
    : card_(std::move(card)),
      loopSource_(std::move(loopSource)),
      modelName_(card_->config().model.toStdString()),
      displayName_(card_->config().name.toStdString()) {}

// Device, unknown and profile attribute queries return this object with one more reference. Output
// and input queries build a new object on every call and return early, leaving the device's own
// count unchanged. They succeed only when the configuration gives the card that direction;
// otherwise the result is kSdiNoInterface with *object null.
SdiResult SimDevice::QueryInterface(SdiInterfaceId id, void** object) {
    if (object == nullptr) {
        return kSdiPointer;
    }
    *object = nullptr;
    if (id == kSdiIidDevice || id == kSdiIidUnknown) {
        *object = static_cast<ISdiDevice*>(this);
    } else if (id == kSdiIidProfileAttributes) {
        *object = static_cast<ISdiProfileAttributes*>(this);
    } else if (id == kSdiIidOutput && card_->config().hasOutput) {
        *object = static_cast<ISdiOutput*>(new SimOutput(card_));
        return kSdiOk;
    } else if (id == kSdiIidInput && card_->config().hasInput) {
        *object = static_cast<ISdiInput*>(new SimInput(card_, loopSource_));
        return kSdiOk;
    } else {
        return kSdiNoInterface;
    }
    AddRef();
    return kSdiOk;
}

// Hands the count a deleter for this object. Release is the only path to destruction, because the
// destructor is private.
std::uint32_t SimDevice::Release() {
    return references_.release([this] { delete this; });
}

SdiResult SimDevice::GetModelName(const char** name) {
    if (name == nullptr) {
        return kSdiPointer;
    }
    *name = modelName_.c_str();
    return kSdiOk;
}

SdiResult SimDevice::GetDisplayName(const char** name) {
    if (name == nullptr) {
        return kSdiPointer;
    }
    *name = displayName_.c_str();
    return kSdiOk;
}

// A card with both an input and an output reports capture and playback together, and a direction
// it lacks contributes 0. An unknown attribute gives kSdiNotImplemented and leaves *value
// untouched.
SdiResult SimDevice::GetInt(std::uint32_t attribute, std::int64_t* value) {
    if (value == nullptr) {
        return kSdiPointer;
    }
    const SimCardConfig& config = card_->config();
    if (attribute == kSdiAttributePersistentId) {
        *value = config.persistentId;
    } else if (attribute == kSdiAttributeVideoIOSupport) {
        *value = (config.hasInput ? kSdiVideoIOCapture : 0) |
                 (config.hasOutput ? kSdiVideoIOPlayback : 0);
    } else if (attribute == kSdiAttributeVideoInputConnections) {
        *value = config.hasInput ? kSdiConnectionSdi : 0;
    } else if (attribute == kSdiAttributeVideoOutputConnections) {
        *value = config.hasOutput ? kSdiConnectionSdi : 0;
    } else {
        return kSdiNotImplemented;
    }
    return kSdiOk;
}

}  // namespace tavorin::sim
