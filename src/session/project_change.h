#pragma once

#include "model/project.h"

namespace tavorin {

// What an assignment of a project changed, as far as the live services are concerned. Wall
// splits, names and dates concern none of them.
struct ProjectChange {
    bool outputs = false;  // the output services resynchronise their sessions
    bool sources = false;  // the capture services resynchronise, the outputs get a new context
    bool drawing = false;  // canvases, mappings or routes: the outputs get a new context
    bool operator==(const ProjectChange&) const = default;

    static ProjectChange between(const Project& before, const Project& after);
};

}  // namespace tavorin
