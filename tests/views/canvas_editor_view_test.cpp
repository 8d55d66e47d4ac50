// The canvas editor driven with real mouse and key events on a drawing area of known size:
// a 800 × 400 canvas in a 1000 × 500 area zoomed so one view point is one canvas pixel, with
// canvas pixel (x, y) drawn at (100 + x, 50 + y).
#include "views/canvas_editor_area.h"
#include "views/canvas_editor_toolbar.h"
#include "views/canvas_editor_view.h"

#include "store/project_store.h"
#include "support/store_fixtures.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QUndoStack>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <functional>

namespace tavorin {
namespace {

using testing::makeCanvas;
using testing::makeMapping;
using testing::makeSource;

// Fixture for the editor area alone. The project holds an 800 × 400 canvas, a 100 × 100 second
// canvas and one camera source. The area is sized and zoomed as the header describes. Tests edit
// the project through the store and read results back from it, so every check goes through the
// same path a real edit takes.
class CanvasEditorTest : public ::testing::Test {
protected:
    // first_ covers canvas pixels 100 to 199 on both axes and second_ 150 to 249, so the square
    // from 150 to 199 is the overlap several tests click into.
    CanvasEditorTest() : canvas_(makeCanvas(800, 400)), otherCanvas_(makeCanvas(100, 100)) {
        const Source source = makeSource(QStringLiteral("Camera"), SourceType::camera, 640, 360);
        Project project;
        project.canvases = {canvas_, otherCanvas_};
        project.sources = {source};
        first_ = makeMapping(canvas_.id, source.id, {100, 100, 100, 100});
        elsewhere_ = makeMapping(otherCanvas_.id, source.id, {0, 0, 10, 10});
        second_ = makeMapping(canvas_.id, source.id, {150, 150, 100, 100});
        // List order is stacking order: second_ comes after first_ and is drawn over it.
        // elsewhere_ sits between them in the list but belongs to the other canvas, so the editor
        // has to skip it when hit testing, selecting all or reordering.
        project.mappings = {first_, elsewhere_, second_};
        // The store holds the project from here on; the fixture's copies of the mappings only keep
        // their ids and starting rects for comparison.
        store_ = std::make_unique<ProjectStore>(project);
        area_ = std::make_unique<CanvasEditorArea>(*store_);
        area_->resize(1000, 500);
        area_->setCanvasId(canvas_.id);
        // With the fitted scale of 1.1 this gives 1.1 × (1 / 1.1) = 1. The canvas centred in the
        // area then starts at ((1000 − 800) / 2, (500 − 400) / 2) = (100, 50), which
        // AreaHasTheKnownGeometry checks.
        area_->setZoomScale(1 / 1.1);  // the fitted scale is 1.1
        area_->show();
    }

    // Valid only at the fixture's zoom; tests that change the zoom map canvas points through
    // metrics() instead. Example: canvas (120, 120) is view (220, 170).
    static QPoint at(qint64 x, qint64 y) { return QPoint(100 + int(x), 50 + int(y)); }

    // Looks a mapping up by id in the store's current project; a removed or unknown id yields a
    // default PixelRect rather than a failure.
    PixelRect rectOf(const QUuid& id) const {
        for (const Mapping& m : store_->project().mappings) {
            if (m.id == id) {
                return m.rect;
            }
        }
        return {};
    }

    // Presses at from and sends one mouse-move event per path point, so the editor sees each
    // intermediate position. It then releases at the last point, or at from when the path is
    // empty.
    void drag(const QPoint& from, const QList<QPoint>& path) {
        QTest::mousePress(area_.get(), Qt::LeftButton, {}, from);
        for (const QPoint& p : path) {
            QTest::mouseMove(area_.get(), p);
        }
        QTest::mouseRelease(area_.get(), Qt::LeftButton, {}, path.isEmpty() ? from : path.last());
    }

    Canvas canvas_;
    Canvas otherCanvas_;
    Mapping first_;
    Mapping elsewhere_;
    Mapping second_;
    std::unique_ptr<ProjectStore> store_;
    std::unique_ptr<CanvasEditorArea> area_;
};

// Confirms the geometry that at() assumes, so a failure here explains failures in every
// position-based test below.
TEST_F(CanvasEditorTest, AreaHasTheKnownGeometry) {
    EXPECT_NEAR(area_->metrics().scale, 1.0, 1e-9);
    EXPECT_NEAR(area_->metrics().offsetX, 100, 1e-9);
    EXPECT_NEAR(area_->metrics().offsetY, 50, 1e-9);
}

TEST_F(CanvasEditorTest, ClickSelectsTheTopmostAndEmptySpaceClears) {
    QSignalSpy changes(area_.get(), &CanvasEditorArea::selectionChanged);
    const struct {
        QPoint click;
        QUuid expected;
    } cases[] = {
        {at(120, 120), first_.id},
        {at(175, 175), second_.id},  // overlap: the later mapping is on top
        {at(240, 240), second_.id},
        {at(600, 300), {}},          // empty canvas
        {at(120, 120), first_.id},
        {QPoint(5, 5), {}},          // outside the canvas
    };
    // Each click is a press and release at one point, so it stays a click and never becomes a
    // drag.
    for (const auto& c : cases) {
        QTest::mouseClick(area_.get(), Qt::LeftButton, {}, c.click);
        EXPECT_EQ(area_->selectedMappingId(), c.expected) << c.click.x() << "," << c.click.y();
    }
    // Changes are counted per change, not per click: none→first, first→second, second→second (no
    // signal), second→none, none→first, first→none gives 5.
    EXPECT_EQ(changes.count(), 5);
}

// The third list entry is second_, shrunk to one pixel at (700, 300). The click lands 2 pixels
// right of and below it and is still expected to select it, so the hit area of a small mapping
// reaches past its rect.
TEST_F(CanvasEditorTest, TinyMappingIsStillClickable) {
    Project project = store_->project();
    project.mappings[2].rect = {700, 300, 1, 1};
    store_->setProject(project);
    QTest::mouseClick(area_.get(), Qt::LeftButton, {}, at(702, 302));
    EXPECT_EQ(area_->selectedMappingId(), second_.id);
}

// One body drag. start is the rect before the drag and translation the pointer travel in view
// points, equal to canvas pixels at the fixture's zoom. expected is the committed rect, and
// vertical holds the x positions of the vertical snap guides shown just before release.
struct DragCase {
    const char* name;
    PixelRect start;
    QPoint translation;
    PixelRect expected;
    std::vector<qint64> vertical;
};

// In the second case the raw left edge is 42, the centre 92 and the right edge 142, each exactly 8
// from the lines at 50, 100 and 150, and nothing snaps, so 8 is outside the snap distance. One
// pixel closer, in the third case, every edge is 7 away and only the left edge's guide at 50 is
// expected. In the last case the centre, 300 + 56 + 45 = 401, is 1 from the canvas centre 400 and
// the rect lands at 355.
TEST_F(CanvasEditorTest, BodyDragSnapsLiveAndCommitsOnceOnRelease) {
    // Only one mapping on the canvas, so only the canvas lines and the grid attract.
    const DragCase cases[] = {
        {"left edge 4 from the grid", {300, 115, 30, 10}, {-254, 0}, {50, 115, 30, 10}, {50}},
        {"all three exactly 8 away", {300, 115, 100, 10}, {-258, 0}, {42, 115, 100, 10}, {}},
        {"left edge 7 away", {300, 115, 100, 10}, {-257, 0}, {50, 115, 100, 10}, {50}},
        {"centre onto the canvas centre", {300, 115, 90, 10}, {56, 0}, {355, 115, 90, 10}, {400}},
    };
    for (const DragCase& c : cases) {
        Project project = store_->project();
        // Keeps only the first list entry, first_, so no other mapping's edges attract; the rect
        // is reset for every case.
        project.mappings = {project.mappings[0]};
        project.mappings[0].rect = c.start;
        store_->setProject(project);
        area_->setSelectedMappingId({});  // no handles over the thin body
        QSignalSpy commits(store_.get(), &ProjectStore::projectChanged);
        // Pressed 5 pixels inside the top-left corner: inside the thin body, where no handles
        // exist since nothing is selected.
        const QPoint from = at(c.start.x + 5, c.start.y + 5);
        QTest::mousePress(area_.get(), Qt::LeftButton, {}, from);
        // The halfway move passes the drag distance first; the guides and offset checked next come
        // from the final move.
        QTest::mouseMove(area_.get(), from + QPoint(c.translation.x() / 2, 0));
        QTest::mouseMove(area_.get(), from + c.translation);
        EXPECT_EQ(area_->snapGuides().vertical, c.vertical) << c.name;
        // During the drag only the offset changes, and it already holds the snapped travel, e.g.
        // 50 − 300 = −250 in the first case. The store sees no change until release.
        EXPECT_EQ(area_->dragOffset(), QPointF(c.expected.x - c.start.x, 0)) << c.name;
        EXPECT_EQ(commits.count(), 0) << c.name;
        QTest::mouseRelease(area_.get(), Qt::LeftButton, {}, from + c.translation);
        // The release writes exactly one project change, carrying the snapped rect.
        EXPECT_EQ(commits.count(), 1) << c.name;
        EXPECT_EQ(rectOf(first_.id), c.expected) << c.name;
        // Guides are cleared once the drag ends, ready for the next case.
        EXPECT_TRUE(area_->snapGuides().isEmpty());
    }
}

// With snapping off, the net travel of (23, 1) from (120, 120) to (143, 121) is applied as is,
// moving (100, 100) to (123, 101); the intermediate point does not count.
TEST_F(CanvasEditorTest, DragWithSnappingOffFollowsThePointerAndRounds) {
    area_->setSnapEnabled(false);
    drag(at(120, 120), {at(125, 125), at(143, 121)});
    EXPECT_EQ(rectOf(first_.id), (PixelRect{123, 101, 100, 100}));
}

// The largest difference of one colour channel between two pictures of the same size.
int largestDifference(const QImage& a, const QImage& b) {
    // Both pictures are brought to one format so pixel() reads comparable values; alpha is not
    // compared.
    const QImage first = a.convertToFormat(QImage::Format_ARGB32);
    const QImage second = b.convertToFormat(QImage::Format_ARGB32);
    // Pictures of different sizes start at the maximum 255, so they always count as wholly
    // different; only the overlapping area is scanned.
    int largest = first.size() == second.size() ? 0 : 255;
    for (int y = 0; y < std::min(first.height(), second.height()); ++y) {
        for (int x = 0; x < std::min(first.width(), second.width()); ++x) {
            const QRgb p = first.pixel(x, y);
            const QRgb q = second.pixel(x, y);
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                std::abs(qBlue(p) - qBlue(q))});
        }
    }
    return largest;
}

// A frame drawn during a drag, from the layers kept for it, shows what the editor shows once the
// move is committed: the same backdrop, stacking order and handles (the mappings are too small
// to show their coordinates, which a drag updates only when it ends). Blending the layers may
// round a channel one level differently.
TEST_F(CanvasEditorTest, DragFrameLooksLikeTheCommittedMove) {
    // first_ becomes {100, 100, 80, 30} and second_ {150, 110, 80, 30}. Dragging by (40, 10) moves
    // first_ to (140, 110), under second_, since first_ stays earlier in the list.
    Project project = store_->project();
    project.mappings[0].rect = {100, 100, 80, 30};
    project.mappings[2].rect = {150, 110, 80, 30};
    store_->setProject(project);
    // Snapping off so the committed rect is exactly the pointer travel.
    area_->setSnapEnabled(false);
    // The first mapping moves under the second; the pointer ends outside the second, which is
    // therefore not highlighted as hovered once the drag ends.
    const QPoint from = at(105, 105);
    const QPoint to = at(145, 115);
    QTest::mousePress(area_.get(), Qt::LeftButton, {}, from);
    QTest::mouseMove(area_.get(), at(125, 110));
    QTest::mouseMove(area_.get(), to);
    // Checked so the grab below is a frame drawn mid-drag and not an idle one.
    ASSERT_TRUE(area_->isDragging());
    const QImage during = area_->grab().toImage();
    QTest::mouseRelease(area_.get(), Qt::LeftButton, {}, to);
    ASSERT_EQ(rectOf(first_.id), (PixelRect{140, 110, 80, 30}));
    // The tolerance of 1 allows the per-channel rounding the comment above describes.
    EXPECT_LE(largestDifference(during, area_->grab().toImage()), 1);
}

TEST_F(CanvasEditorTest, ClickWithoutDragWritesNothing) {
    QSignalSpy commits(store_.get(), &ProjectStore::projectChanged);
    drag(at(120, 120), {at(121, 120)});  // below the 2-point drag distance
    EXPECT_EQ(commits.count(), 0);
    // The press still counts as a click, so first_ is selected even though the store is untouched.
    EXPECT_EQ(area_->selectedMappingId(), first_.id);
}

TEST_F(CanvasEditorTest, HandleResizeCommitsEveryStepAndKeepsTheMinimum) {
    area_->setSnapEnabled(false);
    // The click selects first_ so its handles exist for the drags below.
    QTest::mouseClick(area_.get(), Qt::LeftButton, {}, at(120, 120));
    QSignalSpy commits(store_.get(), &ProjectStore::projectChanged);
    // bottomRight of the first mapping is at canvas (200, 200); second's body lies under it,
    // but handles are drawn on top.
    drag(at(200, 200), {at(230, 215), at(50, 50)});
    // A resize writes the store on every pointer move, unlike a body drag: two moves give two
    // changes.
    EXPECT_EQ(commits.count(), 2);
    // Moving bottomRight to (50, 50), above and left of the top-left corner, leaves the rect at
    // its minimum of 10 × 10 with the top-left corner kept at (100, 100).
    EXPECT_EQ(rectOf(first_.id), (PixelRect{100, 100, 10, 10}));
    // On a 10 × 10 mapping the hit squares overlap: at its top left corner the later
    // leftCenter handle takes the drag, so only x moves.
    drag(at(100, 100), {at(130, 130)});
    // The drag moves (30, 30), but leftCenter moves x only. The left edge at 130 passes the old
    // right edge at 110, and the rect keeps its 10 pixel width at x 130.
    EXPECT_EQ(rectOf(first_.id), (PixelRect{130, 100, 10, 10}));
}

// Snapping stays on here, unlike the earlier resize. Only the moved right edge snaps, giving width
// 250 − 100 = 150.
TEST_F(CanvasEditorTest, HandleResizeSnapsTheMovedEdge) {
    QTest::mouseClick(area_.get(), Qt::LeftButton, {}, at(120, 120));
    drag(at(200, 150), {at(245, 150)});  // rightCenter to 245: 5 from the grid line 250
    EXPECT_EQ(rectOf(first_.id), (PixelRect{100, 100, 150, 100}));
    EXPECT_TRUE(area_->snapGuides().isEmpty());
}

// Plain arrows move 1 pixel and Shift arrows 10. From (100, 100), Right, Shift+Down, Shift+Left
// and Up give (100 + 1 − 10, 100 + 10 − 1) = (91, 109).
TEST_F(CanvasEditorTest, ArrowKeysNudgeAndDeleteRemoves) {
    QTest::mouseClick(area_.get(), Qt::LeftButton, {}, at(120, 120));
    QTest::keyClick(area_.get(), Qt::Key_Right);
    QTest::keyClick(area_.get(), Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(area_.get(), Qt::Key_Left, Qt::ShiftModifier);
    QTest::keyClick(area_.get(), Qt::Key_Up);
    EXPECT_EQ(rectOf(first_.id), (PixelRect{91, 109, 100, 100}));
    QTest::keyClick(area_.get(), Qt::Key_Delete);
    // Delete removes the selected mapping and clears the selection, leaving elsewhere_ and
    // second_.
    EXPECT_EQ(store_->project().mappings.size(), 2);
    EXPECT_TRUE(area_->selectedMappingId().isNull());
    // (240, 240) lies only in second_; Backspace removes it as Delete does, leaving just the other
    // canvas's mapping.
    QTest::mouseClick(area_.get(), Qt::LeftButton, {}, at(240, 240));
    QTest::keyClick(area_.get(), Qt::Key_Backspace);
    EXPECT_EQ(store_->project().mappings.size(), 1);
}

// One wheel notch of 120 with Ctrl raises the scale from 1 to 1.25. The offsets are adjusted so
// canvas point (200, 100) stays under the pointer at view (300, 150).
TEST_F(CanvasEditorTest, CtrlWheelZoomsAboutThePointerAndMiddleButtonPans) {
    const QPointF pointer = at(200, 100);
    QWheelEvent wheel(pointer, area_->mapToGlobal(pointer), {}, {0, 120}, Qt::NoButton,
                      Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(area_.get(), &wheel);
    EXPECT_NEAR(area_->metrics().scale, 1.25, 1e-9);
    EXPECT_NEAR(area_->metrics().viewX(200), pointer.x(), 1e-6);
    EXPECT_NEAR(area_->metrics().viewY(100), pointer.y(), 1e-6);
    const double before = area_->metrics().offsetX;
    // A middle-button drag of 30 points to the right shifts the horizontal offset by exactly 30.
    QTest::mousePress(area_.get(), Qt::MiddleButton, {}, QPoint(500, 250));
    QTest::mouseMove(area_.get(), QPoint(530, 250));
    QTest::mouseRelease(area_.get(), Qt::MiddleButton, {}, QPoint(530, 250));
    EXPECT_NEAR(area_->metrics().offsetX, before + 30, 1e-6);
}

// Sends only a key press, never the release, with Qt's autorepeat flag set as asked. A false
// followed by trues therefore reads as one key held down.
void pressArrow(QWidget* widget, bool repeat) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier, QString(), repeat);
    QApplication::sendEvent(widget, &press);
}

// Each case starts with first_ selected and measures how many undo steps its gesture pushes and
// the text of the last one. undo.setIndex then rolls them all back, so the next case starts from
// the fixture's project again. Three separate presses give three steps; one press with two repeats
// gives one.
TEST_F(CanvasEditorTest, EveryGestureIsOneUndoStepAndUndoRestoresIt) {
    const struct {
        const char* name;
        std::function<void()> gesture;
        int steps;
        const char* action;
    } cases[] = {
        {"body drag of three moves", [this] { drag(at(120, 120), {at(130, 125), at(161, 133), at(173, 139)}); }, 1, "Move Mapping"},
        {"resize of three steps", [this] { drag(at(200, 200), {at(230, 215), at(260, 215), at(277, 229)}); }, 1, "Resize Mapping"},
        {"three arrow presses", [this] { for (int i = 0; i < 3; ++i) pressArrow(area_.get(), false); }, 3, "Move Mapping"},
        {"one held arrow key", [this] { for (bool repeat : {false, true, true}) pressArrow(area_.get(), repeat); }, 1, "Move Mapping"},
        {"alignment", [this] { area_->align(CanvasEditorArrangement::Alignment::right); }, 1, "Align Mapping"},
        {"bring to front", [this] { area_->reorder(CanvasEditorArrangement::Order::toFront); }, 1, "Bring to Front"},
    };
    // Snapping off so drags and nudges move exactly by the pointer or key and always change the
    // rects.
    area_->setSnapEnabled(false);
    for (const auto& c : cases) {
        area_->setSelectedMappingId(first_.id);
        const Project before = store_->project();
        QUndoStack& undo = store_->undoStack();
        const int index = undo.index();
        c.gesture();
        EXPECT_EQ(undo.index() - index, c.steps) << c.name;
        EXPECT_EQ(undo.undoText(), QString::fromLatin1(c.action)) << c.name;
        // Ensures the gesture changed something; otherwise the restore check below would pass
        // without proving anything.
        EXPECT_NE(store_->project().mappings, before.mappings) << c.name;
        undo.setIndex(index);
        EXPECT_EQ(store_->project().mappings, before.mappings) << c.name;
    }
}

// Shift and Ctrl toggle, a band on empty canvas adds what it touches, Ctrl+A takes the whole
// canvas, Escape clears; a plain click inside a selection keeps only that mapping.
TEST_F(CanvasEditorTest, MultiSelectByModifierClicksBandSelectAllAndEscape) {
    Project project = store_->project();
    // A third mapping on this canvas, so a Ctrl click can grow the selection and Ctrl+A has three
    // to find.
    const Mapping third = makeMapping(canvas_.id, project.sources[0].id, {500, 200, 100, 100});
    project.mappings.append(third);
    store_->setProject(project);
    const auto selected = [this] { return area_->selectedMappingIds(); };
    QTest::mouseClick(area_.get(), Qt::LeftButton, {}, at(120, 120));
    QTest::mouseClick(area_.get(), Qt::LeftButton, Qt::ShiftModifier, at(240, 240));
    EXPECT_EQ(selected(), (QList<QUuid>{first_.id, second_.id}));
    // Ctrl toggles: clicking first_ again removes it from the selection.
    QTest::mouseClick(area_.get(), Qt::LeftButton, Qt::ControlModifier, at(120, 120));
    EXPECT_EQ(selected(), (QList<QUuid>{second_.id}));
    QTest::mouseClick(area_.get(), Qt::LeftButton, Qt::ControlModifier, at(550, 250));
    EXPECT_EQ(selected(), (QList<QUuid>{second_.id, third.id}));
    // A plain click on a mapping that is already selected cuts the selection down to that mapping.
    QTest::mouseClick(area_.get(), Qt::LeftButton, {}, at(550, 250));  // inside the selection
    EXPECT_EQ(selected(), (QList<QUuid>{third.id}));
    // A band from empty canvas across the first mapping's corner only.
    drag(at(20, 20), {at(60, 60), at(110, 110)});
    // The band from (20, 20) to (110, 110) overlaps only first_'s corner from 100 to 110. The
    // result holds first_ alone, with third no longer selected.
    EXPECT_EQ(selected(), (QList<QUuid>{first_.id}));
    QTest::keyClick(area_.get(), Qt::Key_Escape);
    EXPECT_TRUE(selected().isEmpty());
    QTest::keyClick(area_.get(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(selected().size(), 3);  // not the mapping of the other canvas
    EXPECT_FALSE(selected().contains(elsewhere_.id));
    QTest::mouseClick(area_.get(), Qt::LeftButton, {}, at(700, 380));  // empty canvas clears
    EXPECT_TRUE(selected().isEmpty());
}

// Every edit of a selection of two is one undo step that restores both mappings.
TEST_F(CanvasEditorTest, GroupEditsAreOneUndoStepEach) {
    using namespace CanvasEditorArrangement;
    // Snapping is off and the selection is reset before each case. Each gesture must be one undo
    // step, and one undo() must restore both rects. Align right moves first_ so its right edge
    // meets second_'s at 250, so x = 150. Vertical centre puts both centres at 175, so y = 175 −
    // 50 = 125. The drag moves both by the same (30, 20).
    area_->setSnapEnabled(false);
    const struct {
        const char* name;
        std::function<void()> gesture;
        PixelRect first;
        PixelRect second;
    } cases[] = {
        {"drag one, both move", [this] { drag(at(120, 120), {at(130, 125), at(150, 140)}); },
         {130, 120, 100, 100}, {180, 170, 100, 100}},
        {"nudge", [this] { QTest::keyClick(area_.get(), Qt::Key_Left, Qt::ShiftModifier); },
         {90, 100, 100, 100}, {140, 150, 100, 100}},
        {"align right among them", [this] { area_->align(Alignment::right); },
         {150, 100, 100, 100}, {150, 150, 100, 100}},
        {"align to the middle", [this] { area_->align(Alignment::verticalCenter); },
         {100, 125, 100, 100}, {150, 125, 100, 100}},
        {"fill", [this] { area_->place(Placement::fill); }, {0, 0, 800, 400}, {0, 0, 800, 400}},
    };
    for (const auto& c : cases) {
        area_->setSelection({first_.id, second_.id});
        const Project before = store_->project();
        QUndoStack& undo = store_->undoStack();
        const int index = undo.index();
        c.gesture();
        EXPECT_EQ(undo.index() - index, 1) << c.name;
        EXPECT_EQ(rectOf(first_.id), c.first) << c.name;
        EXPECT_EQ(rectOf(second_.id), c.second) << c.name;
        undo.undo();
        EXPECT_EQ(store_->project().mappings, before.mappings) << c.name;
    }
    // Deleting two mappings is one step with the plural text, and one undo brings both back.
    area_->setSelection({first_.id, second_.id});
    QTest::keyClick(area_.get(), Qt::Key_Delete);
    EXPECT_EQ(store_->project().mappings.size(), 1);
    EXPECT_EQ(store_->undoStack().undoText(), QStringLiteral("Remove Mappings"));
    store_->undoStack().undo();
    EXPECT_EQ(store_->project().mappings.size(), 3);
}

// The list starts first_, elsewhere_, second_, third. To front moves the pair to the end and keeps
// their order. To back is given the ids in reverse, yet first_ stays before second_, so list order
// and not selection order decides. elsewhere_ keeps index 0, and the pair goes just before third.
TEST_F(CanvasEditorTest, StackingOrderMovesTheSelectionTogether) {
    Project project = store_->project();
    const Mapping third = makeMapping(canvas_.id, project.sources[0].id, {500, 200, 100, 100});
    project.mappings.append(third);
    store_->setProject(project);
    const auto order = [this] {
        QList<QUuid> ids;
        for (const Mapping& m : store_->project().mappings) {
            ids.append(m.id);
        }
        return ids;
    };
    area_->setSelection({first_.id, second_.id});
    area_->reorder(CanvasEditorArrangement::Order::toFront);
    EXPECT_EQ(order(), (QList<QUuid>{elsewhere_.id, third.id, first_.id, second_.id}));
    area_->setSelection({second_.id, first_.id});
    area_->reorder(CanvasEditorArrangement::Order::toBack);
    EXPECT_EQ(order(), (QList<QUuid>{elsewhere_.id, first_.id, second_.id, third.id}));
}

// From Fit the step up is 125%; Ctrl+= and Ctrl+Shift+Plus both zoom in, Ctrl+- zooms out, Ctrl+1
// is 100% and Ctrl+0 returns to Fit. From 100% the step down is 75%.
TEST_F(CanvasEditorTest, ZoomKeysFitFullAndStep) {
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* label;
    } steps[] = {
        {Qt::Key_0, Qt::ControlModifier, "Fit"},
        {Qt::Key_Equal, Qt::ControlModifier, "125%"},
        {Qt::Key_Plus, Qt::ControlModifier | Qt::ShiftModifier, "150%"},
        {Qt::Key_Minus, Qt::ControlModifier, "125%"},
        {Qt::Key_1, Qt::ControlModifier, "100%"},
        {Qt::Key_Minus, Qt::ControlModifier, "75%"},
        {Qt::Key_0, Qt::ControlModifier, "Fit"},
    };
    for (const auto& s : steps) {
        QTest::keyClick(area_.get(), s.key, s.modifiers);
        EXPECT_EQ(area_->zoom().label(), QString::fromLatin1(s.label)) << s.label;
    }
}

// The snap distance is 8 screen points at any zoom: a left edge 12 canvas pixels from the grid
// line 300 snaps at half size (6 points) and not at full size; Alt held suspends snapping.
TEST_F(CanvasEditorTest, SnapDistanceIsOnScreenAndAltSuspendsIt) {
    // The single mapping's left edge at 312 lies 12 pixels from 300. At scale 1 that is 12 points
    // and does not snap; at scale 0.5 it is 6 points and does.
    Project project = store_->project();
    project.mappings = {project.mappings[0]};
    project.mappings[0].rect = {312, 170, 20, 10};  // nothing else within 16 pixels
    const struct {
        double scale;
        Qt::KeyboardModifiers modifiers;
        qint64 expectedX;
    } cases[] = {{1.0, {}, 312}, {0.5, {}, 300}, {0.5, Qt::AltModifier, 312}};
    for (const auto& c : cases) {
        store_->setProject(project);
        area_->setSelectedMappingId({});
        // setZoomScale takes a factor of the fitted scale 1.1, hence the division to reach the
        // wanted absolute scale.
        area_->setZoomScale(c.scale / 1.1);
        const CanvasEditorMetrics& m = area_->metrics();
        // The press is at the mapping's centre (322, 175), mapped through the current metrics
        // because at() holds only at scale 1.
        const QPoint from(int(std::lround(m.viewX(322))), int(std::lround(m.viewY(175))));
        QTest::mousePress(area_.get(), Qt::LeftButton, c.modifiers, from);
        // Out by 20 points and back, so a drag begins but the net travel is zero; any change comes
        // from snapping alone.
        QTest::mouseMove(area_.get(), from + QPoint(20, 0));
        QTest::mouseMove(area_.get(), from);  // back where it started
        QTest::mouseRelease(area_.get(), Qt::LeftButton, c.modifiers, from);
        EXPECT_EQ(rectOf(first_.id), (PixelRect{c.expectedX, 170, 20, 10}))
            << c.scale << " alt " << (c.modifiers != Qt::NoModifier);
    }
}

// Covers a zero-size canvas, a mapping 2^40 pixels away, one whose x + w exceeds qint64's range,
// and 10000 small mappings, all with a null source id. For each zoom button the view is painted
// through grab, clicked and dragged at its centre. The test expects nothing to crash and no
// mapping to be lost.
TEST(CanvasEditorHostile, ZeroCanvasFarMappingsAndManyMappingsStayUsable) {
    const Canvas empty = makeCanvas(0, 0);
    Project project;
    project.canvases = {empty};
    const qint64 far = qint64(1) << 40;
    project.mappings = {makeMapping(empty.id, {}, {-far, far, far, 10}),
                        makeMapping(empty.id, {}, {INT64_MAX - 5, INT64_MIN, INT64_MAX, INT64_MAX})};
    for (int i = 0; i < 10000; ++i) {
        // i % 100 and i / 100 lay the 10000 mappings out on a 100 × 100 grid of overlapping 5 × 5
        // squares.
        project.mappings.append(makeMapping(empty.id, {}, {i % 100, i / 100, 5, 5}));
    }
    ProjectStore store(project);
    CanvasEditorView editor(store);
    editor.resize(900, 500);
    editor.area().setCanvasId(empty.id);
    editor.show();
    for (const char* button : {"showAllButton", "zoomInButton", "fitButton"}) {
        editor.findChild<QToolButton*>(QString::fromLatin1(button))->click();
        editor.grab();
        QTest::mouseClick(&editor.area(), Qt::LeftButton, {}, QPoint(450, 250));
        QTest::mousePress(&editor.area(), Qt::LeftButton, {}, QPoint(450, 250));
        QTest::mouseMove(&editor.area(), QPoint(470, 260));
        QTest::mouseRelease(&editor.area(), Qt::LeftButton, {}, QPoint(470, 260));
    }
    EXPECT_EQ(store.project().mappings.size(), 10002);
}

// Adds a full CanvasEditorView with its toolbar over the same store; the base fixture's area_ is
// still built on that store too.
class CanvasEditorToolbarTest : public CanvasEditorTest {
protected:
    CanvasEditorToolbarTest() : view_(*store_) {
        view_.resize(1000, 560);
        view_.area().setCanvasId(canvas_.id);
        view_.show();
    }
    // Looks a toolbar button up by object name; a missing name gives null, which the tests
    // dereference directly.
    QToolButton* button(const char* name) {
        return view_.findChild<QToolButton*>(QString::fromLatin1(name));
    }
    // The zoom menu button's text is the current zoom label.
    QString zoomLabel() { return button("zoomMenu")->text(); }
    void select(const Mapping& m) { view_.area().setSelectedMappingId(m.id); }

    CanvasEditorView view_;
};

// Zoom in from Fit reads 125%, and 40 more clicks stop at 800%. From All, one zoom out reads 75%,
// and 40 more stop at 10%.
TEST_F(CanvasEditorToolbarTest, ZoomButtonsStepAndClamp) {
    EXPECT_EQ(zoomLabel(), QStringLiteral("Fit"));
    button("zoomInButton")->click();
    EXPECT_EQ(zoomLabel(), QStringLiteral("125%"));
    for (int i = 0; i < 40; ++i) {
        button("zoomInButton")->click();
    }
    EXPECT_EQ(zoomLabel(), QStringLiteral("800%"));
    button("showAllButton")->click();
    EXPECT_EQ(zoomLabel(), QStringLiteral("All"));
    button("zoomOutButton")->click();
    EXPECT_EQ(zoomLabel(), QStringLiteral("75%"));
    for (int i = 0; i < 40; ++i) {
        button("zoomOutButton")->click();
    }
    EXPECT_EQ(zoomLabel(), QStringLiteral("10%"));
    button("fitButton")->click();
    EXPECT_EQ(zoomLabel(), QStringLiteral("Fit"));
}

// With first_ at (−800, 0, 800, 400), the canvas and mappings span x −800 to 800 and y 0 to 400,
// 1600 × 400. Show All fits that at 85% and centres it, so canvas x 0, the middle of the bounds,
// lands at half the area's width.
TEST_F(CanvasEditorToolbarTest, ShowAllFramesMappingsOutsideTheCanvas) {
    Project project = store_->project();
    project.mappings[0].rect = {-800, 0, 800, 400};
    store_->setProject(project);
    button("showAllButton")->click();
    const CanvasEditorArea& area = view_.area();
    const CanvasEditorMetrics& m = area.metrics();
    EXPECT_NEAR(m.scale, 0.85 * std::min(area.width() / 1600.0, area.height() / 400.0), 1e-9);
    EXPECT_NEAR(m.viewX(-800) + m.scale * 800, area.width() / 2.0, 1e-6);  // bounds centred
}

// The alignment buttons appear only with a selection. Each step starts from the previous result:
// right gives x = 800 − 100 = 700, bottom y = 300, horizontal centre x = 350, top y = 0. Native
// takes the source's 640 × 360 and centres it, (800 − 640) / 2 = 80 and (400 − 360) / 2 = 20.
// Center then changes nothing, Fill covers the canvas, and Align Left leaves x at 0.
TEST_F(CanvasEditorToolbarTest, AlignmentAndSelectionButtonsAct) {
    EXPECT_FALSE(button("alignLeftButton")->isVisibleTo(&view_));
    select(first_);
    EXPECT_TRUE(button("alignLeftButton")->isVisibleTo(&view_));
    EXPECT_EQ(view_.findChild<QLabel*>(QStringLiteral("selectionPosition"))->text(),
              QStringLiteral("X:100 Y:100"));
    const struct {
        const char* button;
        PixelRect expected;
    } steps[] = {
        {"alignRightButton", {700, 100, 100, 100}},
        {"alignBottomButton", {700, 300, 100, 100}},
        {"alignHorizontalCenterButton", {350, 300, 100, 100}},
        {"alignTopButton", {350, 0, 100, 100}},
        {"nativeButton", {80, 20, 640, 360}},
        {"centerButton", {80, 20, 640, 360}},
        {"fillButton", {0, 0, 800, 400}},
        {"alignLeftButton", {0, 0, 800, 400}},
    };
    for (const auto& s : steps) {
        button(s.button)->click();
        EXPECT_EQ(rectOf(first_.id), s.expected) << s.button;
    }
    EXPECT_EQ(view_.findChild<QLabel*>(QStringLiteral("selectionSize"))->text(),
              QStringLiteral("W:800 H:400"));
}

// The list starts first_, elsewhere_, second_, with first_ selected. Bring to Front moves it after
// second_, and Send Backward swaps it back below second_. Send to Back then leaves the list as it
// is, since elsewhere_, the only entry before first_, belongs to the other canvas.
TEST_F(CanvasEditorToolbarTest, StackingButtonsKeepToTheCanvas) {
    const auto order = [this] {
        QList<QUuid> ids;
        for (const Mapping& m : store_->project().mappings) {
            ids.append(m.id);
        }
        return ids;
    };
    select(first_);
    button("bringForwardButton")->click();  // next in the list is on the other canvas
    EXPECT_EQ(order(), (QList<QUuid>{first_.id, elsewhere_.id, second_.id}));
    button("bringToFrontButton")->click();
    EXPECT_EQ(order(), (QList<QUuid>{elsewhere_.id, second_.id, first_.id}));
    button("sendBackwardButton")->click();
    EXPECT_EQ(order(), (QList<QUuid>{elsewhere_.id, first_.id, second_.id}));
    button("sendToBackButton")->click();
    EXPECT_EQ(order(), (QList<QUuid>{elsewhere_.id, first_.id, second_.id}));
    // Now the first mapping is drawn below: a click in the overlap selects the second.
    QTest::mouseClick(&view_.area(), Qt::LeftButton, {},
                      view_.area().metrics().viewRect({170, 170, 1, 1}).center().toPoint());
    EXPECT_EQ(view_.area().selectedMappingId(), second_.id);
}

// Grid and snapping start on, as one click turns each off; the grid button's active property
// follows the grid state.
TEST_F(CanvasEditorToolbarTest, GridAndSnapToggle) {
    button("gridButton")->click();
    button("snapButton")->click();
    EXPECT_FALSE(view_.area().showGrid());
    EXPECT_FALSE(view_.area().snapEnabled());
    EXPECT_FALSE(button("gridButton")->property("active").toBool());
}


// After a zoom is chosen from the zoom menu the keyboard focus is not on the drawing area; Space
// held with the pointer over the area still pans, and the selected mapping stays where it is.
TEST_F(CanvasEditorToolbarTest, SpaceDragPansAfterAZoomChosenFromTheMenu) {
    CanvasEditorArea& area = view_.area();
    select(first_);
    QToolButton* zoomMenu = button("zoomMenu");
    // The 200% item is chosen by triggering its action, without opening the menu.
    for (QAction* item : zoomMenu->menu()->actions()) {
        if (item->text() == QStringLiteral("200%")) {
            item->trigger();
        }
    }
    ASSERT_EQ(zoomLabel(), QStringLiteral("200%"));
    // A point of the first mapping that is still in view, clear of its handles and of the second.
    const QPoint onMapping = area.metrics().viewRect({195, 120, 0, 0}).topLeft().toPoint();
    ASSERT_TRUE(area.rect().contains(onMapping));
    const double offsetBefore = area.metrics().offsetX;
    QTest::mouseMove(&area, onMapping);
    QTest::keyPress(zoomMenu, Qt::Key_Space);  // the key goes to the widget with the focus
    QTest::mousePress(&area, Qt::LeftButton, {}, onMapping);
    QTest::mouseMove(&area, onMapping + QPoint(20, 10));
    QTest::mouseMove(&area, onMapping + QPoint(40, 20));
    QTest::mouseRelease(&area, Qt::LeftButton, {}, onMapping + QPoint(40, 20));
    QTest::keyRelease(zoomMenu, Qt::Key_Space);
    // While Space is held, the left drag of (40, 20) only pans: the rect is unchanged, the
    // horizontal offset grows by 40 and no undo step is pushed.
    EXPECT_EQ(rectOf(first_.id), first_.rect);
    EXPECT_NEAR(area.metrics().offsetX, offsetBefore + 40, 1e-6);
    EXPECT_EQ(store_->undoStack().count(), 0);
    // Space released: a drag moves the mapping again.
    QTest::mousePress(&area, Qt::LeftButton, {}, onMapping + QPoint(40, 20));
    QTest::mouseMove(&area, onMapping + QPoint(50, 20));
    QTest::mouseMove(&area, onMapping + QPoint(60, 20));
    QTest::mouseRelease(&area, Qt::LeftButton, {}, onMapping + QPoint(60, 20));
    // After Space is released, the same kind of gesture moves the mapping.
    EXPECT_NE(rectOf(first_.id), first_.rect);
}

// Sends a mouse context-menu event at the point. It returns the area's child menu with that object
// name, or null if none was made.
QMenu* openContextMenu(CanvasEditorArea& area, const QPoint& at) {
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, area.mapToGlobal(at));
    QApplication::sendEvent(&area, &event);
    return area.findChild<QMenu*>(QStringLiteral("canvasContextMenu"));
}

// Triggers the first action with that exact text and closes the menu; an absent text records a
// non-fatal failure so the test goes on.
void choose(QMenu* menu, const QString& text) {
    for (QAction* item : menu->actions()) {
        if (item->text() == text) {
            item->trigger();
            menu->close();
            return;
        }
    }
    ADD_FAILURE() << "no item " << text.toStdString();
}

// Separators are skipped so only action texts are compared.
QStringList itemTexts(QMenu* menu) {
    QStringList texts;
    for (QAction* item : menu->actions()) {
        if (!item->isSeparator()) {
            texts.append(item->text());
        }
    }
    return texts;
}

TEST_F(CanvasEditorToolbarTest, ContextMenusOnAMappingAndOnEmptyCanvas) {
    CanvasEditorArea& area = view_.area();
    // Maps a canvas pixel to its view point through a zero-size rect.
    const auto point = [&area](qint64 x, qint64 y) {
        return area.metrics().viewRect({x, y, 0, 0}).topLeft().toPoint();
    };
    QMenu* menu = openContextMenu(area, point(120, 120));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(itemTexts(menu), QStringList({"Bring to Front", "Send to Back", "Fill", "Center", "Native",
                                            "Change Source", "Duplicate", "Delete"}));
    // The right click on first_ also selects it.
    EXPECT_EQ(area.selectedMappingIds(), QList<QUuid>{first_.id});
    choose(menu, QStringLiteral("Native"));
    // Native sizes first_ to the source's 640 × 360, centred on the 800 × 400 canvas.
    EXPECT_EQ(rectOf(first_.id), (PixelRect{80, 20, 640, 360}));
    QTest::qWait(0);  // the closed menu goes away
    // (5, 390) is empty canvas, outside first_'s new rect of x 80 to 720 and y 20 to 380, so the
    // canvas menu appears.
    menu = openContextMenu(area, point(5, 390));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(itemTexts(menu), QStringList({"Paste", "Select All", "Fit"}));
    choose(menu, QStringLiteral("Select All"));
    // Select All takes the two mappings of this canvas only.
    EXPECT_EQ(area.selectedMappingIds().size(), 2);
    QTest::qWait(0);
    menu = openContextMenu(area, point(5, 390));
    // The zoom changes while the menu is open, so choosing Fit is seen to reset it.
    area.setZoomScale(2.0);
    choose(menu, QStringLiteral("Fit"));
    EXPECT_EQ(zoomLabel(), QStringLiteral("Fit"));
}

// Ctrl+C puts the selection on the system clipboard as text; Ctrl+V puts it back on the canvas
// moved by grid steps until no copy lands exactly on a mapping (the copy of the first would land
// on the second after one step), or in the same place on a canvas where that place is free
// (another window's, whose project gets the source); Ctrl+D duplicates. Each paste is one undo
// step and selects what it added.
TEST_F(CanvasEditorToolbarTest, CopyPasteAndDuplicateThroughTheClipboard) {
    CanvasEditorArea& area = view_.area();
    // Worked paste: first_ at (100, 100), moved one 50 pixel grid step, would land exactly on
    // second_ at (150, 150). The pair therefore moves two steps, to (200, 200) and (250, 250). A
    // duplicate of first_ alone meets the same clash and also lands at (200, 200).
    area.setSelection({first_.id, second_.id});
    // Focus is given so the shortcuts reach the area.
    area.setFocus();
    QTest::keyClick(&area, Qt::Key_C, Qt::ControlModifier);
    const QString text = QGuiApplication::clipboard()->text();
    // The clipboard text carries a marker and the source's name; the paste into another project
    // below ends up with a source named Camera.
    EXPECT_TRUE(text.contains(QStringLiteral("tavorin.mappings"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Camera")));
    QTest::keyClick(&area, Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(store_->project().mappings.size(), 5);
    // The pasted mappings become the selection, the copy of first_ first.
    const QList<QUuid> pasted = area.selectedMappingIds();
    ASSERT_EQ(pasted.size(), 2);
    EXPECT_EQ(rectOf(pasted[0]), (PixelRect{200, 200, 100, 100}));
    EXPECT_EQ(rectOf(pasted[1]), (PixelRect{250, 250, 100, 100}));
    EXPECT_EQ(store_->undoStack().undoText(), QStringLiteral("Paste"));
    // One undo removes both pasted mappings.
    store_->undoStack().undo();
    EXPECT_EQ(store_->project().mappings.size(), 3);

    area.setSelection({first_.id});
    QTest::keyClick(&area, Qt::Key_D, Qt::ControlModifier);
    ASSERT_EQ(store_->project().mappings.size(), 4);
    EXPECT_EQ(rectOf(area.selectedMappingId()), (PixelRect{200, 200, 100, 100}));
    EXPECT_EQ(store_->undoStack().undoText(), QStringLiteral("Duplicate"));

    // Another window: an empty canvas of its own, without the source.
    const Canvas theirs = makeCanvas(1920, 1080);
    Project other;
    other.canvases = {theirs};
    ProjectStore otherStore(other);
    // Never shown; paste() is called directly rather than through a shortcut.
    CanvasEditorArea otherArea(otherStore);
    otherArea.resize(600, 400);
    otherArea.setCanvasId(theirs.id);
    otherArea.paste();
    const Project& pastedThere = otherStore.project();
    ASSERT_EQ(pastedThere.mappings.size(), 2);
    // There the original places are free, so the rects are kept unchanged.
    EXPECT_EQ(pastedThere.mappings[0].rect, first_.rect);
    EXPECT_EQ(pastedThere.mappings[1].rect, second_.rect);
    ASSERT_EQ(pastedThere.sources.size(), 1);
    EXPECT_EQ(pastedThere.sources[0].name, QStringLiteral("Camera"));
    // The copied source is added to the other project, and the pasted mappings point at its id
    // there.
    EXPECT_EQ(pastedThere.mappings[0].sourceId, pastedThere.sources[0].id);
    // Source and mappings together make a single undo step.
    EXPECT_EQ(otherStore.undoStack().count(), 1);
}

}  // namespace
}  // namespace tavorin
