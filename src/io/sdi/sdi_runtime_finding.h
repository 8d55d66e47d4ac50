#pragma once

#include "io/runtime_finding.h"

#include <QStringList>

namespace tavorin {

class DeckLinkLoader;

// The driver (`driverPath`, from TAVORIN_DECKLINK_DRIVER) and its cards; `simulatedDriver`
// is offered when there is none.
RuntimeFinding sdiFinding(const DeckLinkLoader& loader, const QString& driverPath,
                          const QString& simulatedDriver);
// The simulated SDI driver next to this program: installed (bin/../lib/tavorin) or in the build
// tree (src/cli/../../lib/tavorin); the installed place when neither holds it.
QString simulatedDriverPath();

}  // namespace tavorin
