#pragma once

#include "decklink_sim/sim_picture.h"

#include <QString>

#include <memory>

namespace tavorin::sim {

// Whether `style` is a placeholder style raw value ("color_bars", "smpte_bars", ...).
bool isSimPatternStyle(const QString& style);

// The test picture a pattern input shows, drawn without any graphics library. Styles the
// simulator cannot draw ("image", "resolution") fall back to colour bars and a grid.
std::shared_ptr<SimPicture> drawSimPattern(const QString& style, std::int32_t width,
                                           std::int32_t height);

}  // namespace tavorin::sim
