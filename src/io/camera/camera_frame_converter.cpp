/*
 * Converts camera frames to premultiplied BGRA by hand for the common YUV and 32-bit RGB layouts,
 * and through QImage for JPEG and anything else. toBgra checks the frame, maps it read-only for
 * the life of a MappedFrame, checks each plane's size against the frame's dimensions and picks
 * colour coefficients from its format. It then runs one of three per-pixel loops into a buffer
 * from the pool or a new one.
 */
#include "io/camera/camera_frame_converter.h"

#include <QVideoFrameFormat>

#include <algorithm>
#include <array>

namespace tavorin {
namespace {

using Format = QVideoFrameFormat::PixelFormat;

// R = (y·(Y − yOffset) + rv·V') >> 8, G = (… − gu·U' − gv·V') >> 8, B = (… + bu·U') >> 8, with
// U' and V' the chroma values less 128.
struct YuvCoefficients {
    int y;
    int yOffset;
    int rv;
    int gu;
    int gv;
    int bu;
};

constexpr YuvCoefficients kBt601Video{298, 16, 409, 100, 208, 516};
constexpr YuvCoefficients kBt709Video{298, 16, 459, 55, 136, 541};
constexpr YuvCoefficients kBt601Full{256, 0, 359, 88, 183, 454};
constexpr YuvCoefficients kBt709Full{256, 0, 403, 48, 120, 475};

// Anything other than BT.709 is treated as BT.601, and anything other than full range as video
// range.
YuvCoefficients coefficientsOf(const QVideoFrameFormat& format) {
    const bool bt709 = format.colorSpace() == QVideoFrameFormat::ColorSpace_BT709;
    if (format.colorRange() == QVideoFrameFormat::ColorRange_Full) {
        return bt709 ? kBt709Full : kBt601Full;
    }
    return bt709 ? kBt709Video : kBt601Video;
}

inline uchar clampByte(int value) {
    return uchar(std::clamp(value, 0, 255));
}

inline void writeYuv(uchar* out, int y, int u, int v, const YuvCoefficients& k) {
    // The added 128 rounds the later shift to nearest. With video-range coefficients, Y 235 and U,
    // V 128 give 298·219 + 128 = 65390, and 65390 >> 8 = 255 on every channel; Y 16 gives 128 >> 8
    // = 0, black.
    const int luma = k.y * (y - k.yOffset) + 128;
    const int du = u - 128;
    const int dv = v - 128;
    // Written as B, G, R, then opaque alpha, the byte order of BGRA memory.
    out[0] = clampByte((luma + k.bu * du) >> 8);
    out[1] = clampByte((luma - k.gu * du - k.gv * dv) >> 8);
    out[2] = clampByte((luma + k.rv * dv) >> 8);
    out[3] = 255;
}

// A mapped frame's plane: its first byte, its row length and how many bytes it holds.
struct Plane {
    const uchar* bits;
    qsizetype stride;
    qsizetype size;

    bool holds(qsizetype rowBytes, qsizetype rows) const {
        // Only the last row's bytes must fit, not a full stride: with stride 2048, 1080 rows of
        // 1920 bytes need 2048·1079 + 1920 = 2211712 bytes. A null plane or zero rows fails.
        return bits != nullptr && rowBytes <= stride && rows > 0 &&
               stride * (rows - 1) + rowBytes <= size;
    }
    const uchar* row(int index) const { return bits + stride * index; }
};

class MappedFrame {
public:
    // Holds its own handle on the frame and maps it once; the destructor unmaps only after a
    // successful map, and copying is deleted so it cannot unmap twice.
    explicit MappedFrame(const QVideoFrame& frame) : frame_(frame) {
        mapped_ = frame_.map(QVideoFrame::ReadOnly);
    }
    ~MappedFrame() {
        if (mapped_) {
            frame_.unmap();
        }
    }
    MappedFrame(const MappedFrame&) = delete;
    MappedFrame& operator=(const MappedFrame&) = delete;

    bool isMapped() const { return mapped_; }
    int planeCount() const { return frame_.planeCount(); }
    Plane plane(int index) const {
        return {frame_.bits(index), frame_.bytesPerLine(index), frame_.mappedBytes(index)};
    }

private:
    QVideoFrame frame_;
    bool mapped_ = false;
};

// Luma plane and two chroma planes (which may be one interleaved plane: `chromaStep` 2).
struct Yuv420Layout {
    Plane luma;
    Plane u;
    Plane v;
    int chromaStep;
};

std::optional<Yuv420Layout> yuv420Layout(const MappedFrame& mapped, Format format, int width,
                                         int height) {
    // Chroma sizes round up, so an odd width of 1921 needs 961 chroma samples per row.
    const int chromaWidth = (width + 1) / 2;
    const int chromaHeight = (height + 1) / 2;
    const bool interleaved = format == Format::Format_NV12 || format == Format::Format_NV21;
    if (mapped.planeCount() < (interleaved ? 2 : 3)) {
        return std::nullopt;
    }
    const Plane luma = mapped.plane(0);
    const Plane first = mapped.plane(1);
    if (!luma.holds(width, height)) {
        return std::nullopt;
    }
    if (interleaved) {
        // An interleaved plane holds U and V side by side, so each chroma row is twice the chroma
        // width.
        if (!first.holds(qsizetype(chromaWidth) * 2, chromaHeight)) {
            return std::nullopt;
        }
        // The second channel of an interleaved plane starts one byte later and shares its stride;
        // NV12 puts U first, NV21 puts V first.
        const Plane second{first.bits + 1, first.stride, first.size - 1};
        return format == Format::Format_NV12 ? Yuv420Layout{luma, first, second, 2}
                                             : Yuv420Layout{luma, second, first, 2};
    }
    const Plane second = mapped.plane(2);
    if (!first.holds(chromaWidth, chromaHeight) || !second.holds(chromaWidth, chromaHeight)) {
        return std::nullopt;
    }
    // YV12 stores the V plane before the U plane, the reverse of I420.
    return format == Format::Format_YV12 ? Yuv420Layout{luma, second, first, 1}
                                         : Yuv420Layout{luma, first, second, 1};
}

void convertYuv420(const Yuv420Layout& in, BgraBuffer& out, const YuvCoefficients& k) {
    for (int y = 0; y < out.height(); ++y) {
        const uchar* luma = in.luma.row(y);
        // Each chroma row serves two luma rows, and each chroma sample two pixels.
        const uchar* u = in.u.row(y / 2);
        const uchar* v = in.v.row(y / 2);
        uchar* target = out.bits() + out.bytesPerLine() * y;
        for (int x = 0; x < out.width(); ++x) {
            const int chroma = (x / 2) * in.chromaStep;
            writeYuv(target + 4 * x, luma[x], u[chroma], v[chroma], k);
        }
    }
}

// Packed 4:2:2: two pixels in four bytes, at the given offsets of Y0, U, Y1 and V.
void convertYuv422(const Plane& in, const std::array<int, 4>& order, BgraBuffer& out,
                   const YuvCoefficients& k) {
    for (int y = 0; y < out.height(); ++y) {
        const uchar* source = in.row(y);
        uchar* target = out.bits() + out.bytesPerLine() * y;
        for (int x = 0; x < out.width(); ++x) {
            // Each four-byte group covers two pixels that share its U and V; even pixels take the
            // first Y, odd ones the second.
            const uchar* pair = source + 4 * (x / 2);
            const int luma = pair[x % 2 == 0 ? order[0] : order[2]];
            writeYuv(target + 4 * x, luma, pair[order[1]], pair[order[3]], k);
        }
    }
}

// The byte offsets of R, G, B and A in a 32-bit RGB pixel; alpha -1 when the format has none.
struct RgbOrder {
    int r;
    int g;
    int b;
    int a;
    bool premultiplied;
};

std::optional<RgbOrder> rgbOrderOf(Format format) {
    switch (format) {
    case Format::Format_BGRA8888:
        return RgbOrder{2, 1, 0, 3, false};
    case Format::Format_BGRA8888_Premultiplied:
        return RgbOrder{2, 1, 0, 3, true};
    case Format::Format_BGRX8888:
        return RgbOrder{2, 1, 0, -1, true};
    case Format::Format_RGBA8888:
        return RgbOrder{0, 1, 2, 3, false};
    case Format::Format_RGBX8888:
        return RgbOrder{0, 1, 2, -1, true};
    case Format::Format_ARGB8888:
        return RgbOrder{1, 2, 3, 0, false};
    case Format::Format_ARGB8888_Premultiplied:
        return RgbOrder{1, 2, 3, 0, true};
    case Format::Format_XRGB8888:
        return RgbOrder{1, 2, 3, -1, true};
    case Format::Format_ABGR8888:
        return RgbOrder{3, 2, 1, 0, false};
    case Format::Format_XBGR8888:
        return RgbOrder{3, 2, 1, -1, true};
    default:
        return std::nullopt;
    }
}

inline uchar premultiplied(int channel, int alpha) {
    // Rounds to nearest: channel 200 at alpha 128 gives (25600 + 127) / 255 = 100.
    return uchar((channel * alpha + 127) / 255);
}

void convertRgb(const Plane& in, const RgbOrder& order, BgraBuffer& out) {
    for (int y = 0; y < out.height(); ++y) {
        const uchar* source = in.row(y);
        uchar* target = out.bits() + out.bytesPerLine() * y;
        for (int x = 0; x < out.width(); ++x) {
            const uchar* pixel = source + 4 * x;
            const int alpha = order.a < 0 ? 255 : pixel[order.a];
            // Formats without alpha are marked premultiplied, so only straight-alpha pixels that
            // are not opaque get scaled.
            const bool scale = !order.premultiplied && alpha != 255;
            target[4 * x + 0] = scale ? premultiplied(pixel[order.b], alpha) : pixel[order.b];
            target[4 * x + 1] = scale ? premultiplied(pixel[order.g], alpha) : pixel[order.g];
            target[4 * x + 2] = scale ? premultiplied(pixel[order.r], alpha) : pixel[order.r];
            target[4 * x + 3] = uchar(alpha);
        }
    }
}

std::optional<BgraBuffer> fromImage(const QImage& image) {
    if (image.isNull()) {
        return std::nullopt;
    }
    // Converted to the premultiplied 32-bit format the buffer wraps.
    return BgraBuffer::wrap(image.convertToFormat(QImage::Format_ARGB32_Premultiplied));
}

std::optional<BgraBuffer> decodeJpeg(const MappedFrame& mapped) {
    if (mapped.planeCount() < 1) {
        return std::nullopt;
    }
    const Plane data = mapped.plane(0);
    if (data.bits == nullptr || data.size <= 0) {
        return std::nullopt;
    }
    // The whole first plane goes to the JPEG decoder; an image that fails to decode comes back
    // null and yields nothing.
    return fromImage(QImage::fromData(data.bits, int(data.size), "JPEG"));
}

bool isConvertedHere(Format format) {
    switch (format) {
    case Format::Format_Jpeg:
    case Format::Format_NV12:
    case Format::Format_NV21:
    case Format::Format_YUV420P:
    case Format::Format_YV12:
    case Format::Format_YUYV:
    case Format::Format_UYVY:
        return true;
    default:
        // Every RGB order rgbOrderOf knows is converted here too; other formats fall back to
        // QImage.
        return rgbOrderOf(format).has_value();
    }
}

}  // namespace

std::optional<BgraBuffer> CameraFrameConverter::toBgra(const QVideoFrame& frame,
                                                       BgraBufferPool* pool) {
    const Format format = frame.pixelFormat();
    const int width = frame.width();
    const int height = frame.height();
    if (!frame.isValid() || width <= 0 || height <= 0) {
        return std::nullopt;
    }
    // Formats not handled below go through QVideoFrame::toImage, without mapping the frame here.
    if (!isConvertedHere(format)) {
        return fromImage(frame.toImage());
    }
    const MappedFrame mapped(frame);
    if (!mapped.isMapped()) {
        return std::nullopt;
    }
    if (format == Format::Format_Jpeg) {
        return decodeJpeg(mapped);
    }
    const YuvCoefficients k = coefficientsOf(frame.surfaceFormat());
    const auto allocate = [&] {
        // From the pool when one is given; the assignments inside the conditions below leave out
        // empty when allocation yields nothing, and that empty result is returned.
        return pool ? pool->take(width, height) : BgraBuffer::allocate(width, height);
    };
    std::optional<BgraBuffer> out;
    if (format == Format::Format_NV12 || format == Format::Format_NV21 ||
        format == Format::Format_YUV420P || format == Format::Format_YV12) {
        const std::optional<Yuv420Layout> layout = yuv420Layout(mapped, format, width, height);
        if (layout && (out = allocate())) {
            convertYuv420(*layout, *out, k);
        }
        return out;
    }
    if (format == Format::Format_YUYV || format == Format::Format_UYVY) {
        const Plane packed = mapped.plane(0);
        // Packed rows round the width up to whole pixel pairs: 1921 pixels need 961 groups, 3844
        // bytes.
        const qsizetype rowBytes = qsizetype((width + 1) / 2) * 4;
        if (packed.holds(rowBytes, height) && (out = allocate())) {
            // YUYV has Y0, U, Y1, V at bytes 0 to 3; UYVY has U, Y0, V, Y1, so Y0 sits at 1 and V
            // at 2.
            const std::array<int, 4> order = format == Format::Format_YUYV
                                                 ? std::array<int, 4>{0, 1, 2, 3}
                                                 : std::array<int, 4>{1, 0, 3, 2};
            convertYuv422(packed, order, *out, k);
        }
        return out;
    }
    if (const std::optional<RgbOrder> order = rgbOrderOf(format)) {
        const Plane pixels = mapped.plane(0);
        if (pixels.holds(qsizetype(width) * 4, height) && (out = allocate())) {
            convertRgb(pixels, *order, *out);
        }
    }
    // Also nothing when the RGB plane is too small or allocation fails.
    return out;
}

}  // namespace tavorin
