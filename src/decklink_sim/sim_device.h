/*
 * Declares the device object that the iterator creates for each card it hands out. Two interfaces
 * share one reference count, shared pointers keep the card and its loop source alive, and the
 * names are cached as std::string so the pointers returned by GetModelName and GetDisplayName stay
 * valid while the device lives.
 */
#pragma once

#include <tavorin/sdi_driver.h>

#include "decklink_sim/sim_card.h"
#include "decklink_sim/sim_reference_count.h"

#include <memory>
#include <string>

namespace tavorin::sim {

// One virtual card as the driver's walk hands it out, with its profile attributes.
class SimDevice final : public sdi::ISdiDevice, public sdi::ISdiProfileAttributes {
public:
    SimDevice(std::shared_ptr<SimCard> card, std::shared_ptr<SimCard> loopSource);

    sdi::SdiResult QueryInterface(sdi::SdiInterfaceId id, void** object) override;
    std::uint32_t AddRef() override { return references_.increment(); }
    std::uint32_t Release() override;
    sdi::SdiResult GetModelName(const char** name) override;
    sdi::SdiResult GetDisplayName(const char** name) override;
    sdi::SdiResult GetInt(std::uint32_t attribute, std::int64_t* value) override;

private:
    ~SimDevice() = default;

    std::shared_ptr<SimCard> card_;
    std::shared_ptr<SimCard> loopSource_;
    const std::string modelName_;
    const std::string displayName_;
    SimReferenceCount references_;
};

}  // namespace tavorin::sim
