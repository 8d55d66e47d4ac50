#pragma once

#include "model/project.h"
#include "render/needed_frame_sizes.h"
#include "render/output_render_context.h"

#include <QHash>
#include <QSet>
#include <QUuid>

namespace tavorin {

// Makes the render contexts of a project: the one place where the canvases, mappings, sources
// and routes a context is drawn from are taken from a project.
class RenderContextBuilder {
public:
    // The project with the given newest frame of each source (live capture, by source id) and
    // the sources whose first frame is on its way.
    static OutputRenderContext build(const Project& project,
                                     const QHash<QUuid, BgraFrame>& sourceFrames,
                                     const QSet<QUuid>& sourcesAwaitingFrames = {});
};

}  // namespace tavorin
