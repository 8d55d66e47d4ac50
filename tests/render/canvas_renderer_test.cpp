/*
 * Tests CanvasRenderer, which draws a canvas's mappings of source frames into a picture whose size
 * may differ from the canvas; canvas units are scaled to that size. renderImage gives a QImage and
 * rasterize turns it into a tightly packed BGRA buffer. renderInto draws straight into a buffer
 * view, optionally through a ScaledFrameCache, and must match the two-step path exactly.
 * wholePictureFrame returns a source frame itself when compositing would only copy it. The canvas
 * starts opaque black, mappings are drawn in order, and a mapping without a frame becomes an
 * outlined empty box.
 */
#include "render/canvas_renderer.h"
#include "render/bgra_buffer_pool.h"
#include "support/render_test_support.h"

#include <gtest/gtest.h>

#include <functional>

using namespace tavorin;
using namespace tavorin::testing;

namespace {

// The canvas size is in canvas units; mappings are added in the same units, and the size given to
// render scales them to pixels.
CanvasRenderer::RenderInput inputFor(qint64 canvasWidth, qint64 canvasHeight) {
    CanvasRenderer::RenderInput input;
    input.canvas = canvasOfSize(canvasWidth, canvasHeight);
    return input;
}

// When rendering fails, the test fails here and a null image comes back, so later comparisons fail
// instead of crashing.
QImage render(const CanvasRenderer::RenderInput& input, int width, int height) {
    const std::optional<QImage> image = CanvasRenderer().renderImage(input, width, height);
    EXPECT_TRUE(image.has_value());
    return image.value_or(QImage());
}

// A one-pixel checkerboard is the worst case for reduction: point sampling would return only black
// or only white, and filtering averages it to grey.
QImage checkerboard(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            image.setPixel(x, y, (x + y) % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
        }
    }
    return image;
}

}  // namespace

TEST(CanvasRenderer, CanvasWithoutMappingsIsOpaqueBlack) {
    const QImage image = render(inputFor(1920, 1080), 64, 36);
    ASSERT_EQ(image.size(), QSize(64, 36));
    for (const auto& [x, y] : {std::pair{0, 0}, {63, 0}, {31, 17}, {0, 35}, {63, 35}}) {
        EXPECT_EQ(bgraAt(image, x, y), kBlack) << x << "," << y;
    }
}

// At 960 × 540 every canvas unit is half a pixel, so the 960 × 540 mapping covers 480 × 270 pixels
// and ends at (479, 269). The 320 × 180 frame is stretched to fill it, and qRgb(200,10,20) reads
// back as {20,10,200,255}.
TEST(CanvasRenderer, QuarterMappingLandsInTopLeftQuarterAtHalfSize) {
    auto input = inputFor(1920, 1080);
    addMapping(input, {0, 0, 960, 540}, solidFrame(320, 180, qRgb(200, 10, 20)));
    const QImage image = render(input, 960, 540);
    const Bgra red{20, 10, 200, 255};
    EXPECT_EQ(bgraAt(image, 0, 0), red);
    EXPECT_EQ(bgraAt(image, 479, 269), red);
    EXPECT_EQ(bgraAt(image, 480, 269), kBlack);
    EXPECT_EQ(bgraAt(image, 479, 270), kBlack);
    EXPECT_EQ(bgraAt(image, 959, 539), kBlack);
}

TEST(CanvasRenderer, LaterMappingsCoverEarlierOnes) {
    auto input = inputFor(100, 100);
    addMapping(input, {0, 0, 60, 60}, solidFrame(8, 8, qRgb(255, 0, 0)));
    addMapping(input, {40, 40, 60, 60}, solidFrame(8, 8, qRgb(0, 0, 255)));
    addMapping(input, {45, 45, 10, 10});  // no frame: the empty box, on top of both
    const QImage image = render(input, 100, 100);
    // (20,20) lies only in the first mapping, which is red, read as {0,0,255,255}; from (40,40)
    // on, the blue second mapping covers it.
    EXPECT_EQ(bgraAt(image, 20, 20), (Bgra{0, 0, 255, 255}));
    EXPECT_EQ(bgraAt(image, 42, 42), (Bgra{255, 0, 0, 255}));
    EXPECT_EQ(bgraAt(image, 80, 80), (Bgra{255, 0, 0, 255}));
    // The frameless box spans 45..54, so (50,50) is its fill and (45,50) lies on its left outline.
    EXPECT_EQ(bgraAt(image, 50, 50), kEmptyBoxFill);
    EXPECT_EQ(bgraAt(image, 45, 50), kEmptyBoxOutline);
}

// The box covers columns 20..119 and rows 10..59; only its outermost ring is outline, and (21,11)
// is already fill. One pixel further out on every side, at 19, 120, 9 and 60, the background stays
// black.
TEST(CanvasRenderer, MappingWithoutFrameIsFilledBoxWithOnePixelOutline) {
    auto input = inputFor(200, 100);
    addMapping(input, {20, 10, 100, 50});
    const QImage image = render(input, 200, 100);
    EXPECT_EQ(bgraAt(image, 60, 30), kEmptyBoxFill);
    EXPECT_EQ(bgraAt(image, 21, 11), kEmptyBoxFill);
    for (const auto& [x, y] : {std::pair{20, 10},
                               {119, 10},
                               {20, 59},
                               {119, 59},
                               {60, 10},
                               {60, 59},
                               {20, 30},
                               {119, 30}}) {
        EXPECT_EQ(bgraAt(image, x, y), kEmptyBoxOutline) << x << "," << y;
    }
    for (const auto& [x, y] : {std::pair{19, 30}, {120, 30}, {60, 9}, {60, 60}}) {
        EXPECT_EQ(bgraAt(image, x, y), kBlack) << x << "," << y;
    }
}

// A canvas of 100 rendered at 100 is 1:1, so a 30 × 20 frame in a 30 × 20 rectangle must be copied
// unchanged, with nothing spilling to column 9 or column 40.
TEST(CanvasRenderer, FrameIsStretchedExactlyIntoWholePixelRectangle) {
    auto input = inputFor(100, 100);
    const QImage frame = patternFrame(30, 20);
    addMapping(input, {10, 20, 30, 20}, frame);
    const QImage image = render(input, 100, 100);
    EXPECT_EQ(image.copy(10, 20, 30, 20), frame);
    EXPECT_EQ(bgraAt(image, 9, 20), kBlack);
    EXPECT_EQ(bgraAt(image, 40, 39), kBlack);
}

TEST(CanvasRenderer, FractionalRectanglesMeetWithoutGapsOrOverlap) {
    auto input = inputFor(3, 1);
    const QRgb colours[] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)};
    for (int i = 0; i < 3; ++i) {
        addMapping(input, {i, 0, 1, 1}, solidFrame(4, 4, colours[i]));
    }
    // Each canvas unit is 33.33 pixels wide here; every edge is rounded to one whole column, so no
    // column is drawn by two mappings or by none.
    const QImage image = render(input, 100, 7);
    // Edges at 33.3 and 66.7 round to columns 33 and 67.
    EXPECT_EQ(bgraAt(image, 32, 3), (Bgra{0, 0, 255, 255}));
    EXPECT_EQ(bgraAt(image, 33, 3), (Bgra{0, 255, 0, 255}));
    EXPECT_EQ(bgraAt(image, 66, 3), (Bgra{0, 255, 0, 255}));
    EXPECT_EQ(bgraAt(image, 67, 3), (Bgra{255, 0, 0, 255}));
}

// Reductions are filtered: a one-pixel checkerboard comes out as even grey at any ratio.
TEST(CanvasRenderer, ReducedCheckerboardIsEvenGrey) {
    struct Case {
        int source;
        int target;
    };
    // The reduction ratios are 2, 3, 4, 8, 2.4 and about 5.05, so both whole and fractional ratios
    // are covered.
    for (const Case c :
         {Case{96, 48}, Case{96, 32}, Case{96, 24}, Case{96, 12}, Case{96, 40}, Case{96, 19}}) {
        auto input = inputFor(c.target, c.target);
        addMapping(input, {0, 0, c.target, c.target}, checkerboard(c.source, c.source));
        const QImage image = render(input, c.target, c.target);
        for (int y = 0; y < c.target; ++y) {
            for (int x = 0; x < c.target; ++x) {
                const Bgra pixel = bgraAt(image, x, y);
                // Index 0 is blue: mixed black and white must come out near 128, within 3, in
                // every pixel, and stay opaque.
                ASSERT_NEAR(pixel[0], 128, 3) << c.source << "->" << c.target << " at " << x;
                ASSERT_EQ(pixel[3], 255);
            }
        }
    }
}

TEST(CanvasRenderer, ZeroOrNegativeCanvasSizeCountsAsOnePixel) {
    for (const qint64 side : {0, -5}) {
        auto input = inputFor(side, side);
        addMapping(input, {0, 0, 1, 1}, solidFrame(4, 4, qRgb(0, 255, 0)));
        // With the canvas counted as 1 × 1, this box starts at x = 1, just outside the picture,
        // and must draw nothing. That is why both corners stay green.
        addMapping(input, {1, 0, 1, 1});  // starts at the right edge of the picture
        const QImage image = render(input, 40, 30);
        EXPECT_EQ(bgraAt(image, 0, 0), (Bgra{0, 255, 0, 255}));
        EXPECT_EQ(bgraAt(image, 39, 29), (Bgra{0, 255, 0, 255}));
    }
}

// The degenerate canvas counts as 1 × 1, so this mapping reaches 1920 canvas widths past the
// picture; only the part that falls inside is drawn. The source is one solid colour, so any
// reached part shows that colour at both corners, and the render must still succeed.
TEST(CanvasRenderer, HugeMappingOnDegenerateCanvasShowsTheReachedSourcePart) {
    auto input = inputFor(0, 0);
    const QImage frame = solidFrame(1920, 1080, qRgb(9, 99, 199));
    addMapping(input, {0, 0, 1920, 1080}, frame);
    const QImage image = render(input, 1280, 720);
    EXPECT_EQ(bgraAt(image, 0, 0), (Bgra{199, 99, 9, 255}));
    EXPECT_EQ(bgraAt(image, 1279, 719), (Bgra{199, 99, 9, 255}));
}

// A mapping past the bitmap edge is cut there, whatever its allowOverflow flag: its visible
// part matches the same mapping drawn whole in a larger picture.
TEST(CanvasRenderer, MappingsAreCutAtTheBitmapEdge) {
    const QImage frame = patternFrame(160, 120);
    for (const bool allowOverflow : {false, true}) {
        auto whole = inputFor(300, 200);
        addMapping(whole, {100, 50, 80, 60}, frame);
        auto cut = inputFor(150, 80);
        // On the 150 × 80 canvas this mapping is cut to columns 110..149 and rows 40..79, a 40 ×
        // 40 part. It is compared with the same 40 × 40 part at (100, 50) of the uncut mapping.
        addMapping(cut, {110, 40, 80, 60}, frame);
        cut.mappings[0].allowOverflow = allowOverflow;
        addMapping(cut, {-30, -20, 60, 50});  // an empty box past the top-left corner
        const QImage wholeImage = render(whole, 300, 200);
        const QImage cutImage = render(cut, 150, 80);
        EXPECT_EQ(cutImage.copy(110, 40, 40, 40), wholeImage.copy(100, 50, 40, 40));
        EXPECT_EQ(bgraAt(cutImage, 0, 0), kEmptyBoxFill);
        // The box spans -30..29 across and -20..29 down, so its right and bottom outlines lie at
        // 29. (0,0) is fill, because the outline follows the box's own edges and not the bitmap
        // edge.
        EXPECT_EQ(bgraAt(cutImage, 29, 10), kEmptyBoxOutline);
        EXPECT_EQ(bgraAt(cutImage, 10, 29), kEmptyBoxOutline);
    }
}

TEST(CanvasRenderer, TranslucentFramesBlendOverWhatLiesBeneath) {
    auto input = inputFor(100, 50);
    addMapping(input, {50, 0, 50, 50}, solidFrame(4, 4, qRgb(0, 0, 255)));
    // This layer is drawn source-over. Over black, red stays 128. Over blue, the blue becomes 255
    // × (1 − 128/255) ≈ 127, and red is still 128.
    addMapping(input, {0, 0, 100, 50}, solidFrame(4, 4, qRgba(128, 0, 0, 128)));
    const QImage image = render(input, 100, 50);
    EXPECT_EQ(bgraAt(image, 10, 10), (Bgra{0, 0, 128, 255}));  // over the black background
    const Bgra overBlue = bgraAt(image, 70, 10);
    EXPECT_NEAR(overBlue[0], 127, 1);
    EXPECT_EQ(overBlue[2], 128);
    EXPECT_EQ(overBlue[3], 255);
}

// Only a picture that compositing would copy from one frame unchanged is that frame.
TEST(CanvasRenderer, APictureIsAWholeFrameOnlyWhenCompositingWouldCopyIt) {
    // The canvas is 128 × 72 and is asked for at 64 × 36, so a 64 × 36 frame filling the canvas is
    // drawn at its own size.
    const QImage frame = patternFrame(64, 36);
    QImage oneTranslucentPixel = frame.copy();
    // A single alpha of 254 is enough: blending it over black would change that pixel, so the
    // frame cannot simply be returned.
    oneTranslucentPixel.setPixel(63, 35, qPremultiply(qRgba(10, 20, 30, 254)));
    struct Case {
        const char* name;
        std::function<void(CanvasRenderer::RenderInput&)> add;
        bool isWholeFrame;
    };
    const Case cases[] = {
        {"fills the picture at its own size",
         [&](auto& in) {
             addMapping(in, {0, 0, 128, 72}, frame);
         },
         true},
        {"over other mappings, under one off the canvas",
         [&](auto& in) {
             // The lower mapping is fully covered, and the one at x = 200 lies past the 128-wide
             // canvas, so neither changes the picture.
             addMapping(in, {5, 5, 20, 20}, frame);
             addMapping(in, {0, 0, 128, 72}, frame);
             addMapping(in, {200, 0, 10, 10}, frame);
         },
         true},
        {"under a mapping that shows",
         [&](auto& in) {
             addMapping(in, {0, 0, 128, 72}, frame);
             // This mapping lies over the bottom-right corner and shows there, so the picture is
             // no longer the frame alone.
             addMapping(in, {126, 70, 10, 10}, frame);
         },
         false},
        {"one translucent pixel",
         [&](auto& in) {
             addMapping(in, {0, 0, 128, 72}, oneTranslucentPixel);
         },
         false},
        {"scaled",
         [&](auto& in) {
             addMapping(in, {0, 0, 128, 72}, patternFrame(65, 36));
         },
         false},
        {"moved by a pixel",
         [&](auto& in) {
             // Two canvas units are one pixel at this scale, which shifts the frame by one pixel.
             addMapping(in, {2, 0, 128, 72}, frame);
         },
         false},
        {"reaching past the edge",
         [&](auto& in) {
             addMapping(in, {0, 0, 130, 72}, patternFrame(65, 36));
         },
         false},
        {"made from an image of another pixel format",
         [&](auto& in) {
             addMapping(in, {0, 0, 128, 72}, frame.convertToFormat(QImage::Format_RGB32));
         },
         true},
        {"no frame",
         [&](auto& in) {
             addMapping(in, {0, 0, 128, 72});
         },
         false},
        {"no mapping", [](auto&) {}, false},
    };
    for (const Case& c : cases) {
        auto input = inputFor(128, 72);
        c.add(input);
        const BgraFrame whole = CanvasRenderer().wholePictureFrame(input, {64, 36});
        EXPECT_EQ(whole != nullptr, c.isWholeFrame) << c.name;
        if (whole) {
            // The frame returned must be the very pointer stored among the source frames, and
            // rendering normally must give the same pixels.
            EXPECT_TRUE(input.sourceFrames.values().contains(whole))
                << c.name << ": the frame itself";
            EXPECT_EQ(render(input, 64, 36), whole->imageView()) << c.name;
        }
    }
}

TEST(CanvasRenderer, RasterizeGivesTopLeftPixelFirstAsBlueGreenRedAlpha) {
    QImage image = solidFrame(4, 3, qRgb(0, 0, 0));
    image.setPixel(0, 0, qRgb(10, 20, 30));
    const std::optional<BgraBuffer> same = CanvasRenderer().rasterize(image, 4, 3);
    ASSERT_TRUE(same.has_value());
    EXPECT_EQ(same->sizeInBytes(), 4 * 4 * 3);
    const uchar* bytes = same->constBits();
    // In memory the first pixel is blue, green, red, alpha: qRgb(10,20,30) becomes 30,20,10,255.
    EXPECT_EQ((Bgra{bytes[0], bytes[1], bytes[2], bytes[3]}), (Bgra{30, 20, 10, 255}));

    const std::optional<BgraBuffer> larger =
        CanvasRenderer().rasterize(solidFrame(4, 3, qRgb(1, 2, 3)), 10, 7);
    ASSERT_TRUE(larger.has_value());
    // 10 × 4 × 7 bytes means the rows are packed with no padding; the 4 × 3 image is stretched to
    // fill the buffer, bottom-right pixel included.
    EXPECT_EQ(larger->sizeInBytes(), 10 * 4 * 7);
    EXPECT_EQ(bgraAt(copyOf(*larger), 9, 6), (Bgra{3, 2, 1, 255}));
}

TEST(CanvasRenderer, SizesBeyondTheRasterLimitFailAsValues) {
    const auto input = inputFor(10, 10);
    // A width of 0, a width of 40000, a null image and an empty view are reported as empty results
    // or false rather than drawn.
    EXPECT_FALSE(CanvasRenderer().renderImage(input, 0, 10).has_value());
    EXPECT_FALSE(CanvasRenderer().renderImage(input, 40000, 10).has_value());
    EXPECT_FALSE(CanvasRenderer().rasterize(QImage(), 10, 10).has_value());
    EXPECT_FALSE(CanvasRenderer().renderInto(input, BgraView{}));
}

namespace {

// A canvas that exercises every drawing path: reductions, enlargements, fractional edges,
// overlaps, a translucent frame, a frame in another pixel format, empty boxes and mappings cut
// by the edge.
CanvasRenderer::RenderInput busyCanvas() {
    auto input = inputFor(1000, 600);
    addMapping(input, {0, 0, 500, 300}, patternFrame(640, 360));
    addMapping(input, {500, 0, 500, 300}, checkerboard(333, 211));
    // The translucent layer lies across all four quarters, so blending is checked over both
    // reduced and enlarged frames.
    addMapping(input, {250, 150, 500, 300}, solidFrame(16, 9, qRgba(0, 60, 0, 120)));
    // This mapping starts 100 units left of the canvas and reaches below its bottom edge, so it is
    // cut on two sides.
    addMapping(input, {-100, 400, 333, 333}, patternFrame(50, 40));
    addMapping(input, {700, 350, 123, 77});
    addMapping(input, {900, 500, 300, 300}, patternFrame(100, 100));
    addMapping(input, {600, 20, 90, 70},
               patternFrame(45, 35).convertToFormat(QImage::Format_RGB888));
    return input;
}

}  // namespace

TEST(CanvasRenderer, RenderingIntoABufferEqualsRenderingThenRasterizing) {
    const CanvasRenderer renderer;
    const auto input = busyCanvas();
    // The three sizes are the canvas's own, one with another aspect ratio, and one larger than the
    // canvas, so reductions and enlargements both go through renderInto.
    for (const QSize size : {QSize(1000, 600), QSize(777, 333), QSize(1920, 1080)}) {
        const std::optional<QImage> image =
            renderer.renderImage(input, size.width(), size.height());
        ASSERT_TRUE(image.has_value());
        const std::optional<BgraBuffer> twoStep =
            renderer.rasterize(*image, size.width(), size.height());
        std::optional<BgraBuffer> direct = BgraBuffer::allocate(size.width(), size.height());
        ASSERT_TRUE(twoStep && direct);
        ASSERT_TRUE(renderer.renderInto(input, direct->view()));
        EXPECT_EQ(copyOf(*direct), copyOf(*twoStep)) << size.width() << "x" << size.height();
    }
}

TEST(CanvasRenderer, CachedRendersEqualUncachedOnes) {
    const CanvasRenderer renderer;
    auto input = busyCanvas();
    const QImage expected = render(input, 960, 540);
    ScaledFrameCache cache;
    std::optional<BgraBuffer> buffer = BgraBuffer::allocate(960, 540);
    ASSERT_TRUE(buffer);
    // Three rounds let the later renders draw from scaled pictures the cache kept earlier, and
    // each must still equal the uncached result.
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(renderer.renderInto(input, buffer->view(), &cache));
        EXPECT_EQ(copyOf(*buffer), expected) << "round " << round;
    }
    EXPECT_GT(cache.size(), 0);

    // A new frame for one source replaces its cached picture.
    input.sourceFrames[input.mappings[0].sourceId] =
        frameOfImage(solidFrame(64, 36, qRgb(1, 2, 3)));
    ASSERT_TRUE(renderer.renderInto(input, buffer->view(), &cache));
    EXPECT_EQ(copyOf(*buffer), render(input, 960, 540));
}

// Live frames reduced more than 2:1 are halved into the cache's memory each render, and that
// memory is reused from one render to the next: the pictures stay those of an uncached render.
TEST(CanvasRenderer, CachedRendersOfReducedLiveFramesEqualUncachedOnes) {
    const CanvasRenderer renderer;
    auto input = inputFor(400, 200);
    // 450 × 230 drawn into 100 × 50 pixels is a reduction of about 4.5:1, and 700 × 310 into 200 ×
    // 100 is about 3.5:1, so both reductions exceed 2:1.
    addMapping(input, {0, 0, 100, 50}, patternFrame(450, 230));
    addMapping(input, {100, 0, 200, 100},
               patternFrame(700, 310).convertToFormat(QImage::Format_RGB32));
    ScaledFrameCache cache;
    std::optional<BgraBuffer> buffer = BgraBuffer::allocate(400, 200);
    ASSERT_TRUE(buffer);
    for (int round = 0; round < 4; ++round) {
        for (const Mapping& mapping : input.mappings) {
            QImage frame = input.sourceFrames.value(mapping.sourceId)->imageView().copy();
            // Each round changes one pixel of a fresh frame; a picture halved in an earlier round
            // and reused would leave that pixel wrong.
            frame.setPixel(round, round, qRgb(255, round * 60, 0));
            input.sourceFrames.insert(mapping.sourceId, frameOfImage(frame));
        }
        ASSERT_TRUE(renderer.renderInto(input, buffer->view(), &cache));
        EXPECT_EQ(copyOf(*buffer), render(input, 400, 200)) << "round " << round;
    }
}

// A capture source's frames come from a pool: a new frame may be drawn in the very memory of
// one the cache kept a picture of. It is a new frame all the same, and shown as such.
TEST(ScaledFrameCache, AFrameInTheMemoryOfAnEarlierOneIsNotTakenForIt) {
    const CanvasRenderer renderer;
    auto input = inputFor(100, 100);
    input.mappings.append(mappingOf(input.canvas.id, QUuid::createUuid(), {0, 0, 50, 50}));
    // A lastOnly pool hands back the same block for the same size once the old frame is let go, so
    // the second frame lands at the address of the first.
    BgraBufferPool pool(BgraBufferPool::Sizes::lastOnly);
    const auto deliver = [&](QRgb colour) {
        BgraBuffer pixels = pool.take(20, 20).value();
        QImage view(pixels.bits(), 20, 20, pixels.bytesPerLine(),
                    QImage::Format_ARGB32_Premultiplied);
        view.fill(colour);
        const uchar* bits = pixels.constBits();
        input.sourceFrames.insert(input.mappings[0].sourceId,
                                  std::make_shared<const BgraBuffer>(std::move(pixels)));
        return bits;
    };
    ScaledFrameCache cache;
    std::optional<BgraBuffer> buffer = BgraBuffer::allocate(100, 100);
    ASSERT_TRUE(buffer);
    const uchar* redBits = deliver(qRgb(255, 0, 0));
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(renderer.renderInto(input, buffer->view(), &cache));
    }
    // After three renders the red frame has one cached picture, which a new frame at the same
    // address must not be mistaken for.
    ASSERT_EQ(cache.size(), 1);
    EXPECT_EQ(bgraAt(copyOf(*buffer), 10, 10), (Bgra{0, 0, 255, 255}));
    // Clearing the map drops the only reference to the red frame, so its block goes back to the
    // pool, as the next line asserts.
    input.sourceFrames.clear();
    ASSERT_EQ(deliver(qRgb(0, 0, 255)), redBits);
    ASSERT_TRUE(renderer.renderInto(input, buffer->view(), &cache));
    // The address alone does not identify a frame: the blue frame drawn in the same memory has to
    // show as blue.
    EXPECT_EQ(bgraAt(copyOf(*buffer), 10, 10), (Bgra{255, 0, 0, 255}));
}

TEST(ScaledFrameCache, KeepsOnlyWhatTheLatestRenderUsedWithinBudget) {
    const CanvasRenderer renderer;
    auto input = inputFor(100, 100);
    // A frame that is converted for scaling is still recognised from one render to the next.
    addMapping(input, {0, 0, 50, 50},
               patternFrame(100, 100).convertToFormat(QImage::Format_RGB888));
    std::optional<BgraBuffer> buffer = BgraBuffer::allocate(100, 100);
    ASSERT_TRUE(buffer);

    ScaledFrameCache cache;
    renderer.renderInto(input, buffer->view(), &cache);
    // A frame seen in one render only is not kept, since a live frame would change before the next
    // render.
    EXPECT_EQ(cache.size(), 0);  // seen once: a live frame would never be copied
    renderer.renderInto(input, buffer->view(), &cache);
    EXPECT_EQ(cache.size(), 1);
    // The kept picture is the frame scaled to its 50 × 50 pixel rectangle at four bytes a pixel,
    // 10000 bytes.
    EXPECT_EQ(cache.bytes(), 50 * 50 * 4);
    input.mappings.clear();
    // A render with no mappings uses nothing, so everything the cache held is dropped.
    renderer.renderInto(input, buffer->view(), &cache);
    EXPECT_EQ(cache.size(), 0);
    EXPECT_EQ(cache.bytes(), 0);

    // A budget of 100 bytes is far below the 10000 one picture needs, so even after three renders
    // nothing is kept.
    ScaledFrameCache tiny(100);
    addMapping(input, {0, 0, 50, 50}, patternFrame(100, 100));
    for (int round = 0; round < 3; ++round) {
        renderer.renderInto(input, buffer->view(), &tiny);
    }
    EXPECT_EQ(tiny.size(), 0);
}
