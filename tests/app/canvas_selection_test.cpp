#include "app/canvas_selection.h"

#include <gtest/gtest.h>

namespace tavorin {
namespace {

Canvas canvas() {
    return Canvas{QUuid::createUuid(), "C", 1920, 1080};
}

TEST(CanvasSelection, FirstShownSelectsTheFirstCanvas) {
    const QList<Canvas> canvases{canvas(), canvas()};
    CanvasSelection selection;
    selection.selectFirstIfNone(canvases);
    EXPECT_EQ(selection.selectedId(), canvases[0].id);
}

TEST(CanvasSelection, FirstShownWithoutCanvasesSelectsNothing) {
    CanvasSelection selection;
    selection.selectFirstIfNone({});
    EXPECT_FALSE(selection.selectedId());
}

TEST(CanvasSelection, ASelectedCanvasThatRemainsStaysSelected) {
    const QList<Canvas> canvases{canvas(), canvas()};
    CanvasSelection selection;
    selection.select(canvases[1].id);
    selection.canvasesChanged({canvases[1], canvas()});
    EXPECT_EQ(selection.selectedId(), canvases[1].id);
}

TEST(CanvasSelection, AVanishedCanvasGivesWayToTheFirstOrToNothing) {
    const QList<Canvas> canvases{canvas(), canvas()};
    CanvasSelection selection;
    selection.select(canvases[1].id);
    selection.canvasesChanged({canvases[0]});
    EXPECT_EQ(selection.selectedId(), canvases[0].id);
    selection.canvasesChanged({});
    EXPECT_FALSE(selection.selectedId());
}

TEST(CanvasSelection, ChangesSelectNothingWhileNothingIsSelected) {
    CanvasSelection selection;
    selection.canvasesChanged({canvas()});
    EXPECT_FALSE(selection.selectedId());
}

}  // namespace
}  // namespace tavorin
