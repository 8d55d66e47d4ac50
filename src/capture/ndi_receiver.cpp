#include "capture/ndi_receiver.h"

#include "render/bgra_pixels.h"

#include <QByteArray>

#include <cstring>

namespace tavorin {
namespace {

void premultiply(uchar* pixels, int count) {
    for (int x = 0; x < count; ++x) {
        uchar* pixel = pixels + 4 * x;
        if (pixel[3] != 255) {
            for (int c = 0; c < 3; ++c) {
                pixel[c] = uchar((pixel[c] * pixel[3] + 127) / 255);
            }
        }
    }
}

}  // namespace

std::unique_ptr<NDIReceiver> NDIReceiver::connect(const NDILoader& loader,
                                                  const QString& ndiName,
                                                  std::shared_ptr<FrameSlot> slot) {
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
    return std::unique_ptr<NDIReceiver>(
        new NDIReceiver(loader.functions(), receiver, std::move(slot)));
}

NDIReceiver::NDIReceiver(const NDIFunctions& functions, NDIRecvInstance* receiver,
                         std::shared_ptr<FrameSlot> slot)
    : functions_(functions), receiver_(receiver), slot_(std::move(slot)) {
    thread_ = std::thread([this] { run(); });
}

NDIReceiver::~NDIReceiver() {
    stopping_ = true;
    thread_.join();
    functions_.recvDestroy(receiver_);
}

void NDIReceiver::run() {
    while (!stopping_) {
        NDIVideoFrameV2 frame;
        const std::int32_t type =
            functions_.recvCapture(receiver_, &frame, nullptr, nullptr, kCaptureTimeoutMs);
        if (type != kNDIFrameTypeVideo) {
            continue;
        }
        std::optional<BgraBuffer> pixels = copyFrame(frame);
        functions_.recvFreeVideo(receiver_, &frame);
        if (pixels && !stopping_) {
            slot_->put(std::make_shared<const BgraBuffer>(std::move(*pixels)));
        }
    }
}

// BGRX rows are copied as they are with an opaque alpha; BGRA is premultiplied on the way.
std::optional<BgraBuffer> NDIReceiver::copyFrame(const NDIVideoFrameV2& frame) {
    const bool hasAlpha = frame.fourCC == kNDIFourCCBGRA;
    if ((!hasAlpha && frame.fourCC != kNDIFourCCBGRX) || frame.data == nullptr ||
        frame.xres <= 0 || frame.yres <= 0 ||
        qsizetype(frame.lineStrideInBytes) < qsizetype(frame.xres) * 4) {
        return std::nullopt;
    }
    std::optional<BgraBuffer> out = BgraBuffer::allocate(frame.xres, frame.yres);
    if (!out) {
        return std::nullopt;
    }
    for (int y = 0; y < frame.yres; ++y) {
        const uchar* source = frame.data + qsizetype(frame.lineStrideInBytes) * y;
        uchar* target = out->bits() + out->bytesPerLine() * y;
        std::memcpy(target, source, size_t(frame.xres) * 4);
        if (hasAlpha) {
            premultiply(target, frame.xres);
        } else {
            bgra::makeOpaque(target, frame.xres);
        }
    }
    return out;
}

}  // namespace tavorin
