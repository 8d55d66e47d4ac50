#pragma once

#include "io/technology.h"

namespace tavorin {

// Cameras: the machine's video devices, through Qt Multimedia.
Technology cameraTechnology();

}  // namespace tavorin
