/*
 * Holds the fixed table of display modes the simulator knows and the lookups over it, by numeric
 * code or by four-character text. Also implements the reference-counted display mode object that
 * reports one entry. Lookups return pointers into the static table, which stay valid for the whole
 * program.
 */
#include "decklink_sim/sim_display_modes.h"

#include "decklink_sim/sim_interface_query.h"

#include <array>

namespace tavorin::sim {

using namespace sdi;

namespace {

// The frame rate is timeScale over frameDuration: 24000/1001 gives about 23.976 frames a second,
// and 25000/1000 gives exactly 25. This order is also the default order of every card's mode list.
constexpr std::array<SimDisplayModeSpec, 19> kModes{{
    {sdiFourCC("23ps"), "1080p23.98", 1920, 1080, 1001, 24000},
    {sdiFourCC("24ps"), "1080p24", 1920, 1080, 1000, 24000},
    {sdiFourCC("Hp25"), "1080p25", 1920, 1080, 1000, 25000},
    {sdiFourCC("Hp29"), "1080p29.97", 1920, 1080, 1001, 30000},
    {sdiFourCC("Hp30"), "1080p30", 1920, 1080, 1000, 30000},
    {sdiFourCC("Hp50"), "1080p50", 1920, 1080, 1000, 50000},
    {sdiFourCC("Hp59"), "1080p59.94", 1920, 1080, 1001, 60000},
    {sdiFourCC("Hp60"), "1080p60", 1920, 1080, 1000, 60000},
    {sdiFourCC("hp50"), "720p50", 1280, 720, 1000, 50000},
    {sdiFourCC("hp59"), "720p59.94", 1280, 720, 1001, 60000},
    {sdiFourCC("hp60"), "720p60", 1280, 720, 1000, 60000},
    {sdiFourCC("4k23"), "2160p23.98", 3840, 2160, 1001, 24000},
    {sdiFourCC("4k24"), "2160p24", 3840, 2160, 1000, 24000},
    {sdiFourCC("4k25"), "2160p25", 3840, 2160, 1000, 25000},
    {sdiFourCC("4k29"), "2160p29.97", 3840, 2160, 1001, 30000},
    {sdiFourCC("4k30"), "2160p30", 3840, 2160, 1000, 30000},
    {sdiFourCC("4k50"), "2160p50", 3840, 2160, 1000, 50000},
    {sdiFourCC("4k59"), "2160p59.94", 3840, 2160, 1001, 60000},
    {sdiFourCC("4k60"), "2160p60", 3840, 2160, 1000, 60000},
}};

}  // namespace

std::span<const SimDisplayModeSpec> simDisplayModes() {
    return kModes;
}

// A linear search over the 19 entries; null for a code not in the table.
const SimDisplayModeSpec* findSimDisplayMode(std::uint32_t code) {
    for (const SimDisplayModeSpec& mode : kModes) {
        if (mode.code == code) {
            return &mode;
        }
    }
    return nullptr;
}

// Compares whole texts case-sensitively, so "Hp50" (1080p50) and "hp50" (720p50) are different
// modes, and an empty text matches none.
const SimDisplayModeSpec* findSimDisplayMode(const QString& codeText) {
    for (const SimDisplayModeSpec& mode : kModes) {
        if (modeCodeText(mode.code) == codeText) {
            return &mode;
        }
    }
    return nullptr;
}

// Writes the most significant byte first, as four Latin-1 characters. This is the form that the
// text lookup compares against.
QString modeCodeText(std::uint32_t code) {
    const char text[4] = {char(code >> 24), char(code >> 16), char(code >> 8), char(code)};
    return QString::fromLatin1(text, 4);
}

SdiResult SimDisplayMode::QueryInterface(SdiInterfaceId id, void** object) {
    return querySingleInterface(static_cast<ISdiDisplayMode*>(this), kSdiIidDisplayMode, id,
                                object);
}

std::uint32_t SimDisplayMode::Release() {
    return references_.release([this] { delete this; });
}

// Both pointers must be given; nothing is written when either one is null.
SdiResult SimDisplayMode::GetFrameRate(std::int64_t* frameDuration, std::int64_t* timeScale) {
    if (frameDuration == nullptr || timeScale == nullptr) {
        return kSdiPointer;
    }
    *frameDuration = spec_.frameDuration;
    *timeScale = spec_.timeScale;
    return kSdiOk;
}

// The name points at a string literal in the table, so it stays valid for the whole program.
SdiResult SimDisplayMode::GetName(const char** name) {
    if (name == nullptr) {
        return kSdiPointer;
    }
    *name = spec_.name;
    return kSdiOk;
}

}  // namespace tavorin::sim
