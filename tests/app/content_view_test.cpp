#include "app/content_view.h"
#include "app/canvas_row_button.h"
#include "app/canvas_sidebar.h"
#include "app/document_container.h"
#include "app/document_container_view.h"
#include "app/open_document.h"
#include "app/output_status_bar.h"
#include "support/output_status_test_projects.h"
#include "store/ready_made_projects.h"
#include "support/window_test_fixture.h"
#include "views/canvas_editor_area.h"
#include "views/canvas_editor_view.h"
#include "views/elided_label.h"
#include "views/live_preview.h"

#include <QLabel>
#include <QPointer>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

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

// A drag writes the project on every pointer move. The rows stay the widgets they are (a row
// under the pointer or with the focus keeps it) and show a new name or size in place.
TEST_F(ContentViewTest, RowsFollowEditsInPlaceInsteadOfBeingMadeAgain) {
    DocumentWindow& window = openWindow(stressTestProject(3, 2, 1));
    const QList<CanvasRowButton*> shown = content(window).sidebar().rowButtons();
    QList<QPointer<CanvasRowButton>> rows(shown.cbegin(), shown.cend());
    for (int x = 1; x <= 20; ++x) {
        store(window).transact(
            QStringLiteral("Move Mapping"), [x](Project& p) { p.mappings[0].rect.x = x * 8; },
            QStringLiteral("drag"));
        store(window).transact(
            QStringLiteral("Resize Canvas"), [x](Project& p) { p.canvases[1].pixelWidth = 3000 + x; },
            QStringLiteral("resize"));
    }
    auto* nameField = window.findChild<QLineEdit*>("canvasNameField");
    nameField->setText(QStringLiteral("Main Wall"));
    emit nameField->editingFinished();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    ASSERT_EQ(content(window).sidebar().rowButtons(), shown);
    for (const QPointer<CanvasRowButton>& row : rows) {
        EXPECT_FALSE(row.isNull());
    }
    EXPECT_EQ(rowNames(window), QStringList({"Main Wall", "Canvas 2", "Canvas 3"}));
    EXPECT_EQ(shown[1]->row().sizeText, QStringLiteral("3020 \u00D7 2160"));
    EXPECT_EQ(shown[0]->accessibleName(), QStringLiteral("Main Wall"));
    EXPECT_TRUE(shown[0]->isSelected());
}

// Outputs that no engine serves here, so that no engine error counts them apart.
TEST_F(ContentViewTest, TheLiveBadgeCountsRoutedOutputsThatAreEnabledAndLive) {
    DocumentWindow& window = openWindow(
        testing::projectWithOutputs({makeOutput("Screen A", OutputType::nativeOutput, true, true),
                                     makeOutput("Screen B", OutputType::nativeOutput, true, false)}));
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

// The preview is open before the window shows; the source's first frame, a pattern large
// enough to be drawn on a thread of its own, comes only after the capture has started.
TEST_F(ContentViewTest, AnOpenSourcePreviewFollowsTheCapturedFrames) {
    Project project = blankProject();
    ProjectStore shaping(project);
    const QUuid canvasId = shaping.addCanvas();
    shaping.transact("Size", [](Project& p) {
        p.canvases[0].pixelWidth = 5000;
        p.canvases[0].pixelHeight = 3400;
    });
    shaping.addSourceAndMapping("Bars", SourceType::placeholder, {5000, 3400}, canvasId);
    shaping.addOutputRoutedToCanvas("Wall", OutputType::ndiOutput, canvasId);
    project = shaping.project();
    project.sources[0].placeholderStyle = PlaceholderStyle::solidRed;
    auto* window = new DocumentWindow(ProjectDocument{project}, std::nullopt, updates_);
    windows_.append(window);
    window->findChild<QToolButton*>("previewSourceButton")->click();
    window->show();
    const auto shown = [window] {
        auto* preview = window->findChild<LivePreview*>("sourcePreviewPicture");
        if (preview == nullptr || !preview->isVisible() || !preview->hasPicture()) {
            return QColor();
        }
        const QImage picture = preview->grab().toImage();
        return picture.pixelColor(picture.rect().center());
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown() == QColor(Qt::red); }, 10000));
}

// A live NDI output whose engine fails with a long detail, beside one that runs, in the content
// of a window at its smallest size.
class ContentWithAFailingOutputTest : public ::testing::Test {
protected:
    ContentWithAFailingOutputTest()
        : failing_(makeOutput("Wall NDI", OutputType::ndiOutput, true, true)),
          running_(makeOutput("Foyer NDI", OutputType::ndiOutput, true, true)),
          store_(testing::projectWithOutputs({failing_, running_})),
          content_(store_, [] { return QHash<QUuid, BgraFrame>{}; }) {
        content_.resize(content_.minimumSize());
        content_.show();
        const QString tried = QStringLiteral("libndi.so.6: cannot open shared object file | ").repeated(14);
        detail_ = QStringLiteral("Sender failed: ") + QStringLiteral("/usr/lib/x86_64-linux-gnu/libndi.so.6 ").repeated(20);
        detail_.truncate(600);
        OutputStatusTable statuses;
        statuses.insert(failing_.id, {failing_.id, OutputEngineState::error, detail_, std::nullopt,
                                      {{QStringLiteral("tried"), tried}}});
        statuses.insert(running_.id, {running_.id, OutputEngineState::running,
                                      QStringLiteral("Frames: 30"), std::nullopt, {}});
        content_.setOutputStatuses(statuses);
        content_.statusBar().setExpanded(true);
        QTest::qWait(80);  // the cards follow after a short delay
    }

    // Whether the widget lies inside the content, left to right.
    bool fitsAcross(const QWidget* widget) const {
        const QRect area(widget->mapTo(&content_, QPoint(0, 0)), widget->size());
        return widget->isVisible() && area.left() >= 0 && area.right() < content_.width();
    }

    template <typename T>
    QList<T*> visible(const QString& name) const {
        QList<T*> found;
        for (T* child : content_.findChildren<T*>(name)) {
            if (child->isVisible()) {
                found.append(child);
            }
        }
        return found;
    }

    Output failing_;
    Output running_;
    QString detail_;
    ProjectStore store_;
    ContentView content_;
};

TEST_F(ContentWithAFailingOutputTest, ALongStatusDetailNeverWidensThePageAndShowsInFullInATooltip) {
    ASSERT_EQ(detail_.size(), 600);
    EXPECT_EQ(content_.size(), QSize(1280, 800));
    const QWidget* page = content_.findChild<QWidget*>("workspacePage");
    EXPECT_LE(page->width(), content_.width());
    EXPECT_LE(content_.statusBar().width(), content_.width());
    for (const char* name : {"canvasWidthField", "canvasHeightField", "allOutputsButton", "stopAllButton",
                             "allLiveButton", "diagnosticsCard", "outputsCard"}) {
        const auto* widget = content_.findChild<QWidget*>(QString::fromLatin1(name));
        ASSERT_NE(widget, nullptr) << name;
        EXPECT_TRUE(fitsAcross(widget)) << name;
    }
    for (const auto* live : content_.findChildren<QWidget*>("enabledSwitch")) {
        EXPECT_TRUE(fitsAcross(live));
    }
    // Cut short where it is shown, whole in the tooltip: in the outputs card, the issues card and
    // the status bar.
    int cutShort = 0;
    for (const ElidedLabel* label : content_.findChildren<ElidedLabel*>()) {
        if (label->isVisible() && label->text().startsWith(QStringLiteral("Sender failed: "))) {
            EXPECT_TRUE(label->isElided());
            EXPECT_TRUE(fitsAcross(label));
            EXPECT_TRUE(label->fullTextToolTip().contains(detail_.toHtmlEscaped()));
            ++cutShort;
        }
    }
    EXPECT_EQ(cutShort, 3);
}

TEST_F(ContentWithAFailingOutputTest, AnOutputInErrorIsCountedAsAnErrorWhereverLiveOutputsAreCounted) {
    const CanvasRowButton* row = content_.sidebar().rowButtons()[0];
    EXPECT_EQ(row->liveBadgeText(), "1");
    EXPECT_EQ(row->errorBadgeText(), "1");
    const auto shown = [this](const char* name) {
        const QList<QLabel*> labels = visible<QLabel>(QString::fromLatin1(name));
        return labels.size() == 1 ? labels[0]->text() : QString();
    };
    EXPECT_EQ(shown("liveCount"), "1 live");
    EXPECT_EQ(shown("errorCount"), "1 error");
    EXPECT_EQ(shown("runningSummary"), QStringLiteral("\u25CF 1 live"));
    EXPECT_EQ(shown("errorSummary"), QStringLiteral("\u25CF 1 error"));

    OutputStatusTable statuses;
    statuses.insert(failing_.id, {failing_.id, OutputEngineState::running, QStringLiteral("Frames: 1"), std::nullopt, {}});
    content_.setOutputStatuses(statuses);
    EXPECT_EQ(content_.sidebar().rowButtons()[0]->liveBadgeText(), "2");
    EXPECT_EQ(content_.sidebar().rowButtons()[0]->errorBadgeText(), "");
    EXPECT_EQ(shown("liveCount"), "2 live");
    EXPECT_TRUE(visible<QLabel>("errorCount").isEmpty());
}

}  // namespace
}  // namespace tavorin
