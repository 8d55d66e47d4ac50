/*
 * Finds the lines that a dragged or resized mapping rectangle snaps to, and applies the snap.
 * SnapTargets::makeWithout gathers, per axis, the canvas quarter lines and the edges and centres
 * of every mapping not being moved into a sorted, deduplicated SnapAxisTargets. The 50-pixel grid
 * is never stored; near computes it on demand. snapPosition and snapEdges ask near for candidates
 * within the threshold, keep the best by the Best rule, and return the moved rectangle with the
 * guide positions to draw. thresholdAt turns the on-screen snap distance into canvas pixels for
 * the current zoom.
 */
#include "views/canvas_editor_snapping.h"

#include "views/canvas_editor_pixel_math.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tavorin {

using PixelMath::Wide;
using CanvasEditorSnapping::kThreshold;

namespace {

void sortUnique(std::vector<qint64>& values) {
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
}

// Wide keeps 3 * e from overflowing before the division. Extent 1920 gives 0, 480, 960, 1440,
// 1920; extent 1001 gives 0, 250, 500, 750, 1001 by truncation.
std::vector<qint64> canvasLines(qint64 extent) {
    const Wide e = extent;
    return {0, PixelMath::clamp(e / 4), PixelMath::clamp(e / 2), PixelMath::clamp(3 * e / 4),
            extent};
}

// Floor division for the grid search (C++ division truncates toward zero).
Wide floorDiv(Wide value, Wide divisor) {
    // With the positive divisor callers pass, -7 / 50 truncates to 0 with remainder -7, so the
    // result becomes -1; 75 / 50 stays 1.
    const Wide q = value / divisor;
    return (value % divisor != 0 && value < 0) ? q - 1 : q;
}

}  // namespace

SnapAxisTargets::SnapAxisTargets(qint64 extent, std::vector<qint64> lines)
    : extent_(extent), lines_(std::move(lines)) {
    sortUnique(lines_);
}

std::vector<SnapTarget> SnapAxisTargets::near(qint64 value, qint64 threshold) const {
    // Closer than threshold means within threshold - 1 on either side: value 100 with threshold 8
    // covers 93 through 107.
    const Wide low = Wide(value) - (threshold - 1);
    const Wide high = Wide(value) + (threshold - 1);
    std::vector<SnapTarget> found;
    // Clamping low back to qint64 lets lower_bound compare it with the stored entries even when
    // value - (threshold - 1) falls below the qint64 range.
    auto it = std::lower_bound(lines_.begin(), lines_.end(), PixelMath::clamp(low));
    for (; it != lines_.end() && *it <= high; ++it) {
        found.push_back({*it, false});
    }
    // Every grid line in reach (one at the default threshold, more when zoomed far out).
    const Wide from = std::max(floorDiv(low + kGridStep - 1, kGridStep), Wide(1));
    const Wide to = floorDiv(std::min(high, Wide(extent_) - 1), kGridStep);
    // At most 64 grid lines are listed per call, which bounds the work when the threshold is huge
    // at low zoom.
    for (Wide g = from; g <= to && g - from < 64; ++g) {
        const qint64 line = static_cast<qint64>(g * kGridStep);
        // A grid line that is already a stored line is skipped, so it is listed once, as the
        // non-grid target that wins ties.
        if (!std::binary_search(lines_.begin(), lines_.end(), line)) {
            found.push_back({line, true});
        }
    }
    // Stored lines and grid lines are collected in two passes, so they are merged into ascending
    // order here.
    std::sort(found.begin(), found.end(),
              [](const SnapTarget& a, const SnapTarget& b) { return a.value < b.value; });
    return found;
}

std::vector<qint64> SnapAxisTargets::all() const {
    std::vector<qint64> values = lines_;
    // Enumerates every grid line below the extent, so the cost grows with extent / 50.
    for (qint64 g = kGridStep; g < extent_; g += kGridStep) {
        values.push_back(g);
    }
    sortUnique(values);
    return values;
}

SnapTargets SnapTargets::makeWithout(const Canvas& canvas, const QList<Mapping>& mappings,
                                     const QList<QUuid>& moving) {
    std::vector<qint64> xs = canvasLines(canvas.pixelWidth);
    std::vector<qint64> ys = canvasLines(canvas.pixelHeight);
    // Each mapping adds three values per axis: its start, end and centre.
    xs.reserve(xs.size() + 3 * static_cast<size_t>(mappings.size()));
    ys.reserve(ys.size() + 3 * static_cast<size_t>(mappings.size()));
    for (const Mapping& m : mappings) {
        // Moving mappings are left out so that a dragged rectangle cannot snap to its own edges.
        if (moving.contains(m.id)) {
            continue;
        }
        const PixelRect& r = m.rect;
        // Ends beyond the qint64 range are clamped. r.w / 2 truncates, so x 0 with w 101 gives
        // centre 50.
        xs.insert(xs.end(), {r.x, PixelMath::clamp(Wide(r.x) + r.w),
                             PixelMath::clamp(Wide(r.x) + r.w / 2)});
        ys.insert(ys.end(), {r.y, PixelMath::clamp(Wide(r.y) + r.h),
                             PixelMath::clamp(Wide(r.y) + r.h / 2)});
    }
    return {SnapAxisTargets(canvas.pixelWidth, std::move(xs)),
            SnapAxisTargets(canvas.pixelHeight, std::move(ys))};
}

namespace CanvasEditorSnapping {

namespace {

struct AxisSnap {
    qint64 position;
    std::optional<qint64> guide;
};

// The best candidate so far: nearer wins, and at the same distance a canvas or mapping line
// wins over a grid line.
struct Best {
    Wide distance;
    bool isGrid = true;
    // A strictly smaller distance wins. At an equal distance, only a canvas or mapping line
    // replaces a grid line, never the reverse.
    bool beatenBy(Wide d, bool grid) const { return d < distance || (d == distance && isGrid && !grid); }
};

// Left (top) edge, centre and right (bottom) edge against every nearby target, in that order.
AxisSnap snapAxis(qint64 position, qint64 size, const SnapAxisTargets& targets, qint64 threshold) {
    const qint64 half = size / 2;
    // size / 2 truncates, so an odd size puts the centre reference half a pixel toward the start.
    const std::array<qint64, 3> offsets{0, half, size};
    std::vector<SnapTarget> candidates;
    // Candidates are gathered near each of the three reference points, so one target can appear
    // more than once. A repeat only re-tests the same distances.
    for (qint64 offset : offsets) {
        const std::vector<SnapTarget> close =
            targets.near(PixelMath::clamp(Wide(position) + offset), threshold);
        candidates.insert(candidates.end(), close.begin(), close.end());
    }
    AxisSnap result{position, std::nullopt};
    Best best{threshold};
    for (const SnapTarget& target : candidates) {
        for (qint64 offset : offsets) {
            // Each candidate is measured from all three reference points, and the snap puts the
            // matching point on the target. Position 97, size 40 and target 100 give left-edge
            // distance 3, so the position becomes 100.
            const Wide distance = PixelMath::magnitude(Wide(position) + offset - target.value);
            if (best.beatenBy(distance, target.isGrid)) {
                best = {distance, target.isGrid};
                result = {PixelMath::clamp(Wide(target.value) - offset), target.value};
            }
        }
    }
    return result;
}

}  // namespace

qint64 thresholdAt(double scale) {
    // ceil rounds up so the pixel threshold spans at least kThreshold points: scale 2 gives 4, and
    // scale 0.3 gives ceil(26.67) = 27. A non-positive scale takes the 1e15 cap, and the lower
    // clamp keeps the result at least 1.
    const double pixels = scale > 0 ? std::ceil(double(kThreshold) / scale) : 1e15;
    return static_cast<qint64>(std::clamp(pixels, 1.0, 1e15));
}

std::optional<qint64> nearestSnap(qint64 value, const SnapAxisTargets& targets, qint64 threshold) {
    std::optional<qint64> nearest;
    Best best{threshold};
    for (const SnapTarget& target : targets.near(value, threshold)) {
        const Wide distance = PixelMath::magnitude(Wide(value) - target.value);
        if (best.beatenBy(distance, target.isGrid)) {
            best = {distance, target.isGrid};
            nearest = target.value;
        }
    }
    return nearest;
}

SnapResult snapPosition(const PixelRect& rect, const SnapTargets& targets, qint64 threshold) {
    SnapResult result{rect, {}};
    const AxisSnap x = snapAxis(rect.x, rect.w, targets.x, threshold);
    const AxisSnap y = snapAxis(rect.y, rect.h, targets.y, threshold);
    result.rect.x = x.position;
    result.rect.y = y.position;
    // A guide is reported only for an axis that actually snapped.
    if (x.guide) {
        result.guides.vertical.push_back(*x.guide);
    }
    if (y.guide) {
        result.guides.horizontal.push_back(*y.guide);
    }
    return result;
}

SnapResult snapEdges(const PixelRect& rect, HandlePosition handle, const SnapTargets& targets,
                     qint64 threshold) {
    using namespace CanvasEditorHandles;
    Wide x = rect.x;
    Wide y = rect.y;
    Wide w = rect.w;
    Wide h = rect.h;
    SnapGuides guides;
    if (movesLeft(handle)) {
        if (const auto n = nearestSnap(rect.x, targets.x, threshold)) {
            // Moving the left edge to n keeps the right edge where it was: x 95, w 100 and n 100
            // give w 95 and x 100, with the right edge still at 195.
            w += x - *n;
            x = *n;
            guides.vertical.push_back(*n);
        }
    }
    if (movesRight(handle)) {
        // The right edge is measured from x as already snapped, so a corner handle keeps its new
        // left edge.
        if (const auto n = nearestSnap(PixelMath::clamp(x + w), targets.x, threshold)) {
            w = *n - x;
            guides.vertical.push_back(*n);
        }
    }
    if (movesTop(handle)) {
        if (const auto n = nearestSnap(rect.y, targets.y, threshold)) {
            h += y - *n;
            y = *n;
            guides.horizontal.push_back(*n);
        }
    }
    if (movesBottom(handle)) {
        if (const auto n = nearestSnap(PixelMath::clamp(y + h), targets.y, threshold)) {
            h = *n - y;
            guides.horizontal.push_back(*n);
        }
    }
    // Raising a size to kMinimumSize keeps x and y, so the rectangle grows toward the right or
    // bottom, away from any guide on that side.
    const PixelRect snapped{PixelMath::clamp(x), PixelMath::clamp(y),
                            std::max(PixelMath::clamp(w), kMinimumSize),
                            std::max(PixelMath::clamp(h), kMinimumSize)};
    return {snapped, std::move(guides)};
}

}  // namespace CanvasEditorSnapping
}  // namespace tavorin
