#include "render/canvas_renderer.h"

#include "render/band_workers.h"
#include "render/bgra_pixels.h"
#include "render/drawn_area.h"
#include "render/frame_reductions.h"
#include "render/frame_scaler.h"
#include "render/mapping_placement.h"
#include "render/raster_size.h"
#include "render/tile_placement.h"

#include <QColor>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <new>
#include <optional>
#include <vector>

namespace tavorin {

namespace {

using bgra::Backdrop;

const QRgb kBackground = qRgb(0, 0, 0);
const QRgb kEmptyBoxFill = QColor::fromRgbF(0.1f, 0.1f, 0.12f).rgb();
const QRgb kEmptyBoxOutline = QColor::fromRgbF(0.25f, 0.25f, 0.3f).rgb();

// One mapping as it is drawn: where, over what, and from which pixels: a picture of its visible
// part kept from an earlier render, or its frame reduced for scaling (both null: the empty box).
// Frames may be translucent: they are composited as such.
struct Tile {
    TilePlacement placement;
    Backdrop backdrop = Backdrop::black;
    std::shared_ptr<const BgraBuffer> kept;
    bool keptIsOpaque = false;
    QImage source;
    // The picture of the visible part being made for keeping, which the bands fill as they
    // draw; null when the tile is not kept.
    BgraBuffer keeping;
    uchar* keepingBits = nullptr;
};

// What one render draws: the mappings in drawing order, the parts of the background that can
// show, which tiles' scaled pictures are kept for the next render, and how the target is
// written: pictures larger than the processor's caches are streamed past them.
struct Plan {
    std::vector<Tile> tiles;
    std::vector<QRect> background;
    std::vector<std::pair<ScaledFrameCache::Key, std::size_t>> keeps;  // key, tile index
    bgra::Writes writes = bgra::Writes::cached;
};

constexpr qsizetype kStreamedTargetBytes = qsizetype(8) << 20;

bgra::Writes writesFor(const QSize& size) {
    return qsizetype(size.width()) * 4 * size.height() >= kStreamedTargetBytes
               ? bgra::Writes::streamed
               : bgra::Writes::cached;
}

class Planner {
public:
    Planner(const CanvasRenderer::RenderInput& input, const QSize& size, ScaledFrameCache* cache)
        : input_(input),
          size_(size),
          cache_(cache),
          drawn_(size, input.mappings.size()),
          reductions_(cache) {}

    // Mappings cut away entirely by the bitmap edge are left out. A mapping that overlaps no
    // earlier one is drawn over the bare background. Nothing when stopped.
    std::optional<Plan> plan(const std::stop_token& stop) {
        std::vector<QRect> overBlack;
        for (const Mapping& mapping : input_.mappings) {
            if (stop.stop_requested()) {
                return std::nullopt;
            }
            const TilePlacement placement = mappingPlacement(mapping.rect, input_.canvas, size_);
            if (placement.visible.isEmpty()) {
                continue;
            }
            const Backdrop backdrop =
                drawn_.overlaps(placement.visible) ? Backdrop::drawn : Backdrop::black;
            if (backdrop == Backdrop::black) {
                overBlack.push_back(placement.visible);
            }
            drawn_.add(placement.visible);
            plan_.tiles.push_back({placement, backdrop, {}, false, {}, {}, nullptr});
            fillPixels(plan_.tiles.back(), input_.sourceFrames.value(mapping.sourceId));
        }
        // Tiles over the bare background overwrite all of it; nothing else is sure to.
        plan_.background = uncoveredParts(QRect(QPoint(), size_), std::move(overBlack));
        plan_.writes = writesFor(size_);
        return std::move(plan_);
    }

private:
    // A picture kept from the previous render when there is one; otherwise the frame reduced
    // for scaling, and a picture to fill for keeping when the cache asks for one.
    void fillPixels(Tile& tile, const BgraFrame& frame) {
        if (!frame || !isRasterSizeAllowed(frame->width(), frame->height())) {
            return;
        }
        const TilePlacement& p = tile.placement;
        const ScaledFrameCache::Key key{frame->id(), p.width,   p.height,
                                        p.clipX(),   p.clipY(), p.visible.size()};
        if (cache_) {
            if (const ScaledFrameCache::Entry* entry = cache_->find(key)) {
                tile.kept = entry->pixels;
                tile.keptIsOpaque = entry->isOpaque;
                return;
            }
        }
        tile.source = reductions_.reducedFor(*frame, p);
        if (!tile.source.isNull() && cache_) {
            startKeeping(tile, key);
        }
    }

    void startKeeping(Tile& tile, const ScaledFrameCache::Key& key) {
        const qsizetype bytes =
            qsizetype(tile.placement.visible.width()) * 4 * tile.placement.visible.height();
        if (keepingKeys_.contains(key) || !cache_->shouldKeep(key, keepingBytes_ + bytes)) {
            return;
        }
        std::optional<BgraBuffer> picture =
            cache_->newPicture(tile.placement.visible.width(), tile.placement.visible.height());
        if (!picture) {
            return;
        }
        tile.keeping = std::move(*picture);
        tile.keepingBits = tile.keeping.bits();
        keepingBytes_ += bytes;
        keepingKeys_.insert(key);
        plan_.keeps.emplace_back(key, plan_.tiles.size() - 1);
    }

    const CanvasRenderer::RenderInput& input_;
    const QSize size_;
    ScaledFrameCache* const cache_;
    DrawnArea drawn_;
    FrameReductions reductions_;
    QSet<ScaledFrameCache::Key> keepingKeys_;
    qsizetype keepingBytes_ = 0;
    Plan plan_;
};

// Frames are scaled in chunks of rows small enough to stay in the processor's cache while each
// chunk is finished: made opaque over the background, or blended over earlier mappings.
constexpr qsizetype kChunkBytes = 256 * 1024;

int chunkRows(int width) {
    return int(std::max<qsizetype>(1, kChunkBytes / (qsizetype(width) * 4)));
}

// Large areas are filled a chunk of rows at a time, stopping between chunks when asked: filling
// a band of a huge picture touches hundreds of megabytes.
void fillInChunks(const BgraView& target, const QRect& area, QRgb colour, bgra::Writes writes,
                  const std::stop_token& stop) {
    if (area.isEmpty()) {
        return;
    }
    const int rows = chunkRows(area.width());
    for (int y = area.top(); y <= area.bottom() && !stop.stop_requested(); y += rows) {
        const QRect chunk(area.x(), y, area.width(), std::min(rows, area.bottom() + 1 - y));
        bgra::fillRect(target, chunk, colour, writes);
    }
}

// The box is filled and outlined with a 1-pixel border: the ring of pixels just inside its
// edges (its first and last columns and rows), so the border is crisp and stays within the
// mapping's own rectangle. Only `part` of it is drawn.
void drawEmptyBox(const TilePlacement& p, const QRect& part, const BgraView& target,
                  const std::stop_token& stop) {
    fillInChunks(target, part, kEmptyBoxFill, bgra::Writes::cached, stop);
    const qint64 right = p.x + p.width;
    const qint64 bottom = p.y + p.height;
    const QRect ring[] = {
        visiblePart(p.x, p.y, right, p.y + 1, part),
        visiblePart(p.x, bottom - 1, right, bottom, part),
        visiblePart(p.x, p.y, p.x + 1, bottom, part),
        visiblePart(right - 1, p.y, right, bottom, part),
    };
    for (const QRect& edge : ring) {
        bgra::fillRect(target, edge, kEmptyBoxOutline);
    }
}

// Over the bare background a chunk is scaled straight into the target, composited over black
// (made opaque) as it is written.
bool scaleChunkOverBlack(const FrameScaler& scaler, int firstRow, const QRect& chunk,
                         const BgraView& target, bgra::Writes writes) {
    return scaler.scaleRows(firstRow, chunk.height(), target.pixel(chunk.x(), chunk.y()),
                            target.bytesPerLine, true, writes);
}

bool scaleChunkOverDrawn(const FrameScaler& scaler, const Tile& tile, int firstRow,
                         const QRect& chunk, std::vector<uchar>& scratch, const BgraView& target) {
    const qsizetype stride = qsizetype(chunk.width()) * 4;
    scratch.resize(std::size_t(stride * chunk.height()));
    if (!scaler.scaleRows(firstRow, chunk.height(), scratch.data(), stride)) {
        return false;
    }
    bgra::compose(scratch.data(), stride, false, target, chunk, tile.backdrop);
    return true;
}

// The kept picture's opacity is not known until it is whole, so its rows are composited as
// translucent ones, which gives the same pixels.
bool scaleChunkForKeeping(const FrameScaler& scaler, const Tile& tile, int firstRow,
                          const QRect& chunk, const BgraView& target) {
    const qsizetype stride = tile.keeping.bytesPerLine();
    uchar* rows = tile.keepingBits + firstRow * stride;
    if (!scaler.scaleRows(firstRow, chunk.height(), rows, stride)) {
        return false;
    }
    bgra::compose(rows, stride, false, target, chunk, tile.backdrop);
    return true;
}

// Draws `part` of a tile's frame; false when scaling failed. Stops between chunks when asked.
bool drawFramePart(const Tile& tile, const QRect& part, std::vector<uchar>& scratch,
                   const BgraView& target, bgra::Writes writes, const std::stop_token& stop) {
    const FrameScaler scaler(tile.source, tile.placement, FrameScaler::Reduced{});
    const int partRow = part.top() - tile.placement.visible.top();
    const int rowsPerChunk = chunkRows(part.width());
    for (int row = 0; row < part.height() && !stop.stop_requested(); row += rowsPerChunk) {
        const QRect chunk(part.x(), part.y() + row, part.width(),
                          std::min(rowsPerChunk, part.height() - row));
        const int firstRow = partRow + row;
        const bool scaled =
            tile.keepingBits ? scaleChunkForKeeping(scaler, tile, firstRow, chunk, target)
            : tile.backdrop == Backdrop::black
                ? scaleChunkOverBlack(scaler, firstRow, chunk, target, writes)
                : scaleChunkOverDrawn(scaler, tile, firstRow, chunk, scratch, target);
        if (!scaled) {
            return false;
        }
    }
    return true;
}

// A frame that cannot be scaled is shown as the empty box.
bool drawTilePart(const Tile& tile, const QRect& part, std::vector<uchar>& scratch,
                  const BgraView& target, bgra::Writes writes, const std::stop_token& stop) {
    if (tile.kept) {
        const int firstRow = part.top() - tile.placement.visible.top();
        bgra::compose(tile.kept->constBits() + firstRow * tile.kept->bytesPerLine(),
                      tile.kept->bytesPerLine(), tile.keptIsOpaque, target, part, tile.backdrop);
        return true;
    }
    const bool drawn =
        !tile.source.isNull() && drawFramePart(tile, part, scratch, target, writes, stop);
    if (!drawn) {
        drawEmptyBox(tile.placement, part, target, stop);
    }
    return drawn || tile.source.isNull();
}

// Every band is drawn on its own, all mappings in order over that band's rows only: the
// pixels of a row depend on nothing outside it, so bands can be drawn at once on several
// threads. False when a frame could not be scaled.
bool drawBandRows(const Plan& plan, const QRect& band, const BgraView& target,
                  const std::stop_token& stop) {
    for (const QRect& area : plan.background) {
        fillInChunks(target, area & band, kBackground, plan.writes, stop);
    }
    std::vector<uchar> scratch;
    bool allScaled = true;
    for (const Tile& tile : plan.tiles) {
        const QRect part = tile.placement.visible & band;
        if (part.isEmpty()) {
            continue;
        }
        if (stop.stop_requested()) {
            return allScaled;
        }
        allScaled = drawTilePart(tile, part, scratch, target, plan.writes, stop) && allScaled;
    }
    return allScaled;
}

// The band's streamed writes are finished before the caller, on another thread, goes on.
bool drawBand(const Plan& plan, const QRect& band, const BgraView& target,
              const std::stop_token& stop) {
    const bool allScaled = drawBandRows(plan, band, target, stop);
    if (plan.writes == bgra::Writes::streamed) {
        bgra::finishStreamedWrites();
    }
    return allScaled;
}

// A few bands per thread, so that a thread that finishes early takes another; none thinner
// than a few rows.
int bandCount(int height) {
    constexpr int kBandsPerThread = 4;
    constexpr int kMinBandRows = 16;
    return std::clamp(BandWorkers::shared().threadCount() * kBandsPerThread, 1,
                      std::max(1, height / kMinBandRows));
}

struct DrawOutcome {
    bool isWhole = false;    // neither stopped nor short of memory
    bool allScaled = false;  // no frame fell back to the empty box
};

DrawOutcome drawPlan(const Plan& plan, const BgraView& target, const std::stop_token& stop) {
    const int bands = bandCount(target.height);
    const int rowsPerBand = (target.height + bands - 1) / bands;
    std::atomic<bool> allScaled = true;
    const bool ran = BandWorkers::shared().run(bands, [&](int index) {
        const QRect band(0, index * rowsPerBand, target.width, rowsPerBand);
        if (!drawBand(plan, band & QRect(0, 0, target.width, target.height), target, stop)) {
            allScaled = false;
        }
    });
    return {ran && !stop.stop_requested(), allScaled};
}

void keepScaledPictures(Plan& plan, ScaledFrameCache& cache) {
    for (const auto& [key, index] : plan.keeps) {
        BgraBuffer& pixels = plan.tiles[index].keeping;
        const bool isOpaque = bgra::isOpaque(pixels.imageView());
        cache.keep(key, {std::make_shared<const BgraBuffer>(std::move(pixels)), isOpaque});
    }
}

BgraView viewOf(QImage& image) {
    return {image.bits(), image.width(), image.height(), image.bytesPerLine()};
}

// After a frame failed to scale nothing is kept: a kept picture may be incomplete.
DrawOutcome render(const CanvasRenderer::RenderInput& input, const BgraView& target,
                   ScaledFrameCache* cache, const std::stop_token& stop) {
    std::optional<Plan> plan = Planner(input, QSize(target.width, target.height), cache).plan(stop);
    const DrawOutcome outcome = plan ? drawPlan(*plan, target, stop) : DrawOutcome{};
    if (cache && outcome.isWhole && outcome.allScaled) {
        keepScaledPictures(*plan, *cache);
    }
    return outcome;
}

}  // namespace

std::optional<QImage> CanvasRenderer::renderImage(const RenderInput& input, int width, int height,
                                                  std::stop_token stop) const {
    if (!isRasterSizeAllowed(width, height)) {
        return std::nullopt;
    }
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull() || !renderInto(input, viewOf(image), nullptr, std::move(stop))) {
        return std::nullopt;
    }
    return image;
}

std::optional<BgraBuffer> CanvasRenderer::rasterize(const QImage& image, int width,
                                                    int height) const {
    std::optional<BgraBuffer> buffer = BgraBuffer::allocate(width, height);
    if (!buffer) {
        return std::nullopt;
    }
    const FrameScaler scaler(image, {0, 0, width, height, QRect(0, 0, width, height)});
    if (!scaler.scaleRows(0, height, buffer->bits(), buffer->bytesPerLine())) {
        return std::nullopt;
    }
    return buffer;
}

// Mappings above the one that shows on top lie wholly outside the picture.
BgraFrame CanvasRenderer::wholePictureFrame(const RenderInput& input, const QSize& size) const {
    const TilePlacement wholePicture{0, 0, size.width(), size.height(), QRect(QPoint(), size)};
    for (auto mapping = input.mappings.crbegin(); mapping != input.mappings.crend(); ++mapping) {
        const TilePlacement placement = mappingPlacement(mapping->rect, input.canvas, size);
        if (placement.visible.isEmpty()) {
            continue;
        }
        BgraFrame frame = input.sourceFrames.value(mapping->sourceId);
        const bool isWholePicture =
            frame && placement == wholePicture && frame->width() == size.width() &&
            frame->height() == size.height() && bgra::isOpaque(frame->imageView());
        return isWholePicture ? frame : nullptr;
    }
    return nullptr;
}

// Memory running short while planning fails the render like any other shortage.
bool CanvasRenderer::renderInto(const RenderInput& input, const BgraView& target,
                                ScaledFrameCache* cache, std::stop_token stop) const {
    if (!target.isValid() || !isRasterSizeAllowed(target.width, target.height)) {
        return false;
    }
    DrawOutcome outcome;
    try {
        outcome = render(input, target, cache, stop);
    } catch (const std::bad_alloc&) {
        outcome = {};
    }
    if (cache) {
        cache->finishRender();
    }
    return outcome.isWhole;
}

}  // namespace tavorin
