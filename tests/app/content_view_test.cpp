#include "app/content_view.h"
#include "app/canvas_row_button.h"
#include "app/canvas_sidebar.h"
#include "app/document_container.h"
#include "app/document_container_view.h"
#include "app/open_document.h"
#include "support/output_status_test_projects.h"
#include "store/ready_made_projects.h"
#include "support/window_test_fixture.h"
#include "views/canvas_editor_area.h"
#include "views/canvas_editor_view.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>

namespace tavorin {
namespace {

using testing::makeOutput;

class ContentViewTest : public testing::WindowTest {
protected:
    static ContentView& content(DocumentWindow& window) { return window.view().content(); }
    static ProjectStore& store(DocumentWindow& window) {
        return window.container().session().store();
    }
    static QStringList rowNames(DocumentWindow& window) {
        QStringList names;
        for (CanvasRowButton* row : content(window).sidebar().rowButtons()) {
            names.append(row->row().name);
        }
        return names;
    }
    static QString shownCanvasName(DocumentWindow& window) {
        // The workspace's header names the canvas in its editable name field.
        const auto* field = window.findChild<QLineEdit*>("canvasNameField");
        return field != nullptr && field->isVisibleTo(&window) ? field->text() : QString();
    }
    static QString shownCanvasSize(DocumentWindow& window) {
        const auto* width = window.findChild<QLineEdit*>("canvasWidthField");
        const auto* height = window.findChild<QLineEdit*>("canvasHeightField");
        if (width == nullptr || height == nullptr) {
            return {};
        }
        return width->text() + QStringLiteral(" \u00D7 ") + height->text();
    }
    static bool showsEmptyState(DocumentWindow& window) {
        return window.findChild<QWidget*>("selectCanvasView")->isVisible();
    }
    static QPushButton* button(DocumentWindow& window, const char* name) {
        return window.findChild<QPushButton*>(name);
    }
};

TEST_F(ContentViewTest, OpeningAProjectShowsItsFirstCanvasAtOnce) {
    DocumentWindow& window = openWindow(stressTestProject(3, 2, 1));
    EXPECT_EQ(rowNames(window), QStringList({"Canvas 1", "Canvas 2", "Canvas 3"}));
    EXPECT_EQ(content(window).selectedCanvasId(), store(window).project().canvases[0].id);
    EXPECT_EQ(shownCanvasName(window), "Canvas 1");
    EXPECT_EQ(shownCanvasSize(window), QStringLiteral("3840 \u00D7 2160"));
    EXPECT_TRUE(content(window).sidebar().rowButtons()[0]->isSelected());
}

TEST_F(ContentViewTest, PressingARowSelectsItsCanvas) {
    DocumentWindow& window = openWindow(stressTestProject(3, 1, 1));
    content(window).sidebar().rowButtons()[2]->click();
    EXPECT_EQ(shownCanvasName(window), "Canvas 3");
    EXPECT_TRUE(content(window).sidebar().rowButtons()[2]->isSelected());
    EXPECT_FALSE(content(window).sidebar().rowButtons()[0]->isSelected());
}

TEST_F(ContentViewTest, CreatingACanvasSelectsTheNewCanvas) {
    DocumentWindow& window = openWindow(stressTestProject(2, 1, 1));
    button(window, "createCanvasButton")->click();
    EXPECT_EQ(rowNames(window).last(), "New Canvas");
    EXPECT_EQ(content(window).selectedCanvasId(), store(window).project().canvases.last().id);
    EXPECT_EQ(shownCanvasName(window), "New Canvas");
    EXPECT_EQ(shownCanvasSize(window), QStringLiteral("1920 \u00D7 1080"));
}

TEST_F(ContentViewTest, DeletingTheSelectedCanvasSelectsTheFirstRemainingOne) {
    DocumentWindow& window = openWindow(stressTestProject(3, 1, 1));
    content(window).sidebar().rowButtons()[1]->click();
    button(window, "deleteCanvasButton")->click();
    EXPECT_EQ(rowNames(window), QStringList({"Canvas 1", "Canvas 3"}));
    EXPECT_EQ(shownCanvasName(window), "Canvas 1");
    EXPECT_TRUE(content(window).sidebar().rowButtons()[0]->isSelected());
}

TEST_F(ContentViewTest, DeletingTheLastCanvasShowsTheEmptyStateAndDisablesTrash) {
    DocumentWindow& window = openWindow(stressTestProject(1, 1, 1));
    EXPECT_FALSE(showsEmptyState(window));
    button(window, "deleteCanvasButton")->click();
    EXPECT_TRUE(rowNames(window).isEmpty());
    EXPECT_TRUE(showsEmptyState(window));
    EXPECT_FALSE(button(window, "deleteCanvasButton")->isEnabled());
    EXPECT_EQ(window.findChild<QWidget*>("selectCanvasView")->findChild<QLabel*>("title")->text(),
              "Select a Canvas");
}

TEST_F(ContentViewTest, TrashIsDisabledInAProjectWithoutCanvasesAndTheInvitationCreatesOne) {
    DocumentWindow& window = openWindow(blankProject());
    EXPECT_FALSE(button(window, "deleteCanvasButton")->isEnabled());
    EXPECT_TRUE(showsEmptyState(window));
    button(window, "emptyStateCreateButton")->click();
    EXPECT_FALSE(showsEmptyState(window));
    EXPECT_EQ(shownCanvasName(window), "New Canvas");
    EXPECT_TRUE(button(window, "deleteCanvasButton")->isEnabled());
}

TEST_F(ContentViewTest, ImportingAnotherProjectSwitchesToItsFirstCanvas) {
    DocumentWindow& window = openWindow(exampleProject());
    EXPECT_EQ(shownCanvasName(window), "Main Wall");
    store(window).setProject(stressTestProject(2, 1, 1));
    EXPECT_EQ(shownCanvasName(window), "Canvas 1");
}

TEST_F(ContentViewTest, TheLiveBadgeCountsRoutedOutputsThatAreEnabledAndLive) {
    DocumentWindow& window = openWindow(
        testing::projectWithOutputs({makeOutput("SDI A", OutputType::sdiOutput, true, true),
                                     makeOutput("SDI B", OutputType::sdiOutput, true, false)}));
    EXPECT_EQ(content(window).sidebar().rowButtons()[0]->liveBadgeText(), "1");
    Project project = store(window).project();
    project.outputs[0].isLive = false;
    store(window).setProject(project);
    EXPECT_EQ(content(window).sidebar().rowButtons()[0]->liveBadgeText(), "");
}

TEST_F(ContentViewTest, TheDetailColumnShowsTheSelectedCanvasInItsWorkspace) {
    Project project = blankProject();
    ProjectStore shaping(project);
    const QUuid canvasId = shaping.addCanvas();
    shaping.addSourceAndMapping("Bars", SourceType::placeholder, {1920, 1080}, canvasId);
    DocumentWindow& window = openWindow(shaping.project());
    CanvasWorkspaceView& workspace = content(window).workspace();
    EXPECT_TRUE(workspace.isVisible());
    EXPECT_EQ(workspace.canvasId(), canvasId);
    ASSERT_EQ(workspace.editor().area().mappings().size(), 1);
    EXPECT_EQ(workspace.editor().area().mappings()[0].rect, (PixelRect{0, 0, 1920, 1080}));
}

}  // namespace
}  // namespace tavorin
