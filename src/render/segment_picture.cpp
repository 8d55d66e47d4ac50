#include "render/segment_picture.h"

#include "model/segment_overlap.h"
#include "render/bgra_pixels.h"
#include "render/frame_scaler.h"
#include "render/tile_placement.h"

#include <QImage>

#include <algorithm>
#include <array>
#include <cstring>
#include <cmath>
#include <vector>

namespace tavorin {
namespace {

QRect intersectionOf(const PixelRect& a, const PixelRect& b) {
    const qint64 left = std::max(a.x, b.x);
    const qint64 top = std::max(a.y, b.y);
    const qint64 right = std::min(rightOf(a), rightOf(b));
    const qint64 bottom = std::min(bottomOf(a), bottomOf(b));
    if (left >= right || top >= bottom) {
        return {};
    }
    return QRect(int(left), int(top), int(right - left), int(bottom - top));
}

bool hasArea(const PixelRect& rect) {
    return rect.w > 0 && rect.h > 0;
}

// The edge `segment` has towards `neighbour`, when they overlap along a whole side: a ramp of
// the blend's width (the overlap's when not given, never wider) in the middle of the overlap.
std::optional<BlendEdge> edgeTowards(const PixelRect& segment, const PixelRect& neighbour,
                                     std::optional<qint64> blendWidth) {
    const std::optional<SideOverlap> overlap = sideOverlapOf(segment, neighbour);
    if (!overlap) {
        return std::nullopt;
    }
    const bool horizontal = overlap->axis == Qt::Horizontal;
    const qint64 ownStart = horizontal ? segment.x : segment.y;
    const qint64 otherStart = horizontal ? neighbour.x : neighbour.y;
    const qint64 width = std::clamp<qint64>(blendWidth.value_or(overlap->extent), 1, overlap->extent);
    return BlendEdge{overlap->axis, overlap->start + (overlap->extent - width) / 2, width,
                     otherStart < ownStart};
}

// Eight-bit values and the light they stand for, with the blend's gamma.
class LightCurve {
public:
    explicit LightCurve(double gamma) : gamma_(gamma > 0 ? gamma : EdgeBlend::defaultGamma) {
        for (int v = 0; v < 256; ++v) {
            light_[std::size_t(v)] = std::pow(v / 255.0, gamma_);
        }
    }
    double light(int value) const { return light_[std::size_t(value)]; }
    int value(double light) const {
        return int(std::lround(255.0 * std::pow(std::clamp(light, 0.0, 1.0), 1.0 / gamma_)));
    }
    // What a value is multiplied by to give `weight` of its light.
    double gain(double weight) const { return std::pow(weight, 1.0 / gamma_); }
    static int weighted(int value, double gain) { return int(std::lround(value * gain)); }

private:
    double gamma_;
    std::array<double, 256> light_{};
};

using ValueTable = std::array<uchar, 256>;

// The values one line of pixels across an edge takes, where the edge gives this segment
// `own` of the light and its neighbour the rest (`other`, computed alike on both sides). The
// side with more light is weighted plainly; the other takes what light remains after the
// neighbour's rounded value, so that the two add up to the unblended light but for one
// rounding of the dimmer value.
ValueTable tableFor(const LightCurve& curve, double own, double other, bool winsTies) {
    ValueTable table{};
    const bool plain = own > other || (own == other && winsTies);
    const double ownGain = curve.gain(own);
    const double otherGain = curve.gain(other);
    for (int v = 0; v < 256; ++v) {
        if (plain) {
            table[std::size_t(v)] = uchar(LightCurve::weighted(v, ownGain));
        } else {
            const int neighbours = LightCurve::weighted(v, otherGain);
            table[std::size_t(v)] = uchar(curve.value(curve.light(v) - curve.light(neighbours)));
        }
    }
    return table;
}

double smoothStep(double t) {
    t = std::clamp(t, 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

void applyTable(uchar* pixel, const ValueTable& table) {
    pixel[0] = table[pixel[0]];
    pixel[1] = table[pixel[1]];
    pixel[2] = table[pixel[2]];
}

// Fades `stage`, the segment `rect` at the stage's size, across `edge`.
void applyEdge(const BgraView& stage, const PixelRect& rect, const BlendEdge& edge,
               const LightCurve& curve) {
    const bool horizontal = edge.axis == Qt::Horizontal;
    const int lines = horizontal ? stage.width : stage.height;
    const double origin = double(horizontal ? rect.x : rect.y);
    const double step = double(horizontal ? rect.w : rect.h) / lines;
    for (int line = 0; line < lines; ++line) {
        const double position = origin + (line + 0.5) * step;
        const double risen = smoothStep((position - double(edge.start)) / double(edge.width));
        const double own = edge.rises ? risen : 1.0 - risen;
        const double other = edge.rises ? 1.0 - risen : risen;
        if (own >= 1.0) {
            continue;
        }
        const ValueTable table = tableFor(curve, own, other, !edge.rises);
        if (horizontal) {
            for (int y = 0; y < stage.height; ++y) {
                applyTable(stage.pixel(line, y), table);
            }
        } else {
            for (int x = 0; x < stage.width; ++x) {
                applyTable(stage.pixel(x, line), table);
            }
        }
    }
}

// Far beyond any frame; keeps absurd segment coordinates within integer range.
constexpr double kFarEdge = double(qint64(1) << 40);

qint64 snapped(double position) {
    return qint64(std::floor(std::clamp(position, -kFarEdge, kFarEdge) + 0.5));
}

bool liesInside(const PixelRect& rect, const BgraBuffer& composite) {
    return rect.x >= 0 && rect.y >= 0 && rightOf(rect) <= composite.width() &&
           bottomOf(rect) <= composite.height();
}

// The segment of `composite` stretched over `stage`; what lies outside the canvas is black.
bool drawStage(const BgraBuffer& composite, const PixelRect& rect, const BgraView& stage) {
    const QRect visible = intersectionOf(rect, {0, 0, composite.width(), composite.height()});
    const QRect whole(0, 0, stage.width, stage.height);
    if (!liesInside(rect, composite)) {
        bgra::fillRect(stage, whole, qRgb(0, 0, 0));
    }
    if (visible.isEmpty()) {
        return true;
    }
    const double sx = double(stage.width) / double(rect.w);
    const double sy = double(stage.height) / double(rect.h);
    const qint64 x0 = snapped(sx * (double(visible.x()) - double(rect.x)));
    const qint64 y0 = snapped(sy * (double(visible.y()) - double(rect.y)));
    const qint64 x1 = snapped(sx * (double(visible.x() + visible.width()) - double(rect.x)));
    const qint64 y1 = snapped(sy * (double(visible.y() + visible.height()) - double(rect.y)));
    const QRect shown = QRect(int(x0), int(y0), int(x1 - x0), int(y1 - y0)).intersected(whole);
    if (shown.isEmpty()) {
        return true;
    }
    const QImage part(composite.constBits() + visible.y() * composite.bytesPerLine() +
                          qsizetype(visible.x()) * 4,
                      visible.width(), visible.height(), composite.bytesPerLine(),
                      QImage::Format_ARGB32_Premultiplied);
    const FrameScaler scaler(part, {x0, y0, x1 - x0, y1 - y0, shown});
    return scaler.scaleRows(0, shown.height(), stage.pixel(shown.x(), shown.y()),
                            stage.bytesPerLine);
}

// Where the pixels of a target row start in `source` and how far apart they lie, for the
// picture turned clockwise by `rotation`, then mirrored.
struct Walk {
    const uchar* first;
    qsizetype alongRow;
    qsizetype nextRow;
};

Walk walkOf(const uchar* bits, int width, int height, qsizetype stride, Rotation rotation,
            bool mirrorHorizontal, bool mirrorVertical) {
    // The source pixel of target (0, 0) and the steps for +X and +Y, before mirroring.
    const qsizetype right = 4;
    const qsizetype down = stride;
    const auto at = [&](int x, int y) { return qsizetype(y) * stride + qsizetype(x) * 4; };
    qsizetype origin = 0;
    qsizetype stepX = right;
    qsizetype stepY = down;
    switch (rotation) {
        case Rotation::r0:
            break;
        case Rotation::r90:  // target (X, Y) shows source (Y, h − 1 − X)
            origin = at(0, height - 1);
            stepX = -down;
            stepY = right;
            break;
        case Rotation::r180:
            origin = at(width - 1, height - 1);
            stepX = -right;
            stepY = -down;
            break;
        case Rotation::r270:  // target (X, Y) shows source (w − 1 − Y, X)
            origin = at(width - 1, 0);
            stepX = down;
            stepY = -right;
            break;
    }
    const bool turned = rotation == Rotation::r90 || rotation == Rotation::r270;
    const int targetWidth = turned ? height : width;
    const int targetHeight = turned ? width : height;
    if (mirrorHorizontal) {
        origin += stepX * (targetWidth - 1);
        stepX = -stepX;
    }
    if (mirrorVertical) {
        origin += stepY * (targetHeight - 1);
        stepY = -stepY;
    }
    return {bits + origin, stepX, stepY};
}

void turnInto(const uchar* bits, int width, int height, qsizetype stride,
              const SegmentPicture& picture, const BgraView& target) {
    const Walk walk = walkOf(bits, width, height, stride, picture.rotation,
                             picture.mirrorHorizontal, picture.mirrorVertical);
    for (int y = 0; y < target.height; ++y) {
        const uchar* from = walk.first + walk.nextRow * y;
        auto* to = reinterpret_cast<quint32*>(target.pixel(0, y));
        for (int x = 0; x < target.width; ++x, from += walk.alongRow) {
            std::memcpy(to + x, from, 4);
        }
    }
}

}  // namespace

SegmentPicture SegmentPicture::of(const WallSplit& split, qsizetype index, const Output& output) {
    return {split.segments[index].rect, output.rotation, output.mirrorHorizontal,
            output.mirrorVertical, blendEdgesOf(split, index),
            split.blend ? split.blend->gamma : EdgeBlend::defaultGamma};
}

SegmentPicture SegmentPicture::ofRoute(const Output& output, PixelSize size) {
    const PixelSize unturned = unturnedSize(size, output.rotation);
    SegmentPicture picture{{0, 0, unturned.w, unturned.h},
                           output.rotation,
                           output.mirrorHorizontal,
                           output.mirrorVertical,
                           {},
                           EdgeBlend::defaultGamma,
                           true};
    return picture;
}

bool SegmentPicture::isTurnedOrMirrored(const Output& output) {
    return output.rotation != Rotation::r0 || output.mirrorHorizontal || output.mirrorVertical;
}

QList<BlendEdge> blendEdgesOf(const WallSplit& split, qsizetype index) {
    QList<BlendEdge> edges;
    const PixelRect& own = split.segments[index].rect;
    if (!split.blend || !hasArea(own)) {
        return edges;
    }
    for (qsizetype other = 0; other < split.segments.size(); ++other) {
        const PixelRect& neighbour = split.segments[other].rect;
        if (other == index || !hasArea(neighbour)) {
            continue;
        }
        if (const std::optional<BlendEdge> edge = edgeTowards(own, neighbour, split.blend->width)) {
            edges.append(*edge);
        }
    }
    return edges;
}

PixelSize unturnedSize(PixelSize size, Rotation rotation) {
    const bool turned = rotation == Rotation::r90 || rotation == Rotation::r270;
    return turned ? PixelSize{size.h, size.w} : size;
}

bool SegmentPicture::isViewOf(const BgraBuffer& composite, PixelSize size) const {
    return isUpright() && edges.isEmpty() && hasArea(rect) && liesInside(rect, composite) && size == PixelSize{rect.w, rect.h} &&
           wholeLinesLieInside(rect, composite);
}

// A view has the composite's line stride, and a receiver may read every line of a frame whole,
// stride and all: the view's last line, read that way, must still lie inside the composite.
bool SegmentPicture::wholeLinesLieInside(const PixelRect& rect, const BgraBuffer& composite) {
    const qint64 stride = composite.bytesPerLine();
    return (rect.y + rect.h) * stride + rect.x * 4 <= qint64(composite.height()) * stride;
}

bool SegmentPicture::renderInto(const BgraBuffer& composite, const BgraView& target,
                                BgraBufferPool& scratch) const {
    if (!hasArea(rect) || composite.isNull()) {
        bgra::fillRect(target, QRect(0, 0, target.width, target.height), qRgb(0, 0, 0));
        return true;
    }
    const bool upright = isUpright();
    const PixelSize stageSize = unturnedSize({target.width, target.height}, rotation);
    const bool copiedAsItIs =
        liesInside(rect, composite) && stageSize == PixelSize{rect.w, rect.h} && edges.isEmpty();
    if (!upright && copiedAsItIs) {
        turnInto(composite.constBits() + rect.y * composite.bytesPerLine() + rect.x * 4,
                 int(rect.w), int(rect.h), composite.bytesPerLine(), *this, target);
        return true;
    }
    std::optional<BgraBuffer> turnedLater;
    BgraView stage = target;
    if (!upright) {
        turnedLater = scratch.take(int(stageSize.w), int(stageSize.h));
        if (!turnedLater) {
            return false;
        }
        stage = turnedLater->view();
    }
    if (!drawStage(composite, rect, stage)) {
        return false;
    }
    const LightCurve curve(gamma);
    for (const BlendEdge& edge : edges) {
        applyEdge(stage, rect, edge, curve);
    }
    if (turnedLater) {
        turnInto(stage.bits, stage.width, stage.height, stage.bytesPerLine, *this, target);
    }
    return true;
}

}  // namespace tavorin
