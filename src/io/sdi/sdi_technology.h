#pragma once

#include "io/technology.h"

namespace tavorin {

// SDI: capture cards' inputs and outputs, through the card driver loaded at run time (the
// DeckLink* classes).
Technology sdiTechnology();

}  // namespace tavorin
