#include "io/ndi/ndi_receiver.h"

#include "render/bgra_pixels.h"

#include <QByteArray>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <cstring>

namespace tavorin {
namespace {

constexpr std::uint32_t kOpaqueAlpha = 0xff000000u;  // of a BGRA pixel read as a 32-bit word

void premultiply(uchar* pixel) {
    for (int c = 0; c < 3; ++c) {
        pixel[c] = uchar((pixel[c] * pixel[3] + 127) / 255);
    }
}

// Straight BGRX pixels made opaque.
struct OpaquePixels {
    static void one(const uchar* from, uchar* to) {
        std::memcpy(to, from, 3);
        to[3] = 255;
    }
#if defined(__SSE2__)
    static __m128i four(__m128i pixels) {
        return _mm_or_si128(pixels, _mm_set1_epi32(int(kOpaqueAlpha)));
    }
#endif
};

// Straight-alpha BGRA pixels premultiplied; opaque ones stay as they are.
struct PremultipliedPixels {
    static void one(const uchar* from, uchar* to) {
        std::memcpy(to, from, 4);
        premultiply(to);
    }
#if defined(__SSE2__)
    static __m128i four(__m128i pixels) {
        const __m128i alpha = _mm_set1_epi32(int(kOpaqueAlpha));
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(pixels, alpha), alpha)) == 0xffff) {
            return pixels;
        }
        alignas(16) uchar bytes[16];
        _mm_store_si128(reinterpret_cast<__m128i*>(bytes), pixels);
        for (int i = 0; i < 4; ++i) {
            premultiply(bytes + 4 * i);
        }
        return _mm_load_si128(reinterpret_cast<const __m128i*>(bytes));
    }
#endif
};

// Converts a row of `count` pixels, four at a time where the processor allows. Those writes
// go around the caches: a frame is larger than they are and is read a tick later on another
// thread, so bringing it into them would only cost time.
template <typename Pixels>
void convertRow(const uchar* from, uchar* to, int count) {
    int x = 0;
#if defined(__SSE2__)
    for (; x < count && (reinterpret_cast<quintptr>(to + 4 * x) & 15) != 0; ++x) {
        Pixels::one(from + 4 * x, to + 4 * x);
    }
    for (; x + 4 <= count; x += 4) {
        const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 4 * x));
        _mm_stream_si128(reinterpret_cast<__m128i*>(to + 4 * x), Pixels::four(pixels));
    }
#endif
    for (; x < count; ++x) {
        Pixels::one(from + 4 * x, to + 4 * x);
    }
}

template <typename Pixels>
void convertFrame(const NDIVideoFrameV2& frame, BgraBuffer& out) {
    for (int y = 0; y < frame.yres; ++y) {
        convertRow<Pixels>(frame.data + qsizetype(frame.lineStrideInBytes) * y,
                           out.bits() + out.bytesPerLine() * y, frame.xres);
    }
}

// BGRA or BGRX pixels in rows long enough for the frame's width.
bool hasUsablePixels(const NDIVideoFrameV2& frame) {
    return (frame.fourCC == kNDIFourCCBGRA || frame.fourCC == kNDIFourCCBGRX) &&
           frame.data != nullptr && frame.xres > 0 && frame.yres > 0 &&
           qsizetype(frame.lineStrideInBytes) >= qsizetype(frame.xres) * 4;
}

}  // namespace

// The runtime's receiver, shared by the NDIReceiver and every frame it lent: the last of them
// destroys it, and with it lets the runtime go.
struct NDIReceiver::Connection {
    Connection(std::shared_ptr<const NDIRuntime> runtime, NDIRecvInstance* receiver)
        : runtime(std::move(runtime)), receiver(receiver) {}
    ~Connection() { runtime->functions().recvDestroy(receiver); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    void giveBack(const NDIVideoFrameV2& frame) const {
        runtime->functions().recvFreeVideo(receiver, &frame);
    }

    const std::shared_ptr<const NDIRuntime> runtime;
    NDIRecvInstance* const receiver;
    std::atomic<int> lentFrames = 0;
};

std::unique_ptr<NDIReceiver> NDIReceiver::connect(const NDILoader& loader,
                                                  const QString& ndiName,
                                                  std::shared_ptr<FrameSlot> slot) {
    return connect(loader, ndiName, [slot = std::move(slot)](NDIReceivedFrame frame) {
        slot->put(std::move(frame.pixels), frame.arrivedAt);
    });
}

std::unique_ptr<NDIReceiver> NDIReceiver::connect(const NDILoader& loader,
                                                  const QString& ndiName, FrameSink sink) {
    if (!loader.canReceive()) {
        return nullptr;
    }
    const QByteArray name = ndiName.toUtf8();
    NDIRecvCreateV3Record settings;
    settings.source = {name.constData(), nullptr};
    settings.colorFormat = kNDIRecvColorFormatBGRXBGRA;
    settings.bandwidth = kNDIRecvBandwidthHighest;
    settings.receiverName = "Tavorin";
    NDIRecvInstance* receiver = loader.functions().recvCreate(&settings);
    if (receiver == nullptr) {
        return nullptr;
    }
    auto connection = std::make_shared<Connection>(loader.runtime(), receiver);
    return std::unique_ptr<NDIReceiver>(new NDIReceiver(std::move(connection), std::move(sink)));
}

NDIReceiver::NDIReceiver(std::shared_ptr<Connection> connection, FrameSink sink)
    : connection_(std::move(connection)), sink_(std::move(sink)) {
    thread_ = std::thread([this] { run(); });
}

NDIReceiver::~NDIReceiver() {
    stopping_ = true;
    thread_.join();
}

void NDIReceiver::run() {
    const NDIFunctions& functions = connection_->runtime->functions();
    while (!stopping_) {
        NDIVideoFrameV2 frame;
        const std::int32_t type = functions.recvCapture(connection_->receiver, &frame, nullptr,
                                                        nullptr, kCaptureTimeoutMs);
        if (type != kNDIFrameTypeVideo) {
            continue;
        }
        const auto arrivedAt = std::chrono::steady_clock::now();
        const std::int64_t timestamp = frame.timestamp;
        const std::int32_t rateN = frame.frameRateN;
        const std::int32_t rateD = frame.frameRateD;
        std::optional<BgraBuffer> pixels = pixelsOf(frame);
        if (pixels && !stopping_) {
            sink_({std::make_shared<const BgraBuffer>(std::move(*pixels)), timestamp, rateN, rateD,
                   arrivedAt});
        }
    }
}

std::optional<BgraBuffer> NDIReceiver::pixelsOf(const NDIVideoFrameV2& frame) {
    if (connection_->lentFrames < kMaxLentFrames && isOpaque(frame)) {
        return lend(frame);
    }
    std::optional<BgraBuffer> pixels = copyFrame(frame, pool_);
    connection_->giveBack(frame);
    return pixels;
}

std::optional<BgraBuffer> NDIReceiver::lend(const NDIVideoFrameV2& frame) {
    ++connection_->lentFrames;
    return BgraBuffer::wrap(frame.data, frame.xres, frame.yres, frame.lineStrideInBytes,
                            [connection = connection_, frame] {
                                connection->giveBack(frame);
                                --connection->lentFrames;
                            });
}

// Lent frames are read as images, which want whole 32-bit pixels: other rows are copied.
bool NDIReceiver::isOpaque(const NDIVideoFrameV2& frame) {
    if (!hasUsablePixels(frame) || frame.lineStrideInBytes % 4 != 0 ||
        reinterpret_cast<quintptr>(frame.data) % 4 != 0) {
        return false;
    }
    for (int y = 0; y < frame.yres; ++y) {
        // The X byte of BGRX sits where BGRA has its alpha.
        if (!bgra::isOpaque(frame.data + qsizetype(frame.lineStrideInBytes) * y, frame.xres)) {
            return false;
        }
    }
    return true;
}

// BGRX rows are copied with an opaque alpha; BGRA is premultiplied on the way.
std::optional<BgraBuffer> NDIReceiver::copyFrame(const NDIVideoFrameV2& frame,
                                                 BgraBufferPool& pool) {
    if (!hasUsablePixels(frame)) {
        return std::nullopt;
    }
    const bool hasAlpha = frame.fourCC == kNDIFourCCBGRA;
    std::optional<BgraBuffer> out = pool.take(frame.xres, frame.yres);
    if (!out) {
        return std::nullopt;
    }
    if (hasAlpha) {
        convertFrame<PremultipliedPixels>(frame, *out);
    } else {
        convertFrame<OpaquePixels>(frame, *out);
    }
#if defined(__SSE2__)
    _mm_sfence();  // the writes that went around the caches are done before the hand-over
#endif
    return out;
}

}  // namespace tavorin
