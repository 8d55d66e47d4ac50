#include "capture/render_context_builder.h"

#include "io/placeholder/placeholder_capture_backend.h"

namespace tavorin {

OutputRenderContext RenderContextBuilder::build(const Project& project,
                                                const QHash<QUuid, QImage>& sourceFrames,
                                                const QSet<QUuid>& sourcesAwaitingFrames) {
    return {project.canvases, project.mappings, project.sources,
            project.routes,   sourceFrames,     sourcesAwaitingFrames};
}

OutputRenderContext RenderContextBuilder::withPlaceholders(const Project& project,
                                                           const QList<CanvasTarget>& targets) {
    return build(project, PlaceholderCaptureBackend::stillFrames(
                              project.sources, NeededFrameSizes::of(project, targets)));
}

}  // namespace tavorin
