#include "render/bgra_buffer.h"

#include "render/raster_size.h"

#include <new>

namespace tavorin {

std::optional<BgraBuffer> BgraBuffer::allocate(int width, int height) {
    if (!isRasterSizeAllowed(width, height)) {
        return std::nullopt;
    }
    BgraBuffer buffer;
    buffer.bytes_.reset(new (std::nothrow) uchar[std::size_t(width) * std::size_t(height) * 4]);
    if (!buffer.bytes_) {
        return std::nullopt;
    }
    buffer.width_ = width;
    buffer.height_ = height;
    return buffer;
}

QImage BgraBuffer::imageView() const {
    if (isNull()) {
        return {};
    }
    return QImage(constBits(), width_, height_, bytesPerLine(),
                  QImage::Format_ARGB32_Premultiplied);
}

}  // namespace tavorin
