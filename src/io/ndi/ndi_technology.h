#pragma once

#include "io/technology.h"

namespace tavorin {

// NDI: network video senders and receivers, through the NDI runtime loaded at run time.
Technology ndiTechnology();

}  // namespace tavorin
