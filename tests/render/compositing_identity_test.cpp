#include "reference_canvas_renderer.h"

#include "render/canvas_renderer.h"
#include "render/scaled_frame_cache.h"
#include "support/render_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <future>

using namespace tavorin;
using namespace tavorin::testing;

namespace {

struct Layout {
    const char* name;
    QSize target;
    std::function<CanvasRenderer::RenderInput()> make;
};

CanvasRenderer::RenderInput canvasOf(qint64 width, qint64 height) {
    CanvasRenderer::RenderInput input;
    input.canvas = canvasOfSize(width, height);
    return input;
}

// Mappings of one source, so that several share the frame and its reductions.
void addSharedMappings(CanvasRenderer::RenderInput& input, const QImage& frame,
                       const QList<PixelRect>& rects) {
    const QUuid sourceId = QUuid::createUuid();
    input.sourceFrames.insert(sourceId, frameOfImage(frame));
    for (const PixelRect& rect : rects) {
        input.mappings.append(mappingOf(input.canvas.id, sourceId, rect));
    }
}

QImage translucent(int width, int height) {
    QImage frame = patternFrame(width, height);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(frame.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int alpha = (x * 13 + y * 7) % 256;
            row[x] = qPremultiply(qRgba(qRed(row[x]), qGreen(row[x]), qBlue(row[x]), alpha));
        }
    }
    return frame;
}

const Layout kLayouts[] = {
    {"enlarged", {777, 333}, [] {
         auto input = canvasOf(1000, 600);
         addMapping(input, {10, 20, 900, 500}, patternFrame(50, 41));
         return input;
     }},
    {"reduced by less than two", {960, 540}, [] {
         auto input = canvasOf(1920, 1080);
         addMapping(input, {0, 0, 1920, 1080}, patternFrame(1337, 999));
         return input;
     }},
    {"exact halving and halving in one direction", {960, 540}, [] {
         auto input = canvasOf(960, 540);
         addMapping(input, {0, 0, 480, 270}, patternFrame(960, 540));
         addMapping(input, {480, 0, 480, 270}, patternFrame(960, 270));
         addMapping(input, {0, 270, 480, 270}, patternFrame(480, 540));
         return input;
     }},
    {"large reductions of odd sizes", {641, 479}, [] {
         auto input = canvasOf(641, 479);
         addMapping(input, {3, 5, 37, 29}, patternFrame(1001, 777));
         addMapping(input, {100, 7, 13, 211}, patternFrame(999, 333));
         addMapping(input, {300, 300, 101, 3}, patternFrame(257, 1025));
         return input;
     }},
    {"clipped at every edge", {501, 299}, [] {
         auto input = canvasOf(500, 300);
         addMapping(input, {-37, 40, 120, 90}, patternFrame(77, 55));
         addMapping(input, {430, 120, 150, 60}, patternFrame(333, 111));
         addMapping(input, {200, -45, 80, 100}, translucent(40, 50));
         addMapping(input, {300, 250, 90, 170}, patternFrame(180, 340));
         addMapping(input, {-100, -100, 700, 500}, translucent(91, 61));
         addMapping(input, {480, 290, 60, 60});
         return input;
     }},
    {"overlapping, translucent, other formats and empty boxes", {1000, 600}, [] {
         auto input = canvasOf(1000, 600);
         addMapping(input, {0, 0, 500, 300}, patternFrame(640, 360));
         addMapping(input, {250, 150, 500, 300}, solidFrame(16, 9, qRgba(0, 60, 0, 120)));
         addMapping(input, {400, 100, 300, 300},
                    patternFrame(45, 35).convertToFormat(QImage::Format_RGB888));
         addMapping(input, {600, 200, 123, 77});
         addMapping(input, {650, 220, 200, 200}, translucent(333, 211));
         addMapping(input, {0, 0, 1000, 600}, solidFrame(4, 4, qRgba(0, 0, 0, 0)));
         addMapping(input, {900, 500, 300, 300}, patternFrame(100, 100).convertToFormat(
                                                      QImage::Format_RGB32));
         return input;
     }},
    {"one source in many mappings of many sizes", {1280, 720}, [] {
         auto input = canvasOf(1920, 1080);
         QList<PixelRect> rects;
         for (int i = 0; i < 40; ++i) {
             rects.append({(i * 97) % 1800 - 50, (i * 53) % 1000 - 20, 20 + i * 7, 15 + i * 3});
         }
         addSharedMappings(input, patternFrame(1920, 1080), rects);
         return input;
     }},
    {"a crowded grid with overlaps", {800, 450}, [] {
         auto input = canvasOf(1600, 900);
         QList<PixelRect> rects;
         for (int y = 0; y < 30; ++y) {
             for (int x = 0; x < 40; ++x) {
                 rects.append({x * 40 - (y % 3) * 7, y * 30, 45, 33});
             }
         }
         addSharedMappings(input, translucent(320, 180), rects);
         addMapping(input, {500, 300, 600, 300}, patternFrame(97, 61));
         return input;
     }},
    {"thin target", {7, 1301}, [] {
         auto input = canvasOf(70, 1300);
         addMapping(input, {0, 0, 70, 650}, patternFrame(31, 1999));
         addMapping(input, {20, 600, 40, 700}, translucent(9, 77));
         return input;
     }},
    // Large enough to be written around the caches; its rows start at every alignment.
    {"exact halvings streamed into a large target", {1921, 1093}, [] {
         auto input = canvasOf(3842, 2186);
         addMapping(input, {0, 0, 1920, 1080}, patternFrame(1920, 1080));
         addMapping(input, {8, 1090, 1838, 1000}, translucent(1838, 1000));
         addMapping(input, {1922, 2, 1814, 2074}, patternFrame(1814, 2074));
         addMapping(input, {1800, 1000, 400, 300}, patternFrame(800, 600));
         return input;
     }},
    {"single pixel", {1, 1}, [] {
         auto input = canvasOf(1920, 1080);
         addMapping(input, {0, 0, 1920, 1080}, patternFrame(33, 17));
         return input;
     }},
};

BgraBuffer filledBuffer(const QSize& size, uchar fill) {
    std::optional<BgraBuffer> buffer = BgraBuffer::allocate(size.width(), size.height());
    EXPECT_TRUE(buffer);
    if (!buffer) {
        return {};
    }
    std::memset(buffer->bits(), fill, std::size_t(buffer->sizeInBytes()));
    return std::move(*buffer);
}

// Every pixel is written: targets start out with different garbage.
QImage referencePicture(const Layout& layout) {
    BgraBuffer buffer = filledBuffer(layout.target, 0x5a);
    EXPECT_TRUE(referenceRenderInto(layout.make(), buffer.view()));
    return copyOf(buffer);
}

}  // namespace

TEST(CompositingIdentity, EveryLayoutMatchesThePlainWayByteForByte) {
    const CanvasRenderer renderer;
    for (const Layout& layout : kLayouts) {
        const QImage expected = referencePicture(layout);
        const auto input = layout.make();
        BgraBuffer direct = filledBuffer(layout.target, 0xa5);
        ASSERT_TRUE(renderer.renderInto(input, direct.view())) << layout.name;
        EXPECT_EQ(copyOf(direct), expected) << layout.name;

        // Seen once, then kept while drawn, then drawn from what was kept.
        ScaledFrameCache cache;
        for (int round = 0; round < 3; ++round) {
            BgraBuffer cached = filledBuffer(layout.target, uchar(0x33 * round));
            ASSERT_TRUE(renderer.renderInto(input, cached.view(), &cache)) << layout.name;
            EXPECT_EQ(copyOf(cached), expected) << layout.name << ", round " << round;
        }
    }
}

TEST(CompositingStop, AStopAskedForBeforehandGivesNoPictureAndKeepsNothing) {
    const CanvasRenderer renderer;
    const auto input = kLayouts[5].make();
    std::stop_source stop;
    stop.request_stop();
    ScaledFrameCache cache;
    BgraBuffer target = filledBuffer({1000, 600}, 0);
    for (int round = 0; round < 3; ++round) {
        EXPECT_FALSE(renderer.renderInto(input, target.view(), &cache, stop.get_token()));
    }
    EXPECT_EQ(cache.size(), 0);
    EXPECT_FALSE(renderer.renderImage(input, 1000, 600, stop.get_token()).has_value());
}

// Thousands of full-canvas mappings take minutes to draw; stopped, the render gives up at
// once wherever it was.
TEST(CompositingStop, AStopDuringAnExpensiveRenderEndsItWithoutAPicture) {
    auto input = canvasOf(3840, 2160);
    addSharedMappings(input, translucent(1920, 1080),
                      QList<PixelRect>(4000, PixelRect{-1, -1, 3842, 2162}));
    BgraBuffer target = filledBuffer({3840, 2160}, 0);
    std::stop_source stop;
    auto rendering = std::async(std::launch::async, [&] {
        return CanvasRenderer().renderInto(input, target.view(), nullptr, stop.get_token());
    });
    stop.request_stop();
    EXPECT_FALSE(rendering.get());
}
