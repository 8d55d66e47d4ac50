#include "render/output_render_context.h"
#include "support/render_test_support.h"

#include <gtest/gtest.h>

using namespace tavorin;
using namespace tavorin::testing;

namespace {

CanvasOutputRoute routeOf(const QUuid& canvasId, const QUuid& outputId) {
    return {QUuid::createUuid(), canvasId, outputId};
}

}  // namespace

TEST(OutputRenderContext, FirstRouteNamingTheOutputDecidesItsCanvas) {
    const Canvas a = canvasOfSize(10, 10);
    const Canvas b = canvasOfSize(20, 20);
    const QUuid output = QUuid::createUuid();
    OutputRenderContext context;
    context.canvases = {a, b};
    EXPECT_EQ(context.canvasForOutput(output), std::nullopt);

    context.routes = {routeOf(b.id, QUuid::createUuid()), routeOf(a.id, output),
                      routeOf(b.id, output)};
    EXPECT_EQ(context.canvasForOutput(output), a);

    context.routes.prepend(routeOf(QUuid::createUuid(), output));  // names a missing canvas
    EXPECT_EQ(context.canvasForOutput(output), std::nullopt);
}

TEST(OutputRenderContext, MappingsAndSourcesAreLookedUpByCanvasAndId) {
    const QUuid canvas = QUuid::createUuid();
    const Mapping first = mappingOf(canvas, QUuid::createUuid());
    const Mapping other = mappingOf(QUuid::createUuid(), QUuid::createUuid());
    const Mapping second = mappingOf(canvas, QUuid::createUuid());
    Source source;
    source.id = QUuid::createUuid();
    source.name = "Cam";
    OutputRenderContext context;
    context.mappings = {first, other, second};
    context.sources = {source};
    EXPECT_EQ(context.mappingsForCanvas(canvas), (QList<Mapping>{first, second}));
    EXPECT_EQ(context.sourcesById().value(source.id), source);
    EXPECT_EQ(context.sourcesById().size(), 1);
}

TEST(OutputTargetSize, ResolutionOrFullHdRaisedToOnePixel) {
    struct Case {
        std::optional<PixelSize> resolution;
        PixelSize expected;
    };
    for (const Case& c :
         {Case{std::nullopt, {1920, 1080}}, Case{PixelSize{0, 0}, {1, 1}},
          Case{PixelSize{1280, -3}, {1280, 1}}, Case{PixelSize{3840, 2160}, {3840, 2160}}}) {
        Output output;
        output.resolution = c.resolution;
        EXPECT_EQ(outputTargetSize(output), c.expected);
    }
}
