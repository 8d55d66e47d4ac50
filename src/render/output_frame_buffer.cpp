#include "render/output_frame_buffer.h"

#include "render/bgra_pixels.h"
#include "render/raster_size.h"

#include <algorithm>

namespace tavorin {

const BgraBuffer& OutputFrameBuffer::render(const OutputRenderContext* context,
                                            const QUuid& outputId, PixelSize targetSize) {
    const qint64 width = std::max<qint64>(targetSize.w, 1);
    const qint64 height = std::max<qint64>(targetSize.h, 1);
    if (!isRasterSizeAllowed(width, height)) {
        release();
        return buffer_;
    }
    if (holdsFrameOfSize(int(width), int(height)) && !needsRedraw_) {
        return buffer_;
    }
    if (!prepareBuffer(int(width), int(height))) {
        return buffer_;
    }
    if (!composite(context, outputId, {width, height})) {
        fillNothingRouted();
    }
    needsRedraw_ = false;
    return buffer_;
}

bool OutputFrameBuffer::holdsFrameOfSize(int width, int height) const {
    return !buffer_.isNull() && buffer_.width() == width && buffer_.height() == height;
}

// The frame's bytes are reused while the size stays; a new size frees them first.
bool OutputFrameBuffer::prepareBuffer(int width, int height) {
    if (holdsFrameOfSize(width, height)) {
        return true;
    }
    release();
    if (std::optional<BgraBuffer> fresh = BgraBuffer::allocate(width, height)) {
        buffer_ = std::move(*fresh);
        return true;
    }
    return false;
}

bool OutputFrameBuffer::composite(const OutputRenderContext* context, const QUuid& outputId,
                                  PixelSize targetSize) {
    if (!context) {
        return false;
    }
    const std::optional<Canvas> canvas = context->canvasForOutput(outputId);
    return canvas &&
           renderer_.renderInto(context->renderInput(*canvas, targetSize), buffer_.view(), &cache_);
}

void OutputFrameBuffer::fillNothingRouted() {
    bgra::fillRect(buffer_.view(), QRect(0, 0, buffer_.width(), buffer_.height()),
                   kNothingRoutedColour);
}

}  // namespace tavorin
