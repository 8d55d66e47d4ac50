#pragma once

#include "outputs/output_picture.h"
#include "render/bgra_buffer.h"
#include "render/bgra_buffer_pool.h"
#include "render/canvas_renderer.h"
#include "render/output_render_context.h"
#include "render/scaled_frame_cache.h"

#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <vector>

namespace tavorin {

// The frames that the output sessions of one document send, whatever their engine, shared
// between them: outputs that show the same picture send one composite instead of each drawing
// its own. A frame is drawn
// once, by the first session that asks for it (others asking meanwhile wait for it), is never
// written afterwards, and is kept while some session still holds it. A session that is stopped
// while it draws or waits gets no frame at once; a drawing thrown away that way is taken up by
// the next session that asks. A picture that is exactly one opaque source frame (a mapping
// filling the whole picture at the frame's own size, nothing over it) is that frame, shared
// rather than copied. Drawn frames take their memory from the cache's pool, and give it back
// when nobody holds them any more, so that steady drawing allocates nothing.
//
// The one object the sessions of a service share; safe to call from every session thread.
class CompositeFrameCache {
public:
    using Frame = BgraFrame;

    // `nothingRoutedColour` fills the frames of outputs to which nothing is routed.
    explicit CompositeFrameCache(QRgb nothingRoutedColour = kNothingRoutedColour);
    CompositeFrameCache(const CompositeFrameCache&) = delete;
    CompositeFrameCache& operator=(const CompositeFrameCache&) = delete;

    QRgb nothingRoutedColour() const { return nothingRoutedColour_; }

    // The frame of `picture`: the canvas composited from `context` at the picture's size (for a
    // wall segment, cut from the composite of the whole canvas, which is shared like any), or
    // a frame of the nothing-routed colour when nothing is routed or compositing fails. Null
    // when a frame of that size cannot be allocated, or when `stop` was asked to stop.
    // `scaledFrames` is the caller's own cache.
    //
    // Within one `slot` of the frame schedule, a canvas at one size is drawn once: a caller whose
    // picture differs from one already asked for in that slot only in its sources' frames (it
    // holds a context a frame older or newer) gets that frame, so that outputs showing the same
    // canvas send the same moment and the canvas is not composited twice. For the same reason a
    // caller that finds the canvas at that size still being drawn for another slot waits for
    // that frame rather than drawing one beside it: when the machine falls behind, the outputs
    // do not multiply its work.
    Frame frame(const OutputPicture& picture, const OutputRenderContext* context,
                ScaledFrameCache& scaledFrames, const std::stop_token& stop = {},
                std::optional<qint64> slot = std::nullopt);

private:
    struct Entry;

    std::shared_ptr<Entry> entryFor(const OutputPicture& picture, std::optional<qint64> slot);
    // The entry of `picture`, drawn; null when stopped or its frame could not be made.
    std::shared_ptr<Entry> drawnEntry(const OutputPicture& picture,
                                      const OutputRenderContext* context,
                                      ScaledFrameCache& scaledFrames, const std::stop_token& stop,
                                      std::optional<qint64> slot);
    bool drawEntry(Entry& entry, std::unique_lock<std::mutex>& lock,
                   const OutputRenderContext* context, ScaledFrameCache& scaledFrames,
                   const std::stop_token& stop);
    BgraBuffer draw(const OutputPicture& picture, const OutputRenderContext* context,
                    ScaledFrameCache& scaledFrames, const std::stop_token& stop);
    BgraBuffer drawSegment(const OutputPicture& picture, const OutputRenderContext* context,
                           ScaledFrameCache& scaledFrames, const std::stop_token& stop,
                           std::optional<qint64> slot, Frame& composite,
                           bool& showsOtherFrames);

    const QRgb nothingRoutedColour_;
    CanvasRenderer renderer_;
    BgraBufferPool frameMemory_;
    std::mutex mutex_;
    std::vector<std::weak_ptr<Entry>> entries_;
};

}  // namespace tavorin
