/*
 * Works out where rectangles go on a canvas and where mappings go in the project's drawing order.
 * Each function works on its arguments alone: rectangles come back as new values, and mapping
 * lists are changed in place. Pixel sums are formed in PixelMath::Wide and brought back with
 * PixelMath::clamp. In the reordering helpers, a mapping of another canvas in the same list stops
 * a forward or backward step, and it marks where a move to front or back may go.
 */
#include "views/canvas_editor_arrangement.h"

#include "store/record_lookup.h"
#include "views/canvas_editor_pixel_math.h"

#include <algorithm>

namespace tavorin::CanvasEditorArrangement {

using PixelMath::Wide;

namespace {

// Offset that centres `size` within `extent`, computed wide and truncated toward zero: extent 1920
// and size 1000 give 460. A size larger than the extent gives a negative offset: size 1921 in
// extent 1000 gives (−921)/2 = −460.
qint64 centred(qint64 extent, qint64 size) {
    return PixelMath::clamp((Wide(extent) - size) / 2);
}

// Refuses (false) when the index is negative, the neighbour is past either end, or the neighbour
// belongs to another canvas, so a step never crosses into another canvas's part of the list.
bool swapWithNeighbour(QList<Mapping>& mappings, qint64 index, qint64 neighbour) {
    if (index < 0 || neighbour < 0 || neighbour >= mappings.size() ||
        mappings[neighbour].canvasId != mappings[index].canvasId) {
        return false;
    }
    mappings.swapItemsAt(index, neighbour);
    return true;
}

// With no other mapping of its canvas left, it goes to the list's end or start. Example: [A1, B1,
// A2, B2] with A1 to front: after A1 is taken out, the last A is at 1, so A1 goes in at 2, giving
// [B1, A2, A1, B2]. Comparing with the copy reports false when the mapping was already there.
bool moveToEnd(QList<Mapping>& mappings, qint64 index, bool front) {
    if (index < 0) {
        return false;
    }
    const QList<Mapping> before = mappings;
    const Mapping moved = mappings.takeAt(index);
    qint64 at = front ? mappings.size() : 0;
    if (front) {
        for (qint64 i = mappings.size() - 1; i >= 0; --i) {
            if (mappings[i].canvasId == moved.canvasId) {
                at = i + 1;
                break;
            }
        }
    } else {
        for (qint64 i = 0; i < mappings.size(); ++i) {
            if (mappings[i].canvasId == moved.canvasId) {
                at = i;
                break;
            }
        }
    }
    mappings.insert(at, moved);
    return mappings != before;
}

}  // namespace

// Changes only x or only y. Right and bottom put the far edge on the canvas edge: width 1920 and w
// 640 give x 1280.
PixelRect aligned(const PixelRect& rect, Alignment alignment, const Canvas& canvas) {
    PixelRect r = rect;
    switch (alignment) {
    case Alignment::left: r.x = 0; break;
    case Alignment::horizontalCenter: r.x = centred(canvas.pixelWidth, r.w); break;
    case Alignment::right: r.x = PixelMath::clamp(Wide(canvas.pixelWidth) - r.w); break;
    case Alignment::top: r.y = 0; break;
    case Alignment::verticalCenter: r.y = centred(canvas.pixelHeight, r.h); break;
    case Alignment::bottom: r.y = PixelMath::clamp(Wide(canvas.pixelHeight) - r.h); break;
    }
    return r;
}

std::optional<PixelRect> placed(const PixelRect& rect, Placement placement, const Canvas& canvas,
                                const Source* source) {
    const qint64 W = canvas.pixelWidth;
    const qint64 H = canvas.pixelHeight;
    switch (placement) {
    // Fill ignores the old rectangle; center keeps its size; native takes the source's pixel size,
    // centred.
    case Placement::fill: return PixelRect{0, 0, W, H};
    case Placement::center: return PixelRect{centred(W, rect.w), centred(H, rect.h), rect.w, rect.h};
    case Placement::native:
        if (source == nullptr) {
            return std::nullopt;
        }
        return PixelRect{centred(W, source->pixelWidth), centred(H, source->pixelHeight),
                         source->pixelWidth, source->pixelHeight};
    }
    // Reached only for a value outside the enum.
    return std::nullopt;
}

bool reorder(QList<Mapping>& mappings, const QUuid& id, Order order) {
    // When the index is negative, both helpers return false.
    const qint64 index = indexOfId(mappings, id);
    switch (order) {
    case Order::forward: return swapWithNeighbour(mappings, index, index + 1);
    case Order::backward: return swapWithNeighbour(mappings, index, index - 1);
    case Order::toFront: return moveToEnd(mappings, index, true);
    case Order::toBack: return moveToEnd(mappings, index, false);
    }
    return false;
}

bool reorder(QList<Mapping>& mappings, const QList<QUuid>& ids, Order order) {
    const QList<Mapping> before = mappings;
    const auto selected = [&ids](const Mapping& m) { return ids.contains(m.id); };
    switch (order) {
    case Order::forward:
        // Walking back to front lets a run of selected mappings move as a block: [S1, S2, U] first
        // swaps S2 with U, then S1 with U, giving [U, S1, S2]. Each selected mapping passes at
        // most one unselected neighbour, and a neighbour on another canvas stops it.
        for (qint64 i = mappings.size() - 2; i >= 0; --i) {
            if (selected(mappings[i]) && !selected(mappings[i + 1])) {
                swapWithNeighbour(mappings, i, i + 1);
            }
        }
        break;
    case Order::backward:
        // Mirror of forward: walking front to back moves a selected run one place toward the
        // start.
        for (qint64 i = 1; i < mappings.size(); ++i) {
            if (selected(mappings[i]) && !selected(mappings[i - 1])) {
                swapWithNeighbour(mappings, i, i - 1);
            }
        }
        break;
    case Order::toFront:
    case Order::toBack: {
        QList<Mapping> moved;
        QList<Mapping> rest;
        // Selected mappings keep their list order in `moved`. The insertion point is found among
        // the rest as in moveToEnd, using the first moved mapping's canvas for all of them.
        for (const Mapping& m : mappings) {
            (selected(m) ? moved : rest).append(m);
        }
        if (moved.isEmpty()) {
            return false;
        }
        const QUuid canvasId = moved.first().canvasId;
        qint64 at = order == Order::toFront ? rest.size() : 0;
        if (order == Order::toFront) {
            for (qint64 i = rest.size() - 1; i >= 0; --i) {
                if (rest[i].canvasId == canvasId) {
                    at = i + 1;
                    break;
                }
            }
        } else {
            for (qint64 i = 0; i < rest.size(); ++i) {
                if (rest[i].canvasId == canvasId) {
                    at = i;
                    break;
                }
            }
        }
        // Inserting at at + i keeps the moved block together and in order.
        for (qint64 i = 0; i < moved.size(); ++i) {
            rest.insert(at + i, moved[i]);
        }
        mappings = rest;
        break;
    }
    }
    return mappings != before;
}

PixelRect bounds(const QList<PixelRect>& rects) {
    if (rects.isEmpty()) {
        return {};
    }
    // Starts from the first rectangle rather than zero, so a union away from the origin does not
    // stretch to it. Example: {0,0,100,50} and {200,10,50,100} give {0,0,250,110}.
    Wide left = rects.first().x;
    Wide top = rects.first().y;
    Wide right = Wide(rects.first().x) + rects.first().w;
    Wide bottom = Wide(rects.first().y) + rects.first().h;
    for (const PixelRect& r : rects) {
        left = std::min(left, Wide(r.x));
        top = std::min(top, Wide(r.y));
        right = std::max(right, Wide(r.x) + r.w);
        bottom = std::max(bottom, Wide(r.y) + r.h);
    }
    return {PixelMath::clamp(left), PixelMath::clamp(top), PixelMath::clamp(right - left),
            PixelMath::clamp(bottom - top)};
}

QList<PixelRect> alignedAmong(const QList<PixelRect>& rects, Alignment alignment) {
    const PixelRect b = bounds(rects);
    QList<PixelRect> result;
    for (PixelRect r : rects) {
        switch (alignment) {
        case Alignment::left: r.x = b.x; break;
        // Centring truncates toward zero: a union at x 0 with width 250 and a rectangle with w 50
        // give x 100.
        case Alignment::horizontalCenter: r.x = PixelMath::clamp(Wide(b.x) + (Wide(b.w) - r.w) / 2); break;
        case Alignment::right: r.x = PixelMath::clamp(Wide(b.x) + b.w - r.w); break;
        case Alignment::top: r.y = b.y; break;
        case Alignment::verticalCenter: r.y = PixelMath::clamp(Wide(b.y) + (Wide(b.h) - r.h) / 2); break;
        case Alignment::bottom: r.y = PixelMath::clamp(Wide(b.y) + b.h - r.h); break;
        }
        result.append(r);
    }
    return result;
}

QList<PixelRect> distributed(const QList<PixelRect>& rects, bool horizontally) {
    const qint64 n = rects.size();
    if (n < 3) {
        return rects;
    }
    const auto start = [horizontally](const PixelRect& r) { return horizontally ? r.x : r.y; };
    const auto extent = [horizontally](const PixelRect& r) { return horizontally ? r.w : r.h; };
    QList<qint64> order;
    for (qint64 i = 0; i < n; ++i) {
        order.append(i);
    }
    // Indices are sorted by start along the axis. The sort is stable, so rectangles starting at
    // the same place keep their input order.
    std::stable_sort(order.begin(), order.end(),
                     [&](qint64 a, qint64 b) { return start(rects[a]) < start(rects[b]); });
    const PixelRect& first = rects[order.first()];
    Wide end = Wide(start(first)) + extent(first);  // the far edge of the one that ends last
    Wide sizes = 0;
    for (const PixelRect& r : rects) {
        end = std::max(end, Wide(start(r)) + extent(r));
        sizes += extent(r);
    }
    const Wide from = start(first);
    // Free space between the rectangles; it is negative when they overlap more than they leave
    // room.
    const Wide gaps = end - from - sizes;
    QList<PixelRect> result = rects;
    Wide at = from;
    // Example: widths 100 at x 0, 150 and 400 give end 500, sizes 300 and gaps 200, so the
    // positions are 0, 200 and 400. With gaps 201 the shares are 100 and then 201, giving gaps of
    // 100 and 101.
    for (qint64 k = 0; k < n; ++k) {
        const qint64 i = order[k];
        // Gap k is the total of the gaps so far, truncated: the gaps differ by one at most.
        const Wide position = at + gaps * k / (n - 1);
        (horizontally ? result[i].x : result[i].y) = PixelMath::clamp(position);
        // `at` adds up the extents placed so far, so each rectangle starts after the ones before
        // it plus its share of the gaps.
        at += extent(rects[i]);
    }
    return result;
}

}  // namespace tavorin::CanvasEditorArrangement
