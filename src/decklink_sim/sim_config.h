#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace tavorin::sim {

// One virtual card as TAVORIN_DECKLINK_SIM describes it.
struct SimCardConfig {
    QString name;
    QString model;
    std::int64_t persistentId = 0;
    bool hasOutput = false;
    bool hasInput = false;
    std::optional<int> loopFrom;       // the card whose output feeds this input
    QString pattern;                   // placeholder style raw value of an input that is not looped
    std::vector<std::uint32_t> modes;  // display modes offered, in the table's order
    // Faults, counted in frames shown by the output or delivered by the input.
    std::optional<std::int64_t> failAfterFrames;
    std::optional<std::int64_t> hangAfterFrames;
    std::optional<std::int64_t> unplugAfterFrames;
    std::optional<std::int64_t> signalLossAfterFrames;
    std::int64_t signalLossFrames = 0;  // 0: the signal does not come back
    std::optional<std::int64_t> formatChangeAfterFrames;
    std::uint32_t formatChangeTo = 0;
};

struct SimConfig {
    std::vector<SimCardConfig> cards;
    bool endlessWalk = false;  // the device walk starts again after the last card, for ever
};

struct SimConfigResult {
    SimConfig config;
    QString error;  // empty when the configuration is usable
};

// `value` is JSON text (starting with '{') or the path of a JSON file; unset gives two cards,
// "Simulated Card 1" with an output looped to "Simulated Card 2" with an input.
SimConfigResult loadSimConfig(const std::optional<QByteArray>& value);

}  // namespace tavorin::sim
