// The editor's arithmetic: framing, zoom steps, snapping, handles, alignment and drawing order.
#include "views/canvas_editor_arrangement.h"
#include "views/canvas_editor_handles.h"
#include "views/canvas_editor_metrics.h"
#include "views/canvas_editor_pixel_math.h"
#include "views/canvas_editor_snapping.h"

#include "support/store_fixtures.h"

#include <gtest/gtest.h>

namespace tavorin {
namespace {

using testing::makeCanvas;
using testing::makeMapping;

// 2^40 canvas pixels, a coordinate far outside any real layout, used by the hostile cases.
constexpr qint64 kTwoTo40 = qint64(1) << 40;

// The canvas is fitted at 0.88 of the tighter side. 0.88 × 1000 / 1920 ≈ 0.458 is below 0.88 × 600
// / 1080 ≈ 0.489, so the width decides, giving 880 × 495 centred at ((1000 − 880) / 2, (600 − 495)
// / 2) = (60, 52.5).
TEST(CanvasEditorMetrics, FitsAndCentresTheCanvas) {
    const CanvasEditorMetrics m =
        CanvasEditorMetrics::compute(1000, 600, makeCanvas(1920, 1080), {}, CanvasZoom{});
    EXPECT_NEAR(m.scale, 0.88 * 1000.0 / 1920.0, 1e-12);
    EXPECT_NEAR(m.scaledW, 880, 1e-9);
    EXPECT_NEAR(m.scaledH, 495, 1e-9);
    EXPECT_NEAR(m.offsetX, 60, 1e-9);
    EXPECT_NEAR(m.offsetY, 52.5, 1e-9);
}

// The bounds join the canvas (0…1920) and the mapping (−960…0) into x −960 with width 2880.
// Show-all fits those bounds at 0.85: 0.85 × 1000 / 2880 ≈ 0.295, which is below 0.85 × 600 /
// 1080. The bounds are 850 wide and start at 75, and the canvas origin lies 960 canvas pixels to
// the right, near 358.3.
TEST(CanvasEditorMetrics, ShowAllFitsObjectsOutsideTheCanvas) {
    const Canvas canvas = makeCanvas(1920, 1080);
    const QList<Mapping> mappings{makeMapping(canvas.id, {}, {-960, 0, 960, 1080})};
    EXPECT_EQ(CanvasEditorMetrics::allObjectsBounds(canvas, mappings), (CanvasBounds{-960, 0, 2880, 1080}));
    CanvasZoom zoom;
    zoom.showEverything();
    const CanvasEditorMetrics m = CanvasEditorMetrics::compute(1000, 600, canvas, mappings, zoom);
    EXPECT_NEAR(m.scale, 0.85 * 1000.0 / 2880.0, 1e-12);
    EXPECT_NEAR(m.offsetX, 75 + m.scale * 960, 1e-9);
    EXPECT_NEAR(m.offsetX, 358.3, 0.1);
}

// A 0 × 0 canvas with mappings at 2^40 and at the int64 limits must still give a finite positive
// scale and finite offsets, in both fit and show-all modes. The zero width is reported as canvas
// width 1.
TEST(CanvasEditorMetrics, HostileLayoutsStayFinite) {
    Canvas empty = makeCanvas(0, 0);
    const QList<Mapping> far{makeMapping(empty.id, {}, {-kTwoTo40, kTwoTo40, kTwoTo40, 5}),
                             makeMapping(empty.id, {}, {INT64_MAX, INT64_MIN, INT64_MAX, INT64_MAX})};
    CanvasZoom zoom;
    for (bool showAll : {false, true}) {
        zoom.showAll = showAll;
        const CanvasEditorMetrics m = CanvasEditorMetrics::compute(800, 400, empty, far, zoom);
        EXPECT_TRUE(std::isfinite(m.scale) && m.scale > 0);
        EXPECT_TRUE(std::isfinite(m.offsetX) && std::isfinite(m.offsetY));
        EXPECT_EQ(m.canvasW, 1);
    }
}

struct ZoomCase {
    double from;
    double delta;
    double expected;
    const char* label;
};

// adjust adds the delta, clamps the result to 0.1…8.0 and leaves show-all. A zoom scale of 0 steps
// as if it were 1.0, so both end at 1.25, and 0.25 − 0.25 = 0 is raised to 0.1. The label is the
// scale as a percentage, Fit by default, or All after showEverything.
TEST(CanvasZoom, MagnifierStepsAndClamps) {
    const ZoomCase cases[] = {
        {0, +0.25, 1.25, "125%"}, {0, -0.25, 0.75, "75%"},  {8.0, +0.25, 8.0, "800%"},
        {0.25, -0.25, 0.1, "10%"}, {0.1, -0.25, 0.1, "10%"}, {1.0, +0.25, 1.25, "125%"},
    };
    for (const ZoomCase& c : cases) {
        CanvasZoom zoom;
        zoom.showAll = true;
        zoom.zoomScale = c.from;
        zoom.adjust(c.delta);
        EXPECT_DOUBLE_EQ(zoom.zoomScale, c.expected) << c.from << " " << c.delta;
        EXPECT_FALSE(zoom.showAll);
        EXPECT_EQ(zoom.label(), QString::fromLatin1(c.label));
    }
    CanvasZoom zoom;
    EXPECT_EQ(zoom.label(), QStringLiteral("Fit"));
    zoom.showEverything();
    EXPECT_EQ(zoom.label(), QStringLiteral("All"));
}

// The second argument divides the first before rounding. 1e300 / 1e-300 and 5 / 0 are not finite
// and give 0, while 1e20 comes back as 4 × 10^18 instead of overflowing qint64.
TEST(PixelMath, RoundsHalvesAwayFromZero) {
    EXPECT_EQ(PixelMath::roundedPixels(0.5, 1), 1);
    EXPECT_EQ(PixelMath::roundedPixels(-0.5, 1), -1);
    EXPECT_EQ(PixelMath::roundedPixels(0.49, 1), 0);
    EXPECT_EQ(PixelMath::roundedPixels(1e20, 1), 4000000000000000000);
    EXPECT_EQ(PixelMath::roundedPixels(1e300, 1e-300), 0);  // not a finite distance
    EXPECT_EQ(PixelMath::roundedPixels(5, 0), 0);
}

// When snap lines tie at the same distance, the guide may be any of the listed sets.
struct MoveCase {
    PixelRect moved;
    qint64 expectedX;
    std::vector<std::vector<qint64>> allowedGuides;  // any one of these
};

// The threshold here is 8 pixels, and strict. A 30-wide rectangle at 46 snaps its left edge 4 onto
// 50. At 42 with width 100, its left, centre and right (42, 92, 142) are each exactly 8 from 50,
// 100 and 150, so it stays. At 46 all three are 4 away, so x becomes 50 with any of those guides.
// A 10-wide one at 1913 has its centre 1918 only 2 from the edge 1920, closer than its right edge
// 1923, so x becomes 1915.
TEST(CanvasEditorSnapping, SnapsAMovedRectangleWithAStrictThreshold) {
    const Canvas canvas = makeCanvas(1920, 1080);
    const SnapTargets targets = SnapTargets::make(canvas, {}, {});
    const MoveCase cases[] = {
        {{46, 515, 30, 10}, 50, {{50}}},
        {{42, 515, 100, 10}, 42, {{}}},
        {{46, 515, 100, 10}, 50, {{50}, {100}, {150}}},
        {{1913, 515, 10, 10}, 1915, {{1920}}},
    };
    for (const MoveCase& c : cases) {
        const SnapResult r = CanvasEditorSnapping::snapPosition(c.moved, targets);
        EXPECT_EQ(r.rect.x, c.expectedX) << c.moved.x << " w " << c.moved.w;
        EXPECT_EQ(r.rect.w, c.moved.w);
        EXPECT_NE(std::find(c.allowedGuides.begin(), c.allowedGuides.end(), r.guides.vertical),
                  c.allowedGuides.end())
            << c.moved.x;
        EXPECT_TRUE(r.guides.horizontal.empty());  // 515 … 525 is clear of 500, 540 and 550
    }
}

// The other mapping's left edge is 623. Right edges 616 and 630 are 7 away and snap onto it, while
// 615 and 631 are 8 away and stay. Only the right edge moves, and a vertical guide appears exactly
// when it snapped.
TEST(CanvasEditorSnapping, ResizedEdgeSnapsToAnotherMappingWithinSevenPixels) {
    const Canvas canvas = makeCanvas(1920, 1080);
    const Mapping other = makeMapping(canvas.id, {}, {623, 300, 100, 100});
    const SnapTargets targets = SnapTargets::make(canvas, {other}, {});
    const struct {
        qint64 right;
        qint64 expectedRight;
    } cases[] = {{616, 623}, {630, 623}, {615, 615}, {631, 631}};
    for (const auto& c : cases) {
        const PixelRect rect{520, 315, c.right - 520, 20};
        const SnapResult r = CanvasEditorSnapping::snapEdges(rect, HandlePosition::rightCenter, targets);
        EXPECT_EQ(r.rect.x + r.rect.w, c.expectedRight) << c.right;
        EXPECT_EQ(r.rect.x, 520);
        EXPECT_EQ(r.guides.vertical.empty(), c.expectedRight == c.right);
    }
}

TEST(CanvasEditorSnapping, TargetsCoverCanvasLinesGridAndOtherMappings) {
    const Canvas canvas = makeCanvas(210, 90);
    const Mapping moving = makeMapping(canvas.id, {}, {5, 5, 10, 10});
    const Mapping other = makeMapping(canvas.id, {}, {7, 3, 11, 21});
    const SnapTargets t = SnapTargets::make(canvas, {moving, other}, moving.id);
    EXPECT_EQ(t.x.all(), (std::vector<qint64>{0, 7, 12, 18, 50, 52, 100, 105, 150, 157, 200, 210}));
    EXPECT_EQ(t.y.all(), (std::vector<qint64>{0, 3, 13, 22, 24, 45, 50, 67, 90}));
    EXPECT_EQ(CanvasEditorSnapping::nearestSnap(15, t.x), 12);  // 12 and 18 are equally near: the lower wins
    EXPECT_EQ(CanvasEditorSnapping::nearestSnap(60, t.x), std::nullopt);
}

// At equal distance a canvas line or another mapping's edge or centre wins over a grid line; the
// snap distance in canvas pixels follows the zoom (8 view points).
TEST(CanvasEditorSnapping, CanvasAndMappingLinesWinOverTheGridAtEqualDistance) {
    const Canvas canvas = makeCanvas(1920, 1080);
    const Mapping other = makeMapping(canvas.id, {}, {56, 600, 100, 100});  // left edge 56
    const SnapTargets targets = SnapTargets::make(canvas, {other}, {});
    const SnapResult moved = CanvasEditorSnapping::snapPosition({53, 515, 20, 10}, targets);
    EXPECT_EQ(moved.rect.x, 56);  // 3 from 50 and 3 from 56
    // Only the winning line is reported as a guide, not the grid line at the same distance.
    EXPECT_EQ(moved.guides.vertical, std::vector<qint64>{56});
    EXPECT_EQ(CanvasEditorSnapping::nearestSnap(53, targets.x), 56);
    const SnapResult resized =  // the right edge 103: 3 from the grid and from the other's centre
        CanvasEditorSnapping::snapEdges({0, 0, 103, 20}, HandlePosition::rightCenter, targets);
    // The right-centre resize changes only the width, from 103 to 106, and x stays 0.
    EXPECT_EQ(resized.rect.w, 106);
    // The threshold is 8 divided by the zoom scale, rounded: 8 / 0.5 = 16, 8 / 0.3 ≈ 26.7 gives
    // 27, and 8 / 4 = 2.
    EXPECT_EQ(CanvasEditorSnapping::thresholdAt(1.0), 8);
    EXPECT_EQ(CanvasEditorSnapping::thresholdAt(0.5), 16);
    EXPECT_EQ(CanvasEditorSnapping::thresholdAt(0.3), 27);
    EXPECT_EQ(CanvasEditorSnapping::thresholdAt(4.0), 2);
}

// Ten thousand mappings at the int64 edges, and a rectangle INT64_MAX high, must snap without
// overflow. The moved rectangle keeps its width.
TEST(CanvasEditorSnapping, HostileCoordinatesSnapWithoutOverflow) {
    Canvas huge = makeCanvas(INT64_MAX, kTwoTo40);
    QList<Mapping> mappings;
    for (int i = 0; i < 10000; ++i) {
        mappings.append(makeMapping(huge.id, {}, {INT64_MAX - i, -kTwoTo40 + i, INT64_MAX, kTwoTo40}));
    }
    const SnapTargets t = SnapTargets::make(huge, mappings, {});
    const SnapResult r = CanvasEditorSnapping::snapPosition({INT64_MAX - 3, INT64_MIN + 2, 100, INT64_MAX}, t);
    EXPECT_EQ(r.rect.w, 100);
    // 2^40 × 1000 is a multiple of 50 lying three pixels below x, so x snaps onto it.
    const SnapResult grid = CanvasEditorSnapping::snapPosition({kTwoTo40 * 1000 + 3, 0, 10, 10}, t);
    EXPECT_EQ(grid.rect.x, kTwoTo40 * 1000);  // a grid line, found without listing the grid
    const SnapResult edge =
        CanvasEditorSnapping::snapEdges({-kTwoTo40, -kTwoTo40, INT64_MAX, 1}, HandlePosition::bottomRight, t);
    EXPECT_GE(edge.rect.w, 10);
    EXPECT_GE(edge.rect.h, 10);
}

// resized moves the dragged edges by dx and dy and keeps each side at least 10. Dragging top-left
// 150 to the right would leave width −50, so the width stays 10 and x follows to 150. Bottom-right
// dragged 150 to the left keeps x 0 and width 10. Edge handles ignore the other axis: top centre
// drops dx 99, left centre drops dy 99. A right-edge drag of INT64_MAX saturates the width at
// INT64_MAX instead of wrapping.
TEST(CanvasEditorHandles, ResizeKeepsTheMinimumAndPushesTheOrigin) {
    const struct {
        HandlePosition handle;
        qint64 dx, dy;
        PixelRect expected;
    } cases[] = {
        {HandlePosition::topLeft, 150, 0, {150, 0, 10, 100}},
        {HandlePosition::bottomRight, -150, 20, {0, 0, 10, 120}},
        {HandlePosition::topCenter, 99, 30, {0, 30, 100, 70}},
        {HandlePosition::leftCenter, -5, 99, {-5, 0, 105, 100}},
        {HandlePosition::rightCenter, INT64_MAX, 0, {0, 0, INT64_MAX, 100}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CanvasEditorHandles::resized({0, 0, 100, 100}, c.handle, c.dx, c.dy), c.expected)
            << static_cast<int>(c.handle);
    }
}

// At the centre (103, 103) of a 6 × 6 rectangle several hit squares overlap, and right centre, the
// later one, wins. (94, 94) falls only in the top-left square, and a far point hits none. Side
// handles get one-axis resize cursors, and the bottom-left corner gets the cross.
TEST(CanvasEditorHandles, LaterHandleWinsWhereHitSquaresOverlap) {
    const QRectF tiny(100, 100, 6, 6);  // every hit square overlaps the others
    EXPECT_EQ(CanvasEditorHandles::hit({103, 103}, tiny), HandlePosition::rightCenter);
    EXPECT_EQ(CanvasEditorHandles::hit({94, 94}, tiny), HandlePosition::topLeft);
    EXPECT_EQ(CanvasEditorHandles::hit({300, 300}, tiny), std::nullopt);
    EXPECT_EQ(CanvasEditorHandles::cursor(HandlePosition::topCenter), Qt::SizeVerCursor);
    EXPECT_EQ(CanvasEditorHandles::cursor(HandlePosition::leftCenter), Qt::SizeHorCursor);
    EXPECT_EQ(CanvasEditorHandles::cursor(HandlePosition::bottomLeft), Qt::CrossCursor);
}

// Centring halves the spare space and truncates toward zero: (1920 − 101) / 2 = 909.5 gives 909,
// and (1920 − 2001) / 2 = −40.5 gives −40, not −41. Right alignment puts x at 1920 − 100. Only the
// aligned coordinate changes; the size and the other coordinate stay.
TEST(CanvasEditorArrangement, AlignmentTruncatesTowardZero) {
    using CanvasEditorArrangement::Alignment;
    const Canvas canvas = makeCanvas(1920, 1080);
    const struct {
        qint64 w;
        Alignment alignment;
        qint64 expectedX;
    } cases[] = {
        {101, Alignment::horizontalCenter, 909}, {2000, Alignment::horizontalCenter, -40},
        {2001, Alignment::horizontalCenter, -40}, {100, Alignment::right, 1820},
        {100, Alignment::left, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CanvasEditorArrangement::aligned({7, 9, c.w, 50}, c.alignment, canvas),
                  (PixelRect{c.expectedX, 9, c.w, 50}))
            << c.w;
    }
    // Vertically, (1080 − 51) / 2 = 514.5 gives 514, and bottom alignment puts y at 1080 − 51 =
    // 1029.
    EXPECT_EQ(CanvasEditorArrangement::aligned({7, 9, 10, 51}, Alignment::verticalCenter, canvas),
              (PixelRect{7, 514, 10, 51}));
    EXPECT_EQ(CanvasEditorArrangement::aligned({7, 9, 10, 51}, Alignment::bottom, canvas),
              (PixelRect{7, 1029, 10, 51}));
}

// Fill takes the whole canvas. Centre keeps the size and centres it: (1920 − 101) / 2 gives 909
// and (1080 − 11) / 2 gives 534. Native takes the source's 1280 × 721 and centres that, at x 320
// and y (1080 − 721) / 2 = 179.5, which gives 179. Native without a source gives no rectangle.
TEST(CanvasEditorArrangement, PlacementFillCenterNative) {
    using CanvasEditorArrangement::Placement;
    const Canvas canvas = makeCanvas(1920, 1080);
    const Source source = testing::makeSource(QStringLiteral("Cam"), SourceType::camera, 1280, 721);
    const PixelRect r{5, 5, 101, 11};
    EXPECT_EQ(CanvasEditorArrangement::placed(r, Placement::fill, canvas, nullptr), (PixelRect{0, 0, 1920, 1080}));
    EXPECT_EQ(CanvasEditorArrangement::placed(r, Placement::center, canvas, nullptr), (PixelRect{909, 534, 101, 11}));
    EXPECT_EQ(CanvasEditorArrangement::placed(r, Placement::native, canvas, &source), (PixelRect{320, 179, 1280, 721}));
    EXPECT_EQ(CanvasEditorArrangement::placed(r, Placement::native, canvas, nullptr), std::nullopt);
}

// Ids in list order, for comparing stacking orders.
QList<QUuid> ids(const QList<Mapping>& mappings) {
    QList<QUuid> result;
    for (const Mapping& m : mappings) {
        result.append(m.id);
    }
    return result;
}

// a and c sit on canvas one, b and d on canvas two, interleaved. Forward and backward change
// nothing when the adjacent mapping in the list is on another canvas. To front places the mapping
// after the last one of its canvas (b after d; a after c, before d), and to back places it before
// the first (d before b, c before a). An unknown id leaves the list unchanged.
TEST(CanvasEditorArrangement, OrderStaysAmongTheCanvasMappings) {
    using CanvasEditorArrangement::Order;
    const QUuid one = QUuid::createUuid();
    const QUuid two = QUuid::createUuid();
    const Mapping a = makeMapping(one, {}, {});
    const Mapping b = makeMapping(two, {}, {});
    const Mapping c = makeMapping(one, {}, {});
    const Mapping d = makeMapping(two, {}, {});
    const QList<Mapping> start{a, b, c, d};
    const struct {
        QUuid id;
        Order order;
        QList<QUuid> expected;
    } cases[] = {
        {a.id, Order::forward, {a.id, b.id, c.id, d.id}},   // neighbour on another canvas
        {c.id, Order::backward, {a.id, b.id, c.id, d.id}},
        {b.id, Order::forward, {a.id, b.id, c.id, d.id}},
        {b.id, Order::toFront, {a.id, c.id, d.id, b.id}},
        {a.id, Order::toFront, {b.id, c.id, a.id, d.id}},
        {d.id, Order::toBack, {a.id, d.id, b.id, c.id}},
        {c.id, Order::toBack, {c.id, a.id, b.id, d.id}},
        {QUuid::createUuid(), Order::toFront, {a.id, b.id, c.id, d.id}},
    };
    for (const auto& k : cases) {
        QList<Mapping> list = start;
        CanvasEditorArrangement::reorder(list, k.id, k.order);
        EXPECT_EQ(ids(list), k.expected) << static_cast<int>(k.order);
    }
    QList<Mapping> only{b, a};
    CanvasEditorArrangement::reorder(only, b.id, Order::toFront);
    EXPECT_EQ(ids(only), (QList<QUuid>{a.id, b.id}));  // the only one of its canvas goes last
}


// The bounds run from x 10 to 350 (300 + 50) and from y 10 to 210 (200 + 10). Centring among them
// uses the bounds' centre 180: 180 − 50 = 130, 180 − 25 = 155, and 180 − 15.5 gives 164. Bottom
// alignment puts each bottom at 210. Results keep the input order.
TEST(CanvasEditorArrangement, GroupsAlignAmongThemselvesAndDistributeEvenly) {
    using CanvasEditorArrangement::Alignment;
    const QList<PixelRect> rects{{10, 10, 100, 50}, {300, 40, 50, 100}, {120, 200, 31, 10}};
    EXPECT_EQ(CanvasEditorArrangement::bounds(rects), (PixelRect{10, 10, 340, 200}));
    EXPECT_EQ(CanvasEditorArrangement::alignedAmong(rects, Alignment::left),
              (QList<PixelRect>{{10, 10, 100, 50}, {10, 40, 50, 100}, {10, 200, 31, 10}}));
    EXPECT_EQ(CanvasEditorArrangement::alignedAmong(rects, Alignment::horizontalCenter),
              (QList<PixelRect>{{130, 10, 100, 50}, {155, 40, 50, 100}, {164, 200, 31, 10}}));
    EXPECT_EQ(CanvasEditorArrangement::alignedAmong(rects, Alignment::bottom),
              (QList<PixelRect>{{10, 160, 100, 50}, {300, 110, 50, 100}, {120, 200, 31, 10}}));
    // Widths 100 + 31 + 50 over 10 … 350 leave 159 pixels: gaps of 79 and 80.
    EXPECT_EQ(CanvasEditorArrangement::distributed(rects, true),
              (QList<PixelRect>{{10, 10, 100, 50}, {300, 40, 50, 100}, {189, 200, 31, 10}}));
    // The outer rectangles stay and the one between them moves, while the list keeps its input
    // order. With only two rectangles nothing lies between them, so they come back unchanged.
    EXPECT_EQ(CanvasEditorArrangement::distributed(rects.mid(0, 2), true), rects.mid(0, 2));
}

// a, b, d and e share canvas one; c is on canvas two. Selected mappings keep their relative order:
// to front puts a and d after e, and to back puts b and e before a. a and b forward, or d and e
// backward, meet c on the other canvas and change nothing. a and d forward each pass their next
// neighbour, b and e.
TEST(CanvasEditorArrangement, SelectedMappingsMoveInTheStackTogether) {
    using CanvasEditorArrangement::Order;
    const QUuid one = QUuid::createUuid();
    const QUuid two = QUuid::createUuid();
    const Mapping a = makeMapping(one, {}, {});
    const Mapping b = makeMapping(one, {}, {});
    const Mapping c = makeMapping(two, {}, {});
    const Mapping d = makeMapping(one, {}, {});
    const Mapping e = makeMapping(one, {}, {});
    const QList<Mapping> start{a, b, c, d, e};
    const struct {
        QList<QUuid> selected;
        Order order;
        QList<QUuid> expected;
    } cases[] = {
        {{a.id, d.id}, Order::toFront, {b.id, c.id, e.id, a.id, d.id}},
        {{b.id, e.id}, Order::toBack, {b.id, e.id, a.id, c.id, d.id}},
        {{a.id, b.id}, Order::forward, {a.id, b.id, c.id, d.id, e.id}},  // c is on another canvas
        {{d.id, e.id}, Order::backward, {a.id, b.id, c.id, d.id, e.id}},
        {{a.id, d.id}, Order::forward, {b.id, a.id, c.id, e.id, d.id}},
    };
    for (const auto& k : cases) {
        QList<Mapping> list = start;
        CanvasEditorArrangement::reorder(list, k.selected, k.order);
        EXPECT_EQ(ids(list), k.expected) << static_cast<int>(k.order);
    }
}

}  // namespace
}  // namespace tavorin
