#pragma once

#include "io/ndi/ndi_output_engine.h"
#include "outputs/output_engine_registry.h"

#include <memory>

namespace tavorin::testing {

// A registry with the NDI engine alone, over `library` (the stand-in runtime in tests).
inline std::unique_ptr<OutputEngineRegistry> ndiEngines(const NDILoader& library) {
    auto registry = std::make_unique<OutputEngineRegistry>();
    registry->add(std::make_unique<NDIOutputEngine>(library));
    return registry;
}

}  // namespace tavorin::testing
