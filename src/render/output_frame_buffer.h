#pragma once

#include "render/bgra_buffer.h"
#include "render/canvas_renderer.h"
#include "render/output_render_context.h"
#include "render/scaled_frame_cache.h"

#include <QRgb>
#include <QUuid>

namespace tavorin {

// The BGRA frame an output session (NDI, DeckLink) sends, redrawn only when needed: the last
// frame is sent again while the size is unchanged and nothing marked it for redrawing. An
// output with nothing routed to it, or whose picture cannot be composited, gets an opaque dark
// grey frame (bytes 20, 20, 20, 255).
//
// Owned and used by one session on its own thread.
class OutputFrameBuffer {
public:
    static constexpr QRgb kNothingRoutedColour = qRgba(20, 20, 20, 255);

    // Called on every context change.
    void markNeedsRedraw() { needsRedraw_ = true; }
    bool needsRedraw() const { return needsRedraw_; }

    // The frame for the output at `targetSize` (raised to at least 1 × 1): the canvas of the
    // output's first route in `context` (none: nothing routed), composited at that size. The
    // buffer is null only when a frame of that size cannot be allocated.
    const BgraBuffer& render(const OutputRenderContext* context, const QUuid& outputId,
                             PixelSize targetSize);

    // Frees the frame, as when the session stops.
    void release() { buffer_ = BgraBuffer(); }

private:
    bool holdsFrameOfSize(int width, int height) const;
    bool prepareBuffer(int width, int height);
    bool composite(const OutputRenderContext* context, const QUuid& outputId, PixelSize targetSize);
    void fillNothingRouted();

    CanvasRenderer renderer_;
    ScaledFrameCache cache_;
    BgraBuffer buffer_;
    bool needsRedraw_ = true;
};

}  // namespace tavorin
