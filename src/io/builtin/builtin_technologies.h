#pragma once

#include "io/technologies.h"

#include <QSet>
#include <QUuid>

namespace tavorin {

// The technologies this build has, in the order discovery, `doctor` and the add-output menu
// ask them: NDI, Shared Frames, SDI, cameras, displays, placeholder patterns. The one place that
// lists them.
const Technologies& builtinTechnologies();

// For measuring the outputs' capacity: the built-in capture backends, except that the sources
// named get generated live 1080p frames, a new one every frame period, instead of their input.
std::unique_ptr<CaptureRegistry> builtinCaptureWithSyntheticSources(const QSet<QUuid>& sourceIds);

}  // namespace tavorin
