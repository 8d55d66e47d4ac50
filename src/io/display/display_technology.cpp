/*
 * Describes displays to the rest of the program: one native output type, plus factories that make
 * a new output engine and a new discovery provider on each call.
 */
#include "io/display/display_technology.h"

#include "io/display/display_discovery.h"
#include "io/display/display_output_engine.h"

namespace tavorin {

Technology displayTechnology() {
    return {
        .name = QStringLiteral("Display"),
        .externalIdScheme = QStringLiteral("display"),
        .outputs = {{OutputType::nativeOutput, QStringLiteral("Native Display"),
                     QStringLiteral("macwindow"), QStringLiteral("display"), QString()}},
        .makeOutputEngine = [] { return std::make_unique<DisplayOutputEngine>(); },
        .makeDiscoveryProvider = [] { return std::make_unique<DisplayDiscovery>(); },
    };
}

}  // namespace tavorin
