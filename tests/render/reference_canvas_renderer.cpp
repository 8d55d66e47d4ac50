#include "render/reference_canvas_renderer.h"

#include "render/bgra_pixels.h"
#include "render/frame_scaler.h"
#include "render/raster_size.h"
#include "render/tile_placement.h"

#include <QColor>
#include <QRegion>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <vector>

namespace tavorin::testing {

namespace {

using bgra::Backdrop;
using tavorin::FrameScaler;
using tavorin::TilePlacement;

const QRgb kBackground = qRgb(0, 0, 0);
const QRgb kEmptyBoxFill = QColor::fromRgbF(0.1f, 0.1f, 0.12f).rgb();
const QRgb kEmptyBoxOutline = QColor::fromRgbF(0.25f, 0.25f, 0.3f).rgb();

// Far beyond any bitmap; keeps absurd mapping coordinates within integer range.
constexpr double kFarEdge = double(qint64(1) << 40);

// One mapping as it is drawn: where, with which frame (null: the empty box), and over what.
struct Tile {
    TilePlacement placement;
    QImage frame;
    Backdrop backdrop = Backdrop::black;
};

// Scaled mapping edges are rounded to the nearest pixel (halves up), each edge on its own:
// rectangles that meet on the canvas meet in the picture, with no gap and no overlap, and
// whole-pixel rectangles at whole-number scales land exactly on pixels.
qint64 snapped(double position) {
    return qint64(std::floor(std::clamp(position, -kFarEdge, kFarEdge) + 0.5));
}

QRect visiblePart(qint64 x0, qint64 y0, qint64 x1, qint64 y1, const QRect& bounds) {
    const qint64 left = std::max<qint64>(x0, bounds.left());
    const qint64 top = std::max<qint64>(y0, bounds.top());
    const qint64 right = std::min<qint64>(x1, bounds.left() + bounds.width());
    const qint64 bottom = std::min<qint64>(y1, bounds.top() + bounds.height());
    if (left >= right || top >= bottom) {
        return {};
    }
    return QRect(int(left), int(top), int(right - left), int(bottom - top));
}

// A canvas dimension of 0 or less counts as 1 pixel.
TilePlacement placementOf(const PixelRect& rect, const Canvas& canvas, const QSize& size) {
    const double sx = double(size.width()) / double(std::max<qint64>(canvas.pixelWidth, 1));
    const double sy = double(size.height()) / double(std::max<qint64>(canvas.pixelHeight, 1));
    const qint64 xa = snapped(sx * double(rect.x));
    const qint64 xb = snapped(sx * (double(rect.x) + double(rect.w)));
    const qint64 ya = snapped(sy * double(rect.y));
    const qint64 yb = snapped(sy * (double(rect.y) + double(rect.h)));
    const qint64 x0 = std::min(xa, xb);
    const qint64 y0 = std::min(ya, yb);
    const qint64 x1 = std::max(xa, xb);
    const qint64 y1 = std::max(ya, yb);
    return {x0, y0, x1 - x0, y1 - y0, visiblePart(x0, y0, x1, y1, QRect(QPoint(), size))};
}

QImage frameFor(const CanvasRenderer::RenderInput& input, const QUuid& sourceId) {
    const QImage frame = sharedImageOf(input.sourceFrames.value(sourceId));
    return FrameScaler::canScale(frame) ? frame : QImage();
}

// Mappings cut away entirely by the bitmap edge are left out. A mapping that overlaps no
// earlier one is drawn over the bare background.
std::vector<Tile> planTiles(const CanvasRenderer::RenderInput& input, const QSize& size) {
    std::vector<Tile> tiles;
    QRegion drawn;
    for (const Mapping& mapping : input.mappings) {
        const TilePlacement placement = placementOf(mapping.rect, input.canvas, size);
        if (placement.visible.isEmpty()) {
            continue;
        }
        const Backdrop backdrop =
            drawn.intersects(placement.visible) ? Backdrop::drawn : Backdrop::black;
        tiles.push_back({placement, frameFor(input, mapping.sourceId), backdrop});
        drawn += placement.visible;
    }
    return tiles;
}

// The background is written only where it can show: not under empty boxes (opaque) nor under
// frames drawn over the bare background (composited over black as they are written).
void fillBackground(const std::vector<Tile>& tiles, const BgraView& target) {
    QRegion background(0, 0, target.width, target.height);
    for (const Tile& tile : tiles) {
        if (tile.frame.isNull() || tile.backdrop == Backdrop::black) {
            background -= tile.placement.visible;
        }
    }
    for (const QRect& area : background) {
        bgra::fillRect(target, area, kBackground);
    }
}

// The box is filled and outlined with a 1-pixel border: the ring of pixels just inside its
// edges (its first and last columns and rows), so the border is crisp and stays within the
// mapping's own rectangle. Parts beyond the bitmap are cut off.
void drawEmptyBox(const TilePlacement& p, const BgraView& target) {
    bgra::fillRect(target, p.visible, kEmptyBoxFill);
    const qint64 right = p.x + p.width;
    const qint64 bottom = p.y + p.height;
    const QRect ring[] = {
        visiblePart(p.x, p.y, right, p.y + 1, p.visible),
        visiblePart(p.x, bottom - 1, right, bottom, p.visible),
        visiblePart(p.x, p.y, p.x + 1, bottom, p.visible),
        visiblePart(right - 1, p.y, right, bottom, p.visible),
    };
    for (const QRect& edge : ring) {
        bgra::fillRect(target, edge, kEmptyBoxOutline);
    }
}

bool isOpaqueFormat(const QImage& frame) {
    return !frame.hasAlphaChannel();
}

// Frames are scaled in bands of rows small enough to stay in the processor's cache while each
// band is finished: made opaque over the background, or blended over earlier mappings.
constexpr qsizetype kBandBytes = 256 * 1024;

int bandRows(int width) {
    return int(std::max<qsizetype>(1, kBandBytes / (qsizetype(width) * 4)));
}

// Over the bare background a band is scaled straight into the target, then composited over
// black in place.
bool scaleBandOverBlack(const FrameScaler& scaler, const Tile& tile, int firstRow,
                        const QRect& band, const BgraView& target) {
    if (!scaler.scaleRows(firstRow, band.height(), target.pixel(band.x(), band.y()),
                          target.bytesPerLine)) {
        return false;
    }
    if (!isOpaqueFormat(tile.frame)) {
        for (int y = band.top(); y <= band.bottom(); ++y) {
            bgra::makeOpaque(target.pixel(band.x(), y), band.width());
        }
    }
    return true;
}

bool scaleBandOverDrawn(const FrameScaler& scaler, const Tile& tile, int firstRow,
                        const QRect& band, std::vector<uchar>& scratch, const BgraView& target) {
    const qsizetype stride = qsizetype(band.width()) * 4;
    scratch.resize(std::size_t(stride * band.height()));
    if (!scaler.scaleRows(firstRow, band.height(), scratch.data(), stride)) {
        return false;
    }
    bgra::compose(scratch.data(), stride, isOpaqueFormat(tile.frame), target, band,
                  Backdrop::drawn);
    return true;
}

bool drawFrameUncached(const Tile& tile, const BgraView& target) {
    const FrameScaler scaler(tile.frame, tile.placement);
    const QRect& area = tile.placement.visible;
    const int rowsPerBand = bandRows(area.width());
    std::vector<uchar> scratch;
    for (int row = 0; row < area.height(); row += rowsPerBand) {
        const QRect band(area.x(), area.y() + row, area.width(),
                         std::min(rowsPerBand, area.height() - row));
        const bool scaled = tile.backdrop == Backdrop::black
                                ? scaleBandOverBlack(scaler, tile, row, band, target)
                                : scaleBandOverDrawn(scaler, tile, row, band, scratch, target);
        if (!scaled) {
            return false;
        }
    }
    return true;
}

// A frame that cannot be scaled is shown as the empty box.
void drawTile(const Tile& tile, const BgraView& target) {
    const bool drawn = !tile.frame.isNull() && drawFrameUncached(tile, target);
    if (!drawn) {
        drawEmptyBox(tile.placement, target);
    }
}


}  // namespace

bool referenceRenderInto(const CanvasRenderer::RenderInput& input, const BgraView& target) {
    if (!target.isValid() || !isRasterSizeAllowed(target.width, target.height)) {
        return false;
    }
    const std::vector<Tile> tiles = planTiles(input, QSize(target.width, target.height));
    fillBackground(tiles, target);
    for (const Tile& tile : tiles) {
        drawTile(tile, target);
    }
    return true;
}

QImage referenceSegment(const QImage& composite, const SegmentPicture& picture) {
    const PixelRect& r = picture.rect;
    const QImage upright = composite.copy(int(r.x), int(r.y), int(r.w), int(r.h));
    const int degrees = picture.rotation == Rotation::r90    ? 90
                        : picture.rotation == Rotation::r180 ? 180
                        : picture.rotation == Rotation::r270 ? 270
                                                             : 0;
    const QImage turned = upright.transformed(QTransform().rotate(degrees));
    return turned.mirrored(picture.mirrorHorizontal, picture.mirrorVertical);
}

}  // namespace tavorin::testing
