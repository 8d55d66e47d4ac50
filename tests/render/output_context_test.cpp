#include "render/output_engine_status.h"
#include "render/output_frame_buffer.h"
#include "render/output_render_context.h"
#include "render_test_support.h"

#include <gtest/gtest.h>

using namespace tavorin;
using namespace tavorin::test;

namespace {

const Bgra kNothingRouted{20, 20, 20, 255};

CanvasOutputRoute routeOf(const QUuid& canvasId, const QUuid& outputId) {
    return {QUuid::createUuid(), canvasId, outputId};
}

bool isFilledWith(const BgraBuffer& buffer, const Bgra& colour) {
    const QImage image = buffer.imageView();
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (bgraAt(image, x, y) != colour) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace

TEST(OutputEngineState, RawValuesRoundTrip) {
    for (const auto& [state, raw] : EnumTraits<OutputEngineState>::cases) {
        EXPECT_EQ(enumFromRaw<OutputEngineState>(rawString(state)), state);
    }
    EXPECT_EQ(rawString(OutputEngineState::running), QStringLiteral("running"));
    EXPECT_EQ(enumFromRaw<OutputEngineState>(u"paused"), std::nullopt);
    OutputEngineStatus status;
    status.id = QUuid::createUuid();
    status.state = OutputEngineState::error;
    OutputEngineStatus same = status;
    EXPECT_EQ(status, same);
    same.info.insert("path", "/usr/lib");
    EXPECT_NE(status, same);
}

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

TEST(OutputFrameBuffer, NothingRoutedGivesDarkGreyFrame) {
    const Canvas canvas = canvasOfSize(100, 100);
    const QUuid output = QUuid::createUuid();
    OutputRenderContext unrouted;
    unrouted.canvases = {canvas};
    OutputRenderContext missingCanvas = unrouted;
    missingCanvas.routes = {routeOf(QUuid::createUuid(), output)};
    const OutputRenderContext* contexts[] = {nullptr, &unrouted, &missingCanvas};
    for (const OutputRenderContext* context : contexts) {
        OutputFrameBuffer frame;
        const BgraBuffer& buffer = frame.render(context, output, {64, 32});
        ASSERT_EQ(buffer.sizeInBytes(), 64 * 4 * 32);
        EXPECT_TRUE(isFilledWith(buffer, kNothingRouted));
        EXPECT_FALSE(frame.needsRedraw());
    }
}

TEST(OutputFrameBuffer, RoutedCanvasIsCompositedAtTheTargetSize) {
    const Canvas canvas = canvasOfSize(1920, 1080);
    const QUuid output = QUuid::createUuid();
    const QUuid source = QUuid::createUuid();
    OutputRenderContext context;
    context.canvases = {canvas};
    context.mappings = {mappingOf(canvas.id, source, {0, 0, 960, 540})};
    context.routes = {routeOf(canvas.id, output)};
    context.sourceFrames = {{source, solidFrame(8, 8, qRgb(255, 255, 255))}};
    OutputFrameBuffer frame;
    const QImage image = copyOf(frame.render(&context, output, {480, 270}));
    EXPECT_EQ(image.size(), QSize(480, 270));
    EXPECT_EQ(bgraAt(image, 239, 134), (Bgra{255, 255, 255, 255}));
    EXPECT_EQ(bgraAt(image, 240, 135), kBlack);
}

TEST(OutputFrameBuffer, ReusesTheFrameUntilMarkedOrResized) {
    const Canvas canvas = canvasOfSize(10, 10);
    const QUuid output = QUuid::createUuid();
    OutputRenderContext context;
    context.canvases = {canvas};
    OutputFrameBuffer frame;
    const uchar* first = frame.render(&context, output, {16, 16}).constBits();

    context.routes = {routeOf(canvas.id, output)};
    const BgraBuffer& unchanged = frame.render(&context, output, {16, 16});
    EXPECT_EQ(unchanged.constBits(), first);
    EXPECT_TRUE(isFilledWith(unchanged, kNothingRouted));

    frame.markNeedsRedraw();
    EXPECT_TRUE(isFilledWith(frame.render(&context, output, {16, 16}), kBlack));

    const BgraBuffer& resized = frame.render(&context, output, {0, 0});
    EXPECT_EQ(resized.width(), 1);
    EXPECT_EQ(resized.height(), 1);
    EXPECT_TRUE(isFilledWith(resized, kBlack));

    frame.release();
    EXPECT_TRUE(frame.render(&context, output, {40000, 10}).isNull());
}
