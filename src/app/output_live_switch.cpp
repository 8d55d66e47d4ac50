#include "app/output_live_switch.h"

#include "store/project_store.h"
#include "store/record_lookup.h"

#include <algorithm>

namespace tavorin::OutputLiveSwitch {

namespace {

// Turning an output live first enables it.
void switchOutput(Output& output, bool live) {
    if (live) {
        output.isEnabled = true;
    }
    output.isLive = live;
}

bool isRoutedToSomeCanvas(const Project& project, const QUuid& outputId) {
    return std::any_of(
        project.routes.cbegin(), project.routes.cend(), [&](const CanvasOutputRoute& route) {
            return route.outputId == outputId && findById(project.canvases, route.canvasId);
        });
}

}  // namespace

void setLive(ProjectStore& store, QUuid outputId, bool live) {
    store.switchOutputs([&outputId, live](Project& project) {
        const qsizetype index = indexOfId(project.outputs, outputId);
        if (index >= 0) {
            switchOutput(project.outputs[index], live);
        }
    });
}

void toggleLive(ProjectStore& store, const Output& output) {
    setLive(store, output.id, !output.isLive);
}

void allLive(ProjectStore& store) {
    store.switchOutputs([](Project& project) {
        for (Output& output : project.outputs) {
            if (output.isEnabled && !output.isLive && isRoutedToSomeCanvas(project, output.id)) {
                switchOutput(output, true);
            }
        }
    });
}

void stopAll(ProjectStore& store) {
    store.switchOutputs([](Project& project) {
        for (Output& output : project.outputs) {
            if (output.isEnabled && output.isLive) {
                switchOutput(output, false);
            }
        }
    });
}

}  // namespace tavorin::OutputLiveSwitch
