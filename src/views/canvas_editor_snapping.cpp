#include "views/canvas_editor_snapping.h"

#include "views/canvas_editor_pixel_math.h"

#include <algorithm>
#include <array>

namespace tavorin {

using PixelMath::Wide;
using CanvasEditorSnapping::kThreshold;

namespace {

void sortUnique(std::vector<qint64>& values) {
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
}

std::vector<qint64> canvasLines(qint64 extent) {
    const Wide e = extent;
    return {0, PixelMath::clamp(e / 4), PixelMath::clamp(e / 2), PixelMath::clamp(3 * e / 4),
            extent};
}

// Floor division for the grid search (C++ division truncates toward zero).
Wide floorDiv(Wide value, Wide divisor) {
    const Wide q = value / divisor;
    return (value % divisor != 0 && value < 0) ? q - 1 : q;
}

}  // namespace

SnapAxisTargets::SnapAxisTargets(qint64 extent, std::vector<qint64> lines)
    : extent_(extent), lines_(std::move(lines)) {
    sortUnique(lines_);
}

std::vector<qint64> SnapAxisTargets::near(qint64 value) const {
    const Wide low = Wide(value) - (kThreshold - 1);
    const Wide high = Wide(value) + (kThreshold - 1);
    std::vector<qint64> found;
    auto it = std::lower_bound(lines_.begin(), lines_.end(), PixelMath::clamp(low));
    for (; it != lines_.end() && *it <= high; ++it) {
        found.push_back(*it);
    }
    const Wide below = floorDiv(high, kGridStep) * kGridStep;
    if (below >= low && below >= kGridStep && below < extent_) {
        found.push_back(static_cast<qint64>(below));
    }
    sortUnique(found);
    return found;
}

std::vector<qint64> SnapAxisTargets::all() const {
    std::vector<qint64> values = lines_;
    for (qint64 g = kGridStep; g < extent_; g += kGridStep) {
        values.push_back(g);
    }
    sortUnique(values);
    return values;
}

SnapTargets SnapTargets::make(const Canvas& canvas, const QList<Mapping>& mappings,
                              const QUuid& exclude) {
    std::vector<qint64> xs = canvasLines(canvas.pixelWidth);
    std::vector<qint64> ys = canvasLines(canvas.pixelHeight);
    xs.reserve(xs.size() + 3 * static_cast<size_t>(mappings.size()));
    ys.reserve(ys.size() + 3 * static_cast<size_t>(mappings.size()));
    for (const Mapping& m : mappings) {
        if (m.id == exclude) {
            continue;
        }
        const PixelRect& r = m.rect;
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

// Left (top) edge, centre and right (bottom) edge against every nearby target, in that order;
// a candidate wins only when strictly nearer than the best so far.
AxisSnap snapAxis(qint64 position, qint64 size, const SnapAxisTargets& targets) {
    const qint64 half = size / 2;
    const std::array<qint64, 3> offsets{0, half, size};
    std::vector<qint64> candidates;
    for (qint64 offset : offsets) {
        const std::vector<qint64> close = targets.near(PixelMath::clamp(Wide(position) + offset));
        candidates.insert(candidates.end(), close.begin(), close.end());
    }
    sortUnique(candidates);
    AxisSnap result{position, std::nullopt};
    Wide best = kThreshold;
    for (qint64 target : candidates) {
        for (qint64 offset : offsets) {
            const Wide distance = PixelMath::magnitude(Wide(position) + offset - target);
            if (distance < best) {
                best = distance;
                result = {PixelMath::clamp(Wide(target) - offset), target};
            }
        }
    }
    return result;
}

}  // namespace

std::optional<qint64> nearestSnap(qint64 value, const SnapAxisTargets& targets) {
    std::optional<qint64> nearest;
    Wide best = kThreshold;
    for (qint64 target : targets.near(value)) {
        const Wide distance = PixelMath::magnitude(Wide(value) - target);
        if (distance < best) {
            best = distance;
            nearest = target;
        }
    }
    return nearest;
}

SnapResult snapPosition(const PixelRect& rect, const SnapTargets& targets) {
    SnapResult result{rect, {}};
    const AxisSnap x = snapAxis(rect.x, rect.w, targets.x);
    const AxisSnap y = snapAxis(rect.y, rect.h, targets.y);
    result.rect.x = x.position;
    result.rect.y = y.position;
    if (x.guide) {
        result.guides.vertical.push_back(*x.guide);
    }
    if (y.guide) {
        result.guides.horizontal.push_back(*y.guide);
    }
    return result;
}

SnapResult snapEdges(const PixelRect& rect, HandlePosition handle, const SnapTargets& targets) {
    using namespace CanvasEditorHandles;
    Wide x = rect.x;
    Wide y = rect.y;
    Wide w = rect.w;
    Wide h = rect.h;
    SnapGuides guides;
    if (movesLeft(handle)) {
        if (const auto n = nearestSnap(rect.x, targets.x)) {
            w += x - *n;
            x = *n;
            guides.vertical.push_back(*n);
        }
    }
    if (movesRight(handle)) {
        if (const auto n = nearestSnap(PixelMath::clamp(x + w), targets.x)) {
            w = *n - x;
            guides.vertical.push_back(*n);
        }
    }
    if (movesTop(handle)) {
        if (const auto n = nearestSnap(rect.y, targets.y)) {
            h += y - *n;
            y = *n;
            guides.horizontal.push_back(*n);
        }
    }
    if (movesBottom(handle)) {
        if (const auto n = nearestSnap(PixelMath::clamp(y + h), targets.y)) {
            h = *n - y;
            guides.horizontal.push_back(*n);
        }
    }
    const PixelRect snapped{PixelMath::clamp(x), PixelMath::clamp(y),
                            std::max(PixelMath::clamp(w), kMinimumSize),
                            std::max(PixelMath::clamp(h), kMinimumSize)};
    return {snapped, std::move(guides)};
}

}  // namespace CanvasEditorSnapping
}  // namespace tavorin
