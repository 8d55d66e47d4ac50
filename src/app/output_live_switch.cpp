#include "app/output_live_switch.h"

#include "app/output_status_bar_model.h"
#include "store/project_store.h"

#include <algorithm>

namespace tavorin::OutputLiveSwitch {

namespace {

// Assigns a copy of the project in which the output with `id` was changed by `edit`; does
// nothing when no output has that id.
template <typename Edit>
void editOutput(ProjectStore& store, QUuid id, Edit edit) {
    Project project = store.project();
    const auto output = std::find_if(project.outputs.begin(), project.outputs.end(),
                                     [&id](const Output& candidate) { return candidate.id == id; });
    if (output == project.outputs.end()) {
        return;
    }
    edit(*output);
    store.setProject(std::move(project));
}

bool isRoutedToSomeCanvas(const Project& project, const QUuid& outputId) {
    return std::any_of(
        project.routes.cbegin(), project.routes.cend(), [&](const CanvasOutputRoute& route) {
            return route.outputId == outputId &&
                   std::any_of(project.canvases.cbegin(), project.canvases.cend(),
                               [&](const Canvas& c) { return c.id == route.canvasId; });
        });
}

}  // namespace

void setLive(ProjectStore& store, QUuid outputId, bool live) {
    if (live) {
        editOutput(store, outputId, [](Output& output) { output.isEnabled = true; });
    }
    editOutput(store, outputId, [live](Output& output) { output.isLive = live; });
}

void toggleLive(ProjectStore& store, const Output& output) {
    setLive(store, output.id, !output.isLive);
}

void allLive(ProjectStore& store) {
    const Project project = store.project();
    for (const Output& output : project.outputs) {
        if (output.isEnabled && !output.isLive && isRoutedToSomeCanvas(project, output.id)) {
            setLive(store, output.id, true);
        }
    }
}

void stopAll(ProjectStore& store) {
    for (const Output& output : liveOutputs(store.project().outputs)) {
        setLive(store, output.id, false);
    }
}

}  // namespace tavorin::OutputLiveSwitch
