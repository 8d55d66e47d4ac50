#pragma once

#include "io/technologies.h"
#include "model/result.h"

#include <QSet>
#include <QUuid>

#include <functional>

namespace tavorin {

// The technologies this build has, in the order discovery, `doctor` and the add-output menu
// ask them: NDI (with display nodes' screens as NDI destinations), Shared Frames, SDI, cameras,
// displays, display nodes, placeholder patterns. The one place that lists them.
const Technologies& builtinTechnologies();

// Lets the technologies that present the user's control token to other machines (display nodes)
// load it; its store is above this layer. The programs call it once at start-up.
void installUserTokenSource(std::function<Result<QString>()> source);

// For measuring the outputs' capacity: the built-in capture backends, except that the sources
// named get generated live 1080p frames, a new one every frame period, instead of their input.
std::unique_ptr<CaptureRegistry> builtinCaptureWithSyntheticSources(const QSet<QUuid>& sourceIds);

}  // namespace tavorin
