/*
 * Draws a BGRA frame into an OpenGL window, scaled to fit with black bars and kept upright.
 * initialize must run once with the context current, compiling the shader pair and creating the
 * texture. paint then clears the window, uploads the frame when asked or when its size changed,
 * and draws a quad over the fitted rectangle.
 */
#include "io/display/display_frame_painter.h"

#include <QtMath>

#include <algorithm>
#include <array>
#include <cmath>

namespace tavorin {
namespace {

// Desktop OpenGL names that OpenGL ES headers may lack.
constexpr GLenum kBgra = 0x80E1;
constexpr GLenum kUnpackRowLength = 0x0CF2;

constexpr GLuint kPositionAttribute = 0;

// Maps clip-space corners to texture coordinates with y flipped, so the buffer's first row lands
// on top: position y 1 reads texture row 0.
const char* const kVertexShader = R"(
attribute vec2 position;
varying vec2 texturePoint;
void main() {
    texturePoint = vec2(position.x * 0.5 + 0.5, 0.5 - position.y * 0.5);
    gl_Position = vec4(position, 0.0, 1.0);
}
)";

// The texel as it is (the window has no alpha): Mesa's software renderer (llvmpipe 22) shows
// red and blue swapped on whole tiles when the shader rearranges channels, as vec4(t.rgb, 1.0)
// does.
const char* const kFragmentShader = R"(
#ifdef GL_ES
precision mediump float;
#endif
uniform sampler2D frame;
varying vec2 texturePoint;
void main() {
    gl_FragColor = texture2D(frame, texturePoint);
}
)";

GLuint compiled(QOpenGLFunctions& gl, GLenum type, const char* source) {
    const GLuint shader = gl.glCreateShader(type);
    gl.glShaderSource(shader, 1, &source, nullptr);
    gl.glCompileShader(shader);
    GLint ok = 0;
    gl.glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    // A failed shader is deleted and 0 returned, which initialize treats as failure.
    if (ok == 0) {
        gl.glDeleteShader(shader);
        return 0;
    }
    return shader;
}

}  // namespace

bool DisplayFramePainter::initialize() {
    gl_.initializeOpenGLFunctions();
    const GLuint vertex = compiled(gl_, GL_VERTEX_SHADER, kVertexShader);
    const GLuint fragment = compiled(gl_, GL_FRAGMENT_SHADER, kFragmentShader);
    if (vertex == 0 || fragment == 0) {
        return false;
    }
    program_ = gl_.glCreateProgram();
    gl_.glAttachShader(program_, vertex);
    gl_.glAttachShader(program_, fragment);
    // Binding the attribute to location 0 before linking lets paint feed it by that fixed index.
    gl_.glBindAttribLocation(program_, kPositionAttribute, "position");
    gl_.glLinkProgram(program_);
    gl_.glDeleteShader(vertex);
    gl_.glDeleteShader(fragment);
    GLint linked = 0;
    gl_.glGetProgramiv(program_, GL_LINK_STATUS, &linked);
    if (linked == 0) {
        return false;
    }
    gl_.glGenTextures(1, &texture_);
    gl_.glBindTexture(GL_TEXTURE_2D, texture_);
    gl_.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl_.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl_.glDisable(GL_BLEND);
    gl_.glDisable(GL_DEPTH_TEST);
    return true;
}

QRect DisplayFramePainter::fittedRect(QSize frame, QSize window) {
    if (frame.isEmpty() || window.isEmpty()) {
        return {};
    }
    // The smaller ratio wins, keeping the aspect: a 1920 by 1080 frame in a 1280 by 1024 window
    // scales by 2/3 to 1280 by 720 at (0, 152).
    const double scale =
        std::min(double(window.width()) / frame.width(), double(window.height()) / frame.height());
    // Clamping keeps at least one pixel, and never more than the window after rounding.
    const int w = std::clamp(int(std::lround(frame.width() * scale)), 1, window.width());
    const int h = std::clamp(int(std::lround(frame.height() * scale)), 1, window.height());
    return {(window.width() - w) / 2, (window.height() - h) / 2, w, h};
}

void DisplayFramePainter::uploadTexture(const BgraBuffer& frame) {
    const QSize size(frame.width(), frame.height());
    gl_.glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // Row length in pixels lets rows padded past width × 4 bytes upload directly; it is reset to 0
    // afterwards so later uploads read tightly packed rows.
    gl_.glPixelStorei(kUnpackRowLength, GLint(frame.bytesPerLine() / 4));
    // A new size needs the storage reallocated with glTexImage2D; the same size only replaces the
    // pixels.
    if (size != textureSize_) {
        gl_.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, size.width(), size.height(), 0, kBgra,
                         GL_UNSIGNED_BYTE, frame.constBits());
        textureSize_ = size;
    } else {
        gl_.glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, size.width(), size.height(), kBgra,
                            GL_UNSIGNED_BYTE, frame.constBits());
    }
    gl_.glPixelStorei(kUnpackRowLength, 0);
}

void DisplayFramePainter::paint(const BgraBuffer& frame, bool upload, QSize windowPixels) {
    gl_.glViewport(0, 0, windowPixels.width(), windowPixels.height());
    gl_.glClearColor(0, 0, 0, 1);
    // The whole window is cleared first, which leaves the bars black, and the whole window black
    // when nothing fits.
    gl_.glClear(GL_COLOR_BUFFER_BIT);
    const QRect rect = fittedRect({frame.width(), frame.height()}, windowPixels);
    if (rect.isEmpty()) {
        return;
    }
    gl_.glActiveTexture(GL_TEXTURE0);
    gl_.glBindTexture(GL_TEXTURE_2D, texture_);
    // Uploading also when the size differs covers the first frame and size changes even if the
    // caller did not ask.
    if (upload || textureSize_ != QSize(frame.width(), frame.height())) {
        uploadTexture(frame);
    }
    // Pixel for pixel when the frame fits the window exactly; smoothed when scaled.
    const GLint filter =
        rect.size() == QSize(frame.width(), frame.height()) ? GL_NEAREST : GL_LINEAR;
    gl_.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    gl_.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    // OpenGL counts rows from the bottom.
    gl_.glViewport(rect.x(), windowPixels.height() - rect.bottom() - 1, rect.width(),
                   rect.height());
    gl_.glUseProgram(program_);
    gl_.glUniform1i(gl_.glGetUniformLocation(program_, "frame"), 0);
    static constexpr std::array<GLfloat, 8> kCorners{-1, -1, 1, -1, -1, 1, 1, 1};
    // Unbinding the array buffer makes the attribute pointer read kCorners from client memory; the
    // four corners drawn as a strip fill the viewport.
    gl_.glBindBuffer(GL_ARRAY_BUFFER, 0);
    gl_.glVertexAttribPointer(kPositionAttribute, 2, GL_FLOAT, GL_FALSE, 0, kCorners.data());
    gl_.glEnableVertexAttribArray(kPositionAttribute);
    gl_.glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    gl_.glDisableVertexAttribArray(kPositionAttribute);
}

}  // namespace tavorin
