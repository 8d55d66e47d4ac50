#pragma once

#include <QStringList>

// The commands that draw pictures: a canvas or output as composited, and placeholder patterns.
// Each takes the words after its name and returns the process exit code.
namespace tavorin::cli {

// "render FILE (--canvas NAME-OR-ID | --output NAME-OR-ID) [--size WxH] -o OUT.png"
int runRender(const QStringList& args);

// "placeholder --style RAW-VALUE --size WxH [--name TEXT] -o OUT.png"
int runPlaceholder(const QStringList& args);

}  // namespace tavorin::cli
