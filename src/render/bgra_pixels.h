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

// Composites area.size() pixels of `source` over the backdrop at `area` of the target.
void compose(const uchar* source, qsizetype sourceStride, bool sourceIsOpaque,
             const BgraView& target, const QRect& area, Backdrop backdrop);

}  // namespace tavorin::bgra
