#include "session/project_change.h"
#include "store/ready_made_projects.h"

#include <gtest/gtest.h>

namespace tavorin {
namespace {

TEST(ProjectChange, SplitsNamesAndDatesConcernNoService) {
    const Project before = stressTestProject(2, 2, 2);
    Project after = before;
    after.splits[0].segments[0].rect.w = 10;
    after.splits.removeLast();
    after.name = QStringLiteral("Renamed");
    after.updatedAt = after.updatedAt.addSecs(60);
    EXPECT_EQ(ProjectChange::between(before, after), ProjectChange{});
}

TEST(ProjectChange, TellsOutputsSourcesAndDrawingApart) {
    const Project before = stressTestProject(2, 2, 2);

    Project outputs = before;
    outputs.outputs[0].isLive = true;
    EXPECT_EQ(ProjectChange::between(before, outputs), (ProjectChange{.outputs = true}));

    Project sources = before;
    sources.sources[0].name = QStringLiteral("Renamed");
    EXPECT_EQ(ProjectChange::between(before, sources), (ProjectChange{.sources = true}));

    Project canvases = before;
    canvases.canvases[0].pixelWidth = 100;
    Project mappings = before;
    mappings.mappings[0].rect.x = 5;
    Project routes = before;
    routes.routes.removeFirst();
    for (const Project& drawing : {canvases, mappings, routes}) {
        EXPECT_EQ(ProjectChange::between(before, drawing), (ProjectChange{.drawing = true}));
    }
}

}  // namespace
}  // namespace tavorin
