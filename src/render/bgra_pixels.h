#pragma once

#include "render/bgra_view.h"

#include <QImage>
#include <QRect>
#include <QRgb>

namespace tavorin::bgra {

// What lies beneath a picture being drawn: only the black background (whose pixels may not
// have been written, since nothing shows through), or pixels that earlier mappings drew.
enum class Backdrop { black, drawn };

// How pixels are written. Streamed writes go around the processor's caches: right for a
// picture larger than they are that is not read again soon (a 4K composite, read by the
// sender a tick later), since the memory is then neither read first nor kept. Streamed writes
// of one thread must be finished (finishStreamedWrites) before another thread reads them.
enum class Writes { cached, streamed };

void finishStreamedWrites();

// Asks the processor to start loading `bytes` bytes from `from`, which the caller reads soon
// and only once.
void prefetchOnce(const uchar* from, qsizetype bytes);

// Fills `area`, which lies inside the target, with one colour.
void fillRect(const BgraView& target, const QRect& area, QRgb colour,
              Writes writes = Writes::cached);

bool isOpaque(const uchar* pixels, int count);
bool isOpaque(const QImage& image);

// Sets every alpha to 255. For premultiplied pixels this is the picture composited over black.
void makeOpaque(uchar* pixels, int count);

// Averages 2×2 boxes of the 2 × count pixels from `top` and `bottom` (the next row) into count
// pixels, rounding as libyuv's box halving does on x86 (each whole group of four pixels the
// average of two rounded-up averages, the last count % 4 pixels exactly rounded), so that the
// result is the same, byte for byte. With `opaque` every alpha is set to 255 as it is written.
void halveRow(const uchar* top, const uchar* bottom, uchar* target, int count, bool opaque,
              Writes writes = Writes::cached);

// Composites area.size() pixels of `source` over the backdrop at `area` of the target.
void compose(const uchar* source, qsizetype sourceStride, bool sourceIsOpaque,
             const BgraView& target, const QRect& area, Backdrop backdrop);

}  // namespace tavorin::bgra
