// The canvas editor's gestures without a widget: sequences of presses, moves, releases and keys
// on a 800 × 400 canvas framed so canvas pixel (x, y) is at (100 + x, 50 + y) of a 1000 × 500
// area, with the rectangles, undo steps and selection they leave; and the repaint region of each
// step against the pixels the painter changes.
#include "views/canvas_editor_controller.h"
#include "views/canvas_editor_painter.h"

#include "store/project_store.h"
#include "support/store_fixtures.h"

#include <QPainter>
#include <QUndoStack>

#include <gtest/gtest.h>

#include <cstdlib>

namespace tavorin {
namespace {

using testing::makeCanvas;
using testing::makeMapping;
using testing::makeSource;

// Turns a canvas pixel into the view point a pointer event uses under the Editor's framing, with
// the canvas origin at (100, 50) and scale 1. For example at(120, 120) is (220, 170), twenty
// pixels inside the first mapping's top-left corner.
QPointF at(qint64 x, qint64 y) {
    return QPointF(100 + double(x), 50 + double(y));
}

// One input for Editor::run: a press, move or release at a view point, or a typed key. Only typed
// steps use key and autoRepeat, and their point stays empty.
struct Step {
    enum Kind { press, move, release, typed } kind;
    QPointF at;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    int key = 0;
    bool autoRepeat = false;
};

Step pressAt(qint64 x, qint64 y, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    return {Step::press, at(x, y), modifiers};
}
Step moveTo(qint64 x, qint64 y, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    return {Step::move, at(x, y), modifiers};
}
Step releaseAt(qint64 x, qint64 y, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    return {Step::release, at(x, y), modifiers};
}
// Key steps carry no point. autoRepeat marks a press the keyboard repeats while a key is held,
// which the controller joins to the nudge before it.
Step keyPress(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool autoRepeat = false) {
    return {Step::typed, {}, modifiers, key, autoRepeat};
}
// A press at one canvas pixel, two moves and a release at another.
QList<Step> drag(QPoint from, QPoint to, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // The middle move gives every drag a position between press and release, so the controller
    // sees the gesture in progress before its last point. The release repeats the last move's
    // point.
    const QPoint half = (from + to) / 2;
    return {pressAt(from.x(), from.y(), modifiers), moveTo(half.x(), half.y(), modifiers),
            moveTo(to.x(), to.y(), modifiers), releaseAt(to.x(), to.y(), modifiers)};
}

// A store and a controller wired as the editor widget wires them.
struct Editor {
    Canvas canvas = makeCanvas(800, 400);
    Source source = makeSource(QStringLiteral("Camera"), SourceType::camera, 640, 360);
    // first covers 100…200 on both axes and second covers 150…250, so they overlap in 150…200. A
    // point such as (240, 240) hits only second, and (120, 120) only first.
    Mapping first = makeMapping(canvas.id, source.id, {100, 100, 100, 100});
    Mapping second = makeMapping(canvas.id, source.id, {150, 150, 100, 100});
    // The store starts empty and receives the fixture project in the constructor.
    ProjectStore store{Project{}};
    CanvasEditorController controller;

    Editor() {
        Project project;
        project.canvases = {canvas};
        project.sources = {source};
        project.mappings = {first, second};
        store.setProject(project);
        // Clearing after setProject leaves only the steps the gestures commit on the stack, so
        // undoSteps can be compared exactly.
        store.undoStack().clear();
        // Every store change reloads the controller, so each transaction that run commits feeds
        // the new rectangles back before the next step, as in the widget.
        QObject::connect(&store, &ProjectStore::projectChanged, [this] { controller.load(store.project()); });
        controller.setSize({1000, 500});
        controller.setCanvas(canvas.id, store.project());
        // The fitted scale is 0.88 × 1000 / 800 = 0.88 × 500 / 400 = 1.1, and a zoom scale of 1 /
        // 1.1 brings it to 1. The 800 × 400 canvas is then centred at ((1000 − 800) / 2, (500 −
        // 400) / 2) = (100, 50), the framing that at relies on.
        controller.setZoomScale(1 / 1.1);  // the fitted scale is 1.1
    }

    // Commits the outcome's transactions in order, each with its merge key, and the store signal
    // then reloads the controller. The outcome is returned so callers can read its repaint region.
    CanvasEditorOutcome run(const CanvasEditorOutcome& outcome) {
        for (const CanvasEditorOutcome::Transaction& t : outcome.transactions) {
            store.transact(t.action, t.change, t.mergeKey);
        }
        return outcome;
    }

    // Every pointer step reports the left button, moves included. Whether a move hovers or drags
    // depends on the controller's own press state.
    CanvasEditorOutcome run(const Step& step) {
        const CanvasEditorPointer pointer{step.at, Qt::LeftButton, step.modifiers};
        switch (step.kind) {
        case Step::press: return run(controller.press(pointer));
        case Step::move: return run(controller.move(pointer));
        case Step::release: return run(controller.release(pointer));
        case Step::typed: return run(controller.keyPress({step.key, step.modifiers, step.autoRepeat}));
        }
        // Reached only if kind holds a value outside the enum; it returns an outcome with no
        // transactions.
        return {};
    }

    // Reads the committed rectangle from the store, not from the controller. An id that is not in
    // the project gives a default PixelRect.
    PixelRect rectOf(const QUuid& id) const {
        for (const Mapping& m : store.project().mappings) {
            if (m.id == id) {
                return m.rect;
            }
        }
        return {};
    }

    // Lists the undo texts from the oldest command at index 0 to the newest, including any undone
    // ones still on the stack.
    QStringList undoSteps() {
        QStringList steps;
        for (int i = 0; i < store.undoStack().count(); ++i) {
            steps.append(store.undoStack().text(i));
        }
        return steps;
    }
};

// Names the two fixture mappings in the case table. ids turns them into the Editor's ids and keeps
// their order.
enum Which { first, second };

TEST(CanvasEditorControllerTest, GesturesGiveRectanglesUndoStepsAndSelection) {
    const Qt::KeyboardModifiers shift = Qt::ShiftModifier;
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    // Nudges move 1 pixel, or 10 with Shift. Left, Left, Up and a repeated Up end at (98, 98) with
    // three steps, because the repeat joins the press before it. The rubber band from (−50, −30)
    // to (120, 120) reaches into first (100…200) but stops short of second (from 150), and with
    // Shift it appends first after the kept second.
    const struct {
        const char* name;
        bool snap;
        QList<Which> selected;
        QList<Step> steps;
        PixelRect first;
        PixelRect second;
        QStringList undo;
        QList<Which> selection;
        // Null means the row does not check the zoom label.
        const char* zoom = nullptr;
    } cases[] = {
        {"drag, written once on release", false, {}, drag({120, 120}, {150, 140}),
         {130, 120, 100, 100}, {150, 150, 100, 100}, {"Move Mapping"}, {first}},
        {"drag snapping 3 pixels onto the grid", true, {}, drag({120, 120}, {73, 120}),
         {50, 100, 100, 100}, {150, 150, 100, 100}, {"Move Mapping"}, {first}},
        {"drag with Alt: no snapping", true, {}, drag({120, 120}, {73, 120}, Qt::AltModifier),
         {53, 100, 100, 100}, {150, 150, 100, 100}, {"Move Mapping"}, {first}},
        {"top-left handle", false, {first}, drag({100, 100}, {107, 105}),
         {107, 105, 93, 95}, {150, 150, 100, 100}, {"Resize Mapping"}, {first}},
        {"top-right handle", false, {first}, drag({200, 100}, {207, 105}),
         {100, 105, 107, 95}, {150, 150, 100, 100}, {"Resize Mapping"}, {first}},
        {"bottom-left handle", false, {first}, drag({100, 200}, {107, 205}),
         {107, 100, 93, 105}, {150, 150, 100, 100}, {"Resize Mapping"}, {first}},
        {"bottom-right handle", false, {first}, drag({200, 200}, {207, 205}),
         {100, 100, 107, 105}, {150, 150, 100, 100}, {"Resize Mapping"}, {first}},
        {"top edge handle", false, {first}, drag({150, 100}, {157, 105}),
         {100, 105, 100, 95}, {150, 150, 100, 100}, {"Resize Mapping"}, {first}},
        {"bottom edge handle", false, {first}, drag({150, 200}, {157, 205}),
         {100, 100, 100, 105}, {150, 150, 100, 100}, {"Resize Mapping"}, {first}},
        {"left edge handle", false, {first}, drag({100, 150}, {107, 155}),
         {107, 100, 93, 100}, {150, 150, 100, 100}, {"Resize Mapping"}, {first}},
        {"right edge handle", false, {first}, drag({200, 150}, {207, 155}),
         {100, 100, 107, 100}, {150, 150, 100, 100}, {"Resize Mapping"}, {first}},
        {"resize snapping the right edge onto the other mapping's", true, {first}, drag({200, 200}, {245, 200}),
         {100, 100, 150, 100}, {150, 150, 100, 100}, {"Resize Mapping"}, {first}},
        {"nudge", false, {first}, {keyPress(Qt::Key_Right)},
         {101, 100, 100, 100}, {150, 150, 100, 100}, {"Move Mapping"}, {first}},
        {"nudge with Shift", false, {first}, {keyPress(Qt::Key_Down, shift)},
         {100, 110, 100, 100}, {150, 150, 100, 100}, {"Move Mapping"}, {first}},
        {"two presses are two steps, a held key one", false, {first},
         {keyPress(Qt::Key_Left), keyPress(Qt::Key_Left), keyPress(Qt::Key_Up), keyPress(Qt::Key_Up, {}, true)},
         {98, 98, 100, 100}, {150, 150, 100, 100}, {"Move Mapping", "Move Mapping", "Move Mapping"}, {first}},
        {"Shift-click adds, then both nudge", false, {},
         {pressAt(120, 120), releaseAt(120, 120), pressAt(240, 240, shift), releaseAt(240, 240, shift),
          keyPress(Qt::Key_Left, shift)},
         {90, 100, 100, 100}, {140, 150, 100, 100}, {"Move Mappings"}, {first, second}},
        {"Ctrl-click takes away", false, {first, second}, {pressAt(120, 120, ctrl), releaseAt(120, 120, ctrl)},
         {100, 100, 100, 100}, {150, 150, 100, 100}, {}, {second}},
        {"a selection drags as one", false, {first, second}, drag({240, 240}, {250, 245}),
         {110, 105, 100, 100}, {160, 155, 100, 100}, {"Move Mappings"}, {first, second}},
        {"rubber band selects what it touches", false, {second}, drag({-50, -30}, {120, 120}),
         {100, 100, 100, 100}, {150, 150, 100, 100}, {}, {first}},
        {"rubber band with Shift adds", false, {second}, drag({-50, -30}, {120, 120}, shift),
         {100, 100, 100, 100}, {150, 150, 100, 100}, {}, {second, first}},
        {"Escape drops a move", false, {},
         {pressAt(120, 120), moveTo(150, 140), keyPress(Qt::Key_Escape), moveTo(160, 150), releaseAt(160, 150)},
         {100, 100, 100, 100}, {150, 150, 100, 100}, {}, {first}},
        {"Escape takes back a resize and its undo step", false, {first},
         {pressAt(200, 200), moveTo(230, 215), moveTo(240, 220), keyPress(Qt::Key_Escape), releaseAt(240, 220)},
         {100, 100, 100, 100}, {150, 150, 100, 100}, {}, {first}},
        {"Escape ends a rubber band with the selection it began with", false, {second},
         {pressAt(-50, -30, shift), moveTo(120, 120, shift), keyPress(Qt::Key_Escape), releaseAt(120, 120)},
         {100, 100, 100, 100}, {150, 150, 100, 100}, {}, {second}},
        {"Escape without a gesture clears", false, {first, second}, {keyPress(Qt::Key_Escape)},
         {100, 100, 100, 100}, {150, 150, 100, 100}, {}, {}},
        {"zoom in from fit", false, {}, {keyPress(Qt::Key_0, ctrl), keyPress(Qt::Key_Equal, ctrl)},
         {100, 100, 100, 100}, {150, 150, 100, 100}, {}, {}, "125%"},
        {"full size, then out", false, {}, {keyPress(Qt::Key_1, ctrl), keyPress(Qt::Key_Minus, ctrl)},
         {100, 100, 100, 100}, {150, 150, 100, 100}, {}, {}, "75%"},
    };
    // Each row gets a fresh Editor, so no rectangles, undo steps or selection carry over between
    // rows.
    for (const auto& c : cases) {
        Editor editor;
        const auto ids = [&editor](const QList<Which>& which) {
            QList<QUuid> result;
            for (Which w : which) {
                result.append(w == first ? editor.first.id : editor.second.id);
            }
            return result;
        };
        // Snap and selection are set on the controller directly, outside the store, so they add no
        // undo step.
        editor.controller.setSnapEnabled(c.snap);
        editor.controller.setSelection(ids(c.selected));
        // Kept to check that rows with no undo step leave the project as it was. This covers
        // Escape taking back a resize already written, and clicks or rubber bands that only change
        // the selection.
        const Project before = editor.store.project();
        for (const Step& step : c.steps) {
            editor.run(step);
        }
        EXPECT_EQ(editor.rectOf(editor.first.id), c.first) << c.name;
        EXPECT_EQ(editor.rectOf(editor.second.id), c.second) << c.name;
        EXPECT_EQ(editor.undoSteps(), c.undo) << c.name;
        // The lists are compared in order, so the selection's order is part of each expectation.
        EXPECT_EQ(editor.controller.selectedMappingIds(), ids(c.selection)) << c.name;
        // No row may end in the middle of a gesture, including rows where Escape comes before the
        // release.
        EXPECT_FALSE(editor.controller.isDragging()) << c.name;
        if (c.undo.isEmpty()) {
            EXPECT_EQ(editor.store.project(), before) << c.name;
        }
        if (c.zoom != nullptr) {
            // Labels show the zoom scale as a percentage. "zoom in from fit" ends at 125% after
            // Ctrl+0 and Ctrl+=, and "full size, then out" ends at 75% after Ctrl+1 and Ctrl+-.
            EXPECT_EQ(editor.controller.zoom().label(), QString::fromLatin1(c.zoom)) << c.name;
        }
    }
}

// Draws one full frame at device pixel ratio 1 over the whole controller area. The tests use it as
// the picture the widget should show after a step.
QImage render(const CanvasEditorController& controller) {
    QImage image(controller.size(), QImage::Format_ARGB32_Premultiplied);
    CanvasEditorPainter painter(controller);
    QPainter p(&image);
    painter.paint(p, QRect(QPoint(0, 0), controller.size()), 1.0);
    return image;
}

// Pixels that differ by more than the rounding of a layered drag frame (one step a channel).
QRegion changedPixels(const QImage& a, const QImage& b) {
    QRegion changed;
    for (int y = 0; y < a.height(); ++y) {
        // Both images come from render with the same controller size and format, so their scan
        // lines line up as QRgb arrays.
        const auto* lineA = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* lineB = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = lineA[x];
            const QRgb q = lineB[x];
            // A channel may differ by one step without counting as changed, which absorbs rounding
            // between a full repaint and a clipped one.
            if (std::abs(qRed(p) - qRed(q)) > 1 || std::abs(qGreen(p) - qGreen(q)) > 1 ||
                std::abs(qBlue(p) - qBlue(q)) > 1 || std::abs(qAlpha(p) - qAlpha(q)) > 1) {
                // Each differing pixel joins the region as a 1 × 1 rectangle, so the region is
                // exactly the changed pixels.
                changed += QRect(x, y, 1, 1);
            }
        }
    }
    return changed;
}

// Each step of a hover and a drag (with snap guides and their labels coming and going, and the
// dragged mapping's label passing under the other mapping) changes pixels only inside the
// region it asks to repaint, and repainting just that region over the last frame, as the widget
// does, gives the picture of drawing everything.
TEST(CanvasEditorControllerTest, RepaintRegionCoversEveryChangedPixel) {
    Editor editor;
    CanvasEditorController& controller = editor.controller;
    controller.setSelection({editor.first.id});
    // This painter lives across all steps, as the widget's does, and paints only the requested
    // regions. render makes a fresh painter for each reference frame.
    CanvasEditorPainter incremental(controller);
    // shown stands for the frame on screen, starting from a full render with first selected.
    QImage shown = render(controller);
    const struct {
        const char* name;
        Step step;
    } steps[] = {
        {"hover onto the other mapping", moveTo(240, 240)},
        {"hover off it", moveTo(600, 300)},
        {"press on the mapping", pressAt(120, 120)},
        {"move past the drag distance", moveTo(125, 123)},
        {"onto a vertical guide", moveTo(73, 131)},
        {"onto both guides", moveTo(73, 73)},
        {"onto a horizontal guide", moveTo(137, 73)},
        {"off every guide", moveTo(160, 170)},
        {"under the other mapping", moveTo(172, 171)},
    };
    // Fails the test if no step ever showed snap guides, since their repaint would then go
    // unchecked.
    bool sawGuides = false;
    for (const auto& s : steps) {
        const CanvasEditorOutcome outcome = editor.run(s.step);
        sawGuides = sawGuides || !controller.snapGuides().isEmpty();
        const QImage expected = render(controller);
        // A full repaint would make the region check meaningless, so every step must ask for a
        // partial one.
        ASSERT_FALSE(outcome.repaintAll) << s.name;
        const QRegion changed = changedPixels(shown, expected);
        // Any changed pixel outside the requested region fails. The message gives the centre of
        // those pixels in view coordinates, to locate the stale area.
        EXPECT_TRUE(changed.subtracted(outcome.repaint).isEmpty())
            << s.name << ": changed outside the region around "
            << changed.subtracted(outcome.repaint).boundingRect().center().x() << ","
            << changed.subtracted(outcome.repaint).boundingRect().center().y();
        // Paints only the requested region over the previous frame, clipped as the widget clips.
        // The result must then match the full render within the rounding that changedPixels
        // allows.
        QPainter p(&shown);
        p.setClipRegion(outcome.repaint);
        incremental.paint(p, outcome.repaint, 1.0);
        p.end();
        EXPECT_TRUE(changedPixels(shown, expected).isEmpty()) << s.name;
        // The full render becomes the next step's on-screen frame, so small differences from one
        // step do not carry into the next comparison.
        shown = expected;
    }
    EXPECT_TRUE(sawGuides);
}

}  // namespace
}  // namespace tavorin
