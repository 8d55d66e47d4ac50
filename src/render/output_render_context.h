#pragma once

#include "model/project.h"
#include "model/segment_feed.h"
#include "render/canvas_renderer.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QRgb>
#include <QSet>
#include <QSize>
#include <QUuid>

#include <optional>

namespace tavorin {

// A snapshot of what the outputs need from a project, with the newest frame of every source
// that has one. Handed by value to every output session; never written once built.
struct OutputRenderContext {
    QList<Canvas> canvases;
    QList<Mapping> mappings;  // in drawing order
    QList<Source> sources;
    QList<CanvasOutputRoute> routes;
    QHash<QUuid, BgraFrame> sourceFrames;
    // Sources without a frame whose first frame is being made (a large pattern being drawn):
    // an output showing one waits for it rather than show the empty box in its place first.
    QSet<QUuid> sourcesAwaitingFrames;
    QList<WallSplit> splits;
    bool operator==(const OutputRenderContext&) const = default;

    // What the output shows: the canvas of its first route, else the wall segment that drives
    // it (outputFeedOf).
    std::optional<OutputFeed> feedOf(const QUuid& outputId) const;
    // The canvas the output shows, whole or a segment of it; nothing when nothing feeds it or
    // what feeds it names a missing canvas (the first route wins; later routes are not
    // consulted).
    std::optional<Canvas> canvasForOutput(const QUuid& outputId) const;
    const WallSplit* splitById(const QUuid& splitId) const;
    QList<Mapping> mappingsForCanvas(const QUuid& canvasId) const;
    QHash<QUuid, Source> sourcesById() const;

    // Everything the renderer needs to composite `canvas` for an output of `outputSize`.
    CanvasRenderer::RenderInput renderInput(const Canvas& canvas, PixelSize outputSize) const;
    // Everything the renderer needs to draw what the output shows, upright, at `outputSize`:
    // its canvas, or the part of it inside the wall segment that drives it. Nothing when
    // nothing feeds the output.
    std::optional<CanvasRenderer::RenderInput> renderInputForOutput(const QUuid& outputId,
                                                                    PixelSize outputSize) const;
};

// The frame an output sends when nothing is routed to it or its canvas cannot be composited:
// opaque dark grey, bytes 20, 20, 20, 255.
inline constexpr QRgb kNothingRoutedColour = qRgba(20, 20, 20, 255);

// The editor previews an output at its frame size (its canvas's size when it has no
// resolution) reduced to at most this width.
inline constexpr int kMaximumPreviewWidth = 480;
// The editor shows each preview picture fitted into this box.
inline constexpr QSize kPreviewBox(400, 160);

PixelSize outputPreviewSize(const Output& output, const Canvas& canvas);

// The frame size an output is sent at: its resolution, or 1920 × 1080 when it has none, each
// dimension raised to at least 1.
PixelSize outputTargetSize(const Output& output);

}  // namespace tavorin
