#pragma once

#include "model/project.h"
#include "render/output_render_context.h"
#include "render/segment_picture.h"

#include <QList>
#include <QUuid>

#include <optional>

namespace tavorin {

// Everything an output's frame is drawn from: the frame size, the canvas routed to the output
// (none: nothing is routed), that canvas's mappings and the identity of the frames they show.
// Equal pictures give identical pixels, so a frame is drawn again only when its picture changed,
// and outputs with equal pictures can send one frame.
struct OutputPicture {
    PixelSize size;
    std::optional<Canvas> canvas;
    QList<Mapping> mappings;
    QList<quint64> frameIds;  // the id of each mapping's frame; 0 without one
    // A mapping shows a source whose first frame is still being made: the picture is not
    // drawn until it is there.
    bool awaitsFrames = false;
    // The output shows a wall segment of the canvas, cut from the composite of the whole
    // canvas at its own size, which the outputs of the wall share; or it turns or mirrors its
    // routed canvas, composited at the frame's size before turning.
    std::optional<SegmentPicture> segment;
    bool operator==(const OutputPicture&) const = default;

    // The picture of `output` at `size`; without a context nothing is routed.
    static OutputPicture of(const OutputRenderContext* context, const Output& output,
                            PixelSize size);
    static OutputPicture of(const OutputRenderContext* context, const QUuid& outputId,
                            PixelSize size);
    // The picture of the whole canvas this picture is cut or turned from.
    OutputPicture wholeCanvas() const;
};

}  // namespace tavorin
