#pragma once

#include "io/runtime_finding.h"
#include "model/detected_source.h"

#include <QList>

namespace tavorin {

// The cameras among the sources discovery found, or what to do when there is none.
RuntimeFinding camerasFinding(const QList<DetectedSource>& detected);

}  // namespace tavorin
