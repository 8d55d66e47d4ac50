#pragma once

#include "render/bgra_view.h"

#include <QImage>

#include <functional>
#include <memory>
#include <optional>

namespace tavorin {

// A block of width × height BGRA pixels (premultiplied alpha, first row = top row): the form in
// which frames are delivered by capture, composited and handed to the vendor libraries. The
// bytes are either its own (rows of exactly width × 4 bytes) or memory it wraps without a copy
// (shared memory, a driver's buffer, a pool's block) together with the action that gives that
// memory back. Move-only; the bytes are freed, or given back, with it.
//
// Every buffer made has an id that no other buffer of the process had before: shared as a
// frame, whose pixels are never written again, the id names those pixels (caches of scaled
// pictures and of composites are keyed by it).
class BgraBuffer {
public:
    using ReleaseAction = std::function<void()>;
    // Whether wrapped memory is the buffer's alone to draw into (a pool's block) or belongs to
    // someone else who may still read or write it.
    enum class Writable { no, yes };

    BgraBuffer() = default;

    // A buffer with uninitialised pixels; nothing when the size is not allowed or memory is short.
    static std::optional<BgraBuffer> allocate(int width, int height);
    // A buffer over `bits`, which stays valid until `release` runs; `release` runs exactly once,
    // when the buffer (or the one it was moved to) goes away. Nothing when the size is not
    // allowed, `bits` is null or the rows are shorter than width × 4 bytes; `release` then runs
    // at once. The last holder of a shared frame may be on any thread: so may `release`.
    static std::optional<BgraBuffer> wrap(uchar* bits, int width, int height,
                                          qsizetype bytesPerLine, ReleaseAction release,
                                          Writable writable = Writable::no);
    // A buffer over the pixels of `image` in QImage::Format_ARGB32_Premultiplied (the same
    // bytes), keeping a reference to it; nothing for images of other formats or sizes.
    static std::optional<BgraBuffer> wrap(const QImage& image);

    bool isNull() const { return !bytes_; }
    // Never 0 for a buffer with bytes; 0 for a null one.
    quint64 id() const { return bytes_ ? id_ : 0; }
    // Whether the bytes are the buffer's own (made by `allocate`, or a pool's block wrapped as
    // writable), so that they may be drawn into once nobody reads them; other wrapped memory
    // belongs to someone else.
    bool ownsBytes() const { return bytes_ && ownsBytes_; }
    int width() const { return width_; }
    int height() const { return height_; }
    qsizetype bytesPerLine() const { return bytesPerLine_; }
    qsizetype sizeInBytes() const { return bytesPerLine_ * height_; }
    uchar* bits() { return bytes_.get(); }
    const uchar* constBits() const { return bytes_.get(); }
    BgraView view() { return {bits(), width_, height_, bytesPerLine_}; }

    // A read-only image over the bytes, valid while this buffer lives and is not written.
    QImage imageView() const;

private:
    using Bytes = std::unique_ptr<uchar, std::function<void(uchar*)>>;

    BgraBuffer(Bytes bytes, int width, int height, qsizetype bytesPerLine, bool ownsBytes);

    Bytes bytes_;
    int width_ = 0;
    int height_ = 0;
    qsizetype bytesPerLine_ = 0;
    bool ownsBytes_ = false;
    quint64 id_ = 0;
};

// The one form of a frame from capture through compositing to the outputs: a buffer shared
// read-only by every holder, on any thread, and never written again. Null: no frame.
using BgraFrame = std::shared_ptr<const BgraBuffer>;

// The id of the frame's pixels; 0 without a frame.
inline quint64 idOf(const BgraFrame& frame) {
    return frame ? frame->id() : 0;
}

// The pixels of `image` as a frame: shared without a copy when the image is
// QImage::Format_ARGB32_Premultiplied, converted to it otherwise. Null for a null image or when
// memory is short. For pictures that are made as images (still patterns, decoded files).
BgraFrame frameOfImage(const QImage& image);

// An image over the pixels of `frame` that keeps the frame alive as long as the image or a copy
// of it exists: no bytes are copied. Null for a null frame. For the edges that need an image
// (views, PNG encoding).
QImage sharedImageOf(BgraFrame frame);

}  // namespace tavorin
