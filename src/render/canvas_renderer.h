#pragma once

#include "model/project.h"
#include "render/bgra_buffer.h"
#include "render/bgra_view.h"
#include "render/scaled_frame_cache.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QUuid>

#include <optional>
#include <stop_token>

namespace tavorin {

// Composites one canvas: black background, then every mapping in order (later ones on top),
// each filled with its source's latest frame stretched into its rectangle, or with a dark
// outlined box when the source has no frame. Pictures are BGRA with premultiplied alpha
// (QImage::Format_ARGB32_Premultiplied), first row at the top.
//
// The renderer itself holds nothing, so one instance may be used from several threads at once;
// a ScaledFrameCache passed to renderInto belongs to one caller. Each render shares its rows
// out over the process's band workers, every frame is reduced once per render and size
// however many mappings show it, and the work grows with the area drawn, not with the number
// of mappings. A render whose stop token is asked to stop returns soon, without a picture.
class CanvasRenderer {
public:
    struct RenderInput {
        Canvas canvas;                      // only its pixel size is read
        QList<Mapping> mappings;            // this canvas's mappings, in drawing order
        QHash<QUuid, Source> sources;       // carried for callers; not read here
        QHash<QUuid, BgraFrame> sourceFrames;  // latest frame per source id
        PixelSize outputSize;               // informational; the size drawn is passed apart
        bool operator==(const RenderInput&) const = default;
    };

    // The input composited into a new width × height image; nothing when that size cannot be
    // allocated or when stopped.
    std::optional<QImage> renderImage(const RenderInput& input, int width, int height,
                                      std::stop_token stop = {}) const;

    // The image scaled to fill a new width × height buffer; nothing when the image is null or
    // the buffer cannot be allocated.
    std::optional<BgraBuffer> rasterize(const QImage& image, int width, int height) const;

    // The input composited straight into the caller's pixels at the target's size: the same
    // picture as renderImage followed by rasterize at that size, without the intermediate
    // image. Scaled frames are reused through `cache` when given. False when the target is not
    // a usable raster, memory ran short or a stop was asked for: the target's pixels are then
    // unspecified and not to be shown.
    bool renderInto(const RenderInput& input, const BgraView& target,
                    ScaledFrameCache* cache = nullptr, std::stop_token stop = {}) const;

    // The frame that already is the whole picture at `size`: the topmost mapping that shows
    // covers the picture exactly at its frame's own size, and the frame is opaque, so
    // compositing would only copy it. Null when the picture is anything else.
    BgraFrame wholePictureFrame(const RenderInput& input, const QSize& size) const;
};

}  // namespace tavorin
