#pragma once

#include "model/project.h"

namespace tavorin {

// A new empty project: random id, "Untitled Project", created and updated now.
Project blankProject();

// The built-in sample project: one wall, one source, one SDI output. Always identical.
Project exampleProject();

// A large generated project for trying the views under load: `canvasCount` 4K canvases
// side by side, each with a grid of `sourcesPerCanvas` HD tiles, routed to every one of
// `outputsPerCanvas` shared outputs and split into one segment per output.
Project stressTestProject(int canvasCount, int sourcesPerCanvas, int outputsPerCanvas);

}  // namespace tavorin
