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
// pixel is decoded. PNG goes through our own libpng reader; other formats through Qt, whose own
// allocation limit is raised to match, so every image within `maxPixels` decodes. The decoders'
// messages (libpng's "invalid chunk type", Qt's "qt.gui.imageio" warnings) become part of
// `problem` instead of reaching standard error.
// Callable from any thread.
DecodedImage decodeImage(const QByteArray& bytes, qint64 maxPixels);

// Why `bytes` do not decode as `decodeImage` would decode them; empty when they do. The answers
// for the last few images decoded are remembered by content, so asking about an image that was
// just decoded (or asked about) costs one pass over its bytes. Callable from any thread.
QString imageProblem(const QByteArray& bytes, qint64 maxPixels);

}  // namespace tavorin
