#pragma once

#include "io/technology.h"

namespace tavorin {

// Placeholder patterns: test patterns and still images drawn here, for sources marked as
// placeholders and for sources not there yet.
Technology placeholderTechnology();

}  // namespace tavorin
