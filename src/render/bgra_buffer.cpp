/*
 * Wraps BGRA pixel memory, either allocated here or borrowed through a release action, and gives
 * each buffer a process-wide id. The free functions convert between QImage and shared, read-only
 * BgraFrame without copying pixels wherever the image is already premultiplied ARGB32.
 */
#include "render/bgra_buffer.h"

#include "render/raster_size.h"

#include <atomic>
#include <new>

namespace tavorin {
namespace {

quint64 nextBufferId() {
    static std::atomic<quint64> lastId = 0;
    // Relaxed ordering is enough, since ids only need to be unique; the first id handed out is 1.
    return lastId.fetch_add(1, std::memory_order_relaxed) + 1;
}

}  // namespace

BgraBuffer::BgraBuffer(Bytes bytes, int width, int height, qsizetype bytesPerLine,
                       bool ownsBytes)
    : bytes_(std::move(bytes)),
      width_(width),
      height_(height),
      bytesPerLine_(bytesPerLine),
      ownsBytes_(ownsBytes),
      id_(nextBufferId()) {}

std::optional<BgraBuffer> BgraBuffer::allocate(int width, int height) {
    if (!isRasterSizeAllowed(width, height)) {
        return std::nullopt;
    }
    // The size is multiplied in std::size_t, so 4 bytes × width × height cannot overflow int. A
    // failed nothrow new gives null, and that becomes nullopt below.
    Bytes bytes(new (std::nothrow) uchar[std::size_t(width) * std::size_t(height) * 4],
                [](uchar* owned) { delete[] owned; });
    if (!bytes) {
        return std::nullopt;
    }
    // Rows are packed: a width of 1920 gives 7680 bytes per line.
    return BgraBuffer(std::move(bytes), width, height, qsizetype(width) * 4, true);
}

std::optional<BgraBuffer> BgraBuffer::wrap(uchar* bits, int width, int height,
                                           qsizetype bytesPerLine, ReleaseAction release,
                                           Writable writable) {
    if (bits == nullptr || !isRasterSizeAllowed(width, height) ||
        bytesPerLine < qsizetype(width) * 4) {
        // The release action runs even when wrapping is refused, so the caller's memory is freed
        // either way.
        if (release) {
            release();
        }
        return std::nullopt;
    }
    // The deleter ignores the pointer and only runs `release`; the wrapped bytes belong to whoever
    // supplied them.
    Bytes bytes(bits, [release = std::move(release)](uchar*) {
        if (release) {
            release();
        }
    });
    return BgraBuffer(std::move(bytes), width, height, bytesPerLine, writable == Writable::yes);
}

std::optional<BgraBuffer> BgraBuffer::wrap(const QImage& image) {
    if (image.format() != QImage::Format_ARGB32_Premultiplied) {
        return std::nullopt;
    }
    // Only read through the wrapped image, which keeps its bytes alive and unshared-for-writing.
    auto kept = std::make_shared<const QImage>(image);
    // The lambda below holds the copied image until the buffer is released, and that keeps its
    // pixels alive.
    auto* bits = const_cast<uchar*>(kept->constBits());
    return wrap(bits, kept->width(), kept->height(), kept->bytesPerLine(), [kept] {});
}

QImage BgraBuffer::imageView() const {
    if (isNull()) {
        return {};
    }
    return QImage(constBits(), width_, height_, bytesPerLine_, QImage::Format_ARGB32_Premultiplied);
}

BgraFrame frameOfImage(const QImage& image) {
    std::optional<BgraBuffer> pixels =
        BgraBuffer::wrap(image.format() == QImage::Format_ARGB32_Premultiplied
                             ? image
                             : image.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    return pixels ? std::make_shared<const BgraBuffer>(std::move(*pixels)) : nullptr;
}

QImage sharedImageOf(BgraFrame frame) {
    if (!frame || frame->isNull()) {
        return {};
    }
    // A heap copy of the shared pointer keeps the frame alive for as long as the QImage uses its
    // bytes; Qt's cleanup callback deletes it.
    auto* holder = new std::shared_ptr<const BgraBuffer>(std::move(frame));
    const BgraBuffer& pixels = **holder;
    return QImage(
        pixels.constBits(), pixels.width(), pixels.height(), pixels.bytesPerLine(),
        QImage::Format_ARGB32_Premultiplied,
        [](void* info) { delete static_cast<std::shared_ptr<const BgraBuffer>*>(info); }, holder);
}

}  // namespace tavorin
