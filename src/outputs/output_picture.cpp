/*
 * Builds an output's picture from a render context: the canvas routed to it, the wall segment or
 * turned route it shows, that canvas's mappings and each mapped source's current frame id. Without
 * a context, canvas or feed it returns with only the size set. wholeCanvas gives the uncut picture
 * that a segment is cut from.
 */
#include "outputs/output_picture.h"

#include <algorithm>

namespace tavorin {

OutputPicture OutputPicture::of(const OutputRenderContext* context, const Output& output,
                                PixelSize size) {
    // Only the size is set: no canvas, mappings or segment until the lookups below find them.
    OutputPicture picture{size, std::nullopt, {}, {}, false, std::nullopt};
    if (!context) {
        return picture;
    }
    const std::optional<OutputFeed> feed = context->feedOf(output.id);
    picture.canvas = context->canvasForOutput(output.id);
    if (!picture.canvas || !feed) {
        return picture;
    }
    if (feed->segment) {
        // A feed naming a split the context does not know leaves the picture without a segment.
        if (const WallSplit* split = context->splitById(feed->segment->splitId)) {
            picture.segment = SegmentPicture::of(*split, feed->segment->segmentIndex, output);
        }
    } else if (SegmentPicture::isTurnedOrMirrored(output)) {
        picture.segment = SegmentPicture::ofRoute(output, size);
    }
    picture.mappings = context->mappingsForCanvas(picture.canvas->id);
    picture.frameIds.reserve(picture.mappings.size());
    for (const Mapping& mapping : picture.mappings) {
        picture.frameIds.append(idOf(context->sourceFrames.value(mapping.sourceId)));
        // One waiting source is enough to hold back the whole picture.
        picture.awaitsFrames |= context->sourcesAwaitingFrames.contains(mapping.sourceId);
    }
    return picture;
}

OutputPicture OutputPicture::of(const OutputRenderContext* context, const QUuid& outputId,
                                PixelSize size) {
    // Only the id is filled in, so the output's other settings keep their defaults.
    Output output;
    output.id = outputId;
    return of(context, output, size);
}

// A canvas dimension of 0 or less counts as one pixel.
OutputPicture OutputPicture::wholeCanvas() const {
    OutputPicture whole = *this;
    whole.segment.reset();
    if (segment && segment->isWholeCanvas) {
        // A whole-canvas segment already carries the canvas size. Otherwise the canvas is clamped,
        // so 0×1080 becomes 1×1080.
        whole.size = {segment->rect.w, segment->rect.h};
    } else if (canvas) {
        whole.size = {std::max<qint64>(canvas->pixelWidth, 1),
                      std::max<qint64>(canvas->pixelHeight, 1)};
    }
    return whole;
}

}  // namespace tavorin
