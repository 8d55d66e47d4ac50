#pragma once

#include "io/technology.h"

namespace tavorin {

// Displays: the screens of this machine, as outputs shown in a window.
Technology displayTechnology();

}  // namespace tavorin
