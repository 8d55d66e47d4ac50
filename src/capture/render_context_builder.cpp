/*
 * Packs a project's canvases, mappings, sources, routes and splits, with the given frames and
 * awaiting sources, into one render context.
 */
#include "capture/render_context_builder.h"

namespace tavorin {

OutputRenderContext RenderContextBuilder::build(const Project& project,
                                                const QHash<QUuid, BgraFrame>& sourceFrames,
                                                const QSet<QUuid>& sourcesAwaitingFrames) {
    return {project.canvases, project.mappings,    project.sources,        project.routes,
            sourceFrames,     sourcesAwaitingFrames, project.splits};
}

}  // namespace tavorin
