/*
 * Tests the OutputLiveSwitch helpers against a ProjectStore built from small test projects,
 * reading results back by output name. setLive, toggleLive, allLive and stopAll each change the
 * isEnabled and isLive flags of outputs. The tests check that going live also enables an output,
 * that an unknown id leaves the project equal, and that updatedAt is left alone. They also check
 * that allLive skips disabled, unrouted and dangling outputs, and that every switch is one
 * projectChanged signal with no undo step of its own.
 */
#include "app/output_live_switch.h"
#include "support/output_status_test_projects.h"
#include "store/project_store.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>

namespace tavorin {
namespace {

using testing::makeOutput;
using testing::projectWithOutputs;

// Linear search by name that returns the first match. When nothing matches, it returns a reference
// to a shared default Output, so an expectation on a wrong name checks that default instead of
// crashing.
const Output& outputNamed(const ProjectStore& store, const QString& name) {
    for (const Output& output : store.project().outputs) {
        if (output.name == name) {
            return output;
        }
    }
    // Static so the returned reference stays valid after the function returns.
    static const Output none;
    return none;
}

// A starts disabled and off air; a single setLive call has to turn on both flags.
TEST(OutputLiveSwitch, SetLiveEnablesADisabledOutputFirst) {
    ProjectStore store(projectWithOutputs({makeOutput("A", OutputType::ndiOutput, false, false)}));
    OutputLiveSwitch::setLive(store, store.project().outputs[0].id, true);
    EXPECT_TRUE(outputNamed(store, "A").isEnabled);
    EXPECT_TRUE(outputNamed(store, "A").isLive);
}

TEST(OutputLiveSwitch, SetLiveOfAnUnknownIdChangesNothing) {
    ProjectStore store(projectWithOutputs({makeOutput("A", OutputType::ndiOutput, true, false)}));
    // Whole-project equality, so any change at all (flags, times, order) would fail the check.
    const Project before = store.project();
    OutputLiveSwitch::setLive(store, QUuid::createUuid(), true);
    EXPECT_EQ(store.project(), before);
}

TEST(OutputLiveSwitch, SwitchingDoesNotTouchTheUpdateTime) {
    ProjectStore store(projectWithOutputs({makeOutput("A", OutputType::ndiOutput, true, false)}));
    // Captured before the switch. Going live is not treated as an edit that moves the project's
    // update time.
    const QDateTime updated = store.project().updatedAt;
    OutputLiveSwitch::toggleLive(store, store.project().outputs[0]);
    EXPECT_EQ(store.project().updatedAt, updated);
}

TEST(OutputLiveSwitch, ToggleTakesALiveOutputOffAndPutsAnotherOn) {
    ProjectStore store(projectWithOutputs({makeOutput("A", OutputType::ndiOutput, true, true),
                                           makeOutput("B", OutputType::ndiOutput, false, false)}));
    // outputNamed is called again for B after the first toggle, because the store holds a new
    // project by then. Each toggle goes by that output's current state.
    OutputLiveSwitch::toggleLive(store, outputNamed(store, "A"));
    OutputLiveSwitch::toggleLive(store, outputNamed(store, "B"));
    EXPECT_FALSE(outputNamed(store, "A").isLive);
    EXPECT_TRUE(outputNamed(store, "B").isEnabled);
    EXPECT_TRUE(outputNamed(store, "B").isLive);
}

TEST(OutputLiveSwitch, AllLivePutsEveryEnabledRoutedOutputLive) {
    Project project =
        projectWithOutputs({makeOutput("Routed", OutputType::ndiOutput, true, false),
                            makeOutput("Disabled", OutputType::ndiOutput, false, false)});
    // Outputs appended after projectWithOutputs get no route from it. Only the two given to it are
    // set up as routed here.
    project.outputs.append(makeOutput("Unrouted", OutputType::ndiOutput, true, false));
    Output dangling = makeOutput("ToMissingCanvas", OutputType::ndiOutput, true, false);
    project.outputs.append(dangling);
    // Route fields are its own id, the canvas id and the output id. The canvas id is fresh, so
    // this route names a canvas the project does not have.
    project.routes.append({QUuid::createUuid(), QUuid::createUuid(), dangling.id});
    ProjectStore store(project);
    OutputLiveSwitch::allLive(store);
    EXPECT_TRUE(outputNamed(store, "Routed").isLive);
    EXPECT_FALSE(outputNamed(store, "Disabled").isLive);
    EXPECT_FALSE(outputNamed(store, "Unrouted").isLive);
    EXPECT_FALSE(outputNamed(store, "ToMissingCanvas").isLive);
}

TEST(OutputLiveSwitch, StopAllTakesEveryLiveOutputOff) {
    ProjectStore store(projectWithOutputs({makeOutput("A", OutputType::ndiOutput, true, true),
                                           makeOutput("B", OutputType::sdiOutput, true, true)}));
    // stopAll works across output types: one NDI and one SDI output are both taken off.
    OutputLiveSwitch::stopAll(store);
    EXPECT_FALSE(outputNamed(store, "A").isLive);
    EXPECT_FALSE(outputNamed(store, "B").isLive);
}

TEST(OutputLiveSwitch, EachSwitchIsOneCommitAndNoUndoStep) {
    using Switch = std::function<void(ProjectStore&)>;
    const QList<std::pair<const char*, Switch>> switches = {
        {"go live", [](ProjectStore& s) { OutputLiveSwitch::toggleLive(s, outputNamed(s, "C")); }},
        {"all live", [](ProjectStore& s) { OutputLiveSwitch::allLive(s); }},
        {"stop all", [](ProjectStore& s) { OutputLiveSwitch::stopAll(s); }},
    };
    // A fresh project and store for each case, so one switch never sees another's result.
    for (const auto& [name, flip] : switches) {
        Project project =
            projectWithOutputs({makeOutput("A", OutputType::ndiOutput, true, true),
                                makeOutput("B", OutputType::ndiOutput, true, false),
                                makeOutput("C", OutputType::sdiOutput, false, false)});
        ProjectStore store(project);
        // Puts exactly one step on the undo stack before the switch. A count still at one
        // afterwards shows that the switch pushed none.
        store.addCanvas();
        // The spy is attached after addCanvas, so only the switch's signals are counted.
        QSignalSpy changed(&store, &ProjectStore::projectChanged);
        const Project before = store.project();
        flip(store);
        // Each case really changes something: "go live" enables C and puts it live, "all live"
        // puts B live, "stop all" takes A off.
        EXPECT_NE(store.project(), before) << name;
        EXPECT_EQ(changed.count(), 1) << name;
        EXPECT_EQ(store.undoStack().count(), 1) << name;
        const QList<Output> switched = store.project().outputs;
        // This undoes addCanvas. The outputs staying as switched shows the switch was not folded
        // into that step either.
        store.undoStack().undo();
        EXPECT_EQ(store.project().outputs, switched) << name;
    }
}

}  // namespace
}  // namespace tavorin
