#include "app/canvas_row.h"
#include "store/ready_made_projects.h"

#include <gtest/gtest.h>

namespace tavorin {
namespace {

Output output(bool enabled, bool live) {
    Output result;
    result.id = QUuid::createUuid();
    result.name = "Out";
    result.type = OutputType::sdiOutput;
    result.isEnabled = enabled;
    result.isLive = live;
    return result;
}

// One canvas routed to the given outputs (and to one output that does not exist).
Project canvasRoutedTo(const QList<Output>& outputs) {
    Project project = blankProject();
    project.canvases.append(Canvas{QUuid::createUuid(), "Wall", 3840, 2160});
    project.outputs = outputs;
    for (const Output& out : outputs) {
        project.routes.append({QUuid::createUuid(), project.canvases[0].id, out.id});
    }
    project.routes.append({QUuid::createUuid(), project.canvases[0].id, QUuid::createUuid()});
    return project;
}

TEST(CanvasRow, ShowsNameAndSizeWithAMultiplicationSign) {
    const QList<CanvasRow> rows = CanvasRow::rowsFor(exampleProject());
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].name, "Main Wall");
    EXPECT_EQ(rows[0].sizeText, QStringLiteral("7680 \u00D7 2160"));
}

TEST(CanvasRow, CountsOnlyRoutedOutputsThatAreEnabledAndLive) {
    const Project project = canvasRoutedTo({output(true, true), output(true, false)});
    EXPECT_EQ(CanvasRow::rowsFor(project)[0].liveCount, 1);
}

TEST(CanvasRow, LiveOutputsWhoseEngineIsInErrorCountAsErrors) {
    const QList<Output> outputs{output(true, true), output(true, true), output(true, true)};
    QHash<QUuid, OutputEngineStatus> statuses;
    statuses.insert(outputs[0].id, {outputs[0].id, OutputEngineState::error, "Card gone", {}, {}});
    statuses.insert(outputs[1].id, {outputs[1].id, OutputEngineState::starting, "Opening", {}, {}});
    const CanvasRow row = CanvasRow::rowsFor(canvasRoutedTo(outputs), statuses)[0];
    EXPECT_EQ(row.liveCount, 2);
    EXPECT_EQ(row.errorCount, 1);
}

TEST(CanvasRow, LiveButDisabledOutputsDoNotCount) {
    const Project project = canvasRoutedTo({output(false, true), output(true, false)});
    EXPECT_EQ(CanvasRow::rowsFor(project)[0].liveCount, 0);
}

TEST(CanvasRow, RoutesToMissingOutputsAreSkipped) {
    const Project project = canvasRoutedTo({output(true, true)});
    EXPECT_EQ(routedOutputs(project, project.canvases[0].id).size(), 1);
}

TEST(CanvasRow, RowsKeepProjectOrder) {
    const Project project = stressTestProject(3, 1, 1);
    const QList<CanvasRow> rows = CanvasRow::rowsFor(project);
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].name, "Canvas 1");
    EXPECT_EQ(rows[2].name, "Canvas 3");
}

}  // namespace
}  // namespace tavorin
