#pragma once

#include "io/runtime_finding.h"

#include <QStringList>

namespace tavorin {

class SyphonLoader;

// Where the Shared Frames library was loaded from, or why it was not.
RuntimeFinding sharedFramesFinding(const SyphonLoader& loader);

}  // namespace tavorin
