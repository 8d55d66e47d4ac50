/*
 * Checks the three ready-made project builders. The blank project gets a fresh id on every call
 * and has equal creation and update times. The example project is fully fixed and draws exactly
 * one validator issue. The stress-test project's layout arithmetic is traced through chosen
 * indices, which shows how canvases, tiles, routes, split segments and outputs line up.
 */
#include "store/ready_made_projects.h"

#include "store/project_validator.h"
#include "support/store_fixtures.h"

#include <gtest/gtest.h>

using namespace tavorin;
using namespace tavorin::testing;

// Two calls are made so that the id can be seen to differ from one call to the next, while
// everything else matches.
TEST(ReadyMadeProjects, BlankProjectIsEmptyAndNew) {
    const Project a = blankProject();
    const Project b = blankProject();
    EXPECT_EQ(a.name, QStringLiteral("Untitled Project"));
    EXPECT_EQ(a.schemaVersion, 1);
    EXPECT_TRUE(a.canvases.isEmpty() && a.sources.isEmpty() && a.mappings.isEmpty() &&
                a.outputs.isEmpty() && a.routes.isEmpty() && a.splits.isEmpty());
    EXPECT_TRUE(a.createdAt.isValid());
    EXPECT_EQ(a.createdAt, a.updatedAt);
    EXPECT_NE(a.id, b.id);
}

TEST(ReadyMadeProjects, ExampleIsAlwaysTheSameTourProject) {
    const Project p = exampleProject();
    // Comparing two separate calls shows that the example's ids and timestamps are fixed values,
    // not generated per call.
    EXPECT_EQ(p, exampleProject());
    EXPECT_EQ(p.id, uuid("9D0DDE7D-1A03-4F2B-B92A-5DA7D5B0D11A"));
    EXPECT_EQ(p.name, QStringLiteral("Tour A - Main Stage"));
    EXPECT_EQ(p.createdAt.toString(Qt::ISODate), QStringLiteral("2024-12-24T00:26:40Z"));
    EXPECT_EQ(p.updatedAt, p.createdAt);
    // These use ASSERT so the test stops before indexing [0] into an empty list.
    ASSERT_EQ(p.canvases.size(), 1);
    ASSERT_EQ(p.sources.size(), 1);
    ASSERT_EQ(p.outputs.size(), 1);
    ASSERT_EQ(p.splits.size(), 1);
    const Canvas& canvas = p.canvases[0];
    EXPECT_EQ(canvas.name, QStringLiteral("Main Wall"));
    EXPECT_EQ(canvas.notes, QStringLiteral("Center stage wall"));
    EXPECT_EQ(canvas.physicalDims, (PhysicalDimensions{12.0, 3.375, MeasurementUnit::meters}));
    EXPECT_EQ(p.sources[0].provider,
              (SourceProvider{QStringLiteral("Resolume"), QStringLiteral("Playback-Mac")}));
    EXPECT_EQ(p.mappings, (QList<Mapping>{{uuid("82E0F58D-0EAC-4AB7-AC1C-7D7C6D2D7F3A"),
                                           canvas.id,
                                           p.sources[0].id,
                                           {0, 0, 3840, 2160},
                                           false}}));
    const Output& output = p.outputs[0];
    EXPECT_EQ(output.type, OutputType::sdiOutput);
    EXPECT_EQ(output.port, QStringLiteral("SDI A"));
    EXPECT_EQ(output.resolution, (PixelSize{3840, 2160}));
    EXPECT_EQ(output.frameRate, 60.0);
    EXPECT_EQ(p.routes, (QList<CanvasOutputRoute>{
                            {uuid("1960871F-9B3D-4B23-9B86-12DE9D74C8A4"), canvas.id, output.id}}));
    EXPECT_EQ(p.splits[0].segments,
              (QList<SplitSegment>{
                  {uuid("7E4EEA1E-25E2-45D0-A306-20F0D10B3E0B"), {0, 0, 3840, 2160}, output.id}}));
}

TEST(ReadyMadeProjects, ExampleShowsOnlyTheWallToOutputMismatch) {
    const QList<ValidationIssue> issues = ProjectValidator::validate(exampleProject());
    // Only one issue is allowed, so any other fault in the example would already fail this count.
    ASSERT_EQ(issues.size(), 1);
    EXPECT_EQ(issues[0].message(),
              QStringLiteral("Output CB63F01E-2CB4-46F5-9442-1E3B9C05DAF0 resolution 3840x2160 "
                             "does not match or scale from 7680x2160."));
}

TEST(ReadyMadeProjects, StressTestLaysOutCanvasesTilesRoutesAndSplits) {
    // The counts below show how the arguments are used: 4 canvases, 8 outputs, and 4 × 12 = 48
    // sources with one mapping each. There are 4 × 8 = 32 routes, one per canvas–output pair, and
    // one split per canvas.
    const Project p = stressTestProject(4, 12, 8);
    EXPECT_EQ(p.name, QStringLiteral("Stress Test Project"));
    ASSERT_EQ(p.canvases.size(), 4);
    ASSERT_EQ(p.outputs.size(), 8);
    ASSERT_EQ(p.sources.size(), 48);
    ASSERT_EQ(p.mappings.size(), 48);
    ASSERT_EQ(p.routes.size(), 32);
    ASSERT_EQ(p.splits.size(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(p.canvases[i].name, QStringLiteral("Canvas %1").arg(i + 1));
        // Canvases sit side by side, each shifted 4000 px right of the one before it.
        EXPECT_EQ(p.canvases[i].origin, (PixelPoint{i * 4000, 0}));
    }
    QStringList groups;
    for (const Output& output : p.outputs) {
        groups << output.group.value_or(QString());
    }
    // The first half of the outputs is in group A and the second half in group B.
    EXPECT_EQ(groups.join(QString()), QStringLiteral("AAAABBBB"));
    // Routes run canvas by canvas, 8 per canvas, so index 9 = 1 × 8 + 1 is canvas 1 to output 1.
    EXPECT_EQ(p.routes[9].canvasId, p.canvases[1].id);
    EXPECT_EQ(p.routes[9].outputId, p.outputs[1].id);
    // Sources run 12 per canvas, so index 16 is canvas 1, tile 4. Its name numbers both from 1.
    EXPECT_EQ(p.sources[16].name, QStringLiteral("Source 2-5"));
    EXPECT_EQ(p.mappings[16].sourceId, p.sources[16].id);
    EXPECT_EQ(p.mappings[16].canvasId, p.canvases[1].id);
    // Tiles are 960×540 with 4 to a row. Tile 4 is row 1, column 0, at (0, 540). Mapping 23 is
    // tile 11, which is row 2, column 3, at (2880, 1080).
    EXPECT_EQ(p.mappings[16].rect, (PixelRect{0, 540, 960, 540}));
    EXPECT_EQ(p.mappings[23].rect, (PixelRect{2880, 1080, 960, 540}));
    for (const WallSplit& split : p.splits) {
        ASSERT_EQ(split.segments.size(), 8);
        // 3840 px over 8 outputs gives 480 px strips, so the last one starts at 7 × 480 = 3360.
        EXPECT_EQ(split.segments[7].rect, (PixelRect{3360, 0, 480, 2160}));
        EXPECT_EQ(split.segments[7].outputId, p.outputs[7].id);
    }
    // Every output carries a whole canvas, so only the strips of the splits mismatch.
    const QList<ValidationIssue> issues = ProjectValidator::validate(p);
    // 4 splits × 8 segments gives 32 issues, each expecting the 480×2160 strip size.
    EXPECT_EQ(issues.size(), 32);
    for (const ValidationIssue& issue : issues) {
        EXPECT_EQ(issue.kind, ValidationIssue::Kind::outputResolutionMismatch);
        EXPECT_EQ(issue.expected, (PixelSize{480, 2160}));
    }
}

TEST(ReadyMadeProjects, StressTestSplitReachesTheRightEdgeWithUnevenOutputs) {
    const Project p = stressTestProject(1, 0, 7);
    ASSERT_EQ(p.splits.size(), 1);
    QList<qint64> widths;
    for (const SplitSegment& segment : p.splits[0].segments) {
        widths << segment.rect.w;
    }
    // 3840 / 7 rounds down to 548. The last segment takes the remainder, 3840 − 6 × 548 = 552, so
    // it still ends at 3840.
    EXPECT_EQ(widths, (QList<qint64>{548, 548, 548, 548, 548, 548, 552}));
    EXPECT_EQ(p.splits[0].segments.last().rect.x, 3288);
    // With no outputs a split is still made for every canvas, but it has no segments.
    EXPECT_TRUE(stressTestProject(2, 1, 0).splits[1].segments.isEmpty());
}
