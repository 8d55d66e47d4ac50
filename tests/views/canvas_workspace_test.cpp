// The canvas workspace: what it derives from the project and what its cards do when used.
#include "views/canvas_editor_area.h"
#include "views/canvas_editor_view.h"
#include "views/canvas_workspace_diagnostics.h"
#include "views/canvas_workspace_model.h"
#include "views/canvas_workspace_outputs.h"
#include "views/canvas_workspace_sources.h"
#include "views/canvas_workspace_view.h"
#include "views/live_preview.h"

#include "store/project_store.h"
#include "store/wall_builder.h"
#include "support/output_status_test_projects.h"
#include "support/store_fixtures.h"

#include <QApplication>
#include <QBuffer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace tavorin {
namespace {

namespace Model = CanvasWorkspaceModel;
using testing::makeCanvas;
using testing::makeMapping;
using testing::makeOutput;
using testing::makeSource;

// Builds a route with a fresh id from the canvas to the output, so two routes for the same pair
// stay distinct.
CanvasOutputRoute route(const Canvas& canvas, const Output& output) {
    return {QUuid::createUuid(), canvas.id, output.id};
}

// Called after a store change and before any card widget is read.
void settle() {
    QTest::qWait(80);  // the cards follow the project after a short delay
}

// The height is the start plus the pointer travel, kept between 180 and 800: 400 + 100 = 500, 400
// + 1000 clamps to 800, and 400 − 1000 clamps to 180.
TEST(CanvasWorkspaceModel, GripHeightStaysWithinLimits) {
    EXPECT_EQ(Model::editorHeight(400, 100), 500);
    EXPECT_EQ(Model::editorHeight(400, 1000), 800);
    EXPECT_EQ(Model::editorHeight(400, -1000), 180);
}

// A 1920 × 1080 canvas offers only its own size, a 3840 × 2160 one offers both sizes, and with no
// canvas the list falls back to 1920 × 1080.
TEST(CanvasWorkspaceModel, PlaceholderSizesByCanvasSize) {
    const Canvas hd = makeCanvas(1920, 1080);
    const Canvas uhd = makeCanvas(3840, 2160);
    EXPECT_EQ(Model::placeholderSizes(&hd), (QList<PixelSize>{{1920, 1080}}));
    EXPECT_EQ(Model::placeholderSizes(&uhd), (QList<PixelSize>{{1920, 1080}, {3840, 2160}}));
    EXPECT_EQ(Model::placeholderSizes(nullptr), (QList<PixelSize>{{1920, 1080}}));
}

// The preview keeps the output's aspect at no more than 480 wide. 3840 × 2160 becomes 480 × 270,
// and 400 × 300 stays as it is. No resolution uses the canvas size. 481 × 1000 gives 1000 × 480 /
// 481 ≈ 997.9, expected as 997, so the height is rounded down.
TEST(CanvasWorkspaceModel, PreviewIsAtMost480Wide) {
    const Canvas canvas = makeCanvas(1920, 1080);
    const struct {
        std::optional<PixelSize> resolution;
        PixelSize expected;
    } cases[] = {{PixelSize{3840, 2160}, {480, 270}}, {PixelSize{400, 300}, {400, 300}},
                 {std::nullopt, {480, 270}}, {PixelSize{481, 1000}, {480, 997}}};
    for (const auto& c : cases) {
        // Only the resolution differs between cases; the canvas stays 1920 × 1080.
        Output o = makeOutput(QStringLiteral("Out"), OutputType::ndiOutput, true, false);
        o.resolution = c.resolution;
        EXPECT_EQ(Model::previewSize(o, canvas), c.expected);
    }
}

// A status's detail wins whatever the state, as for the running and the error output. Without a
// status, an enabled output's label falls back to its type's name, while the disabled one reads
// Disabled. engineErrors counts only outputs in the error state.
TEST(CanvasWorkspaceModel, StatusLabelsFollowStatusThenTypeThenDisabled) {
    Output ndi = makeOutput(QStringLiteral("A"), OutputType::ndiOutput, true, true);
    Output shared = makeOutput(QStringLiteral("B"), OutputType::syphonOutput, true, false);
    Output sdi = makeOutput(QStringLiteral("C"), OutputType::sdiOutput, false, false);
    Output native = makeOutput(QStringLiteral("D"), OutputType::nativeOutput, true, true);
    OutputStatusById statuses;
    statuses.insert(ndi.id, {ndi.id, OutputEngineState::running, QStringLiteral("Frames: 120"), {}, {}});
    statuses.insert(native.id, {native.id, OutputEngineState::error, QStringLiteral("boom"), {}, {}});
    EXPECT_EQ(Model::statusLabel(ndi, statuses), QStringLiteral("Frames: 120"));
    EXPECT_EQ(Model::statusLabel(shared, statuses), QStringLiteral("Shared Frames Output"));
    EXPECT_EQ(Model::statusLabel(sdi, statuses), QStringLiteral("Disabled"));
    EXPECT_EQ(Model::statusLabel(native, statuses), QStringLiteral("boom"));
    EXPECT_EQ(Model::stateFor(native, statuses), OutputEngineState::error);
    EXPECT_EQ(Model::engineErrors({ndi, native}, statuses).size(), 1);
    statuses.remove(native.id);
    // Once its status is removed, the native output reads its type's name again.
    EXPECT_EQ(Model::statusLabel(native, statuses), QStringLiteral("Native Display"));
}

class WorkspaceIssues : public ::testing::Test {
protected:
    // mapping_ is 2000 × 1200 at (100, 50) on a 1920 × 1080 canvas, so it reaches past both edges.
    // orphan_ has zero width and a source id no source has.
    WorkspaceIssues() {
        source_ = makeSource(QStringLiteral("Stage Cam"), SourceType::camera);
        here_ = makeCanvas(1920, 1080, QStringLiteral("Main"));
        there_ = makeCanvas(100, 100, QStringLiteral("Side"));
        mapping_ = makeMapping(here_.id, source_.id, {100, 50, 2000, 1200});
        orphan_ = makeMapping(here_.id, QUuid::createUuid(), {0, 0, 0, 5});
        project_.canvases = {here_, there_};
        project_.sources = {source_};
        project_.mappings = {mapping_, orphan_};
    }
    Project project_;
    Source source_;
    Canvas here_;
    Canvas there_;
    Mapping mapping_;
    Mapping orphan_;
};

// canvasIssues keeps only issues of here_ and of mappings on it, in the order given. there_'s
// missing output and the output-level resolution mismatch are dropped, leaving five messages.
// friendlyIssueMessage names a mapping by its source where that source exists, as Stage Cam; the
// orphan gets the generic Mapping wording.
TEST_F(WorkspaceIssues, FiltersToTheCanvasAndSaysItPlainly) {
    const QUuid output = QUuid::createUuid();
    const QList<ValidationIssue> issues{
        ValidationIssue::mappingOutOfBounds(mapping_.id, here_.id, mapping_.rect, {1920, 1080}),
        ValidationIssue::canvasMissingOutput(there_.id),
        ValidationIssue::canvasMissingOutput(here_.id),
        ValidationIssue::mappingRectInvalid(orphan_.id, orphan_.rect),
        ValidationIssue::mappingMissingSource(orphan_.id, orphan_.sourceId),
        ValidationIssue::outputResolutionMismatch(output, {1920, 1080}, {1280, 720}),
        ValidationIssue::canvasDimensionNonPositive(here_.id, 0, -4),
    };
    QStringList messages;
    for (const ValidationIssue& issue : Model::canvasIssues(project_, issues, here_.id)) {
        messages.append(Model::friendlyIssueMessage(issue, project_));
    }
    EXPECT_EQ(messages, (QStringList{
                            QStringLiteral("Stage Cam extends beyond canvas (2000\u00d71200 at 100,50 vs canvas 1920\u00d71080)"),
                            QStringLiteral("Canvas has no outputs assigned \u2014 content won't be broadcast"),
                            QStringLiteral("Mapping has invalid size (0\u00d75)"),
                            QStringLiteral("Mapping references missing source"),
                            QStringLiteral("Canvas has invalid dimensions (0\u00d7-4)"),
                        }));
    EXPECT_EQ(Model::issueSymbol(issues[0]), QStringLiteral("arrow.up.right.and.arrow.down.left.rectangle"));
    // Out of bounds is a warning in orange, while an invalid rect is red.
    EXPECT_EQ(Model::issueSeverity(issues[0]), Model::Severity::orange);
    EXPECT_EQ(Model::issueSeverity(issues[3]), Model::Severity::red);
}

// The engine error row uses the output's display name, not its name, then the detail, then the
// extra fields as key: value. Code is expected before path although they are given the other way
// round. Labels with empty text are skipped when collecting.
TEST_F(WorkspaceIssues, CardShowsEngineErrorsThenIssuesAndHidesWhenClean) {
    Output out = makeOutput(QStringLiteral("Wall NDI"), OutputType::ndiOutput, true, true);
    out.displayName = QStringLiteral("Main Wall");
    project_.outputs = {out};
    project_.routes = {route(here_, out)};
    OutputStatusById statuses;
    statuses.insert(out.id, {out.id, OutputEngineState::error, QStringLiteral("Sender failed"), {},
                             {{QStringLiteral("path"), QStringLiteral("/x")}, {QStringLiteral("code"), QStringLiteral("7")}}});
    CanvasWorkspaceDiagnostics card;
    card.display(project_, {ValidationIssue::canvasMissingOutput(here_.id)}, here_.id, statuses);
    EXPECT_FALSE(card.isHidden());
    QStringList texts;
    for (QLabel* label : card.findChild<QWidget*>(QStringLiteral("engineErrorRow"))->findChildren<QLabel*>()) {
        if (!label->text().isEmpty()) {
            texts.append(label->text());
        }
    }
    EXPECT_EQ(texts, (QStringList{QStringLiteral("Main Wall \u2014 Engine Error"), QStringLiteral("Sender failed"),
                                  QStringLiteral("code: 7"), QStringLiteral("path: /x")}));
    // The count is 2, with one engine error and one validation issue given.
    EXPECT_EQ(card.findChild<QLabel*>(QStringLiteral("issueCount"))->text(), QStringLiteral("2"));
    // With no issues and no statuses the card hides itself.
    card.display(project_, {}, here_.id, {});
    EXPECT_TRUE(card.isHidden());
}

// A 3840 × 2160 canvas named Main, shown in a full workspace view whose frame provider returns an
// empty set of frames.
class WorkspaceViewTest : public ::testing::Test {
protected:
    WorkspaceViewTest() {
        canvas_ = makeCanvas(3840, 2160, QStringLiteral("Main"));
        Project project;
        project.canvases = {canvas_};
        store_ = std::make_unique<ProjectStore>(project);
        view_ = std::make_unique<CanvasWorkspaceView>(*store_, [] { return QHash<QUuid, BgraFrame>{}; });
        view_->resize(1200, 900);
        view_->showCanvas(canvas_.id);
        view_->show();
    }

    // Finds a child of the view by object name, null when there is none.
    template <typename T>
    T* find(const QString& name) const {
        return view_->findChild<T*>(name);
    }

    // Looks an action of a named menu up by its text, null when absent; the menu itself must
    // exist.
    QAction* menuItem(const QString& menu, const QString& text) const {
        for (QAction* a : find<QMenu>(menu)->actions()) {
            if (a->text() == text) {
                return a;
            }
        }
        return nullptr;
    }

    // Replaces outputs and routes in one store change, then waits for the cards to follow.
    void addOutputs(const QList<Output>& outputs, const QList<CanvasOutputRoute>& routes) {
        Project p = store_->project();
        p.outputs = outputs;
        p.routes = routes;
        store_->setProject(p);
        settle();
    }

    Canvas canvas_;
    std::unique_ptr<ProjectStore> store_;
    std::unique_ptr<CanvasWorkspaceView> view_;
};

// The grip reads the global y. The height is the start plus the distance from the press, so the
// path {50, 80, 100, 100, 100} ends 100 below the press and gives 500, not the sum of the moves.
// 1100 below clamps to 800, and 2000 above clamps to 180.
TEST_F(WorkspaceViewTest, GripFollowsThePointerWithinLimits) {
    auto* grip = find<QWidget>(QStringLiteral("editorHeightGrip"));
    const auto send = [grip](QEvent::Type type, double globalY) {
        const QPointF local(10, 5);
        QMouseEvent event(type, local, QPointF(10, globalY), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(grip, &event);
    };
    const struct {
        QList<double> path;
        double expected;
    } cases[] = {{{50, 80, 100, 100, 100}, 500}, {{1100}, 800}, {{-2000}, 180}};
    for (const auto& c : cases) {
        const double start = view_->editorHeight();
        send(QEvent::MouseButtonPress, 1000);
        for (double d : c.path) {
            send(QEvent::MouseMove, 1000 + d);
        }
        send(QEvent::MouseButtonRelease, 1000 + c.path.last());
        EXPECT_EQ(view_->editorHeight(), c.expected) << start;
        EXPECT_EQ(find<QWidget>(QStringLiteral("editorCard"))->height(), c.expected);
        // Back to 400 for the next case.
        send(QEvent::MouseButtonPress, 0);
        send(QEvent::MouseMove, 400 - c.expected);
        send(QEvent::MouseButtonRelease, 400 - c.expected);
    }
}

// A placeholder source in the image style, with the given image bytes.
Source imageSource(const QString& name, const QByteArray& bytes) {
    // Marked as a placeholder in the image style, so its bytes are decoded as a picture.
    Source source = makeSource(name, SourceType::placeholder);
    source.isPlaceholder = true;
    source.placeholderStyle = PlaceholderStyle::image;
    source.placeholderImageData = bytes;
    return source;
}

// A 16 × 9 blue picture saved as PNG into memory.
QByteArray pngBytes() {
    QImage image(16, 9, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

TEST_F(WorkspaceViewTest, IssuesCardNamesTheSourceWhoseImageDoesNotDecode) {
    const QByteArray png = pngBytes();
    // Keeps the bytes up to 12 past the start of the IDAT tag, so the file's image data stops
    // short.
    const QByteArray cut = png.left(png.indexOf("IDAT") + 12);
    const Source broken = imageSource(QStringLiteral("Logo"), cut);
    const Source fine = imageSource(QStringLiteral("Backdrop"), png);
    // Same broken bytes, but its mapping lies on a canvas id no canvas has, so this canvas's card
    // must not report it.
    const Source elsewhere = imageSource(QStringLiteral("Unused"), cut);
    Project project = store_->project();
    project.sources = {broken, fine, elsewhere};
    project.mappings = {makeMapping(canvas_.id, broken.id, {0, 0, 1920, 1080}),
                        makeMapping(canvas_.id, fine.id, {1920, 0, 1920, 1080}),
                        makeMapping(QUuid::createUuid(), elsewhere.id, {0, 0, 10, 10})};
    store_->setProject(project);
    const auto messages = [this] {
        QStringList texts;
        for (QLabel* label : view_->diagnostics().findChildren<QLabel*>(QStringLiteral("issueMessage"))) {
            texts.append(label->text());
        }
        return texts;
    };
    const QString expected =
        QStringLiteral("Logo image can't be decoded: the PNG data is broken: the data ends early");
    // The report may come later, so the test polls for up to five seconds and prints what was
    // shown on failure.
    EXPECT_TRUE(QTest::qWaitFor([&] { return messages().contains(expected); }, 5000)) << messages().join('\n').toStdString();
    EXPECT_TRUE(view_->diagnostics().isVisible());
    // Only one message mentions an image: Backdrop decodes, and Unused is not on this canvas.
    EXPECT_EQ(messages().filter(QStringLiteral("image")), QStringList{expected});
    // The count shown equals the number of messages listed.
    EXPECT_EQ(view_->diagnostics().findChild<QLabel*>(QStringLiteral("issueCount"))->text(),
              QString::number(messages().size()));
}

// The 3840 × 2160 canvas offers both placeholder sizes. The larger adds one placeholder source and
// one mapping covering the canvas from (0, 0).
TEST_F(WorkspaceViewTest, PlaceholderItemCoversTheCanvas) {
    ASSERT_NE(menuItem(QStringLiteral("addSourceMenu"), QStringLiteral("1920 \u00d7 1080")), nullptr);
    menuItem(QStringLiteral("addSourceMenu"), QStringLiteral("3840 \u00d7 2160"))->trigger();
    ASSERT_EQ(store_->project().mappings.size(), 1);
    EXPECT_EQ(store_->project().mappings[0].rect, (PixelRect{0, 0, 3840, 2160}));
    EXPECT_TRUE(store_->project().sources[0].isPlaceholder);
}

TEST_F(WorkspaceViewTest, SelectionIsSharedBetweenListEditorAndFields) {
    store_->addSourceAndMapping(QStringLiteral("Placeholder"), SourceType::placeholder, {1920, 1080}, canvas_.id);
    settle();
    const QUuid id = store_->project().mappings[0].id;
    QWidget* row = find<QWidget>(QStringLiteral("mappingRow"));
    ASSERT_NE(row, nullptr);
    // A click on the list row selects the same mapping in the editor area.
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(40, 10));
    EXPECT_EQ(view_->editor().area().selectedMappingId(), id);
    settle();
    auto* w = find<QLineEdit>(QStringLiteral("mappingFieldW"));
    ASSERT_NE(w, nullptr);
    w->setText(QStringLiteral("1000"));
    // editingFinished is emitted by hand, as Return or leaving the field would emit it.
    emit w->editingFinished();
    EXPECT_EQ(store_->project().mappings[0].rect.w, 1000);
    CanvasEditorArea& area = view_->editor().area();
    // A click outside the canvas in the editor clears the selection the view reports.
    QTest::mouseClick(&area, Qt::LeftButton, {}, QPoint(2, 2));  // outside the canvas
    EXPECT_TRUE(view_->selectedMappingId().isNull());
    settle();
    // Once the selection is empty the field editor is removed.
    EXPECT_EQ(find<QWidget>(QStringLiteral("mappingEditor")), nullptr);
}

// Typing into the mapping fields as a person does: "X 1920, Tab, 540, Enter" changes both, the
// focus lands in the next field after each commit and Shift+Tab goes back; X takes a negative
// value (validation then reports the mapping off the canvas); W and H refuse 0 and negatives
// with a message and change nothing.
TEST_F(WorkspaceViewTest, MappingFieldsKeepFocusTypedValuesAndSigns) {
    store_->addSourceAndMapping(QStringLiteral("Placeholder"), SourceType::placeholder, {1920, 1080}, canvas_.id);
    settle();
    const QUuid id = store_->project().mappings[0].id;
    view_->setSelectedMappingId(id);
    settle();
    // Focus changes and Tab only work in the active window, so the test waits for activation
    // before typing.
    view_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view_.get()));
    settle();
    const auto field = [this](const char* name) {
        return find<QLineEdit>(QStringLiteral("mappingField") + QString::fromLatin1(name));
    };
    const auto focused = [] { return QApplication::focusWidget(); };
    const auto rect = [this] { return store_->project().mappings[0].rect; };
    ASSERT_NE(field("X"), nullptr);
    field("X")->setFocus(Qt::TabFocusReason);  // as a Tab into it: the text is selected
    QTest::keyClicks(focused(), QStringLiteral("1920"));
    QTest::keyClick(focused(), Qt::Key_Tab);
    // Tab commits X and moves on; Return then commits Y and keeps the focus in Y.
    EXPECT_EQ(focused(), field("Y"));
    QTest::keyClicks(focused(), QStringLiteral("540"));
    QTest::keyClick(focused(), Qt::Key_Return);
    EXPECT_EQ(rect(), (PixelRect{1920, 540, 1920, 1080}));
    EXPECT_EQ(focused(), field("Y"));
    QTest::keyClick(focused(), Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(focused(), field("X"));
    // Shift+Tab lands in X with its text selected, so typing replaces it, and −100 is accepted.
    QTest::keyClicks(focused(), QStringLiteral("-100"));
    QTest::keyClick(focused(), Qt::Key_Tab);
    EXPECT_EQ(rect(), (PixelRect{-100, 540, 1920, 1080}));
    EXPECT_EQ(focused(), field("Y"));
    QTest::keyClick(focused(), Qt::Key_Tab);
    EXPECT_EQ(focused(), field("W"));
    // 0 in W, committed with Return, and −5 in H, committed with Tab, are both refused. The rect
    // is unchanged, W shows 1920 again, both fields are marked invalid, and the message speaks of
    // the last refusal.
    QTest::keyClicks(focused(), QStringLiteral("0"));
    QTest::keyClick(focused(), Qt::Key_Return);
    QTest::keyClick(focused(), Qt::Key_Tab);
    QTest::keyClicks(focused(), QStringLiteral("-5"));
    QTest::keyClick(focused(), Qt::Key_Tab);
    EXPECT_EQ(rect(), (PixelRect{-100, 540, 1920, 1080}));
    EXPECT_EQ(field("W")->text(), QStringLiteral("1920"));
    EXPECT_TRUE(field("W")->property("invalid").toBool());
    EXPECT_TRUE(field("H")->property("invalid").toBool());
    auto* message = find<QLabel>(QStringLiteral("mappingFieldMessage"));
    ASSERT_NE(message, nullptr);
    EXPECT_TRUE(message->isVisible());
    EXPECT_EQ(message->text(), QStringLiteral("H must be at least 1 pixel; -5 was not applied."));
    // With X at −100 the mapping leaves the canvas, and validation is expected to report that
    // within three seconds.
    EXPECT_TRUE(QTest::qWaitFor([this] {
        for (const ValidationIssue& issue : store_->validationIssues()) {
            if (issue.kind == ValidationIssue::Kind::mappingOutOfBounds) {
                return true;
            }
        }
        return false;
    }, 3000));
}

// Several selected mappings: a field shows a value only when they all have it, and a value
// typed there sets it on all of them as one undo step.
TEST_F(WorkspaceViewTest, MappingFieldsEditTheWholeSelection) {
    const Source source = makeSource(QStringLiteral("Cam"), SourceType::camera);
    Project project = store_->project();
    project.sources = {source};
    project.mappings = {makeMapping(canvas_.id, source.id, {0, 100, 640, 360}),
                        makeMapping(canvas_.id, source.id, {700, 100, 640, 480})};
    store_->setProject(project);
    view_->editor().area().setSelection({project.mappings[0].id, project.mappings[1].id});
    settle();
    const auto field = [this](const char* name) {
        return find<QLineEdit>(QStringLiteral("mappingField") + QString::fromLatin1(name));
    };
    ASSERT_NE(field("X"), nullptr);
    // X differs (0 and 700) and H differs (360 and 480), so those fields are empty; Y 100 and W
    // 640 are shared.
    EXPECT_EQ(field("X")->text(), QString());
    EXPECT_EQ(field("Y")->text(), QStringLiteral("100"));
    EXPECT_EQ(field("W")->text(), QStringLiteral("640"));
    EXPECT_EQ(field("H")->text(), QString());
    field("H")->setFocus();
    QTest::keyClicks(field("H"), QStringLiteral("720"));
    QTest::keyClick(field("H"), Qt::Key_Return);
    // H 720 is set on both mappings as one undo step, and one undo restores both rects.
    EXPECT_EQ(store_->project().mappings[0].rect.h, 720);
    EXPECT_EQ(store_->project().mappings[1].rect.h, 720);
    EXPECT_EQ(field("H")->text(), QStringLiteral("720"));
    EXPECT_EQ(store_->undoStack().count(), 1);
    store_->undoStack().undo();
    EXPECT_EQ(store_->project().mappings, project.mappings);
}

TEST_F(WorkspaceViewTest, GoLiveAllThenStopAll) {
    const Output a = makeOutput(QStringLiteral("A"), OutputType::ndiOutput, true, true);
    const Output b = makeOutput(QStringLiteral("B"), OutputType::syphonOutput, true, true);
    const Output c = makeOutput(QStringLiteral("C"), OutputType::sdiOutput, false, false);
    // a and b start enabled and live and c neither; the label counts the 2 live outputs.
    addOutputs({a, b, c}, {route(canvas_, a), route(canvas_, b), route(canvas_, c)});
    auto* all = find<QPushButton>(QStringLiteral("allOutputsButton"));
    // The button offers going live while one output is not live.
    EXPECT_EQ(all->text(), QStringLiteral("Go live all"));
    EXPECT_EQ(find<QLabel>(QStringLiteral("liveCount"))->text(), QStringLiteral("2 live"));
    all->click();
    settle();
    // Go live all makes every output enabled and live, c included.
    for (const Output& o : store_->project().outputs) {
        EXPECT_TRUE(o.isEnabled && o.isLive) << o.name.toStdString();
    }
    // Looked up again after settle, as the card may have made new widgets.
    all = find<QPushButton>(QStringLiteral("allOutputsButton"));
    EXPECT_EQ(all->text(), QStringLiteral("Stop all"));
    all->click();
    settle();
    for (const Output& o : store_->project().outputs) {
        // Stop all keeps every output enabled but takes it off live.
        EXPECT_TRUE(o.isEnabled && !o.isLive) << o.name.toStdString();
    }
}

TEST_F(WorkspaceViewTest, EngineStatusesShowInTheRowsAsTheyArrive) {
    Output a = makeOutput(QStringLiteral("A"), OutputType::ndiOutput, true, true);
    a.resolution = PixelSize{1920, 1080};
    addOutputs({a}, {route(canvas_, a)});
    // No settle is called between setting statuses and reading the row. The status label joins the
    // detail and the output's resolution with two spaces. The dot's state property is the enum's
    // integer value.
    const auto show = [&](OutputEngineState state, const QString& detail) {
        OutputStatusById statuses;
        statuses.insert(a.id, {a.id, state, detail, {}, {}});
        view_->setStatuses(statuses);
    };
    const struct {
        OutputEngineState state;
        QString detail;
        QString shown;
    } cases[] = {{OutputEngineState::running, QStringLiteral("Frames: 30"), QStringLiteral("Frames: 30  1920\u00d71080")},
                 {OutputEngineState::running, QStringLiteral("Frames: 60"), QStringLiteral("Frames: 60  1920\u00d71080")},
                 {OutputEngineState::error, QStringLiteral("Sender lost"), QStringLiteral("Sender lost  1920\u00d71080")}};
    for (const auto& c : cases) {
        show(c.state, c.detail);
        // Shown at once: the row is updated in place, never hidden behind a rebuild.
        ASSERT_TRUE(find<QWidget>(QStringLiteral("outputRow"))->isVisible());
        EXPECT_EQ(find<QLabel>(QStringLiteral("outputStatus"))->text(), c.shown);
        EXPECT_EQ(find<QLabel>(QStringLiteral("statusDot"))->property("state").toInt(), static_cast<int>(c.state));
    }
}

TEST_F(WorkspaceViewTest, GoOnADisabledOutputEnablesAndGoesLive) {
    const Output a = makeOutput(QStringLiteral("A"), OutputType::ndiOutput, false, false);
    addOutputs({a}, {route(canvas_, a)});
    auto* go = find<QPushButton>(QStringLiteral("liveButton"));
    EXPECT_EQ(go->text(), QStringLiteral("GO"));
    // GO on a disabled, not live output sets both flags in the same click, checked before settle;
    // after settle the button reads LIVE.
    go->click();
    EXPECT_TRUE(store_->project().outputs[0].isEnabled);
    EXPECT_TRUE(store_->project().outputs[0].isLive);
    settle();
    EXPECT_EQ(find<QPushButton>(QStringLiteral("liveButton"))->text(), QStringLiteral("LIVE"));
}

TEST_F(WorkspaceViewTest, OutputRoutedTwiceIsListedOnceAndRemovedOneRouteAtATime) {
    Output a = makeOutput(QStringLiteral("A"), OutputType::ndiOutput, true, false);
    a.displayName = QStringLiteral("Front");
    const Output spare = makeOutput(QStringLiteral("Spare"), OutputType::ndiOutput, true, false);
    const CanvasOutputRoute first = route(canvas_, a);
    const CanvasOutputRoute second = route(canvas_, a);
    addOutputs({a, spare}, {first, second});
    // Two routes to the same output give one row, titled by the display name.
    EXPECT_EQ(view_->findChildren<QWidget*>(QStringLiteral("outputRow")).size(), 1);
    EXPECT_EQ(find<QLabel>(QStringLiteral("outputName"))->text(), QStringLiteral("Front"));
    // The spare, routed nowhere, is offered in the add menu.
    EXPECT_NE(menuItem(QStringLiteral("addOutputMenu"), QStringLiteral("Spare")), nullptr);
    // The row's remove button removes one route, the first, leaving the second.
    find<QToolButton>(QStringLiteral("removeRouteButton"))->click();
    ASSERT_EQ(store_->project().routes.size(), 1);
    EXPECT_EQ(store_->project().routes[0].id, second.id);
}

// A built wall: its outputs are fed by segments, not routes. The card lists them with their
// segment, and the editor outlines the segments with the outputs' names once asked to.
TEST_F(WorkspaceViewTest, WallOutputsShowTheirSegmentAndTheEditorOutlinesThem) {
    WallSpec spec;
    spec.name = QStringLiteral("Lobby");
    spec.columns = 3;
    spec.rows = 1;
    // addWall's result holds the new canvas id as its value; the three outputs it creates show one
    // feed line each, in segment order.
    const auto added = store_->addWall(spec, {32768, qint64(1) << 28});
    ASSERT_TRUE(added.ok());
    view_->showCanvas(added.value());
    settle();
    QStringList feeds;
    for (QLabel* label : view_->findChildren<QLabel*>(QStringLiteral("outputFeed"))) {
        feeds << label->text();
    }
    EXPECT_EQ(feeds, (QStringList{"Segment 1 of Lobby", "Segment 2 of Lobby", "Segment 3 of Lobby"}));
    // A wall output's preview is its segment, not "No canvas routed".
    const std::optional<QImage> segmentPicture = view_->outputs().renderPreview(store_->project().outputs[0].id);
    ASSERT_TRUE(segmentPicture.has_value());
    EXPECT_EQ(segmentPicture->size(), QSize(480, 270));
    // No wall output shows a remove button while it is fed by a segment.
    for (QToolButton* remove : view_->findChildren<QToolButton*>(QStringLiteral("removeRouteButton"))) {
        EXPECT_FALSE(remove->isVisible());
    }
    EXPECT_EQ(find<QPushButton>(QStringLiteral("allOutputsButton"))->text(), QStringLiteral("Go live all"));

    // A route wins over the segment: the output shows the routed canvas, no segment line.
    store_->addRoute(canvas_.id, store_->project().outputs[1].id);
    settle();
    EXPECT_EQ(view_->findChildren<QLabel*>(QStringLiteral("outputFeed")).size(), 2);

    CanvasEditorArea& area = view_->findChild<CanvasEditorView*>()->area();
    auto* toggle = find<QToolButton>(QStringLiteral("segmentsButton"));
    auto* action = find<QAction>(QStringLiteral("showSegmentsAction"));
    ASSERT_NE(toggle, nullptr);
    ASSERT_NE(action, nullptr);
    // The action carries the Ctrl+Shift+L shortcut, and segments start hidden.
    EXPECT_EQ(action->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+L")));
    EXPECT_FALSE(area.showSegments());
    const QImage plain = area.grab().toImage();
    toggle->click();
    EXPECT_TRUE(area.showSegments());
    EXPECT_TRUE(action->isChecked());
    const QImage outlined = area.grab().toImage();
    // The outline of the second segment: its left edge, in the middle of the canvas's height.
    const QRectF second = area.metrics().viewRect(store_->project().splits[0].segments[1].rect);
    // Sampled at a column just inside the second segment's left edge, from 6 above to 6 below its
    // middle. Of those 13 pixels, at least 6 must differ between the plain and the outlined grab.
    const QPoint edge(int(second.left() + 0.75), int(second.center().y()));
    int changed = 0;
    for (int dy = -6; dy <= 6; ++dy) {
        changed += plain.pixel(edge + QPoint(0, dy)) != outlined.pixel(edge + QPoint(0, dy)) ? 1 : 0;
    }
    EXPECT_GE(changed, 6);  // a dashed line: six pixels drawn, three left out, in turn
    // Triggering the action turns the outline off again.
    action->trigger();
    EXPECT_FALSE(area.showSegments());
    EXPECT_EQ(store_->undoStack().count(), 2);  // the wall and the route: the view state is not the project's
}

// The screens discovery finds are offered by name and size; choosing one adds a native output on
// it, routed to the canvas and live, sized to the screen, as one undo step.
TEST_F(WorkspaceViewTest, TheAddOutputMenuOffersTheScreensFound) {
    // The discovery function is swapped for one returning two screens. aboutToShow is emitted by
    // hand so the menu builds its items without being opened, and items read as name —
    // width×height.
    view_->outputs().setDetectedOutputs([] {
        return QList<DetectedOutput>{{.id = QStringLiteral("display:1"),
                                      .name = QStringLiteral("Display 1"),
                                      .type = OutputType::nativeOutput,
                                      .device = QStringLiteral("display:1"),
                                      .resolution = PixelSize{1920, 1080}},
                                     {.id = QStringLiteral("display:2"),
                                      .name = QStringLiteral("Display 2"),
                                      .type = OutputType::nativeOutput,
                                      .device = QStringLiteral("display:2"),
                                      .port = QStringLiteral("HDMI-2"),
                                      .resolution = PixelSize{1280, 720}}};
    });
    find<QMenu>(QStringLiteral("addOutputMenu"))->aboutToShow();
    EXPECT_NE(menuItem(QStringLiteral("addOutputMenu"), QStringLiteral("Display 1 — 1920×1080")),
              nullptr);
    QAction* second =
        menuItem(QStringLiteral("addOutputMenu"), QStringLiteral("Display 2 — 1280×720"));
    ASSERT_NE(second, nullptr);
    // Choosing Display 2 copies its id to externalId and its device, port and resolution to a new
    // output, then routes it and sets it live.
    second->trigger();

    ASSERT_EQ(store_->project().outputs.size(), 1);
    const Output& added = store_->project().outputs[0];
    EXPECT_EQ(added.name, QStringLiteral("Display 2"));
    EXPECT_EQ(added.type, OutputType::nativeOutput);
    EXPECT_EQ(added.device, QStringLiteral("display:2"));
    EXPECT_EQ(added.externalId, QStringLiteral("display:2"));
    EXPECT_EQ(added.port, QStringLiteral("HDMI-2"));
    EXPECT_EQ(added.resolution, (PixelSize{1280, 720}));
    EXPECT_TRUE(added.isEnabled && added.isLive);
    ASSERT_EQ(store_->project().routes.size(), 1);
    EXPECT_EQ(store_->project().routes[0].outputId, added.id);
    // Output and route are one undo step, which undo removes entirely.
    EXPECT_EQ(store_->undoStack().count(), 1);
    store_->undoStack().undo();
    EXPECT_TRUE(store_->project().outputs.isEmpty());
    EXPECT_TRUE(store_->project().routes.isEmpty());
}

// Of a type the menu makes new, discovery's generic destination is not offered again, but the
// screens of other machines it found (a port and a size) are, under their own text.
TEST_F(WorkspaceViewTest, TheAddOutputMenuOffersOtherMachinesScreensOfATypeItCreates) {
    // The local discovery entry is of a type the menu already creates, so it is not listed. The
    // other machine's screen appears with exactly its own name, no size appended.
    view_->outputs().setDetectedOutputs([] {
        return QList<DetectedOutput>{{.id = QStringLiteral("ndi:local"),
                                      .name = QStringLiteral("NDI Output (Local)"),
                                      .type = OutputType::ndiOutput,
                                      .device = QStringLiteral("NDI")},
                                     {.id = QStringLiteral("node:alpha/2"),
                                      .name = QStringLiteral("Node alpha · Screen 2 — 1280×720"),
                                      .type = OutputType::ndiOutput,
                                      .device = QStringLiteral("node:alpha"),
                                      .port = QStringLiteral("Screen 2"),
                                      .resolution = PixelSize{1280, 720}}};
    });
    find<QMenu>(QStringLiteral("addOutputMenu"))->aboutToShow();
    EXPECT_EQ(menuItem(QStringLiteral("addOutputMenu"), QStringLiteral("NDI Output (Local)")),
              nullptr);
    QAction* screen = menuItem(QStringLiteral("addOutputMenu"),
                               QStringLiteral("Node alpha · Screen 2 — 1280×720"));
    ASSERT_NE(screen, nullptr);
    // The new output takes that screen's device, port and resolution.
    screen->trigger();

    ASSERT_EQ(store_->project().outputs.size(), 1);
    const Output& added = store_->project().outputs[0];
    EXPECT_EQ(added.type, OutputType::ndiOutput);
    EXPECT_EQ(added.device, QStringLiteral("node:alpha"));
    EXPECT_EQ(added.port, QStringLiteral("Screen 2"));
    EXPECT_EQ(added.resolution, (PixelSize{1280, 720}));
}

TEST_F(WorkspaceViewTest, CreateNewOutputIsNamedAfterTheCanvasAndPreviewsAt480) {
    // The new output is named after the canvas, Main, with a suffix for its type.
    menuItem(QStringLiteral("addOutputMenu"), QStringLiteral("Shared Frames Output"))->trigger();
    ASSERT_EQ(store_->project().outputs.size(), 1);
    const Output& created = store_->project().outputs[0];
    EXPECT_EQ(created.name, QStringLiteral("Main Syphon"));
    EXPECT_EQ(created.type, OutputType::syphonOutput);
    // The preview of the 3840 × 2160 canvas comes out 480 × 270, and the preview button opens a
    // picture of that same size.
    const std::optional<QImage> picture = view_->outputs().renderPreview(created.id);
    ASSERT_TRUE(picture.has_value());
    EXPECT_EQ(picture->size(), QSize(480, 270));
    settle();
    find<QToolButton>(QStringLiteral("previewOutputButton"))->click();
    EXPECT_EQ(find<LivePreview>(QStringLiteral("outputPreviewPicture"))->pictureSize(), QSize(480, 270));
}

}  // namespace
}  // namespace tavorin
