#pragma once

#include "render/bgra_buffer.h"
#include "render/bgra_buffer_pool.h"

#include <QVideoFrame>

#include <optional>

namespace tavorin {

// Turns a camera's video frame into BGRA pixels (premultiplied, first row on top). Handles the
// formats cameras deliver: NV12/NV21, YUV 4:2:0 planar (I420, YV12), packed 4:2:2 (YUYV, UYVY),
// undecoded JPEG (MJPEG) and the 32-bit RGB orders; YUV follows the frame's colour space
// (BT.601 unless it says BT.709) and range (video range unless it says full). Nothing for an
// unmappable frame, one whose planes are smaller than its size needs, or undecodable JPEG.
// Converted pixels are written into memory from `pool` when one is given. Safe on any thread.
class CameraFrameConverter {
public:
    static std::optional<BgraBuffer> toBgra(const QVideoFrame& frame,
                                            BgraBufferPool* pool = nullptr);
};

}  // namespace tavorin
