/*
 * Helps renderer tests build render inputs and read pixels back; images are premultiplied ARGB32
 * and are read byte by byte as blue, green, red, alpha, which matches that format on a
 * little-endian machine.
 */
#pragma once

#include "model/project.h"
#include "render/bgra_buffer.h"
#include "render/canvas_renderer.h"

#include <QImage>
#include <QUuid>

#include <array>

namespace tavorin::testing {

using Bgra = std::array<int, 4>;

inline constexpr Bgra kBlack{0, 0, 0, 255};
inline constexpr Bgra kEmptyBoxFill{31, 26, 26, 255};
inline constexpr Bgra kEmptyBoxOutline{77, 64, 64, 255};

inline Bgra bgraAt(const QImage& image, int x, int y) {
    // No bounds check: x and y must lie inside the image, and the image must hold 4 bytes a pixel.
    const uchar* p = image.constScanLine(y) + x * 4;
    return {p[0], p[1], p[2], p[3]};
}

inline QImage solidFrame(int width, int height, QRgb colour) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return image;
}

// A frame whose every pixel differs from its neighbours, to tell exact placement apart.
inline QImage patternFrame(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Red steps by 37 along x and green by 53 along y, so neighbours always differ, e.g.
            // pixel (1,0) is red 37, green 0, blue 11 and (2,0) is red 74, green 0, blue 11.
            image.setPixel(x, y, qRgb((x * 37) % 256, (y * 53) % 256, (x * y * 7 + 11) % 256));
        }
    }
    return image;
}

inline Canvas canvasOfSize(qint64 width, qint64 height) {
    Canvas canvas;
    canvas.id = QUuid::createUuid();
    canvas.name = "Canvas";
    canvas.pixelWidth = width;
    canvas.pixelHeight = height;
    return canvas;
}

inline Mapping mappingOf(const QUuid& canvasId, const QUuid& sourceId, PixelRect rect = {}) {
    Mapping mapping;
    mapping.id = QUuid::createUuid();
    mapping.canvasId = canvasId;
    mapping.sourceId = sourceId;
    mapping.rect = rect;
    return mapping;
}

// Adds a mapping of a new source at `rect`, with `frame` as the source's frame unless it is null.
inline void addMapping(CanvasRenderer::RenderInput& input, PixelRect rect,
                       const QImage& frame = {}) {
    const QUuid sourceId = QUuid::createUuid();
    input.mappings.append(mappingOf(input.canvas.id, sourceId, rect));
    // A null frame adds no entry to sourceFrames, so the renderer sees a mapping whose source has
    // no frame.
    if (!frame.isNull()) {
        input.sourceFrames.insert(sourceId, frameOfImage(frame));
    }
}

inline QImage copyOf(const BgraBuffer& buffer) {
    // copy() makes a deep copy, so the result stays unchanged when the buffer is later rendered
    // into or freed.
    return buffer.imageView().copy();
}

}  // namespace tavorin::testing
