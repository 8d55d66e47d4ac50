/*
 * Wraps one runtime sender. open creates it from the output's name and group, keeping their UTF-8
 * bytes in members that the runtime's record points into, and publishes its source name in the
 * shared table. sendForTick describes each frame in a video record stamped with the tick's time
 * and hands it to the runtime. close undoes both and also runs from the destructor. A missing
 * runtime or a refused creation makes open return an Error and log the reason.
 */
#include "io/ndi/ndi_sender.h"

#include "diagnostics/tv_log.h"

#include <QSysInfo>

namespace tavorin {

namespace {

// 100 ns units since the Unix epoch.
std::int64_t ndiTimestamp(std::chrono::system_clock::time_point time) {
    using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;
    // One second after the epoch is 10,000,000 ticks; finer parts are truncated.
    return std::chrono::duration_cast<Ticks>(time.time_since_epoch()).count();
}

// The record points into the frame's pixels instead of copying them, so it is valid only while the
// frame is.
NDIVideoFrameV2 videoFrameRecord(const BgraBuffer& frame, std::int64_t timestamp) {
    NDIVideoFrameV2 record;
    record.xres = frame.width();
    record.yres = frame.height();
    record.fourCC = kNDIFourCCBGRA;
    // Every frame states 30000/1001 whatever rate the ticks actually run at.
    record.frameRateN = 30000;
    record.frameRateD = 1001;
    record.pictureAspectRatio = 0.0f;
    record.frameFormatType = kNDIFrameFormatProgressive;
    record.timecode = kNDITimecodeSynthesize;
    // The runtime only reads the pixels.
    record.data = const_cast<uchar*>(frame.constBits());
    // The row stride is narrowed to the record's 32-bit field.
    record.lineStrideInBytes = std::int32_t(frame.bytesPerLine());
    record.metadata = nullptr;
    record.timestamp = timestamp;
    return record;
}

}  // namespace

NDISender::NDISender(const NDILoader& library, std::shared_ptr<NDISourceNames> sourceNames)
    : library_(library), sourceNames_(std::move(sourceNames)) {}

QMap<QString, QString> NDISender::openFailureInfo() const {
    return unavailableInfo(library_);
}

QMap<QString, QString> NDISender::unavailableInfo(const NDILoader& library) {
    // Empty unless the runtime is missing and the loader reported why.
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
    // Held in members because the create record keeps only pointers into them; close clears them.
    nameUtf8_ = output.name.toUtf8();
    // Without a group, groups is null and the runtime's default groups apply.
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
    // outputId_ is set only once creation succeeded.
    outputId_ = output.id;
    if (sourceNames_) {
        // Passing this as owner means a later sender of the same output keeps its entry when this
        // one closes.
        sourceNames_->set(outputId_, sourceName(library_, sendInstance_, output.name), this);
    }
    return QStringLiteral("NDI sender active — '%1'").arg(output.name);
}

bool NDISender::needsReopen(const Output& before, const Output& after) const {
    // Any other change to the output keeps the sender open.
    return before.name != after.name || before.group != after.group;
}

void NDISender::close() {
    // Runs on every close, including before any open; remove leaves entries this sender did not
    // make.
    if (sourceNames_) {
        sourceNames_->remove(outputId_, this);
    }
    // Without a bound destroy function the instance is only forgotten.
    if (sendInstance_ && library_.functions().sendDestroy) {
        library_.functions().sendDestroy(sendInstance_);
    }
    // Nulled so sendForTick drops frames and a second close does not destroy again.
    sendInstance_ = nullptr;
    nameUtf8_.clear();
    groupUtf8_.reset();
}

QString NDISender::sourceName(const NDILoader& library, NDISendInstance* instance,
                              const QString& senderName) {
    // Falls back to the built name when the function is not bound, there is no instance, or the
    // runtime gives no name.
    if (const NDISendGetSourceNameFn named = library.functions().sendSourceName) {
        const NDISourceRecord* source = instance != nullptr ? named(instance) : nullptr;
        if (source != nullptr && source->name != nullptr) {
            return QString::fromUtf8(source->name);
        }
    }
    // Host "studio-pc" and sender "Program" give "STUDIO-PC (Program)".
    return QStringLiteral("%1 (%2)").arg(QSysInfo::machineHostName().toUpper(), senderName);
}

void NDISender::send(const Frame& frame) {
    sendForTick(frame, std::chrono::system_clock::now());
}

void NDISender::sendForTick(const Frame& frame, std::chrono::system_clock::time_point tickTime) {
    const NDISendVideoV2Fn sendVideo = library_.functions().sendVideo;
    // Frames before open, after close or without a send function are dropped silently.
    if (!sendInstance_ || !sendVideo) {
        return;
    }
    const NDIVideoFrameV2 record = videoFrameRecord(*frame, ndiTimestamp(tickTime));
    sendVideo(sendInstance_, &record);
    // The flag is never reset, so only the first frame in the sender's life is logged, even across
    // reopens.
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
        // Timeout 0 asks without waiting; without the function the map is empty.
        info.insert(QStringLiteral("connections"), QString::number(connections(sendInstance_, 0)));
    }
    return info;
}

}  // namespace tavorin
