#include "io/ndi/ndi_sender.h"

#include "diagnostics/tv_log.h"

namespace tavorin {

namespace {

NDIVideoFrameV2 videoFrameRecord(const BgraBuffer& frame) {
    NDIVideoFrameV2 record;
    record.xres = frame.width();
    record.yres = frame.height();
    record.fourCC = kNDIFourCCBGRA;
    record.frameRateN = 30000;
    record.frameRateD = 1001;
    record.pictureAspectRatio = 0.0f;
    record.frameFormatType = kNDIFrameFormatProgressive;
    record.timecode = kNDITimecodeSynthesize;
    // The runtime only reads the pixels.
    record.data = const_cast<uchar*>(frame.constBits());
    record.lineStrideInBytes = std::int32_t(frame.bytesPerLine());
    record.metadata = nullptr;
    record.timestamp = 0;
    return record;
}

}  // namespace

NDISender::NDISender(const NDILoader& library) : library_(library) {}

QMap<QString, QString> NDISender::openFailureInfo() const {
    return unavailableInfo(library_);
}

QMap<QString, QString> NDISender::unavailableInfo(const NDILoader& library) {
    if (library.isAvailable() || !library.loadError()) {
        return {};
    }
    return {{QStringLiteral("tried"), *library.loadError()}};
}

NDISender::~NDISender() {
    close();
}

Result<QString> NDISender::open(const Output& output) {
    if (!library_.isAvailable()) {
        const QString reason = library_.loadError().value_or(QStringLiteral("unknown"));
        tvLog(QStringLiteral("[NDI] Library not available: ") + reason);
        return Error{kNDIUnavailable};
    }
    nameUtf8_ = output.name.toUtf8();
    groupUtf8_ = output.group ? std::optional(output.group->toUtf8()) : std::nullopt;
    tvLog(QStringLiteral("[NDI] Creating sender '%1'").arg(output.name));
    NDISendCreateRecord record;
    record.name = nameUtf8_.constData();
    record.groups = groupUtf8_ ? groupUtf8_->constData() : nullptr;
    record.clockVideo = true;
    record.clockAudio = true;
    sendInstance_ = library_.functions().sendCreate(&record);
    if (!sendInstance_) {
        tvLog(QStringLiteral("[NDI] Sender creation failed!"));
        return Error{QStringLiteral("NDI sender failed to create")};
    }
    tvLog(QStringLiteral("[NDI] Sender created successfully"));
    return QStringLiteral("NDI sender active — '%1'").arg(output.name);
}

bool NDISender::needsReopen(const Output& before, const Output& after) const {
    return before.name != after.name || before.group != after.group;
}

void NDISender::close() {
    if (sendInstance_ && library_.functions().sendDestroy) {
        library_.functions().sendDestroy(sendInstance_);
    }
    sendInstance_ = nullptr;
    nameUtf8_.clear();
    groupUtf8_.reset();
}

void NDISender::send(const Frame& frame) {
    const NDISendVideoV2Fn sendVideo = library_.functions().sendVideo;
    if (!sendInstance_ || !sendVideo) {
        return;
    }
    const NDIVideoFrameV2 record = videoFrameRecord(*frame);
    sendVideo(sendInstance_, &record);
    if (!hasSentFrame_) {
        hasSentFrame_ = true;
        tvLog(QStringLiteral("[NDI] First frame sent: %1x%2, BGRA, buffer size=%3")
                  .arg(frame->width())
                  .arg(frame->height())
                  .arg(frame->sizeInBytes()));
    }
}

QMap<QString, QString> NDISender::connectionInfo() {
    QMap<QString, QString> info;
    if (const NDISendGetNoConnectionsFn connections = library_.functions().sendConnections) {
        info.insert(QStringLiteral("connections"), QString::number(connections(sendInstance_, 0)));
    }
    return info;
}

}  // namespace tavorin
