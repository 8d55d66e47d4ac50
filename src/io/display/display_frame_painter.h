#pragma once

#include "render/bgra_buffer.h"

#include <QOpenGLFunctions>
#include <QRect>
#include <QSize>

namespace tavorin {

// Draws BGRA frames into the window of the current OpenGL context: the frame scaled to fit the
// window, centred, the rest black. Made and used with its context current; its objects go
// with the context.
class DisplayFramePainter {
public:
    // False when the context cannot draw frames (no shaders).
    bool initialize();
    // Draws `frame`; its pixels are uploaded only when `upload` is set (a new picture), so that
    // a picture shown again costs only the drawing.
    void paint(const BgraBuffer& frame, bool upload, QSize windowPixels);

    // Where a frame of `frame` pixels goes in a window of `window` pixels: as large as fits
    // whole, centred (top-left origin).
    static QRect fittedRect(QSize frame, QSize window);

private:
    void uploadTexture(const BgraBuffer& frame);

    QOpenGLFunctions gl_;
    GLuint program_ = 0;
    GLuint texture_ = 0;
    QSize textureSize_;
};

}  // namespace tavorin
