/*
 * Declares the display mode table, its lookups and the display mode object. SimDisplayModeSpec is
 * a plain value that is copied into each SimDisplayMode, so a mode object does not depend on the
 * table entry it came from.
 */
#pragma once

#include <tavorin/sdi_driver.h>

#include "decklink_sim/sim_reference_count.h"

#include <QString>

#include <chrono>
#include <cstdint>
#include <span>

namespace tavorin::sim {

struct SimDisplayModeSpec {
    std::uint32_t code = 0;
    const char* name = "";
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int64_t frameDuration = 1000;
    std::int64_t timeScale = 30000;

    // Integer nanoseconds, truncated: 1001 * 1'000'000'000 / 24000 gives 41'708'333 ns, and the
    // defaults 1000/30000 give 33'333'333 ns. timeScale must not be zero.
    std::chrono::nanoseconds period() const {
        return std::chrono::nanoseconds(frameDuration * 1'000'000'000 / timeScale);
    }
};

// The HD and UHD progressive modes every simulated card offers unless configured otherwise.
std::span<const SimDisplayModeSpec> simDisplayModes();
const SimDisplayModeSpec* findSimDisplayMode(std::uint32_t code);
// "Hp30" and the like; null for an unknown text.
const SimDisplayModeSpec* findSimDisplayMode(const QString& codeText);
QString modeCodeText(std::uint32_t code);

class SimDisplayMode final : public sdi::ISdiDisplayMode {
public:
    explicit SimDisplayMode(const SimDisplayModeSpec& spec) : spec_(spec) {}

    sdi::SdiResult QueryInterface(sdi::SdiInterfaceId id, void** object) override;
    std::uint32_t AddRef() override { return references_.increment(); }
    std::uint32_t Release() override;
    std::uint32_t GetCode() override { return spec_.code; }
    std::int32_t GetWidth() override { return spec_.width; }
    std::int32_t GetHeight() override { return spec_.height; }
    sdi::SdiResult GetFrameRate(std::int64_t* frameDuration, std::int64_t* timeScale) override;
    sdi::SdiResult GetName(const char** name) override;

private:
    ~SimDisplayMode() = default;

    SimDisplayModeSpec spec_;
    SimReferenceCount references_;
};

}  // namespace tavorin::sim
