#pragma once

#include <tavorin/sdi_driver.h>

#include "decklink_sim/sim_card.h"
#include "decklink_sim/sim_reference_count.h"

#include <memory>
#include <string>
#include <vector>

namespace tavorin::sim {

// The simulated driver: the virtual cards of one configuration. Every driver object made by
// the entry point reads TAVORIN_DECKLINK_SIM afresh and has cards of its own.
class SimDriver final : public sdi::ISdiDriver {
public:
    // Reads the configuration from the environment.
    SimDriver();

    sdi::SdiResult QueryInterface(sdi::SdiInterfaceId id, void** object) override;
    std::uint32_t AddRef() override { return references_.increment(); }
    std::uint32_t Release() override;
    sdi::SdiResult CreateDeviceIterator(sdi::ISdiDeviceIterator** iterator) override;
    sdi::SdiResult GetErrorText(const char** text) override;

private:
    ~SimDriver() = default;

    std::vector<std::shared_ptr<SimCard>> cards_;
    bool endlessWalk_ = false;
    std::string error_;
    SimReferenceCount references_;
};

}  // namespace tavorin::sim
