#pragma once

#include "io/technology.h"

namespace tavorin {

// Shared Frames: pictures shared in memory with other programs of this machine, through our
// library loaded at run time (the Syphon* classes; "syphon" in files).
Technology sharedFramesTechnology();

}  // namespace tavorin
