#include "render/output_render_context.h"

#include <algorithm>

namespace tavorin {

std::optional<OutputFeed> OutputRenderContext::feedOf(const QUuid& outputId) const {
    return outputFeedOf(routes, splits, outputId);
}

std::optional<Canvas> OutputRenderContext::canvasForOutput(const QUuid& outputId) const {
    const std::optional<OutputFeed> feed = feedOf(outputId);
    if (!feed) {
        return std::nullopt;
    }
    const auto canvas = std::find_if(canvases.cbegin(), canvases.cend(),
                                     [&](const auto& c) { return c.id == feed->canvasId; });
    if (canvas == canvases.cend()) {
        return std::nullopt;
    }
    return *canvas;
}

const WallSplit* OutputRenderContext::splitById(const QUuid& splitId) const {
    const auto split = std::find_if(splits.cbegin(), splits.cend(),
                                    [&](const WallSplit& s) { return s.id == splitId; });
    return split == splits.cend() ? nullptr : &*split;
}

QList<Mapping> OutputRenderContext::mappingsForCanvas(const QUuid& canvasId) const {
    QList<Mapping> result;
    std::copy_if(mappings.cbegin(), mappings.cend(), std::back_inserter(result),
                 [&](const Mapping& m) { return m.canvasId == canvasId; });
    return result;
}

QHash<QUuid, Source> OutputRenderContext::sourcesById() const {
    QHash<QUuid, Source> result;
    result.reserve(sources.size());
    for (const Source& source : sources) {
        result.insert(source.id, source);
    }
    return result;
}

CanvasRenderer::RenderInput OutputRenderContext::renderInput(const Canvas& canvas,
                                                             PixelSize outputSize) const {
    return {canvas, mappingsForCanvas(canvas.id), sourcesById(), sourceFrames, outputSize};
}

std::optional<CanvasRenderer::RenderInput> OutputRenderContext::renderInputForOutput(
    const QUuid& outputId, PixelSize outputSize) const {
    const std::optional<Canvas> canvas = canvasForOutput(outputId);
    if (!canvas) {
        return std::nullopt;
    }
    CanvasRenderer::RenderInput input = renderInput(*canvas, outputSize);
    if (const std::optional<SegmentFeed> segment = feedOf(outputId)->segment) {
        input.canvas.pixelWidth = segment->rect.w;
        input.canvas.pixelHeight = segment->rect.h;
        for (Mapping& mapping : input.mappings) {
            mapping.rect.x -= segment->rect.x;
            mapping.rect.y -= segment->rect.y;
        }
    }
    return input;
}

PixelSize outputPreviewSize(const Output& output, const Canvas& canvas) {
    const PixelSize full = output.resolution.value_or(PixelSize{canvas.pixelWidth, canvas.pixelHeight});
    const double scale = full.w <= kMaximumPreviewWidth ? 1.0 : double(kMaximumPreviewWidth) / double(full.w);
    const auto scaled = [scale](qint64 v) {
        return static_cast<qint64>(std::clamp(scale * double(v), 0.0, 1.0e9));
    };
    return {scaled(full.w), scaled(full.h)};
}

PixelSize outputTargetSize(const Output& output) {
    const PixelSize size = output.resolution.value_or(PixelSize{1920, 1080});
    return {std::max<qint64>(size.w, 1), std::max<qint64>(size.h, 1)};
}

}  // namespace tavorin
