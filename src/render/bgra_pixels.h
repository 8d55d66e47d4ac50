#pragma once

#include "render/bgra_view.h"

#include <QImage>
#include <QRect>
#include <QRgb>

namespace tavorin::bgra {

// What lies beneath a picture being drawn: only the black background (whose pixels may not
// have been written, since nothing shows through), or pixels that earlier mappings drew.
enum class Backdrop { black, drawn };

// Fills `area`, which lies inside the target, with one colour.
void fillRect(const BgraView& target, const QRect& area, QRgb colour);

bool isOpaque(const uchar* pixels, int count);
bool isOpaque(const QImage& image);

// Sets every alpha to 255. For premultiplied pixels this is the picture composited over black.
void makeOpaque(uchar* pixels, int count);

// Averages 2×2 boxes of the 2 × count pixels from `top` and `bottom` (the next row) into count
// pixels, rounding as libyuv's box halving does on x86 (each whole group of four pixels the
// average of two rounded-up averages, the last count % 4 pixels exactly rounded), so that the
// result is the same, byte for byte. With `opaque` every alpha is set to 255 as it is written.
void halveRow(const uchar* top, const uchar* bottom, uchar* target, int count, bool opaque);

// Composites area.size() pixels of `source` over the backdrop at `area` of the target.
void compose(const uchar* source, qsizetype sourceStride, bool sourceIsOpaque,
             const BgraView& target, const QRect& area, Backdrop backdrop);

}  // namespace tavorin::bgra
