/*
 * Tests the pure model behind the output status bar, with no window involved.
 * OutputStatusBarModel::make takes a list of outputs and an OutputStatusTable keyed by output id.
 * From these it builds one card per live output, plus error and running counts and their summary
 * texts. The free functions statusFor and symbolFor supply each card's engine state and label, and
 * its icon name.
 */
#include "app/output_status_bar_model.h"
#include "support/output_status_test_projects.h"

#include <gtest/gtest.h>

namespace tavorin {
namespace {

using testing::makeOutput;

// Builds a status for the given output id, state and detail text. The two trailing fields are left
// empty because none of these tests read them.
OutputEngineStatus status(const QUuid& id, OutputEngineState state, const QString& detail) {
    return OutputEngineStatus{id, state, detail, std::nullopt, {}};
}

TEST(OutputStatusBarModel, NoLiveOutputMeansNoBar) {
    // A is enabled but not live, and B is live but disabled. Neither gets a card, so a card needs
    // both flags set.
    const auto model =
        OutputStatusBarModel::make({makeOutput("A", OutputType::ndiOutput, true, false),
                                    makeOutput("B", OutputType::ndiOutput, false, true)},
                                   {});
    EXPECT_FALSE(model.isVisible());
}

TEST(OutputStatusBarModel, LiveNativeOutputHasNoEngine) {
    const Output native = makeOutput("Screen", OutputType::nativeOutput, true, true);
    // An empty status table: the native output has no entry, so its card falls back to "No engine"
    // in the stopped state. It still offers STOP because the output is live.
    const auto model = OutputStatusBarModel::make({native}, {});
    ASSERT_EQ(model.cards.size(), 1);
    EXPECT_EQ(model.cards[0].statusLabel, "No engine");
    EXPECT_EQ(model.cards[0].state, OutputEngineState::stopped);
    EXPECT_EQ(model.cards[0].symbol, "display");
    EXPECT_EQ(model.cards[0].switchText, "STOP");
}

TEST(OutputStatusBarModel, AnOutputThatIsNotLiveIsOnStandby) {
    const Output output = makeOutput("A", OutputType::ndiOutput, true, false);
    // statusFor returns a (state, label) pair; second is the label shown on the card.
    EXPECT_EQ(statusFor(output, {}).second, "Standby");
}

TEST(OutputStatusBarModel, EngineErrorsAreCountedAndShown) {
    const Output ndi = makeOutput("NDI A", OutputType::ndiOutput, true, true);
    const Output sdi = makeOutput("SDI A", OutputType::sdiOutput, true, true);
    OutputStatusTable statuses;
    statuses.insert(ndi.id, status(ndi.id, OutputEngineState::error, "NDI runtime not found"));
    statuses.insert(sdi.id, status(sdi.id, OutputEngineState::running, "Frames: 120"));
    // Cards follow the order of the output list, so cards[0] is the NDI output. Each card's label
    // is the detail text of its status entry.
    const auto model = OutputStatusBarModel::make({ndi, sdi}, statuses);
    EXPECT_EQ(model.errorCount, 1);
    EXPECT_EQ(model.runningCount, 1);
    // Summary texts come from the counts, e.g. errorCount 1 gives "1 error" and runningCount 1
    // gives "1 live".
    EXPECT_EQ(model.errorText(), "1 error");
    EXPECT_EQ(model.runningText(), "1 live");
    EXPECT_EQ(model.cards[0].statusLabel, "NDI runtime not found");
    EXPECT_EQ(model.cards[1].statusLabel, "Frames: 120");
}

TEST(OutputStatusBarModel, StatusesAreLookedUpByOutputIdWhateverTheType) {
    const Output syphon = makeOutput("S", OutputType::syphonOutput, true, true);
    const Output other = makeOutput("O", OutputType::syphonOutput, true, true);
    OutputStatusTable statuses;
    // An entry keyed by another output's id does not apply to this output; the lookup goes by id
    // alone.
    statuses.insert(other.id, status(other.id, OutputEngineState::running, "other output"));
    EXPECT_EQ(statusFor(syphon, statuses).second, "No engine");
    statuses.insert(syphon.id, status(syphon.id, OutputEngineState::starting, "Starting"));
    EXPECT_EQ(statusFor(syphon, statuses).first, OutputEngineState::starting);
}

TEST(OutputStatusBarModel, CardsShowTheDisplayNameWhenItIsSet) {
    Output output = makeOutput("Name", OutputType::ndiOutput, true, true);
    output.displayName = "Shown";
    EXPECT_EQ(OutputStatusBarModel::make({output}, {}).cards[0].title, "Shown");
    // An empty displayName falls back to the output's name for the card title.
    output.displayName = "";
    EXPECT_EQ(OutputStatusBarModel::make({output}, {}).cards[0].title, "Name");
}

TEST(OutputStatusBarModel, SymbolsByOutputType) {
    // Icon names are per output type, independent of any engine status.
    EXPECT_EQ(symbolFor(OutputType::ndiOutput), "network");
    EXPECT_EQ(symbolFor(OutputType::syphonOutput), "app.connected.to.app.below.fill");
    EXPECT_EQ(symbolFor(OutputType::sdiOutput), "cable.connector");
    EXPECT_EQ(symbolFor(OutputType::nativeOutput), "display");
}

}  // namespace
}  // namespace tavorin
