#pragma once

#include "render/bgra_view.h"

#include <QImage>

#include <memory>
#include <optional>

namespace tavorin {

// An owned block of width × height BGRA pixels with rows of exactly width × 4 bytes: the form
// in which frames are handed to the vendor libraries. Move-only; the bytes are freed with it.
class BgraBuffer {
public:
    BgraBuffer() = default;

    // A buffer with uninitialised pixels; nothing when the size is not allowed or memory is short.
    static std::optional<BgraBuffer> allocate(int width, int height);

    bool isNull() const { return !bytes_; }
    int width() const { return width_; }
    int height() const { return height_; }
    qsizetype bytesPerLine() const { return qsizetype(width_) * 4; }
    qsizetype sizeInBytes() const { return bytesPerLine() * height_; }
    uchar* bits() { return bytes_.get(); }
    const uchar* constBits() const { return bytes_.get(); }
    BgraView view() { return {bits(), width_, height_, bytesPerLine()}; }

    // A read-only image over the bytes, valid while this buffer lives and is not written.
    QImage imageView() const;

private:
    std::unique_ptr<uchar[]> bytes_;
    int width_ = 0;
    int height_ = 0;
};

}  // namespace tavorin
