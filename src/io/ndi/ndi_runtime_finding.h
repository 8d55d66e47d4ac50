#pragma once

#include "io/runtime_finding.h"

#include <QStringList>

namespace tavorin {

class NDILoader;

// Where the NDI runtime was found and its version, or every place it was looked for.
RuntimeFinding ndiFinding(const NDILoader& loader, const QStringList& candidates);

}  // namespace tavorin
