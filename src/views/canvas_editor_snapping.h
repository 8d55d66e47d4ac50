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

// The snap targets of one axis: the canvas lines 0, W/4, W/2, 3W/4 and W, the 50-pixel grid
// below W, and the edges and centres of the other mappings. The grid is kept implicit, so a
// canvas of any width costs the same.
class SnapAxisTargets {
public:
    static constexpr qint64 kGridStep = 50;

    SnapAxisTargets() = default;
    SnapAxisTargets(qint64 extent, std::vector<qint64> lines);

    // The targets closer than the snap threshold to `value`, ascending.
    std::vector<qint64> near(qint64 value) const;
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
                            const QUuid& exclude);
};

namespace CanvasEditorSnapping {

inline constexpr qint64 kThreshold = 8;  // strict: a distance of 8 does not snap

// The nearest target closer than the threshold; the lower one on equal distances.
std::optional<qint64> nearestSnap(qint64 value, const SnapAxisTargets& targets);
// A moved rectangle: each axis snaps its nearest edge or centre; the size never changes.
SnapResult snapPosition(const PixelRect& rect, const SnapTargets& targets);
// A resized rectangle: only the edges that `handle` moves snap; the size stays at least 10.
SnapResult snapEdges(const PixelRect& rect, HandlePosition handle, const SnapTargets& targets);

}  // namespace CanvasEditorSnapping
}  // namespace tavorin
