#include "session/project_change.h"

namespace tavorin {

ProjectChange ProjectChange::between(const Project& before, const Project& after) {
    return {
        .outputs = before.outputs != after.outputs,
        .sources = before.sources != after.sources,
        .drawing = before.canvases != after.canvases || before.mappings != after.mappings ||
                   before.routes != after.routes,
    };
}

}  // namespace tavorin
