#pragma once

#include "model/canvas.h"
#include "model/mapping.h"
#include "views/canvas_editor_handles.h"

#include <QList>
#include <QUuid>

#include <optional>
#include <vector>

namespace tavorin {

// Guide lines shown while dragging, in canvas pixels.
struct SnapGuides {
    std::vector<qint64> vertical;    // x positions
    std::vector<qint64> horizontal;  // y positions
    bool operator==(const SnapGuides&) const = default;
    bool isEmpty() const { return vertical.empty() && horizontal.empty(); }
};

struct SnapResult {
    PixelRect rect;
    SnapGuides guides;
    bool operator==(const SnapResult&) const = default;
};

// A snap target; a grid line gives way to a canvas or mapping line at the same distance.
struct SnapTarget {
    qint64 value;
    bool isGrid;
    bool operator==(const SnapTarget&) const = default;
};

// The snap targets of one axis: the canvas lines 0, W/4, W/2, 3W/4 and W, the 50-pixel grid
// below W, and the edges and centres of the other mappings. The grid is kept implicit, so a
// canvas of any width costs the same.
class SnapAxisTargets {
public:
    static constexpr qint64 kGridStep = 50;

    SnapAxisTargets() = default;
    SnapAxisTargets(qint64 extent, std::vector<qint64> lines);

    // The targets closer than `threshold` to `value`, ascending; a grid line that is also a
    // canvas or mapping line is listed once, as that line.
    std::vector<SnapTarget> near(qint64 value, qint64 threshold) const;
    // Every target, ascending (for tests and small canvases only: the grid is enumerated).
    std::vector<qint64> all() const;

private:
    qint64 extent_ = 0;
    std::vector<qint64> lines_;  // ascending, unique
};

struct SnapTargets {
    SnapAxisTargets x;
    SnapAxisTargets y;

    // The targets for dragging the mapping `exclude` among `mappings` of `canvas`.
    static SnapTargets make(const Canvas& canvas, const QList<Mapping>& mappings,
                            const QUuid& exclude) {
        return makeWithout(canvas, mappings, QList<QUuid>{exclude});
    }
    // The same for dragging the mappings of `moving` together.
    static SnapTargets makeWithout(const Canvas& canvas, const QList<Mapping>& mappings,
                                   const QList<QUuid>& moving);
};

namespace CanvasEditorSnapping {

// In view points: the snap distance is the same on screen whatever the zoom. Strict: a
// distance of 8 does not snap.
inline constexpr qint64 kThreshold = 8;

// The threshold in canvas pixels at `scale` view points per canvas pixel.
qint64 thresholdAt(double scale);
// The nearest target closer than the threshold; at equal distances a canvas or mapping line
// before a grid line, then the lower one.
std::optional<qint64> nearestSnap(qint64 value, const SnapAxisTargets& targets,
                                  qint64 threshold = kThreshold);
// A moved rectangle: each axis snaps its nearest edge or centre; the size never changes.
SnapResult snapPosition(const PixelRect& rect, const SnapTargets& targets,
                        qint64 threshold = kThreshold);
// A resized rectangle: only the edges that `handle` moves snap; the size stays at least 10.
SnapResult snapEdges(const PixelRect& rect, HandlePosition handle, const SnapTargets& targets,
                     qint64 threshold = kThreshold);

}  // namespace CanvasEditorSnapping
}  // namespace tavorin
