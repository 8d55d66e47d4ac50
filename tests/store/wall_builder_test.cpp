/*
 * Checks WallBuilder, which turns a WallSpec into a canvas, a split with one segment per panel,
 * one output per panel, and a test card with its mapping. Bezel gaps in millimetres become hidden
 * pixels between segments. Projector overlap instead pulls segments together. Impossible specs
 * fail with a reason in the error description. ProjectStore::addWall adds a whole wall as a single
 * undo step, and a failed add leaves the project as it was.
 */
#include "store/wall_builder.h"
#include "store/project_store.h"
#include "store/project_validator.h"
#include "store/ready_made_projects.h"

#include "support/store_fixtures.h"

#include <gtest/gtest.h>

using namespace tavorin;

namespace {

// A 2 × 18 wall is 35070×2195. 35070 exceeds 32768, while 35070 × 2195 stays under 2^28 =
// 268435456, so that case trips the first value.
constexpr CanvasLimit kLimit{32768, qint64(1) << 28};

// Starts from a fresh spec and sets only the panel, its active size and the gaps. The tests below
// show this builds a 2 × 2 wall.
WallSpec bezelWall() {
    WallSpec spec;
    spec.name = QStringLiteral("Lobby");
    spec.panel = {1920, 1080};
    spec.panelMillimetres = WallSpec::PanelMillimetres{1100, 620};
    spec.gap = WallSpec::GapMillimetres{17, 20};
    return spec;
}

QList<PixelRect> rectsOf(const WallSplit& split) {
    QList<PixelRect> rects;
    for (const SplitSegment& segment : split.segments) {
        rects << segment.rect;
    }
    return rects;
}

TEST(WallBuilder, BezelGapsAddTheHiddenPixelsBetweenPanels) {
    const auto built = WallBuilder::build(bezelWall(), kLimit);
    ASSERT_TRUE(built.ok()) << built.error().description.toStdString();
    const BuiltWall& wall = built.value();
    EXPECT_EQ(wall.canvas.name, QStringLiteral("Lobby"));
    // A 17 mm gap over 1100 mm for 1920 px is 29.67 px, which rounds to 30, so the width is 2 ×
    // 1920 + 30 = 3870. Vertically, 20 mm over 620 mm for 1080 px is 34.8, which rounds to 35, so
    // the height is 2 × 1080 + 35 = 2195.
    EXPECT_EQ(wall.canvas.pixelWidth, 3870);
    EXPECT_EQ(wall.canvas.pixelHeight, 2195);
    // Segments run row by row. The second column starts at 1920 + 30 = 1950 and the second row at
    // 1080 + 35 = 1115.
    EXPECT_EQ(rectsOf(wall.split), (QList<PixelRect>{{0, 0, 1920, 1080},
                                                     {1950, 0, 1920, 1080},
                                                     {0, 1115, 1920, 1080},
                                                     {1950, 1115, 1920, 1080}}));
    ASSERT_TRUE(wall.canvas.physicalDims);
    // Two panels plus one gap: 2 × 1100 + 17 = 2217 mm across and 2 × 620 + 20 = 1260 mm high,
    // both given in metres.
    EXPECT_DOUBLE_EQ(wall.canvas.physicalDims->width, 2.217);
    EXPECT_DOUBLE_EQ(wall.canvas.physicalDims->height, 1.26);
    EXPECT_FALSE(wall.split.allowOverlap);
    EXPECT_FALSE(wall.split.blend);

    QStringList names;
    for (int i = 0; i < wall.outputs.size(); ++i) {
        const Output& output = wall.outputs[i];
        names << output.name;
        // Segment i feeds output i, so outputs follow the same row-major order as the segments.
        EXPECT_EQ(wall.split.segments[i].outputId, output.id);
        EXPECT_EQ(output.resolution, (PixelSize{1920, 1080}));
        EXPECT_EQ(output.type, OutputType::ndiOutput);
    }
    EXPECT_EQ(names, (QStringList{"Lobby R1C1", "Lobby R1C2", "Lobby R2C1", "Lobby R2C2"}));
    EXPECT_EQ(wall.testCard.placeholderStyle, PlaceholderStyle::wallTest);
    // The test card mapping covers the whole canvas, gaps included.
    EXPECT_EQ(wall.testCardMapping.rect, (PixelRect{0, 0, 3870, 2195}));
}

TEST(WallBuilder, PanelsOnTheirSideTurnSegmentsAndOutputs) {
    WallSpec spec = bezelWall();
    spec.rows = 1;
    spec.columns = 3;
    // Turning the panels swaps the segment size to 1080×1920, while each output keeps 1920×1080
    // and records the rotation.
    spec.rotation = Rotation::r90;
    spec.outputType = OutputType::sdiOutput;
    const auto built = WallBuilder::build(spec, kLimit);
    ASSERT_TRUE(built.ok());
    // On its side a panel is 1080 px over 620 mm wide: a 17 mm gap is round(29.6) = 30 px.
    EXPECT_EQ(rectsOf(built.value().split),
              (QList<PixelRect>{{0, 0, 1080, 1920}, {1110, 0, 1080, 1920}, {2220, 0, 1080, 1920}}));
    // Three 1080 px panels plus two 30 px gaps: 3 × 1080 + 2 × 30 = 3300.
    EXPECT_EQ(built.value().canvas.pixelWidth, 3300);
    for (const Output& output : built.value().outputs) {
        EXPECT_EQ(output.rotation, Rotation::r90);
        EXPECT_EQ(output.resolution, (PixelSize{1920, 1080}));
        EXPECT_EQ(output.type, OutputType::sdiOutput);
    }
}

TEST(WallBuilder, ProjectorOverlapInPixelsOrPerCentAllowsOverlapAndBlends) {
    struct Case {
        double amount;
        bool isPercent;
        PixelSize canvas;
        PixelRect last;
    };
    // 240 px of overlap shrinks the canvas to 3600×1920 and puts the last panel at (1920 − 240,
    // 1080 − 240). The 10 % case overlaps by 192 px and 108 px, giving 1728, 972.
    const Case cases[] = {
        {240, false, {1920 * 2 - 240, 1080 * 2 - 240}, {1680, 840, 1920, 1080}},
        {10, true, {1920 * 2 - 192, 1080 * 2 - 108}, {1728, 972, 1920, 1080}},
    };
    for (const Case& c : cases) {
        WallSpec spec;
        spec.overlap = WallSpec::Overlap{c.amount, c.isPercent};
        const auto built = WallBuilder::build(spec, kLimit);
        ASSERT_TRUE(built.ok());
        const BuiltWall& wall = built.value();
        EXPECT_EQ((PixelSize{wall.canvas.pixelWidth, wall.canvas.pixelHeight}), c.canvas);
        EXPECT_EQ(wall.split.segments.last().rect, c.last);
        EXPECT_TRUE(wall.split.allowOverlap);
        EXPECT_EQ(wall.split.blend, EdgeBlend{});
        // A spec with only the overlap set yields no physical size.
        EXPECT_FALSE(wall.canvas.physicalDims);
    }
}

TEST(WallBuilder, ImpossibleWallsSayWhy) {
    struct Case {
        const char* expected;
        std::function<void(WallSpec&)> change;
    };
    // Each case changes one thing in bezelWall. 9 × 8 = 72 panels exceeds 64. A gap and an overlap
    // together give "not both". Overlapping by all 1080 px leaves no picture. 2.5 px is not whole.
    // A name of only spaces counts as empty. 18 columns make 18 × 1920 + 17 × 30 = 35070 px.
    const Case cases[] = {
        {"at least one row", [](WallSpec& s) { s.rows = 0; }},
        {"at most 64 panels; 9 × 8 makes 72",
         [](WallSpec& s) {
             s.rows = 9;
             s.columns = 8;
         }},
        {"at least 1 × 1 pixels, not 0×1080", [](WallSpec& s) { s.panel.w = 0; }},
        {"at least 1 × 1 pixels, not 1920×-5", [](WallSpec& s) { s.panel.h = -5; }},
        {"more than 0 mm", [](WallSpec& s) { s.panelMillimetres->height = 0; }},
        {"horizontal gap of 1200 mm is wider than a panel (1100 mm)",
         [](WallSpec& s) { s.gap->horizontal = 1200; }},
        {"vertical gap cannot be negative", [](WallSpec& s) { s.gap->vertical = -1; }},
        {"need the panel's active size", [](WallSpec& s) { s.panelMillimetres.reset(); }},
        {"not both",
         [](WallSpec& s) {
             s.overlap = WallSpec::Overlap{10, false};
         }},
        {"leaves nothing of a 1080-pixel picture",
         [](WallSpec& s) {
             s.gap.reset();
             s.overlap = WallSpec::Overlap{1080, false};
         }},
        {"whole number",
         [](WallSpec& s) {
             s.gap.reset();
             s.overlap = WallSpec::Overlap{2.5, false};
         }},
        {"canvas of 35070×2195 pixels is larger than the renderer's limit",
         [](WallSpec& s) {
             s.rows = 2;
             s.columns = 18;
         }},
        {"needs a name", [](WallSpec& s) { s.name = QStringLiteral("  "); }},
    };
    for (const Case& c : cases) {
        WallSpec spec = bezelWall();
        c.change(spec);
        const auto built = WallBuilder::build(spec, kLimit);
        ASSERT_FALSE(built.ok()) << c.expected;
        // Only a part of the description is matched. fromUtf8 is needed because the expected text
        // contains "×".
        EXPECT_TRUE(built.error().description.contains(QString::fromUtf8(c.expected)))
            << built.error().description.toStdString();
    }
}

// Each wall adds four outputs, so outputs[4] is the first output of the second wall. A repeated
// name gets " 2" added, and so do its output names. Each wall brings one test-card source, one
// mapping and one split, but no routes.
TEST(WallBuilder, StoreAddsAWallAsOneUndoStepThatValidatesClean) {
    ProjectStore store(blankProject());
    const auto first = store.addWall(bezelWall(), kLimit);
    ASSERT_TRUE(first.ok());
    const auto second = store.addWall(bezelWall(), kLimit);
    ASSERT_TRUE(second.ok());
    const Project& project = store.project();
    ASSERT_EQ(project.canvases.size(), 2);
    EXPECT_EQ(project.canvases[1].name, QStringLiteral("Lobby 2"));
    EXPECT_EQ(project.outputs[4].name, QStringLiteral("Lobby 2 R1C1"));
    EXPECT_EQ(project.sources.size(), 2);
    EXPECT_EQ(project.mappings.size(), 2);
    EXPECT_EQ(project.splits.size(), 2);
    EXPECT_TRUE(project.routes.isEmpty());
    EXPECT_TRUE(ProjectValidator::validate(project).isEmpty());
    EXPECT_EQ(store.undoStack().count(), 2);
    EXPECT_EQ(store.undoStack().text(0), QStringLiteral("New Wall"));

    // One undo takes away the whole second wall: its canvas and all four of its outputs.
    store.undoStack().undo();
    EXPECT_EQ(store.project().canvases.size(), 1);
    EXPECT_EQ(store.project().outputs.size(), 4);

    WallSpec impossible = bezelWall();
    impossible.rows = 0;
    const Project before = store.project();
    EXPECT_FALSE(store.addWall(impossible, kLimit).ok());
    // A rejected spec must leave the project exactly as it was.
    EXPECT_EQ(store.project(), before);
}

}  // namespace
