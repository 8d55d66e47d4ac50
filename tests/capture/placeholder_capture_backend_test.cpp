/*
 * These tests check how placeholder patterns are sized and delivered.
 * PlaceholderRenderer::drawnSize picks a drawing size from a source's own size and the size it is
 * shown at. PlaceholderCaptureBackend hands drawings to a PatternDrawingThread, which puts the
 * finished frames into a FrameSlot. Each backend test opens a source with a slot, changes the
 * shown sizes or the wall panels, calls waitUntilDrawn and then takes from the slot, so an empty
 * take means nothing was drawn again. The last test drives the drawing thread directly and
 * withdraws a source while its pattern is still being drawn.
 */
#include "io/placeholder/pattern_drawing_thread.h"
#include "io/placeholder/placeholder_capture_backend.h"

#include <gtest/gtest.h>

namespace tavorin {
namespace {

// Gives every source a fresh id, so the sizes and panels keyed by id in one test never reach
// another source.
Source barsOfSize(qint64 width, qint64 height) {
    Source source;
    source.id = QUuid::createUuid();
    source.name = QStringLiteral("Bars");
    source.type = SourceType::placeholder;
    source.pixelWidth = width;
    source.pixelHeight = height;
    source.placeholderStyle = PlaceholderStyle::colorBars;
    source.isPlaceholder = true;
    return source;
}

// An absent frame and a frame with null pixels both give a null QImage, so callers can compare
// sizes without checking first. copy() gives the test an image of its own, apart from the frame's
// buffer.
QImage pixelsOf(const std::optional<CapturedFrame>& frame) {
    return frame && frame->pixels ? frame->pixels->imageView().copy() : QImage();
}

TEST(PlaceholderRenderer, DrawnSizeHalvesEachSideWhileMoreThanTwiceTheSideShown) {
    struct Case {
        PixelSize own;
        PixelSize shown;
        QSize drawn;
    };
    // Worked cases: 1920 against 959 is more than twice, so it halves to 960, while 1080 against
    // 540 is exactly twice and stays. 16384 halves four times to 1024, because 1024 is no longer
    // more than 2×960 or 2×540. A larger shown size never enlarges the drawing. A shown size of 0
    // stops a side of 5 at 2, not at 1 or 0.
    for (const Case& c : {Case{{1920, 1080}, {960, 540}, {1920, 1080}},
                          Case{{1920, 1080}, {959, 540}, {960, 1080}},
                          Case{{1920, 1080}, {3840, 2160}, {1920, 1080}},
                          Case{{16384, 16384}, {960, 540}, {1024, 1024}},
                          Case{{5, 5}, {0, 0}, {2, 2}}}) {
        const Source source = barsOfSize(c.own.w, c.own.h);
        EXPECT_EQ(PlaceholderRenderer::drawnSize(source, c.shown), c.drawn)
            << c.own.w << "x" << c.own.h << " shown at " << c.shown.w << "x" << c.shown.h;
    }
}

// Patterns shown at least half their size keep today's pixels; larger ones are drawn smaller.
TEST(PlaceholderCaptureBackend, DrawsEachPatternNoLargerThanItIsShown) {
    struct Case {
        PixelSize own;
        PixelSize shown;
        QSize drawn;
    };
    // 640 against 320 is exactly twice, so the own size is kept; 16384 against 960×540 comes down
    // to 1024 on both sides.
    for (const Case& c : {Case{{640, 360}, {320, 180}, {640, 360}},
                          Case{{16384, 16384}, {960, 540}, {1024, 1024}}}) {
        const Source source = barsOfSize(c.own.w, c.own.h);
        auto slot = std::make_shared<FrameSlot>();
        PlaceholderCaptureBackend backend;
        // The shown size is set before open, so the very first drawing already uses the smaller
        // size.
        backend.setShownSizes({{source.id, c.shown}});
        backend.open(source, slot);
        backend.waitUntilDrawn();
        const QImage drawn = pixelsOf(slot->take());
        EXPECT_EQ(drawn.size(), c.drawn);
        // Only a drawing at the own size has a direct render to compare with; smaller drawings are
        // checked by size alone.
        if (c.drawn == PlaceholderRenderer::ownSize(source)) {
            EXPECT_EQ(drawn, PlaceholderRenderer().renderPlaceholder(source).value());
        }
    }
}

TEST(PlaceholderCaptureBackend, RedrawsOnlyWhenTheSizeToDrawChanges) {
    const Source source = barsOfSize(4000, 2000);
    auto slot = std::make_shared<FrameSlot>();
    PlaceholderCaptureBackend backend;
    backend.open(source, slot);
    backend.waitUntilDrawn();
    EXPECT_EQ(pixelsOf(slot->take()).size(), QSize(4000, 2000));  // sizes shown not known yet

    // Both shown sizes give 2000×1000: 4000 halves once, because 2000 is not more than 2×1000 or
    // 2×1001, and 2000 halves once to 1000. The second call must not start another drawing.
    backend.setShownSizes({{source.id, {1000, 500}}});
    backend.setShownSizes({{source.id, {1001, 501}}});  // the same size to draw
    backend.waitUntilDrawn();
    EXPECT_EQ(pixelsOf(slot->take()).size(), QSize(2000, 1000));
    // The same shown size together with an update of the unchanged source draws nothing, so the
    // slot stays empty.
    backend.setShownSizes({{source.id, {1001, 501}}});
    backend.update(source);
    backend.waitUntilDrawn();
    EXPECT_FALSE(slot->take());

    backend.setShownSizes({});  // shown nowhere: no picture at once
    const std::optional<CapturedFrame> nothing = slot->take();
    // Clearing the shown sizes leaves a frame whose pixels are null, which is not the same as an
    // empty slot: it tells the reader to drop the old picture.
    ASSERT_TRUE(nothing);
    EXPECT_EQ(nothing->pixels, nullptr);
}

// A wall test card is drawn again when the panels it shows change, and only then.
TEST(PlaceholderCaptureBackend, WallTestCardFollowsItsPanels) {
    Source card = barsOfSize(200, 100);
    card.placeholderStyle = PlaceholderStyle::wallTest;
    auto slot = std::make_shared<FrameSlot>();
    PlaceholderCaptureBackend backend;
    backend.open(card, slot);
    backend.waitUntilDrawn();
    const QImage whole = pixelsOf(slot->take());
    // Two 100×100 panels side by side, each with a name and a number; together they cover the
    // whole 200×100 card.
    const QList<WallPanel> panels{{{0, 0, 100, 100}, QStringLiteral("A"), 1},
                                  {{100, 0, 100, 100}, QStringLiteral("B"), 2}};
    backend.setWallPanels({{card.id, panels}});
    backend.waitUntilDrawn();
    const QImage split = pixelsOf(slot->take());
    // The backend draws the card at its own size with the panels, matching a direct render with
    // the same arguments.
    EXPECT_EQ(split, PlaceholderRenderer().renderPlaceholder(card, QSize(200, 100), {}, panels).value());
    EXPECT_NE(split, whole);
    EXPECT_EQ(split.pixel(100, 50), 0xff30c0ffu);  // the second panel's left edge
    // An extra entry for another source leaves the card's own panels unchanged, so nothing is
    // drawn.
    backend.setWallPanels({{card.id, panels}, {QUuid::createUuid(), {}}});
    backend.waitUntilDrawn();
    EXPECT_FALSE(slot->take());
}

// Once withdrawn, a pattern still being drawn never reaches its slot.
TEST(PatternDrawingThread, WithdrawnPatternNeverReachesItsSlot) {
    // A source of 8192×4096 takes long enough to draw that the withdrawal comes while the drawing
    // is still under way.
    const Source source = barsOfSize(8192, 4096);
    auto slot = std::make_shared<FrameSlot>();
    PatternDrawingThread drawing;
    drawing.request(source, PlaceholderRenderer::ownSize(source), slot);
    drawing.withdraw(source.id);
    slot->take();  // whatever arrived before the withdrawal
    // Once the thread is idle, any drawing that finished after the withdrawal must have been
    // thrown away.
    drawing.waitUntilIdle();
    EXPECT_FALSE(slot->take());

    // Withdrawing does not block the id: a fresh request for the same source is drawn and
    // delivered at the size asked for.
    drawing.request(source, {64, 32}, slot);
    drawing.waitUntilIdle();
    EXPECT_EQ(pixelsOf(slot->take()).size(), QSize(64, 32));
}

}  // namespace
}  // namespace tavorin
