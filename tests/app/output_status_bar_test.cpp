/*
 * Drives the output status bar inside a real DocumentWindow opened by the WindowTest fixture,
 * finding widgets by object name. The tests change outputs through the window's buttons, through
 * the store, or by pushing statuses straight into the content view. They then check the bar's
 * visibility, its header count, its card titles and labels, and the folding of the cards. The bar
 * follows the store: it appears when an output goes live and hides when none is live.
 */
#include "app/output_status_bar.h"
#include "app/content_view.h"
#include "app/document_container.h"
#include "app/document_container_view.h"
#include "app/output_status_card.h"
#include "support/output_status_test_projects.h"
#include "store/ready_made_projects.h"
#include "support/window_test_fixture.h"

#include <QLabel>
#include <QPushButton>
#include <QToolButton>

namespace tavorin {
namespace {

using testing::makeOutput;

class OutputStatusBarTest : public testing::WindowTest {
protected:
    // The bar is reached through the window's view and content view, not by searching children.
    static OutputStatusBar& bar(DocumentWindow& window) {
        return window.view().content().statusBar();
    }
    // Clicks the first QPushButton under the window with this object name.
    static void press(DocumentWindow& window, const char* name) {
        window.findChild<QPushButton*>(name)->click();
    }
    // The header toggle's text carries the live count, e.g. "Outputs  4" with two spaces.
    static QString headerText(DocumentWindow& window) {
        return window.findChild<QToolButton*>("outputsToggle")->text();
    }
    // Titles in the bar's card order, read from each card's "outputTitle" label.
    static QStringList cardTitles(DocumentWindow& window) {
        QStringList titles;
        for (OutputStatusCard* card : bar(window).cards()) {
            titles.append(card->findChild<QLabel*>("outputTitle")->text());
        }
        return titles;
    }
};

TEST_F(OutputStatusBarTest, IsAbsentWhileNoOutputIsLive) {
    // The example project opens with no live output, so the bar stays hidden.
    DocumentWindow& window = openWindow(exampleProject());
    EXPECT_FALSE(bar(window).isVisible());
}

TEST_F(OutputStatusBarTest, AllLiveShowsEveryRoutedOutputAndStopAllHidesTheBar) {
    // This stress project yields four routed outputs. "All live" therefore gives four cards,
    // titled in output order, and the header count 4.
    DocumentWindow& window = openWindow(stressTestProject(2, 1, 4));
    press(window, "allLiveButton");
    EXPECT_TRUE(bar(window).isVisible());
    EXPECT_EQ(headerText(window), "Outputs  4");
    EXPECT_EQ(cardTitles(window), QStringList({"Output 1", "Output 2", "Output 3", "Output 4"}));
    // Every output in the store went live, so each of these outputs was enabled and routed.
    for (const Output& output : window.container().session().store().project().outputs) {
        EXPECT_TRUE(output.isLive) << output.name.toStdString();
    }

    press(window, "stopAllButton");
    // Stopping all leaves no live output, and the bar hides again.
    EXPECT_FALSE(bar(window).isVisible());
    for (const Output& output : window.container().session().store().project().outputs) {
        EXPECT_FALSE(output.isLive) << output.name.toStdString();
    }
}

TEST_F(OutputStatusBarTest, TurningOneOutputLiveMakesTheBarAppearWithACountOfOne) {
    DocumentWindow& window = openWindow(
        testing::projectWithOutputs({makeOutput("Screen", OutputType::nativeOutput, true, false)}));
    ProjectStore& store = window.container().session().store();
    Project project = store.project();
    // The output is put live by replacing the project through setProject rather than a switch
    // button. The bar reacts to the store's change alone.
    project.outputs[0].isLive = true;
    store.setProject(project);
    EXPECT_TRUE(bar(window).isVisible());
    EXPECT_EQ(headerText(window), "Outputs  1");
    ASSERT_EQ(bar(window).cards().size(), 1);
    // Native outputs have an engine; the tests' platform has no screens to show them on.
    EXPECT_TRUE(bar(window)
                    .cards()[0]
                    ->findChild<QLabel*>("outputStatus")
                    ->text()
                    .startsWith("No display server"));
    // The card's switch reads STOP because its output is live.
    EXPECT_EQ(bar(window).cards()[0]->switchButton()->text(), "STOP");
}

TEST_F(OutputStatusBarTest, StopOnACardTakesOnlyThatOutputOffLive) {
    DocumentWindow& window = openWindow(
        testing::projectWithOutputs({makeOutput("SDI A", OutputType::sdiOutput, true, true),
                                     makeOutput("SDI B", OutputType::sdiOutput, true, true)}));
    // Both SDI outputs start live; only the first card's switch is clicked.
    bar(window).cards()[0]->switchButton()->click();
    // Lets widgets closed by the click be deleted before the cards are read, so the stopped
    // output's card is gone.
    testing::deleteClosedWidgets();
    EXPECT_EQ(cardTitles(window), QStringList({"SDI B"}));
    EXPECT_EQ(headerText(window), "Outputs  1");
}

TEST_F(OutputStatusBarTest, EngineErrorsAreCountedInRed) {
    const Output ndi = makeOutput("NDI A", OutputType::ndiOutput, true, true);
    DocumentWindow& window = openWindow(testing::projectWithOutputs({ndi}));
    OutputStatusTable statuses;
    statuses.insert(ndi.id, {ndi.id, OutputEngineState::error, "Sender failed", {}, {}});
    // Statuses are pushed straight into the content view, with no engine running. The bar then
    // shows what it is given.
    window.view().content().setOutputStatuses(statuses);
    auto* errors = window.findChild<QLabel*>("errorSummary");
    EXPECT_TRUE(errors->isVisible());
    EXPECT_TRUE(errors->text().endsWith("1 error"));
    // No output is running, so the running summary is hidden while the error summary shows.
    EXPECT_FALSE(window.findChild<QLabel*>("runningSummary")->isVisible());
    EXPECT_EQ(bar(window).cards()[0]->findChild<QLabel*>("outputStatus")->text(), "Sender failed");
}

TEST_F(OutputStatusBarTest, StartsExpandedAndTheHeaderFoldsTheCards) {
    DocumentWindow& window = openWindow(
        testing::projectWithOutputs({makeOutput("SDI A", OutputType::sdiOutput, true, true)}));
    // The bar starts expanded. Clicking the header toggle folds it and hides the cards.
    EXPECT_TRUE(bar(window).isExpanded());
    EXPECT_TRUE(bar(window).cards()[0]->isVisible());
    window.findChild<QToolButton*>("outputsToggle")->click();
    EXPECT_FALSE(bar(window).isExpanded());
    EXPECT_FALSE(bar(window).cards()[0]->isVisible());
}

}  // namespace
}  // namespace tavorin
