#pragma once

#include <QStringList>

namespace tavorin::cli {

// "doctor [FILE] [--json]": what this machine offers and lacks for a show (the NDI runtime, the
// SDI driver and its cards, Shared Frames, cameras, displays, OpenGL, the recovery folder), each
// with what to do about it; with FILE also whether that project's outputs can all be served here
// and whether the memory is enough. Returns 0 when the project can play as it is (or no FILE is
// given), 1 when something it needs is missing, 2 on bad input.
int runDoctor(const QStringList& args);

}  // namespace tavorin::cli
