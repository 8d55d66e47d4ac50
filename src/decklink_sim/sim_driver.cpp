/*
 * Entry point of the simulated driver. TavorinSdiDriverCreate builds a SimDriver, which reads the
 * configuration once from the environment and makes one SimCard per configured card. Each
 * CreateDeviceIterator call gives an iterator over a copy of the card list. Each Next wraps a
 * present card in a new SimDevice, together with the card its input loops from. A configuration
 * error leaves no cards and is reported through GetErrorText and a failing CreateDeviceIterator.
 */
#include "decklink_sim/sim_driver.h"

#include "decklink_sim/sim_config.h"
#include "decklink_sim/sim_device.h"
#include "decklink_sim/sim_interface_query.h"

namespace tavorin::sim {

using namespace sdi;

namespace {

// Walks the cards still plugged in, in configuration order; an endless walk starts again after
// the last one.
class SimDeviceIterator final : public ISdiDeviceIterator {
public:
    SimDeviceIterator(std::vector<std::shared_ptr<SimCard>> cards, bool isEndless)
        : cards_(std::move(cards)), isEndless_(isEndless) {}

    SdiResult QueryInterface(SdiInterfaceId id, void** object) override {
        return querySingleInterface(static_cast<ISdiDeviceIterator*>(this), kSdiIidDeviceIterator,
                                    id, object);
    }
    std::uint32_t AddRef() override { return references_.increment(); }
    std::uint32_t Release() override {
        return references_.release([this] { delete this; });
    }

    // Skips unplugged cards from the current position. Without an endless walk the position stays
    // at the end, so every later call returns kSdiFalse. With one, a second pass starts again at
    // 0: with A present and B unplugged, the call after A skips B, wraps and returns A again. When
    // no card is present, the wrap leaves the position at 0 on an absent card, and the check below
    // turns that into kSdiFalse.
    SdiResult Next(ISdiDevice** device) override {
        if (device == nullptr) {
            return kSdiPointer;
        }
        *device = nullptr;
        for (int pass = 0; pass < (isEndless_ ? 2 : 1); ++pass) {
            while (next_ < cards_.size() && !cards_[next_]->isPresent()) {
                ++next_;
            }
            if (next_ < cards_.size()) {
                break;
            }
            next_ = isEndless_ ? 0 : next_;
        }
        if (next_ == cards_.size() || !cards_[next_]->isPresent()) {
            return kSdiFalse;
        }
        const auto& card = cards_[next_++];
        const auto& loopFrom = card->config().loopFrom;
        *device = new SimDevice(card, loopFrom ? cards_[std::size_t(*loopFrom)] : nullptr);
        return kSdiOk;
    }

private:
    ~SimDeviceIterator() = default;

    std::vector<std::shared_ptr<SimCard>> cards_;
    const bool isEndless_;
    std::size_t next_ = 0;
    SimReferenceCount references_;
};

// A variable that is unset, empty or only whitespace gives the default two-card configuration.
std::optional<QByteArray> configurationText() {
    QByteArray value = qgetenv("TAVORIN_DECKLINK_SIM");
    if (value.trimmed().isEmpty()) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

// Card indices match the positions in the configuration, which is what loop_from refers to.
SimDriver::SimDriver() {
    const SimConfigResult loaded = loadSimConfig(configurationText());
    // On error the driver is still created, but it holds no cards.
    if (!loaded.error.isEmpty()) {
        error_ = ("Simulated SDI driver: " + loaded.error).toStdString();
        return;
    }
    endlessWalk_ = loaded.config.endlessWalk;
    for (std::size_t index = 0; index < loaded.config.cards.size(); ++index) {
        cards_.push_back(std::make_shared<SimCard>(loaded.config.cards[index], int(index)));
    }
}

SdiResult SimDriver::QueryInterface(SdiInterfaceId id, void** object) {
    return querySingleInterface(static_cast<ISdiDriver*>(this), kSdiIidDriver, id, object);
}

std::uint32_t SimDriver::Release() {
    return references_.release([this] { delete this; });
}

SdiResult SimDriver::CreateDeviceIterator(ISdiDeviceIterator** iterator) {
    if (iterator == nullptr) {
        return kSdiPointer;
    }
    *iterator = nullptr;
    if (!error_.empty()) {
        return kSdiFail;
    }
    *iterator = new SimDeviceIterator(cards_, endlessWalk_);
    return kSdiOk;
}

// Null means there is no error; an empty text is never returned.
SdiResult SimDriver::GetErrorText(const char** text) {
    if (text == nullptr) {
        return kSdiPointer;
    }
    *text = error_.empty() ? nullptr : error_.c_str();
    return kSdiOk;
}

}  // namespace tavorin::sim

// Only the exact ABI version is accepted, and on any failure *driver is left null. A configuration
// error still yields a driver.
extern "C" tavorin::sdi::SdiResult TavorinSdiDriverCreate(std::uint32_t abiVersion,
                                                          tavorin::sdi::ISdiDriver** driver) {
    if (driver == nullptr) {
        return tavorin::sdi::kSdiPointer;
    }
    *driver = nullptr;
    if (abiVersion != tavorin::sdi::kSdiDriverAbiVersion) {
        return tavorin::sdi::kSdiNotSupported;
    }
    *driver = new tavorin::sim::SimDriver;
    return tavorin::sdi::kSdiOk;
}
