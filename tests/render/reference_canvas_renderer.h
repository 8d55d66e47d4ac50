#pragma once

#include "render/bgra_view.h"
#include "render/canvas_renderer.h"
#include "render/segment_picture.h"

#include <QImage>

namespace tavorin::testing {

// The canvas composited the plain way, one mapping after another over the whole target on the
// calling thread: the picture every faster way of compositing must reproduce byte for byte.
bool referenceRenderInto(const CanvasRenderer::RenderInput& input, const BgraView& target);

// The segment of `composite` (a whole canvas) that `picture` cuts, at the segment's own size,
// turned clockwise and then mirrored by Qt's own image transforms: the frame an output of that
// segment sends when its resolution is the turned segment size.
QImage referenceSegment(const QImage& composite, const SegmentPicture& picture);

}  // namespace tavorin::testing
