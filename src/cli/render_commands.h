#pragma once

#include "model/enums.h"
#include "model/pixel_geometry.h"

#include <QImage>
#include <QStringList>

#include <optional>

// The commands that draw pictures: a canvas or output as composited, and placeholder patterns.
// Each takes the words after its name and returns the process exit code.
namespace tavorin::cli {

// "render FILE (--canvas NAME-OR-ID | --output NAME-OR-ID) [--size WxH] -o OUT.png"
int runRender(const QStringList& args);

// "placeholder --style RAW-VALUE --size WxH [--name TEXT] -o OUT.png"
int runPlaceholder(const QStringList& args);

// The raw values of every placeholder style, separated by commas, for help and error texts.
QString placeholderStyleList();

// The pattern of `style` at `size`, as a placeholder source called `name` shows it; nothing
// when a picture of that size cannot be allocated.
std::optional<QImage> placeholderPicture(PlaceholderStyle style, const PixelSize& size,
                                         const QString& name);

}  // namespace tavorin::cli
