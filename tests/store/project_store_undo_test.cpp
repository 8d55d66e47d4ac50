/*
 * Checks ProjectStore's undo history: each edit is one projectChanged signal and one named step on
 * the store's QUndoStack, and undo and redo restore the project exactly. The Show fixture gives
 * every case the same two-canvas project. Steps carrying one merge key fold into a single step
 * until an undo or another key breaks the run, and a run that ends where it began leaves no step.
 * switchOutputs is the way to change outputs' live and enabled switches; it makes no step and does
 * not move updatedAt, and undo and redo keep whatever switches are current, so an output they
 * bring back arrives off air. Replacing the whole project clears the history.
 */
#include "store/project_store.h"

#include "support/store_fixtures.h"

#include <QCoreApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>

using namespace tavorin;
using namespace tavorin::testing;

namespace {

// The store's validation timer runs on the test program's one Qt application (test_main.cpp).
class ProjectStoreUndoTest : public ::testing::Test {
protected:
};

// Two canvases with mappings, routes and a split; a placeholder output routed once, a
// discovered one routed twice and in the split, and an unused one. All off air.
struct Show {
    // Members are initialised in declaration order, so the mappings, routes and split below can
    // take the ids of the canvases, sources and outputs above them.
    Canvas a = makeCanvas(1920, 1080, QStringLiteral("A"));
    Canvas b = makeCanvas(3840, 2160, QStringLiteral("B"));
    Source first = makeSource(QStringLiteral("First"), SourceType::ndi);
    Source second = makeSource(QStringLiteral("Second"), SourceType::camera);
    Mapping onA = makeMapping(a.id, first.id, {0, 0, 100, 100});
    Mapping onB = makeMapping(b.id, second.id, {10, 10, 200, 200});
    Output planned = makeOutput(PixelSize{1920, 1080}, true);
    Output discovered = makeOutput(PixelSize{3840, 2160});
    Output unused = makeOutput(std::nullopt);
    CanvasOutputRoute toPlanned = makeRoute(a.id, planned.id);
    CanvasOutputRoute aToDiscovered = makeRoute(a.id, discovered.id);
    CanvasOutputRoute bToDiscovered = makeRoute(b.id, discovered.id);
    WallSplit split = makeSplit(a.id, {makeSegment({0, 0, 960, 1080}, discovered.id)});

    // Each call builds a new project from the same records and ids, so every case starts from an
    // identical state.
    Project project() const {
        Project project = makeProject();
        project.canvases << a << b;
        project.sources << first << second;
        project.mappings << onA << onB;
        project.outputs << planned << discovered << unused;
        project.routes << toPlanned << aToDiscovered << bToDiscovered;
        project.splits << split;
        return project;
    }
};

// Sets the switch on every output with that id; an unknown id changes nothing.
void setLive(Project& project, const QUuid& outputId, bool live) {
    for (Output& output : project.outputs) {
        if (output.id == outputId) {
            output.isLive = live;
        }
    }
}

// The reference points into the store's current list and holds only until the store next changes.
const Output& outputWithId(const ProjectStore& store, const QUuid& id) {
    for (const Output& output : store.project().outputs) {
        if (output.id == id) {
            return output;
        }
    }
    // On a miss the test is marked failed without stopping, and a static default output is
    // returned so the caller still has something to read.
    static const Output none;
    ADD_FAILURE() << "no output " << id.toString().toStdString();
    return none;
}

}  // namespace

// Each edit is run on a fresh store and must emit projectChanged once and push one step with the
// expected name; undo then has to give back the project from before, and redo the one from after.
TEST_F(ProjectStoreUndoTest, EveryEditIsOneCommitAndOneNamedStepThatUndoAndRedoRestoreExactly) {
    const Show show;
    using Edit = std::function<void(ProjectStore&)>;
    struct Case {
        QString step;
        Edit prepare;
        Edit edit;
    };
    const Edit nothing = [](ProjectStore&) {};
    // No size, provider or last field are given, so the store's defaults apply to the added
    // record.
    const DetectedSource detected{QStringLiteral("ndi:X"), QStringLiteral("X"), SourceType::ndi,
                                  std::nullopt,           std::nullopt,        std::nullopt};
    // Both add-with-mapping calls are named "Add Source", and both ways of changing a mapping's
    // source are named "Change Source".
    const QList<Case> cases = {
        {"Add Canvas", nothing, [](ProjectStore& s) { s.addCanvas(); }},
        {"Delete Canvas", nothing, [&](ProjectStore& s) { s.removeCanvas(show.a.id); }},
        {"Add Source", nothing, [](ProjectStore& s) { s.addSource(); }},
        {"Add Source", nothing,
         [&](ProjectStore& s) {
             s.addSourceAndMapping(QStringLiteral("Bars"), SourceType::placeholder, {640, 480},
                                   show.b.id);
         }},
        {"Add Source", nothing,
         [&](ProjectStore& s) { s.addDetectedSourceAndMapping(detected, show.b.id); }},
        {"Change Source", nothing,
         [&](ProjectStore& s) { s.changeMappingToDetectedSource(show.onA.id, detected); }},
        {"Change Source", nothing,
         [&](ProjectStore& s) { s.changeMappingSource(show.onA.id, show.second.id); }},
        {"Remove Mapping", nothing, [&](ProjectStore& s) { s.removeMapping(show.onB.id); }},
        {"Add Output", nothing, [](ProjectStore& s) { s.addOutput(); }},
        {"Add Route", nothing,
         [&](ProjectStore& s) { s.addRoute(show.b.id, show.planned.id); }},
        {"Remove Route", nothing, [&](ProjectStore& s) { s.removeRoute(show.toPlanned.id); }},
        {"Remove Unrouted Outputs", nothing, [](ProjectStore& s) { s.removeUnroutedOutputs(); }},
        {"Remove Unmapped Sources", [](ProjectStore& s) { s.addSource(); },
         [](ProjectStore& s) { s.removeUnmappedSources(); }},
        {"Rename Canvas", nothing,
         [&](ProjectStore& s) {
             Canvas renamed = show.b;
             renamed.name = QStringLiteral("Renamed");
             s.bindingForCanvas(show.b.id)->set(renamed);
         }},
        {"Move Mapping", nothing,
         [&](ProjectStore& s) {
             Mapping moved = show.onA;
             moved.rect.x = 7;
             s.bindingForMapping(show.onA.id)->set(moved);
         }},
        {"Clamp to Canvas", nothing,
         [](ProjectStore& s) {
             // p.mappings[1] is onB, whose rect this changes.
             s.transact(QStringLiteral("Clamp to Canvas"),
                        [](Project& p) { p.mappings[1].rect = {0, 0, 1, 1}; });
         }},
    };
    for (const Case& c : cases) {
        ProjectStore store(show.project());
        c.prepare(store);
        const Project before = store.project();
        // Counted after prepare, because prepare can push a step of its own.
        const int steps = store.undoStack().count();
        QSignalSpy changed(&store, &ProjectStore::projectChanged);

        c.edit(store);
        const Project after = store.project();
        EXPECT_NE(after, before) << c.step.toStdString();
        EXPECT_EQ(changed.count(), 1) << c.step.toStdString();
        EXPECT_EQ(store.undoStack().count(), steps + 1) << c.step.toStdString();
        EXPECT_EQ(store.undoStack().undoText(), c.step);

        store.undoStack().undo();
        EXPECT_EQ(store.project(), before) << c.step.toStdString();
        EXPECT_EQ(store.undoStack().redoText(), c.step);
        store.undoStack().redo();
        EXPECT_EQ(store.project(), after) << c.step.toStdString();
        // Three signals: one each for the edit, the undo and the redo.
        EXPECT_EQ(changed.count(), 3) << c.step.toStdString();
    }
}

// Both canvases are removed, so by then every mapping, route and split is gone.
TEST_F(ProjectStoreUndoTest, UndoingDeleteCanvasBringsBackItsMappingsRoutesAndSplitsInPlace) {
    const Show show;
    ProjectStore store(show.project());
    const Project before = store.project();
    store.removeCanvas(show.a.id);
    store.removeCanvas(show.b.id);
    ASSERT_TRUE(store.project().mappings.isEmpty() && store.project().routes.isEmpty() &&
                store.project().splits.isEmpty());

    store.undoStack().undo();
    store.undoStack().undo();
    // Undoing both steps puts each record back at its old place, so whole lists compare equal,
    // order included.
    EXPECT_EQ(store.project(), before);
    EXPECT_EQ(store.project().routes, before.routes);
    EXPECT_EQ(store.project().splits, before.splits);
}

TEST_F(ProjectStoreUndoTest, SwitchingOutputsIsOneCommitWithoutStepOrTouchAndChangesOnlySwitches) {
    const Show show;
    ProjectStore store(show.project());
    store.addCanvas();
    QSignalSpy changed(&store, &ProjectStore::projectChanged);
    const Project before = store.project();

    // Only the live and enabled switches are taken from the mutator: the renaming and the cleared
    // canvases are thrown away, no step is pushed and updatedAt does not move.
    EXPECT_TRUE(store.switchOutputs([&](Project& p) {
        for (Output& output : p.outputs) {
            output.isLive = true;
            output.isEnabled = false;
            output.name = QStringLiteral("Ignored");
        }
        p.canvases.clear();
    }));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(store.undoStack().count(), 1);
    // The only step is still the one from addCanvas.
    EXPECT_EQ(store.undoStack().undoText(), QStringLiteral("Add Canvas"));
    Project expected = before;
    for (Output& output : expected.outputs) {
        output.isLive = true;
        output.isEnabled = false;
    }
    EXPECT_EQ(store.project(), expected);
    // Returns false when the switches end up as they were, and then emits nothing.
    EXPECT_FALSE(store.switchOutputs([](Project&) {}));
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(ProjectStoreUndoTest, UndoAndRedoNeverChangeAnOutputsLiveOrEnabledSwitch) {
    const Show show;
    Project project = show.project();
    setLive(project, show.discovered.id, true);
    ProjectStore store(project);

    // The discovered output is not a placeholder, so losing its last route leaves it in the
    // project but off air.
    store.removeRoute(show.aToDiscovered.id);
    store.removeRoute(show.bToDiscovered.id);  // retires the discovered output: off air
    ASSERT_FALSE(outputWithId(store, show.discovered.id).isLive);
    store.switchOutputs([&](Project& p) {
        setLive(p, show.discovered.id, true);
        setLive(p, show.unused.id, true);
        p.outputs[0].isEnabled = false;
    });
    const QList<Output> switched = store.project().outputs;

    // Undo brings both routes back, but the outputs keep the switches made after those steps.
    store.undoStack().undo();
    store.undoStack().undo();
    EXPECT_EQ(store.project().routes, project.routes);
    EXPECT_EQ(store.project().outputs, switched);
    store.switchOutputs([&](Project& p) { setLive(p, show.discovered.id, false); });
    // Redo of the second removal sees the output already off, and leaves unused live.
    store.undoStack().redo();
    EXPECT_FALSE(outputWithId(store, show.discovered.id).isLive);
    EXPECT_TRUE(outputWithId(store, show.unused.id).isLive);
}

TEST_F(ProjectStoreUndoTest, AnOutputThatUndoOrRedoBringsBackComesBackOffAir) {
    const Show show;
    Project project = show.project();
    setLive(project, show.unused.id, true);
    ProjectStore store(project);

    // Only unused has no route or split, so it is the one removed.
    store.removeUnroutedOutputs();
    const QUuid added =
        store.addOutputRoutedToCanvas(QStringLiteral("Wall"), OutputType::ndiOutput, show.a.id);
    ASSERT_TRUE(outputWithId(store, added).isLive);
    // Undoing both the add and the removal brings unused back with isLive false while its enabled
    // switch stays on.
    store.undoStack().undo();
    store.undoStack().undo();
    EXPECT_FALSE(outputWithId(store, show.unused.id).isLive);
    EXPECT_TRUE(outputWithId(store, show.unused.id).isEnabled);
    // Redo brings the added output back off air, though it was live when first made.
    store.undoStack().redo();
    store.undoStack().redo();
    EXPECT_FALSE(outputWithId(store, added).isLive);
    EXPECT_EQ(store.project().routes.last().outputId, added);
}

TEST_F(ProjectStoreUndoTest, StepsWithOneMergeKeyMergeUntilUndoOrAnotherKey) {
    const Show show;
    ProjectStore store(show.project());
    const Project start = store.project();
    // An empty key means the step does not merge with anything.
    const auto moveTo = [&store](qint64 x, const QString& key) {
        return store.transact(
            QStringLiteral("Move Mapping"), [x](Project& p) { p.mappings[0].rect.x = x; }, key);
    };
    // Five moves with the key "drag 1" fold into one step, and folding them leaves updatedAt as it
    // was.
    for (qint64 x = 1; x <= 5; ++x) {
        moveTo(x, QStringLiteral("drag 1"));
    }
    EXPECT_EQ(store.undoStack().count(), 1);
    EXPECT_EQ(store.project().updatedAt, start.updatedAt);
    moveTo(9, QStringLiteral("drag 2"));
    moveTo(10, {});
    moveTo(11, {});
    // Count trace: drag 1 is 1, drag 2 is 2, and the two unkeyed moves are 3 and 4.
    EXPECT_EQ(store.undoStack().count(), 4);

    store.undoStack().undo();
    // Pushing after an undo drops the undone x 11 step, so the count stays at 4.
    moveTo(12, {});
    store.undoStack().undo();
    store.undoStack().undo();
    store.undoStack().undo();
    // After three undos the stack sits just after the drag 1 step; an undo breaks the run, so this
    // move starts a new step and drops the rest, leaving 2.
    moveTo(20, QStringLiteral("drag 1"));
    EXPECT_EQ(store.undoStack().count(), 2);
    store.undoStack().undo();
    // Undoing the second drag 1 step gives x 5 from the first run, not 20.
    EXPECT_EQ(store.project().mappings[0].rect.x, 5);
    store.undoStack().undo();
    EXPECT_EQ(store.project(), start);
}

TEST_F(ProjectStoreUndoTest, AGestureThatEndsWhereItStartedLeavesNoStep) {
    const Show show;
    ProjectStore store(show.project());
    store.addCanvas();
    // One merge key over every call makes the two moves a single gesture.
    const auto moveTo = [&store](qint64 x) {
        store.transact(
            QStringLiteral("Move Mapping"), [x](Project& p) { p.mappings[0].rect.x = x; },
            QStringLiteral("drag"));
    };
    moveTo(40);
    // Moving back to the start makes the merged step change nothing, so it is removed and Add
    // Canvas is once more the top step.
    moveTo(show.onA.rect.x);
    EXPECT_EQ(store.undoStack().count(), 1);
    EXPECT_EQ(store.undoStack().undoText(), QStringLiteral("Add Canvas"));
}

TEST_F(ProjectStoreUndoTest, TypingIntoOneBoundFieldIsOneStepAndAnotherFieldIsTheNext) {
    const Show show;
    const Project start = show.project();
    ProjectStore store(start);
    const auto canvas = store.bindingForCanvas(show.a.id);
    ASSERT_TRUE(canvas.has_value());
    // Each keystroke edits the same field through the binding, so the three fold into a single
    // step.
    for (const QString& typed : {QStringLiteral("W"), QStringLiteral("Wa"), QStringLiteral("Wal")}) {
        Canvas next = canvas->get();
        next.name = typed;
        canvas->set(next);
    }
    Canvas wider = canvas->get();
    wider.pixelWidth = 4000;
    // A different field starts its own step, with a name of its own.
    canvas->set(wider);
    ASSERT_EQ(store.undoStack().count(), 2);
    EXPECT_EQ(store.undoStack().text(0), QStringLiteral("Rename Canvas"));
    EXPECT_EQ(store.undoStack().text(1), QStringLiteral("Resize Canvas"));
    store.undoStack().undo();
    store.undoStack().undo();
    EXPECT_EQ(store.project(), start);

    Output enabled = show.unused;
    enabled.isEnabled = false;
    // Setting the enabled switch through a binding pushes no step, so the index stays 0 after the
    // two undos, and updatedAt does not move.
    store.bindingForOutput(show.unused.id)->set(enabled);
    EXPECT_FALSE(outputWithId(store, show.unused.id).isEnabled);
    EXPECT_EQ(store.undoStack().index(), 0);
    EXPECT_EQ(store.project().updatedAt, longAgo());
}

TEST_F(ProjectStoreUndoTest, ReplacingTheWholeProjectClearsTheHistory) {
    const Show show;
    ProjectStore store(show.project());
    store.addCanvas();
    // Assignment clears the history, so Add Canvas can no longer be undone.
    store.setProject(makeProject());
    EXPECT_EQ(store.undoStack().count(), 0);
    EXPECT_FALSE(store.undoStack().canUndo());
}
