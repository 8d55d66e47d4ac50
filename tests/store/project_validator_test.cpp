/*
 * Checks ProjectValidator::validate and ProjectValidator::fits by building small projects from the
 * store fixtures. Each test compares the whole ordered issue list with ValidationIssue values
 * built by hand, so both which issues appear and their order are pinned. ServedCanvas supplies a
 * routed canvas that is itself clean, so each case sees only the issue under test. WallProject
 * adds turned outputs, an edge blend and two splits sharing outputs. The last test applies the
 * single fix offered for the first issue, round by round, until validation comes back empty.
 */
#include "store/project_validator.h"
#include "store/quick_fix.h"

#include "support/store_fixtures.h"

#include <gtest/gtest.h>

#include <limits>

using namespace tavorin;
using namespace tavorin::testing;

namespace {

// Extremes for rect coordinates, used to show that bound and overlap checks report position plus
// size past qint64 instead of wrapping it into range.
constexpr qint64 kMax = std::numeric_limits<qint64>::max();
constexpr qint64 kMin = std::numeric_limits<qint64>::min();

using Issues = QList<ValidationIssue>;
using Kind = ValidationIssue::Kind;

// A project with one 1920 x 1080 canvas routed to an output without resolution, so the
// canvas itself raises no issue, and one source to map.
struct ServedCanvas {
    Project project = makeProject();
    Canvas canvas = makeCanvas(1920, 1080);
    Source source = makeSource(QStringLiteral("Feed"), SourceType::ndi);
    // An output without resolution makes its route raise no resolution mismatch, whatever the
    // canvas size.
    Output output = makeOutput(std::nullopt);

    ServedCanvas() {
        project.canvases << canvas;
        project.sources << source;
        project.outputs << output;
        project.routes << makeRoute(canvas.id, output.id);
    }
    PixelSize size() const { return {canvas.pixelWidth, canvas.pixelHeight}; }
};

}  // namespace

TEST(ProjectValidator, EmptyProjectHasNoIssues) {
    EXPECT_EQ(ProjectValidator::validate(makeProject()), Issues{});
}

TEST(ProjectValidator, ListsIssuesStepByStepInRecordOrder) {
    Project p = makeProject();
    const Canvas zeroWide = makeCanvas(0, 1080);
    const Canvas unserved = makeCanvas(100, 100);
    const Canvas wall = makeCanvas(1920, 1080);
    p.canvases << zeroWide << unserved << wall;
    Source empty = makeSource(QStringLiteral("Empty"), SourceType::ndi, 0, 0);
    Source picture = makeSource(QStringLiteral("Picture"), SourceType::placeholder);
    picture.placeholderStyle = PlaceholderStyle::image;
    p.sources << empty << picture;
    // badResolution is reported for its own zero width but, routed nowhere, never for a mismatch.
    const Output badResolution = makeOutput(PixelSize{0, 1080});
    const Output noResolution = makeOutput(std::nullopt);
    const Output wide = makeOutput(PixelSize{1920, 1200});
    p.outputs << badResolution << noResolution << wide;
    const QUuid missing = QUuid::createUuid();
    const Mapping noCanvas = makeMapping(missing, picture.id, {0, 0, 10, 10});
    const Mapping noSource = makeMapping(wall.id, missing, {5, 5, 1920, 1080});
    const Mapping flat = makeMapping(wall.id, picture.id, {0, 0, 0, 10});
    const Mapping shifted = makeMapping(wall.id, picture.id, {1, 0, 1920, 1080});
    p.mappings << noCanvas << noSource << flat << shifted;
    const CanvasOutputRoute fine = makeRoute(zeroWide.id, noResolution.id);
    const CanvasOutputRoute toNoCanvas = makeRoute(missing, noResolution.id);
    const CanvasOutputRoute toNoOutput = makeRoute(wall.id, missing);
    // wide is checked against every canvas region that drives it: the whole 1920x1080 canvas
    // through this route and the 960x1080 half segment below, so it is reported twice with
    // different expected sizes.
    const CanvasOutputRoute toWide = makeRoute(wall.id, wide.id);
    p.routes << fine << toNoCanvas << toNoOutput << toWide;
    // orphanSplit names no canvas, so its segment raises nothing further, though it names wide
    // with a 1x1 rect.
    const WallSplit orphanSplit = makeSplit(missing, {makeSegment({0, 0, 1, 1}, wide.id)});
    const SplitSegment lost = makeSegment({0, 0, 960, 1080}, missing);
    const SplitSegment outside = makeSegment({2000, 0, 10, 10}, noResolution.id);
    const SplitSegment half = makeSegment({0, 0, 960, 1080}, wide.id);
    // Within split, each segment's own issues come in segment order. lost lacks an output, outside
    // starts at x = 2000 past the 1920 width, and half drives wide at 960x1080 against 1920x1200.
    // The overlap of lost and half is listed after all of them, and outside overlaps neither.
    const WallSplit split = makeSplit(wall.id, {lost, outside, half});
    p.splits << orphanSplit << split;

    // Issues are grouped by record list (canvases, sources, outputs, mappings, routes, splits) and
    // follow record order within a list. unserved is the only canvas reported unserved, as
    // zeroWide is routed by fine and wall by toWide. noSource gets both a missing source and out
    // of bounds (5 + 1920 > 1920), while noCanvas gets only its missing canvas. flat is invalid
    // only, not also out of bounds.
    const Issues expected = {
        ValidationIssue::canvasDimensionNonPositive(zeroWide.id, 0, 1080),
        ValidationIssue::canvasMissingOutput(unserved.id),
        ValidationIssue::sourceDimensionNonPositive(empty.id, 0, 0),
        ValidationIssue::sourcePlaceholderImageMissing(picture.id),
        ValidationIssue::outputResolutionInvalid(badResolution.id, 0, 1080),
        ValidationIssue::mappingMissingCanvas(noCanvas.id, missing),
        ValidationIssue::mappingMissingSource(noSource.id, missing),
        ValidationIssue::mappingOutOfBounds(noSource.id, wall.id, noSource.rect, {1920, 1080}),
        ValidationIssue::mappingRectInvalid(flat.id, flat.rect),
        ValidationIssue::mappingOutOfBounds(shifted.id, wall.id, shifted.rect, {1920, 1080}),
        ValidationIssue::routeMissingCanvas(toNoCanvas.id, missing),
        ValidationIssue::routeMissingOutput(toNoOutput.id, missing),
        ValidationIssue::outputResolutionMismatch(wide.id, {1920, 1080}, {1920, 1200}),
        ValidationIssue::splitMissingCanvas(orphanSplit.id, missing),
        ValidationIssue::splitSegmentMissingOutput(split.id, lost.id, missing),
        ValidationIssue::splitSegmentOutOfBounds(split.id, outside.id, outside.rect, {1920, 1080}),
        ValidationIssue::outputResolutionMismatch(wide.id, {960, 1080}, {1920, 1200}),
        ValidationIssue::splitSegmentsOverlap(split.id, lost.id, half.id),
    };
    EXPECT_EQ(ProjectValidator::validate(p), expected);
}

TEST(ProjectValidator, FitRuleAcceptsEqualSizesAndScaledShapes) {
    struct Case {
        PixelSize resolution;
        PixelSize target;
        bool fits;
    };
    // Sizes fit when equal or when one is a uniform scale of the other: 1920x1080 doubles to
    // 3840x2160, while 3840x2160 to 7680x2160 scales the width alone. The shape test has a
    // tolerance: 1366x768 fits 1920x1080, and 1009x1000 fits 1000x1000 while 1010x1000 does not.
    // Equal sizes fit even with a zero side, 0x1080 does not scale to 0x2160, and a negative side
    // never fits.
    const QList<Case> cases = {
        {{1920, 1080}, {3840, 2160}, true},    {{1920, 1080}, {1920, 1200}, false},
        {{3840, 2160}, {7680, 2160}, false},   {{1366, 768}, {1920, 1080}, true},
        {{1009, 1000}, {1000, 1000}, true},    {{1010, 1000}, {1000, 1000}, false},
        {{0, 1080}, {0, 1080}, true},          {{0, 1080}, {0, 2160}, false},
        {{-1920, -1080}, {1920, 1080}, false}, {{1920, 1080}, {-1920, -1080}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ProjectValidator::fits(c.resolution, c.target), c.fits)
            << c.resolution.w << "x" << c.resolution.h << " against " << c.target.w << "x"
            << c.target.h;
    }
}

TEST(ProjectValidator, MappingPlacementIsCheckedAgainstItsCanvas) {
    struct Case {
        PixelRect rect;
        bool allowOverflow;
        std::optional<Kind> issue;
    };
    // Every case sits on the 1920x1080 canvas of ServedCanvas: touching the right or bottom edge
    // exactly is inside, one pixel further is out. allowOverflow silences only out of bounds, as a
    // zero width is still invalid. kMax - 10 + 100 and kMax + kMax exceed qint64, and a kMin start
    // is negative, yet each is reported.
    const QList<Case> cases = {
        {{0, 0, 1920, 1080}, false, std::nullopt},
        {{1, 0, 1920, 1080}, false, Kind::mappingOutOfBounds},
        {{0, 1, 1920, 1080}, false, Kind::mappingOutOfBounds},
        {{-1, 0, 10, 10}, false, Kind::mappingOutOfBounds},
        {{100, 50, 2000, 1200}, false, Kind::mappingOutOfBounds},
        {{-100, 0, 1920, 1080}, true, std::nullopt},
        {{0, 0, 0, 100}, true, Kind::mappingRectInvalid},
        {{0, 0, 10, -5}, false, Kind::mappingRectInvalid},
        {{kMax - 10, 0, 100, 10}, false, Kind::mappingOutOfBounds},
        {{0, kMax, 1, kMax}, false, Kind::mappingOutOfBounds},
        {{kMin, kMin, kMax, kMax}, false, Kind::mappingOutOfBounds},
        {{kMax - 10, 0, 100, 10}, true, std::nullopt},
    };
    for (const Case& c : cases) {
        ServedCanvas served;
        const Mapping mapping =
            makeMapping(served.canvas.id, served.source.id, c.rect, c.allowOverflow);
        served.project.mappings << mapping;
        Issues expected;
        if (c.issue == Kind::mappingOutOfBounds) {
            expected << ValidationIssue::mappingOutOfBounds(mapping.id, served.canvas.id, c.rect,
                                                            served.size());
        } else if (c.issue == Kind::mappingRectInvalid) {
            expected << ValidationIssue::mappingRectInvalid(mapping.id, c.rect);
        }
        EXPECT_EQ(ProjectValidator::validate(served.project), expected)
            << ::testing::PrintToString(c.rect);
    }
}

TEST(ProjectValidator, MappingWithNothingToReferIsReportedOnceAtTheCanvas) {
    Project p = makeProject();
    // The rect would be both invalid and out of bounds, and the source is missing too, yet a
    // mapping whose canvas is gone raises nothing beyond that.
    const Mapping mapping = makeMapping(QUuid::createUuid(), QUuid::createUuid(), {-5, -5, 0, 0});
    p.mappings << mapping;
    EXPECT_EQ(ProjectValidator::validate(p),
              Issues{ValidationIssue::mappingMissingCanvas(mapping.id, mapping.canvasId)});
}

TEST(ProjectValidator, RouteToMissingOutputStillServesItsCanvas) {
    Project p = makeProject();
    const Canvas canvas = makeCanvas(1920, 1080);
    // A route serves its canvas even when its output is absent, so no canvasMissingOutput joins
    // the route's own issue.
    const CanvasOutputRoute route = makeRoute(canvas.id, QUuid::createUuid());
    p.canvases << canvas;
    p.routes << route;
    EXPECT_EQ(ProjectValidator::validate(p),
              Issues{ValidationIssue::routeMissingOutput(route.id, route.outputId)});
}

TEST(ProjectValidator, OnlyTheFirstSplitOfACanvasCanServeIt) {
    Project p = makeProject();
    const Canvas canvas = makeCanvas(1920, 1080);
    const Output output = makeOutput(std::nullopt);
    p.canvases << canvas;
    p.outputs << output;
    // Only the first split naming a canvas counts for serving it. An empty first split leaves the
    // canvas unserved though the second has a segment, and after the swap the canvas is served. An
    // empty split raises nothing of its own.
    p.splits << makeSplit(canvas.id, {})
             << makeSplit(canvas.id, {makeSegment({0, 0, 1920, 1080}, output.id)});
    EXPECT_EQ(ProjectValidator::validate(p),
              Issues{ValidationIssue::canvasMissingOutput(canvas.id)});

    std::swap(p.splits[0], p.splits[1]);
    EXPECT_EQ(ProjectValidator::validate(p), Issues{});
}

TEST(ProjectValidator, SegmentsAreCheckedForBoundsAndOverlap) {
    struct Expect {
        Kind kind;
        int first;
        int second = -1;
    };
    struct Case {
        QList<PixelRect> rects;
        bool allowOverlap;
        QList<Expect> expected;
    };
    // Segments meeting at x = 960 do not overlap, while a first segment 961 wide overlaps by one
    // column. allowOverlap drops only overlap reports. A zero-width segment is out of bounds but
    // overlaps nothing. Overlaps are listed per pair in index order, (0,1), (0,2), (1,2), after
    // all bound issues, even when the segments run past qint64.
    const QList<Case> cases = {
        {{{0, 0, 960, 1080}, {960, 0, 960, 1080}}, false, {}},
        {{{0, 0, 961, 1080}, {960, 0, 960, 1080}}, false, {{Kind::splitSegmentsOverlap, 0, 1}}},
        {{{0, 0, 961, 1080}, {960, 0, 960, 1080}}, true, {}},
        {{{0, 0, 1920, 540}, {0, 540, 1920, 540}}, false, {}},
        {{{0, 0, 0, 100}, {0, 0, 960, 1080}}, false, {{Kind::splitSegmentOutOfBounds, 0}}},
        {{{0, 0, 1920, 1081}}, false, {{Kind::splitSegmentOutOfBounds, 0}}},
        {{{0, 0, 10, 10}, {0, 0, 10, 10}, {5, 5, 10, 10}},
         false,
         {{Kind::splitSegmentsOverlap, 0, 1},
          {Kind::splitSegmentsOverlap, 0, 2},
          {Kind::splitSegmentsOverlap, 1, 2}}},
        {{{kMax - 5, 0, 10, 10}, {kMax - 3, 0, 10, 10}},
         false,
         {{Kind::splitSegmentOutOfBounds, 0},
          {Kind::splitSegmentOutOfBounds, 1},
          {Kind::splitSegmentsOverlap, 0, 1}}},
    };
    for (const Case& c : cases) {
        ServedCanvas served;
        QList<SplitSegment> segments;
        for (const PixelRect& rect : c.rects) {
            // served.output has no resolution, so segments raise no mismatch and only bound and
            // overlap issues remain.
            segments << makeSegment(rect, served.output.id);
        }
        const WallSplit split = makeSplit(served.canvas.id, segments, c.allowOverlap);
        served.project.splits << split;
        Issues expected;
        for (const Expect& e : c.expected) {
            const SplitSegment& first = segments[e.first];
            expected << (e.kind == Kind::splitSegmentOutOfBounds
                             ? ValidationIssue::splitSegmentOutOfBounds(split.id, first.id,
                                                                        first.rect, served.size())
                             : ValidationIssue::splitSegmentsOverlap(split.id, first.id,
                                                                     segments[e.second].id));
        }
        EXPECT_EQ(ProjectValidator::validate(served.project), expected)
            << ::testing::PrintToString(c.rects.first());
    }
}

TEST(ProjectValidator, EqualZeroSizesFitButEachIsReportedOnItsOwn) {
    Project p = makeProject();
    const Canvas canvas = makeCanvas(0, 1080);
    const Output output = makeOutput(PixelSize{0, 1080});
    const Output unsized = makeOutput(std::nullopt);
    p.canvases << canvas;
    p.outputs << output << unsized;
    // fits accepts the equal 0x1080 sizes, so the route to output adds no mismatch and the unsized
    // output adds nothing, yet the zero side is reported once on the canvas and once on the
    // output.
    p.routes << makeRoute(canvas.id, output.id) << makeRoute(canvas.id, unsized.id);
    EXPECT_EQ(ProjectValidator::validate(p),
              (Issues{ValidationIssue::canvasDimensionNonPositive(canvas.id, 0, 1080),
                      ValidationIssue::outputResolutionInvalid(output.id, 0, 1080)}));
}

TEST(ProjectValidator, ImagePlaceholderNeedsEmbeddedBytesWhateverTheSourceType) {
    struct Case {
        std::optional<PlaceholderStyle> style;
        std::optional<QByteArray> bytes;
        SourceType type;
        bool reported;
    };
    // An empty QByteArray counts as missing just as nullopt does, and the source type plays no
    // part, since a camera with the image style is reported too. Present bytes, another style or
    // no style raise nothing.
    const QList<Case> cases = {
        {PlaceholderStyle::image, std::nullopt, SourceType::placeholder, true},
        {PlaceholderStyle::image, QByteArray(), SourceType::placeholder, true},
        {PlaceholderStyle::image, QByteArray(), SourceType::camera, true},
        {PlaceholderStyle::image, QByteArray("PNG"), SourceType::placeholder, false},
        {PlaceholderStyle::checker, std::nullopt, SourceType::placeholder, false},
        {std::nullopt, std::nullopt, SourceType::ndi, false},
    };
    for (const Case& c : cases) {
        Project p = makeProject();
        Source source = makeSource(QStringLiteral("Still"), c.type);
        source.placeholderStyle = c.style;
        source.placeholderImageData = c.bytes;
        p.sources << source;
        const Issues expected =
            c.reported ? Issues{ValidationIssue::sourcePlaceholderImageMissing(source.id)}
                       : Issues{};
        EXPECT_EQ(ProjectValidator::validate(p), expected);
    }
}

TEST(ProjectValidator, RecordsSharingAnIdAreLookedUpAsTheFirstOne) {
    ServedCanvas served;
    Canvas small = makeCanvas(100, 100);
    // Lookups by the shared id find the 1920x1080 canvas first, so the full-size mapping stays in
    // bounds. The 100x100 twin, whose id is routed, is not reported unserved.
    small.id = served.canvas.id;
    served.project.canvases << small;
    served.project.mappings << makeMapping(served.canvas.id, served.source.id, {0, 0, 1920, 1080});
    EXPECT_EQ(ProjectValidator::validate(served.project), Issues{});
}

namespace {

// A 3640 x 1080 wall of two projectors overlapping by 200 pixels with a blend of 300, and a
// second split that names the first projector's output again and a panel turned the wrong way.
// The routed output is named by a segment of each split: routed, it is driven by neither.
struct WallProject {
    ServedCanvas served;
    Output left = makeOutput(std::nullopt);
    Output right = makeOutput(PixelSize{1080, 1920});
    Output panel = makeOutput(PixelSize{1920, 1080});
    WallSplit projectors;
    WallSplit panels;

    WallProject() {
        // Only the project's copy of the canvas is widened, to 3640 = 1720 + 1920, so both
        // projector segments fit; served.canvas keeps 1920.
        served.project.canvases[0].pixelWidth = 3640;
        // Turned by 90, right's 1080x1920 matches its 1920x1080 segment; panel's 1920x1080 turned
        // by 270 does not.
        right.rotation = Rotation::r90;
        panel.rotation = Rotation::r270;
        served.project.outputs << left << right << panel;
        // Segments 0 and 1 overlap from 1720 to 1920, 200 pixels, narrower than the 300 pixel
        // blend set below. allowOverlap keeps the overlaps themselves unreported.
        projectors = makeSplit(served.canvas.id,
                               {makeSegment({0, 0, 1920, 1080}, left.id),
                                makeSegment({1720, 0, 1920, 1080}, right.id),
                                makeSegment({0, 0, 100, 100}, served.output.id)},
                               true);
        projectors.blend = EdgeBlend{300};
        panels = makeSplit(served.canvas.id, {makeSegment({0, 0, 1920, 1080}, left.id),
                                              makeSegment({0, 0, 1920, 1080}, panel.id),
                                              makeSegment({0, 0, 1920, 1080}, served.output.id)},
                           true);
        served.project.splits << projectors << panels;
    }
};

}  // namespace

TEST(ProjectValidator, WallsSayWhichSegmentDrivesATurnedFitAndABlendWiderThanItsOverlap) {
    const WallProject wall;
    const Issues issues = ProjectValidator::validate(wall.served.project);
    // The blend comes first, then the turned panel, then the shared output. left is named by
    // segment 0 of both splits and is reported with the first as the one driving it.
    // served.output, also in both, is routed and raises nothing.
    EXPECT_EQ(issues, (Issues{ValidationIssue::splitBlendWiderThanOverlap(
                                  wall.projectors.id, wall.projectors.segments[0].id,
                                  wall.projectors.segments[1].id, 300, 200),
                              ValidationIssue::turnedOutputResolutionMismatch(
                                  wall.panel.id, 270, {1080, 1920}, {1920, 1080}),
                              ValidationIssue::outputInSeveralSegments(
                                  wall.left.id, wall.projectors.id, wall.projectors.segments[0].id,
                                  wall.panels.id, wall.panels.segments[0].id)}));
    // Messages show ids as upper-case UUIDs without braces.
    const auto id = [](const QUuid& uuid) { return uuid.toString(QUuid::WithoutBraces).toUpper(); };
    ASSERT_EQ(issues.size(), 3);
    EXPECT_EQ(issues[0].message(),
              QStringLiteral("Split %1 blend of 300 pixels is wider than the overlap of segments "
                             "%2 and %3 (200 pixels).")
                  .arg(id(wall.projectors.id), id(wall.projectors.segments[0].id),
                       id(wall.projectors.segments[1].id)));
    EXPECT_EQ(issues[1].message(),
              QStringLiteral("Output %1 turned by 270 degrees has resolution 1920x1080, which "
                             "does not match or scale from 1080x1920.")
                  .arg(id(wall.panel.id)));
    EXPECT_EQ(issues[2].message(),
              QStringLiteral("Output %1 is used by split %2 segment %3 and by split %4 segment "
                             "%5; only the first drives it.")
                  .arg(id(wall.left.id), id(wall.projectors.id), id(wall.projectors.segments[0].id),
                       id(wall.panels.id), id(wall.panels.segments[0].id)));
}

TEST(ProjectValidator, WallQuickFixesLeaveNoIssueBehind) {
    WallProject wall;
    // Each round revalidates and fixes only the first issue, so later issues are seen as the
    // earlier fixes left them. Three rounds cover the wall's three issues, and the loop stops once
    // the list is empty.
    for (int round = 0; round < 3; ++round) {
        const Issues issues = ProjectValidator::validate(wall.served.project);
        if (issues.isEmpty()) {
            break;
        }
        const QList<QuickFix> fixes = QuickFix::offeredFor(issues.first(), wall.served.project);
        ASSERT_EQ(fixes.size(), 1);
        EXPECT_TRUE(fixes.first().applyTo(wall.served.project));
    }
    EXPECT_EQ(ProjectValidator::validate(wall.served.project), Issues{});
    const Project& fixed = wall.served.project;
    // The blend is cut to the 200 pixel overlap. panel, outputs[3] after served.output, left and
    // right, takes the turned 1080x1920. left's segment is dropped from the second split, leaving
    // panel's segment first.
    EXPECT_EQ(fixed.splits[0].blend, (EdgeBlend{200}));
    EXPECT_EQ(fixed.outputs[3].resolution, (PixelSize{1080, 1920}));
    EXPECT_EQ(fixed.splits[1].segments.size(), 2);
    EXPECT_EQ(fixed.splits[1].segments[0].outputId, wall.panel.id);
}
