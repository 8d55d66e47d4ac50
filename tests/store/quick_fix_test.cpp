/*
 * Exercises QuickFix: the titled fixes offeredFor lists for each kind of ValidationIssue, what
 * applyTo, applyUsing and applyIn change in a Project or ProjectStore, and the static clampedRect.
 * Most tests validate a Wall fixture, take one fix with firstFixFor and apply it to a copy,
 * keeping the fixture as the reference. applyTo returns whether anything changed, and several
 * tests check that a false result leaves the project as it was.
 */
#include "store/project_store.h"
#include "store/project_validator.h"
#include "store/quick_fix.h"
#include "store/ready_made_projects.h"

#include "support/store_fixtures.h"

#include <gtest/gtest.h>

#include <limits>

using namespace tavorin;
using namespace tavorin::testing;

namespace {

constexpr qint64 kMax = std::numeric_limits<qint64>::max();
constexpr qint64 kMin = std::numeric_limits<qint64>::min();

using Issue = ValidationIssue;

// Titles in offer order, so a comparison also pins the order of the buttons.
QStringList titles(const QList<QuickFix>& fixes) {
    QStringList result;
    for (const QuickFix& fix : fixes) {
        result << fix.title;
    }
    return result;
}

// The first fix offered for the only issue of `kind` in the project.
QuickFix firstFixFor(const Project& project, Issue::Kind kind, int which = 0) {
    // The project is validated afresh each call. at() expects at least which + 1 fixes for the
    // issue found.
    for (const Issue& issue : ProjectValidator::validate(project)) {
        if (issue.kind == kind) {
            return QuickFix::offeredFor(issue, project).at(which);
        }
    }
    // With no such issue the test is marked failed and a default-constructed QuickFix is returned.
    ADD_FAILURE() << "no issue of the kind";
    return {};
}

// One 1920 x 1080 canvas with a mapped source; no outputs.
struct Wall {
    Project project = makeProject();
    Canvas canvas = makeCanvas(1920, 1080, QStringLiteral("Main Wall"));
    Source source = makeSource(QStringLiteral("Feed"), SourceType::ndi, 1280, 720);
    // The 1280x720 mapping lies inside the canvas, so without outputs the only issue is
    // canvasMissingOutput.
    Mapping mapping = makeMapping(canvas.id, source.id, {0, 0, 1280, 720});

    Wall() {
        project.canvases << canvas;
        project.sources << source;
        project.mappings << mapping;
    }
};

}  // namespace

struct ClampCase {
    PixelRect rect;
    PixelSize canvas;
    PixelRect expected;
};

class ClampedRect : public ::testing::TestWithParam<ClampCase> {};

TEST_P(ClampedRect, MovesInsideWithoutShrinking) {
    EXPECT_EQ(QuickFix::clampedRect(GetParam().rect, GetParam().canvas), GetParam().expected);
}

// Position moves, size does not, except that a non-positive side becomes 1. 4000 wide cannot fit,
// so x goes to 0 and the rect stays wider than the canvas. For {1900, -5, 100, 100}, x = 1920 -
// 100 = 1820 and y = 0. For {-40, 2000, 0, -3}, y = 1080 - 1 = 1079. A non-positive canvas side
// pins that coordinate to 0, and the qint64 extremes land on 0 and kMax - 1 without wrapping.
INSTANTIATE_TEST_SUITE_P(
    Cases, ClampedRect,
    ::testing::Values(ClampCase{{10, 10, 4000, 100}, {1920, 1080}, {0, 10, 4000, 100}},
                    ClampCase{{1900, -5, 100, 100}, {1920, 1080}, {1820, 0, 100, 100}},
                    ClampCase{{-40, 2000, 0, -3}, {1920, 1080}, {0, 1079, 1, 1}},
                    ClampCase{{5, 5, 10, 10}, {0, -1080}, {0, 0, 10, 10}},
                    ClampCase{{0, 0, 1920, 1080}, {1920, 1080}, {0, 0, 1920, 1080}},
                    ClampCase{{kMax, kMin, kMax, kMax}, {kMin, kMax}, {0, 0, kMax, kMax}},
                    ClampCase{{kMax, kMax, 1, 1}, {kMax, kMax}, {kMax - 1, kMax - 1, 1, 1}}));

TEST(QuickFix, OffersTheButtonsOfEachIssue) {
    const QUuid id = QUuid::createUuid();
    const Project withOutput = [] {
        Project p = makeProject();
        p.outputs << makeOutput(PixelSize{1920, 1080});
        return p;
    }();
    // The mismatch title is built from the issue's first size, 7680x2160, not from 3840x2160.
    const struct {
        Issue issue;
        QStringList titles;
    } cases[] = {
        {Issue::canvasDimensionNonPositive(id, 0, 5), {"Set 1920x1080"}},
        {Issue::sourceDimensionNonPositive(id, 0, 5), {"Set 1920x1080"}},
        {Issue::sourcePlaceholderImageMissing(id), {"Switch to Bars", "Clear Placeholder"}},
        {Issue::mappingMissingCanvas(id, id), {"Delete Mapping"}},
        {Issue::mappingMissingSource(id, id), {"Delete Mapping"}},
        {Issue::mappingRectInvalid(id, {}), {"Match Source"}},
        {Issue::mappingOutOfBounds(id, id, {}, {}), {"Clamp to Canvas"}},
        {Issue::canvasMissingOutput(id), {"Add Route"}},
        {Issue::splitMissingCanvas(id, id), {"Remove Split"}},
        {Issue::splitSegmentMissingOutput(id, id, id), {"Assign First Output", "Remove Segment"}},
        {Issue::splitSegmentOutOfBounds(id, id, {}, {}), {"Clamp to Canvas"}},
        {Issue::splitSegmentsOverlap(id, id, id), {"Allow Overlap"}},
        {Issue::routeMissingCanvas(id, id), {"Remove Route"}},
        {Issue::routeMissingOutput(id, id), {"Remove Route"}},
        {Issue::outputResolutionInvalid(id, 0, 0), {"Set 1920x1080"}},
        {Issue::outputResolutionMismatch(id, {7680, 2160}, {3840, 2160}), {"Set to 7680x2160"}},
    };
    for (const auto& [issue, expected] : cases) {
        EXPECT_EQ(titles(QuickFix::offeredFor(issue, withOutput)), expected) << issue.message().toStdString();
    }
}

TEST(QuickFix, WithoutOutputsOffersToCreateOneAndNoFirstOutput) {
    const QUuid id = QUuid::createUuid();
    // With no outputs, Add Route becomes Create Output & Route, and Assign First Output is left
    // out as there is no output to assign.
    const Project empty = makeProject();
    EXPECT_EQ(titles(QuickFix::offeredFor(Issue::canvasMissingOutput(id), empty)),
              QStringList{"Create Output & Route"});
    EXPECT_EQ(titles(QuickFix::offeredFor(Issue::splitSegmentMissingOutput(id, id, id), empty)),
              QStringList{"Remove Segment"});
}

TEST(QuickFix, OnlyAddRouteNeedsAChoice) {
    Wall wall;
    wall.project.outputs << makeOutput(PixelSize{1920, 1080});
    // Add Route asks for one of the existing outputs; Create Output & Route makes its own and
    // needs no choice.
    EXPECT_TRUE(firstFixFor(wall.project, Issue::Kind::canvasMissingOutput).needsChoice());
    Wall bare;
    EXPECT_FALSE(firstFixFor(bare.project, Issue::Kind::canvasMissingOutput).needsChoice());
}

TEST(QuickFix, AddRouteListsOnlyOutputsNotRoutedFromTheCanvas) {
    Wall wall;
    Output routed = makeOutput(PixelSize{1920, 1080});
    Output named = makeOutput(PixelSize{1920, 1080});
    named.displayName = QStringLiteral("Stage Left");
    Output plain = makeOutput(PixelSize{1920, 1080});
    plain.name = QStringLiteral("Side");
    plain.displayName = QString();
    wall.project.outputs << routed << named << plain;
    wall.project.routes << makeRoute(wall.canvas.id, routed.id);
    const QList<QuickFix> fixes =
        QuickFix::offeredFor(Issue::canvasMissingOutput(wall.canvas.id), wall.project);
    ASSERT_EQ(fixes.size(), 1);
    // routed is left out as the canvas already reaches it. A label is displayName, or name when
    // displayName is empty.
    EXPECT_EQ(fixes[0].choices, (QList<QuickFixChoice>{{named.id, QStringLiteral("Stage Left")},
                                                       {plain.id, QStringLiteral("Side")}}));
    // A chosen output that is routed already (the list went stale) adds nothing.
    Project copy = wall.project;
    EXPECT_FALSE(fixes[0].applyTo(copy, routed.id));
    EXPECT_TRUE(fixes[0].applyTo(copy, plain.id));
    // The existing route to routed plus the new one to plain.
    EXPECT_EQ(copy.routes.size(), 2);
    EXPECT_EQ(copy.routes.last().outputId, plain.id);
}

TEST(QuickFix, ClampsAMappingAndASegmentToTheirCanvas) {
    Wall wall;
    wall.project.mappings[0].rect = {1900, -5, 100, 100};
    Output output = makeOutput(PixelSize{100, 100});
    wall.project.outputs << output;
    wall.project.splits << makeSplit(wall.canvas.id, {makeSegment({-10, 1000, 100, 100}, output.id)});
    Project fixed = wall.project;
    ASSERT_TRUE(firstFixFor(fixed, Issue::Kind::mappingOutOfBounds).applyTo(fixed));
    ASSERT_TRUE(firstFixFor(fixed, Issue::Kind::splitSegmentOutOfBounds).applyTo(fixed));
    EXPECT_EQ(fixed.mappings[0].rect, (PixelRect{1820, 0, 100, 100}));
    // x -10 goes to 0, and 1000 + 100 past 1080 brings y back to 980.
    EXPECT_EQ(fixed.splits[0].segments[0].rect, (PixelRect{0, 980, 100, 100}));
    EXPECT_EQ(fixed.updatedAt, wall.project.updatedAt);  // assigned, not touched
}

TEST(QuickFix, ClampingATooWideMappingLeavesItOutOfBounds) {
    Wall wall;
    wall.project.mappings[0].rect = {10, 10, 4000, 100};
    const QuickFix clamp = firstFixFor(wall.project, Issue::Kind::mappingOutOfBounds);
    Project fixed = wall.project;
    ASSERT_TRUE(clamp.applyTo(fixed));
    EXPECT_EQ(fixed.mappings[0].rect, (PixelRect{0, 10, 4000, 100}));
    EXPECT_FALSE(clamp.applyTo(fixed));  // a second clamp changes nothing
}

// Positions of the mappings taken before one was removed still lead to the first mapping with
// the fix's id, also when a damaged file holds the id twice.
TEST(QuickFix, ClampsThroughMappingPositionsTakenBeforeARemoval) {
    Wall wall;
    const Mapping outside = makeMapping(wall.canvas.id, wall.source.id, {1900, 0, 100, 100});
    Mapping twin = outside;
    twin.rect = {1900, 500, 100, 100};
    wall.project.mappings << outside << twin;
    Project fixed = wall.project;
    // outside sits at index 1 when positions are taken and at 0 after removeFirst. twin keeps its
    // rect though it is out of bounds too.
    const RecordPositions<Mapping> positions(fixed.mappings);
    const QuickFix clamp = firstFixFor(fixed, Issue::Kind::mappingOutOfBounds);
    fixed.mappings.removeFirst();
    ASSERT_TRUE(clamp.applyUsing(fixed, positions));
    Mapping clamped = outside;
    clamped.rect = {1820, 0, 100, 100};
    EXPECT_EQ(fixed.mappings, (QList<Mapping>{clamped, twin}));
}

TEST(QuickFix, MatchSourceTakesTheSourceSizeAndNeedsTheSource) {
    Wall wall;
    wall.project.mappings[0].rect = {30, 40, 0, 720};
    Project fixed = wall.project;
    ASSERT_TRUE(firstFixFor(fixed, Issue::Kind::mappingRectInvalid).applyTo(fixed));
    // Match Source keeps x and y and takes the mapped source's 1280x720.
    EXPECT_EQ(fixed.mappings[0].rect, (PixelRect{30, 40, 1280, 720}));

    Project orphaned = wall.project;
    const QuickFix match = firstFixFor(orphaned, Issue::Kind::mappingRectInvalid);
    orphaned.sources.clear();
    // With the source gone there is nothing to match, so applyTo reports no change.
    EXPECT_FALSE(match.applyTo(orphaned));
}

TEST(QuickFix, CreateOutputAndRouteAddsAPlannedOutputAndTouches) {
    Wall wall;
    Project fixed = wall.project;
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1800000000, Qt::UTC);
    // The empty second argument is the choice, which this fix does not need; the third is the time
    // written to updatedAt.
    ASSERT_TRUE(firstFixFor(fixed, Issue::Kind::canvasMissingOutput).applyTo(fixed, {}, now));
    ASSERT_EQ(fixed.outputs.size(), 1);
    const Output& output = fixed.outputs[0];
    EXPECT_EQ(output.name, "New Output");
    EXPECT_EQ(output.type, OutputType::ndiOutput);
    EXPECT_EQ(output.resolution, (PixelSize{1920, 1080}));
    EXPECT_TRUE(output.isPlaceholder);
    ASSERT_EQ(fixed.routes.size(), 1);
    EXPECT_EQ(fixed.routes[0].canvasId, wall.canvas.id);
    EXPECT_EQ(fixed.routes[0].outputId, output.id);
    EXPECT_EQ(fixed.updatedAt, now);
    // The new output and route leave the Wall with no issue at all.
    EXPECT_TRUE(ProjectValidator::validate(fixed).isEmpty());
}

TEST(QuickFix, DeleteMappingAlsoDropsTheSourceItLeavesUnused) {
    Wall wall;
    wall.project.mappings[0].canvasId = QUuid::createUuid();
    Project fixed = wall.project;
    ASSERT_TRUE(firstFixFor(fixed, Issue::Kind::mappingMissingCanvas).applyTo(fixed));
    EXPECT_TRUE(fixed.mappings.isEmpty());
    // The source was mapped only by the removed mapping, so it goes too.
    EXPECT_TRUE(fixed.sources.isEmpty());
}

TEST(QuickFix, RemoveRouteRetiresAPlannedOutputLeftWithoutRoutes) {
    Wall wall;
    // The second argument marks the output the test name calls planned; with its only route
    // removed, it is removed as well.
    const Output planned = makeOutput(PixelSize{1920, 1080}, true);
    wall.project.outputs << planned;
    wall.project.routes << makeRoute(QUuid::createUuid(), planned.id);
    Project fixed = wall.project;
    ASSERT_TRUE(firstFixFor(fixed, Issue::Kind::routeMissingCanvas).applyTo(fixed));
    EXPECT_TRUE(fixed.routes.isEmpty());
    EXPECT_TRUE(fixed.outputs.isEmpty());
}

TEST(QuickFix, SegmentFixesAssignTheFirstOutputOrRemoveTheSegment) {
    Wall wall;
    const Output first = makeOutput(PixelSize{960, 1080});
    wall.project.outputs << first << makeOutput(PixelSize{960, 1080});
    const SplitSegment lost = makeSegment({0, 0, 960, 1080}, QUuid::createUuid());
    const SplitSegment kept = makeSegment({960, 0, 960, 1080}, first.id);
    wall.project.splits << makeSplit(wall.canvas.id, {lost, kept});
    Project assigned = wall.project;
    ASSERT_TRUE(firstFixFor(assigned, Issue::Kind::splitSegmentMissingOutput).applyTo(assigned));
    // Assign First Output takes outputs[0], first.
    EXPECT_EQ(assigned.splits[0].segments[0].outputId, first.id);
    Project removed = wall.project;
    ASSERT_TRUE(
        firstFixFor(removed, Issue::Kind::splitSegmentMissingOutput, 1).applyTo(removed));
    EXPECT_EQ(removed.splits[0].segments, QList<SplitSegment>{kept});
}

TEST(QuickFix, SourceFixesDropTheMissingImage) {
    Wall wall;
    wall.project.sources[0].placeholderStyle = PlaceholderStyle::image;
    wall.project.sources[0].placeholderImageData = QByteArray();
    wall.project.sources[0].isPlaceholder = true;
    Project bars = wall.project;
    ASSERT_TRUE(firstFixFor(bars, Issue::Kind::sourcePlaceholderImageMissing).applyTo(bars));
    EXPECT_EQ(bars.sources[0].placeholderStyle, PlaceholderStyle::colorBars);
    EXPECT_FALSE(bars.sources[0].placeholderImageData.has_value());
    Project cleared = wall.project;
    ASSERT_TRUE(
        firstFixFor(cleared, Issue::Kind::sourcePlaceholderImageMissing, 1).applyTo(cleared));
    EXPECT_FALSE(cleared.sources[0].placeholderStyle.has_value());
    EXPECT_FALSE(cleared.sources[0].placeholderImageData.has_value());
    // Clear Placeholder drops style and data but leaves isPlaceholder set.
    EXPECT_TRUE(cleared.sources[0].isPlaceholder);
}

TEST(QuickFix, SetToExpectedFitsTheSampleOutputToItsCanvas) {
    Project sample = exampleProject();
    // The example project carries an output mismatch whose first fix sets outputs[0] to its canvas
    // size.
    const QuickFix fix = firstFixFor(sample, Issue::Kind::outputResolutionMismatch);
    EXPECT_EQ(fix.title, "Set to 7680x2160");
    ASSERT_TRUE(fix.applyTo(sample));
    EXPECT_EQ(sample.outputs[0].resolution, (PixelSize{7680, 2160}));
}

TEST(QuickFix, DoesNothingWhenItsRecordIsGone) {
    const QUuid gone = QUuid::createUuid();
    const Issue issues[] = {
        Issue::canvasDimensionNonPositive(gone, 0, 0), Issue::mappingMissingCanvas(gone, gone),
        Issue::mappingOutOfBounds(gone, gone, {}, {}), Issue::splitMissingCanvas(gone, gone),
        Issue::routeMissingOutput(gone, gone),         Issue::outputResolutionInvalid(gone, 0, 0),
        Issue::canvasMissingOutput(gone),
    };
    Wall wall;
    for (const Issue& issue : issues) {
        // Fixes are offered against an empty project but applied to Wall, where no record has the
        // gone id: each must return false and leave Wall as it was. canvasMissingOutput without
        // outputs offers Create Output & Route, so that fix is covered too.
        for (const QuickFix& fix : QuickFix::offeredFor(issue, makeProject())) {
            Project project = wall.project;
            EXPECT_FALSE(fix.applyTo(project)) << fix.title.toStdString();
            EXPECT_EQ(project, wall.project);
        }
    }
}

TEST(QuickFix, InTheStoreIsOneUndoStepNamedAfterItsButton) {
    Wall wall;
    wall.project.mappings[0].rect = {1900, -5, 100, 100};
    ProjectStore store(wall.project);
    const QuickFix clamp = firstFixFor(store.project(), Issue::Kind::mappingOutOfBounds);
    ASSERT_TRUE(clamp.applyIn(store));
    EXPECT_EQ(store.project().mappings[0].rect, (PixelRect{1820, 0, 100, 100}));
    EXPECT_EQ(store.undoStack().count(), 1);
    EXPECT_EQ(store.undoStack().undoText(), "Clamp to Canvas");
    EXPECT_FALSE(clamp.applyIn(store));  // nothing left to change: no second step
    EXPECT_EQ(store.undoStack().count(), 1);
    store.undoStack().undo();
    // The single undo step restores the project as it was before the clamp.
    EXPECT_EQ(store.project(), wall.project);
}
