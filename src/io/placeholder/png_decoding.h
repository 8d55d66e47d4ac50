#pragma once

#include "io/placeholder/image_decoding.h"

namespace tavorin {

// Whether `bytes` start with the PNG signature.
bool isPng(const QByteArray& bytes);

// Decodes PNG bytes of at most `maxPixels` pixels through libpng into QImage::Format_ARGB32
// (Format_RGB32 when the image has no transparency), eight bits per channel. libpng's errors and
// warnings become `problem` instead of reaching standard error. Callable from any thread.
DecodedImage decodePng(const QByteArray& bytes, qint64 maxPixels);

}  // namespace tavorin
