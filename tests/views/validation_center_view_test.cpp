#include "store/project_store.h"
#include "store/ready_made_projects.h"
#include "support/event_wait.h"
#include "support/widget_driving.h"
#include "views/validation_center_view.h"

#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace tavorin {
namespace {

struct Row {
    QString title;
    QString detail;
    QStringList buttons;
    bool operator==(const Row&) const = default;
};

void PrintTo(const Row& row, std::ostream* os) {
    *os << row.title.toStdString() << " | " << row.detail.toStdString() << " | "
        << row.buttons.join(", ").toStdString();
}

// The visible groups, each with its rows, as the user reads them.
QList<std::pair<QString, QList<Row>>> groups(const ValidationCenterView& view) {
    QList<std::pair<QString, QList<Row>>> result;
    for (const QGroupBox* box : view.findChildren<QGroupBox*>("issueGroup")) {
        if (!box->isVisibleTo(&view)) {
            continue;
        }
        QList<Row> rows;
        for (const QWidget* row : box->findChildren<QWidget*>("issueRow")) {
            QStringList buttons;
            for (const QPushButton* button : row->findChildren<QPushButton*>()) {
                buttons << button->text();
            }
            rows << Row{row->findChild<QLabel*>("issueTitle")->text(),
                        row->findChild<QLabel*>("issueDetail")->text(), buttons};
        }
        result.append({box->title(), rows});
    }
    return result;
}

QPushButton* button(const QWidget& view, const QString& text) {
    for (QPushButton* candidate : view.findChildren<QPushButton*>()) {
        if (testing::shownText(candidate->text()) == text && candidate->isVisibleTo(&view)) {
            return candidate;
        }
    }
    return nullptr;
}

bool waitForValidation(ProjectStore& store) {
    QSignalSpy validated(&store, &ProjectStore::validationIssuesChanged);
    return validated.wait(5000);
}

// The sample project with a mapping pushed off its canvas, a canvas nothing is routed from and
// a route to an output that does not exist.
Project brokenProject() {
    Project project = exampleProject();
    project.mappings[0].id = QUuid::fromString(QStringLiteral("1A2B3C4D-0000-4000-8000-000000000001"));
    project.mappings[0].rect = {7000, 0, 3840, 2160};
    Canvas side = project.canvases[0];
    side.id = QUuid::createUuid();
    side.name = QStringLiteral("Side Wall");
    side.pixelWidth = 1920;
    side.pixelHeight = 1080;
    project.canvases << side;
    project.routes << CanvasOutputRoute{
        QUuid::fromString(QStringLiteral("77AA0000-0000-4000-8000-000000000002")),
        project.canvases[0].id, QUuid::createUuid()};
    return project;
}

TEST(ValidationCenterView, GroupsRowsByKindOfRecord) {
    ProjectStore store(brokenProject());
    const ValidationCenterView view(store, std::nullopt);
    const QList<std::pair<QString, QList<Row>>> expected = {
        {"Canvases",
         {{"Side Wall", "Canvas has no outputs or split segments assigned.", {"Add Route"}}}},
        {"Mappings",
         {{"Mapping 1A2B3C", "Mapping is outside canvas Main Wall (7680x2160).",
           {"Clamp to Canvas"}}}},
        {"Outputs",
         {{"BMD UltraStudio 4K - SDI A", "Output resolution 3840x2160 should match 7680x2160.",
           {"Set to 7680x2160"}}}},
        {"Routes", {{"Route 77AA00", "Route references a missing output.", {"Remove Route"}}}},
    };
    EXPECT_EQ(groups(view), expected);
}

TEST(ValidationCenterView, WithoutIssuesShowsTheEmptyStateAndTheReportButtons) {
    ProjectStore store(blankProject());
    int previews = 0;
    ProjectFileActions actions;
    actions.previewReport = [&previews] { ++previews; };
    actions.exportReport = [] {};
    ValidationCenterView view(store, actions);
    view.show();
    EXPECT_TRUE(view.findChild<QLabel*>("title")->isVisible());
    EXPECT_EQ(view.findChild<QLabel*>("title")->text(), "No Validation Issues");
    EXPECT_EQ(view.findChild<QLabel*>("message")->text(), "Your project checks out cleanly.");
    EXPECT_TRUE(groups(view).isEmpty());
    button(view, "Preview Report")->click();
    EXPECT_EQ(previews, 1);
    EXPECT_TRUE(button(view, "Export Report")->isEnabled());

    const ValidationCenterView outside(store, std::nullopt);
    EXPECT_FALSE(button(outside, "Preview Report")->isEnabled());
    EXPECT_FALSE(button(outside, "Export Report")->isEnabled());
}

TEST(ValidationCenterView, AFixIsOneEditAndItsRowGoesAfterValidation) {
    ProjectStore store(brokenProject());
    ValidationCenterView view(store, std::nullopt);
    QSignalSpy changes(&store, &ProjectStore::projectChanged);
    button(view, "Clamp to Canvas")->click();
    EXPECT_EQ(changes.size(), 1);
    EXPECT_EQ(store.project().mappings[0].rect, (PixelRect{3840, 0, 3840, 2160}));
    EXPECT_EQ(store.undoStack().undoText(), "Clamp to Canvas");
    ASSERT_TRUE(waitForValidation(store));
    EXPECT_EQ(button(view, "Clamp to Canvas"), nullptr);
    EXPECT_EQ(groups(view).size(), 3);

    store.undoStack().undo();
    EXPECT_EQ(store.project().mappings[0].rect, (PixelRect{7000, 0, 3840, 2160}));
    ASSERT_TRUE(waitForValidation(store));
    EXPECT_NE(button(view, "Clamp to Canvas"), nullptr);
}

TEST(ValidationCenterView, AddRouteNeverListsAnOutputRoutedFromTheCanvas) {
    Project project = brokenProject();
    Output second = project.outputs[0];
    second.id = QUuid::createUuid();
    second.name = QStringLiteral("Projector");
    project.outputs << second;
    ProjectStore store(project);
    ValidationCenterView view(store, std::nullopt);
    const auto menuItems = [&view] {
        QStringList items;
        for (const QAction* action : button(view, "Add Route")->menu()->actions()) {
            items << action->text();
        }
        return items;
    };
    EXPECT_EQ(menuItems(), (QStringList{"BMD UltraStudio 4K - SDI A", "Projector"}));

    const QUuid side = project.canvases[1].id;
    store.addRoute(side, project.outputs[0].id);  // before the issue list catches up
    EXPECT_EQ(menuItems(), QStringList{"Projector"});
    button(view, "Add Route")->menu()->actions().first()->trigger();
    EXPECT_EQ(store.project().routes.last().canvasId, side);
    EXPECT_EQ(store.project().routes.last().outputId, second.id);
}

TEST(ValidationCenterView, SegmentWithoutOutputsOffersOnlyRemoval) {
    Project project = exampleProject();
    project.outputs.clear();
    project.routes.clear();
    Canvas unserved = project.canvases[0];
    unserved.id = QUuid::createUuid();
    project.canvases << unserved;
    ProjectStore store(project);
    const ValidationCenterView view(store, std::nullopt);
    EXPECT_EQ(button(view, "Assign First Output"), nullptr);
    EXPECT_NE(button(view, "Remove Segment"), nullptr);
    EXPECT_NE(button(view, "Create Output & Route"), nullptr);
}

}  // namespace
}  // namespace tavorin
