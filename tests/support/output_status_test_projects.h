/*
 * Builds projects for output status tests, with fresh ids on every call, so a project made twice
 * never shares an id with another.
 */
#pragma once

#include "model/project.h"
#include "store/ready_made_projects.h"

namespace tavorin::testing {

inline Output makeOutput(const QString& name, OutputType type, bool enabled, bool live) {
    Output output;
    output.id = QUuid::createUuid();
    output.name = name;
    output.type = type;
    output.isEnabled = enabled;
    output.isLive = live;
    return output;
}

// One canvas routed to every given output.
inline Project projectWithOutputs(const QList<Output>& outputs) {
    Project project = blankProject();
    project.canvases.append(Canvas{QUuid::createUuid(), "Wall", 1920, 1080});
    project.outputs = outputs;
    for (const Output& output : outputs) {
        // Each route gets its own new id and leads from the one canvas at index 0 to this output.
        project.routes.append({QUuid::createUuid(), project.canvases[0].id, output.id});
    }
    return project;
}

}  // namespace tavorin::testing
