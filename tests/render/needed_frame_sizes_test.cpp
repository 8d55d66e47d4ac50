#include "render/needed_frame_sizes.h"
#include "support/render_test_support.h"

#include <gtest/gtest.h>

using namespace tavorin;
using namespace tavorin::testing;

namespace {

Source sourceOf(std::optional<PlaceholderStyle> style) {
    Source source;
    source.id = QUuid::createUuid();
    source.type = style ? SourceType::placeholder : SourceType::ndi;
    source.placeholderStyle = style;
    source.isPlaceholder = style.has_value();
    return source;
}

// A 1000 × 500 canvas with a live source at the left and two patterns.
struct Wall {
    Project project;
    Source live = sourceOf(std::nullopt);
    Source bars = sourceOf(PlaceholderStyle::colorBars);
    Source image = sourceOf(PlaceholderStyle::image);

    Wall() {
        project.canvases = {canvasOfSize(1000, 500)};
        project.sources = {live, bars, image};
    }
    const QUuid& canvas() const { return project.canvases[0].id; }
    void map(const Source& source, PixelRect rect) {
        project.mappings.append(mappingOf(canvas(), source.id, rect));
    }
};

}  // namespace

TEST(NeededFrameSizes, LargestScaledRectanglePerSideOverEveryPicture) {
    Wall wall;
    wall.map(wall.live, {0, 0, 500, 250});
    wall.map(wall.live, {-600, 0, 1200, 100});  // partly off the canvas: counted whole
    wall.map(wall.bars, {2000, 0, 100, 100});    // off the canvas: shows nowhere
    const QList<CanvasTarget> pictures{{wall.canvas(), {2000, 1000}},
                                       {wall.canvas(), {100, 1600}},
                                       {QUuid::createUuid(), {8000, 8000}}};
    const QHash<QUuid, PixelSize> sizes = NeededFrameSizes::of(wall.project, pictures);
    EXPECT_EQ(sizes.value(wall.live.id), (PixelSize{2400, 800}));
    EXPECT_FALSE(sizes.contains(wall.bars.id));
    EXPECT_EQ(sizes.size(), 1);
}

TEST(NeededFrameSizes, MappingUnderALaterOpaquePatternNeedsNothing) {
    struct Case {
        const char* name;
        bool coverIsOpaquePattern;
        PixelRect cover;
        bool liveNeeded;
    };
    for (const Case& c : {Case{"covered", true, {0, 0, 1000, 500}, false},
                          Case{"partly covered", true, {100, 0, 900, 500}, true},
                          Case{"under an embedded image", false, {0, 0, 1000, 500}, true}}) {
        Wall wall;
        wall.map(wall.live, {0, 0, 400, 300});
        wall.map(c.coverIsOpaquePattern ? wall.bars : wall.image, c.cover);
        const QHash<QUuid, PixelSize> sizes =
            NeededFrameSizes::of(wall.project, {{wall.canvas(), {1000, 500}}});
        EXPECT_EQ(sizes.contains(wall.live.id), c.liveNeeded) << c.name;
        EXPECT_EQ(sizes.size(), c.liveNeeded ? 2 : 1) << c.name;
    }
}
