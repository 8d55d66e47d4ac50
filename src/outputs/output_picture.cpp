#include "outputs/output_picture.h"

namespace tavorin {

OutputPicture OutputPicture::of(const OutputRenderContext* context, const QUuid& outputId,
                                PixelSize size) {
    OutputPicture picture{size, std::nullopt, {}, {}, false};
    if (!context) {
        return picture;
    }
    picture.canvas = context->canvasForOutput(outputId);
    if (!picture.canvas) {
        return picture;
    }
    picture.mappings = context->mappingsForCanvas(picture.canvas->id);
    picture.frameIds.reserve(picture.mappings.size());
    for (const Mapping& mapping : picture.mappings) {
        picture.frameIds.append(idOf(context->sourceFrames.value(mapping.sourceId)));
        picture.awaitsFrames |= context->sourcesAwaitingFrames.contains(mapping.sourceId);
    }
    return picture;
}

}  // namespace tavorin
