#pragma once

#include "render/bgra_view.h"
#include "render/canvas_renderer.h"

namespace tavorin::testing {

// The canvas composited the plain way, one mapping after another over the whole target on the
// calling thread: the picture every faster way of compositing must reproduce byte for byte.
bool referenceRenderInto(const CanvasRenderer::RenderInput& input, const BgraView& target);

}  // namespace tavorin::testing
