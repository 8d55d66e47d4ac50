/*
 * Checks that OutputPicture names exactly what an output draws, so that equal pictures mean equal
 * images. It also checks that CompositeFrameCache draws each picture once and hands that frame to
 * every caller. Show builds a shared context that each test copies or changes. Each test then asks
 * the cache for a frame with a picture, the context, a per-caller ScaledFrameCache and,
 * optionally, a stop token and a slot. Within one slot, outputs of the same canvas, layout and
 * size share one composite even when their contexts hold different source frames.
 */
#include "outputs/composite_frame_cache.h"
#include "outputs/output_picture.h"
#include "support/render_test_support.h"

#include <gtest/gtest.h>

namespace tavorin {
namespace {

using testing::bgraAt;

// There are two 40x20 canvases. The routed one carries a red 4x4 source over its left half
// (0,0,20,20), and the other carries a green source over all of it. At the default size, output
// pixel (5,5) is therefore red and (30,5) is bare black canvas.
struct Show {
    Canvas canvas = testing::canvasOfSize(40, 20);
    Canvas otherCanvas = testing::canvasOfSize(40, 20);
    QUuid output = QUuid::createUuid();
    QUuid source = QUuid::createUuid();
    QUuid otherSource = QUuid::createUuid();
    OutputRenderContext context;

    Show() {
        context.canvases = {canvas, otherCanvas};
        context.mappings = {
            testing::mappingOf(canvas.id, source, PixelRect{0, 0, 20, 20}),
            testing::mappingOf(otherCanvas.id, otherSource, PixelRect{0, 0, 40, 20})};
        // Only the first canvas is routed to the output, so nothing about otherCanvas, its mapping
        // or otherSource may reach the picture.
        context.routes = {{QUuid::createUuid(), canvas.id, output}};
        context.sourceFrames = {
            {source, frameOfImage(testing::solidFrame(4, 4, qRgb(255, 0, 0)))},
            {otherSource, frameOfImage(testing::solidFrame(4, 4, qRgb(0, 255, 0)))}};
    }

    // The default 40x20 equals the canvas size, so the canvas is drawn one to one.
    OutputPicture picture(PixelSize size = {40, 20}) const {
        return OutputPicture::of(&context, output, size);
    }
};

// The picture keeps only mappings[0], the mapping on the routed canvas, and the id of its source's
// current frame. A null context or an unrouted output gives a picture without a canvas.
TEST(OutputPicture, NamesTheRoutedCanvasItsMappingsAndTheirFrames) {
    const Show show;
    const OutputPicture picture = show.picture();
    EXPECT_EQ(picture.size, (PixelSize{40, 20}));
    EXPECT_EQ(picture.canvas, show.canvas);
    EXPECT_EQ(picture.mappings, QList<Mapping>{show.context.mappings[0]});
    EXPECT_EQ(picture.frameIds, QList<quint64>{show.context.sourceFrames[show.source]->id()});
    EXPECT_EQ(OutputPicture::of(nullptr, show.output, {40, 20}).canvas, std::nullopt);
    EXPECT_EQ(OutputPicture::of(&show.context, QUuid::createUuid(), {40, 20}).canvas, std::nullopt);
}

// Every change here touches the unrouted canvas, its mapping or its source, so the picture must
// still equal the earlier one.
TEST(OutputPicture, IgnoresWhatTheOutputDoesNotDraw) {
    Show show;
    const OutputPicture before = show.picture();
    show.context.sourceFrames.insert(show.otherSource,
                                     frameOfImage(testing::solidFrame(4, 4, qRgb(0, 0, 255))));
    show.context.mappings[1].rect = PixelRect{5, 5, 10, 10};
    show.context.canvases[1].name = QStringLiteral("Renamed");
    EXPECT_EQ(show.picture(), before);
}

// Each copy changes one thing the output does draw: the source's frame id, the mapping's x, the
// canvas width or the route's canvas. The last check changes the requested size. Any one of these
// must make the picture unequal.
TEST(OutputPicture, ChangesWithEverythingTheOutputDraws) {
    const Show show;
    const OutputPicture before = show.picture();

    Show newFrame = show;
    newFrame.context.sourceFrames.insert(show.source,
                                         frameOfImage(testing::solidFrame(4, 4, qRgb(0, 0, 255))));
    EXPECT_NE(newFrame.picture(), before);

    Show movedMapping = show;
    movedMapping.context.mappings[0].rect.x = 1;
    EXPECT_NE(movedMapping.picture(), before);

    Show resizedCanvas = show;
    resizedCanvas.context.canvases[0].pixelWidth = 80;
    EXPECT_NE(resizedCanvas.picture(), before);

    Show rerouted = show;
    rerouted.context.routes[0].canvasId = show.otherCanvas.id;
    EXPECT_NE(rerouted.picture(), before);

    EXPECT_NE(show.picture({20, 10}), before);
}

// Two callers with their own ScaledFrameCache get the very same frame object for equal pictures.
// Pixels read back as B, G, R, A, so {0, 0, 255, 255} is red.
TEST(CompositeFrameCache, EqualPicturesShareOneFrame) {
    const Show show;
    CompositeFrameCache cache;
    ScaledFrameCache first;
    ScaledFrameCache second;
    const CompositeFrameCache::Frame a = cache.frame(show.picture(), &show.context, first);
    const CompositeFrameCache::Frame b = cache.frame(show.picture(), &show.context, second);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a.get(), b.get());
    EXPECT_EQ(a->width(), 40);
    EXPECT_EQ(a->height(), 20);

    const QImage image = a->imageView();
    EXPECT_EQ(bgraAt(image, 5, 5), (testing::Bgra{0, 0, 255, 255}));  // the red source
    EXPECT_EQ(bgraAt(image, 30, 5), testing::kBlack);                 // the bare canvas

    const CompositeFrameCache::Frame smaller =
        cache.frame(show.picture({20, 10}), &show.context, first);
    EXPECT_NE(smaller.get(), a.get());
    EXPECT_EQ(smaller->width(), 20);
}

// The frame sent is the source's own; its bytes are never drawn into afterwards.
TEST(CompositeFrameCache, APictureThatIsOneFrameSendsThatFrameUntouched) {
    Show show;
    const QImage frame = testing::patternFrame(40, 20);
    const QImage original = frame.copy();
    // The mapping covers the whole 40x20 canvas with a 40x20 frame, so the picture is that one
    // frame unscaled and the cache hands over the source's own pixel buffer.
    show.context.mappings[0].rect = PixelRect{0, 0, 40, 20};
    show.context.sourceFrames.insert(show.source, frameOfImage(frame));
    CompositeFrameCache cache;
    ScaledFrameCache scaled;
    EXPECT_EQ(cache.frame(show.picture(), &show.context, scaled)->constBits(), frame.constBits());

    // Shrinking the mapping to the left half leaves the right half as black canvas, so a new
    // buffer must be drawn while the source image stays equal to its copy.
    show.context.mappings[0].rect = PixelRect{0, 0, 20, 20};
    const CompositeFrameCache::Frame drawn = cache.frame(show.picture(), &show.context, scaled);
    ASSERT_TRUE(drawn);
    EXPECT_NE(drawn->constBits(), frame.constBits());
    EXPECT_EQ(bgraAt(drawn->imageView(), 30, 5), testing::kBlack);
    EXPECT_EQ(frame, original);
}

// The outputs of a wall asking in one slot are cut from one composite of their canvas: a
// source frame that arrives between their asks shows in neither until the next slot. An output
// that a route feeds shows the route's canvas although a segment names it.
TEST(CompositeFrameCache, AWallsOutputsInOneSlotAreCutFromOneCompositeOfTheirCanvas) {
    Show show;
    const QUuid left = QUuid::createUuid();
    const QUuid right = QUuid::createUuid();
    show.context.mappings[0].rect = PixelRect{0, 0, 40, 20};
    // The first split names show.output as a segment of otherCanvas, but a route also feeds that
    // output. The second split cuts canvas into left and right 20x20 halves, and each half is
    // scaled to the 10x10 asked for below.
    show.context.splits = {WallSplit{QUuid::createUuid(),
                                     show.otherCanvas.id,
                                     false,
                                     {{QUuid::createUuid(), {0, 0, 20, 20}, show.output}},
                                     std::nullopt},
                           WallSplit{QUuid::createUuid(),
                                     show.canvas.id,
                                     false,
                                     {{QUuid::createUuid(), {0, 0, 20, 20}, left},
                                      {QUuid::createUuid(), {20, 0, 20, 20}, right}},
                                     std::nullopt}};
    CompositeFrameCache cache;
    ScaledFrameCache leftScaled;
    ScaledFrameCache rightScaled;
    const auto frameOf = [&](const QUuid& output, ScaledFrameCache& scaled, qint64 slot) {
        return cache.frame(OutputPicture::of(&show.context, output, {10, 10}), &show.context,
                           scaled, {}, slot);
    };
    const testing::Bgra red{0, 0, 255, 255};
    const testing::Bgra blue{255, 0, 0, 255};
    // Left asks in slot 7, and the composite is drawn red. The source turns blue before right asks
    // in the same slot, so right is cut from the red composite. Only slot 8 shows blue.
    const CompositeFrameCache::Frame leftFrame = frameOf(left, leftScaled, 7);
    show.context.sourceFrames.insert(show.source, frameOfImage(testing::solidFrame(4, 4, qRgb(0, 0, 255))));
    const CompositeFrameCache::Frame rightFrame = frameOf(right, rightScaled, 7);
    ASSERT_TRUE(leftFrame && rightFrame);
    EXPECT_EQ(QSize(rightFrame->width(), rightFrame->height()), QSize(10, 10));
    EXPECT_EQ(bgraAt(leftFrame->imageView(), 9, 9), red);
    EXPECT_EQ(bgraAt(rightFrame->imageView(), 0, 0), red);
    EXPECT_EQ(bgraAt(frameOf(right, rightScaled, 8)->imageView(), 0, 0), blue);
    // The route wins over the segment that names the same output: the picture shows the routed
    // canvas and carries no segment.
    const OutputPicture routed = OutputPicture::of(&show.context, show.output, {40, 20});
    EXPECT_EQ(routed.canvas, show.canvas);
    EXPECT_EQ(routed.segment, std::nullopt);
}

// An unrouted output gets every pixel of its 8x4 frame in dark grey, with B, G and R all 20.
TEST(CompositeFrameCache, NothingRoutedGivesDarkGrey) {
    const Show show;
    CompositeFrameCache cache;
    ScaledFrameCache scaled;
    const OutputPicture unrouted = OutputPicture::of(&show.context, QUuid::createUuid(), {8, 4});
    const CompositeFrameCache::Frame frame = cache.frame(unrouted, &show.context, scaled);
    ASSERT_TRUE(frame);
    const QImage image = frame->imageView();
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 8; ++x) {
            EXPECT_EQ(bgraAt(image, x, y), (testing::Bgra{20, 20, 20, 255}));
        }
    }
}

// 100000x100000 pixels at four bytes each is 40 billion bytes, and for that picture the cache
// returns null.
TEST(CompositeFrameCache, PictureTooLargeToAllocateGivesNoFrame) {
    const Show show;
    CompositeFrameCache cache;
    ScaledFrameCache scaled;
    EXPECT_EQ(cache.frame(show.picture({100000, 100000}), &show.context, scaled), nullptr);
}

// Two outputs of one canvas whose contexts are a source frame apart, asking in the same slot.
TEST(CompositeFrameCache, OneSlotDrawsACanvasOnceWhateverFrameEachCallerHolds) {
    // older and newer differ only in the source's frame, red against blue. moved is newer with its
    // mapping shifted 10 pixels right.
    const Show older;
    Show newer = older;
    newer.context.sourceFrames.insert(older.source,
                                      frameOfImage(testing::solidFrame(4, 4, qRgb(0, 0, 255))));
    Show moved = newer;
    moved.context.mappings[0].rect.x = 10;
    CompositeFrameCache cache;
    ScaledFrameCache first;
    ScaledFrameCache second;

    // In slot 7 the first asker draws red. The second asker holds the blue frame yet gets that
    // same red frame back.
    const CompositeFrameCache::Frame a = cache.frame(older.picture(), &older.context, first, {}, 7);
    const CompositeFrameCache::Frame b =
        cache.frame(newer.picture(), &newer.context, second, {}, 7);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a.get(), b.get());
    EXPECT_EQ(bgraAt(b->imageView(), 5, 5), (testing::Bgra{0, 0, 255, 255}));  // still red
    // Without a slot only equal pictures share.
    EXPECT_NE(cache.frame(newer.picture(), &newer.context, second).get(), a.get());

    // Slot 8 draws anew, so newer's blue frame shows.
    const CompositeFrameCache::Frame next =
        cache.frame(newer.picture(), &newer.context, second, {}, 8);
    ASSERT_TRUE(next);
    EXPECT_NE(next.get(), a.get());
    EXPECT_EQ(bgraAt(next->imageView(), 5, 5), (testing::Bgra{255, 0, 0, 255}));  // blue

    // Another layout or size is a picture of its own even within the slot.
    const CompositeFrameCache::Frame elsewhere =
        cache.frame(moved.picture(), &moved.context, second, {}, 7);
    EXPECT_NE(elsewhere.get(), a.get());
    EXPECT_NE(cache.frame(newer.picture({20, 10}), &newer.context, second, {}, 7).get(), a.get());
}

// A session stopped while it draws gets nothing, and the picture it gave up is drawn whole by
// the next session that asks: never shown half drawn, never replaced by the grey frame.
TEST(CompositeFrameCache, AStoppedDrawingIsThrownAwayAndDrawnAgainByTheNextAsker) {
    const Show show;
    CompositeFrameCache cache;
    ScaledFrameCache scaled;
    // The stop is requested before the call, so null comes back. The next call without a token
    // draws the whole picture, red source and black canvas, not grey.
    std::stop_source stopped;
    stopped.request_stop();
    EXPECT_EQ(cache.frame(show.picture(), &show.context, scaled, stopped.get_token()), nullptr);

    const CompositeFrameCache::Frame frame = cache.frame(show.picture(), &show.context, scaled);
    ASSERT_TRUE(frame);
    const QImage image = frame->imageView();
    EXPECT_EQ(bgraAt(image, 5, 5), (testing::Bgra{0, 0, 255, 255}));
    EXPECT_EQ(bgraAt(image, 30, 5), testing::kBlack);
}

}  // namespace
}  // namespace tavorin
