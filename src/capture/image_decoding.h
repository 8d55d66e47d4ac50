#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace tavorin {

// An embedded image decoded from its bytes; when `image` is null, `problem` says why.
struct DecodedImage {
    QImage image;
    QString problem;
};

// Decodes an image of at most `maxPixels` pixels, judged by the size it announces before any
// pixel is decoded. Qt's own allocation limit is raised to match, so every image within
// `maxPixels` decodes. The decoders' messages (libpng's "invalid chunk type", Qt's
// "qt.gui.imageio" warnings) become part of `problem` instead of reaching standard error.
// Callable from any thread.
DecodedImage decodeImage(const QByteArray& bytes, qint64 maxPixels);

}  // namespace tavorin
