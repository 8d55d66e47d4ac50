/*
 * Drives one SDI card output. open picks the card and display mode and creates a bridge output
 * handle. send pushes each BGRA frame through the bridge and records whether it went through, and
 * close destroys the handle. The result and failure text of the last send are kept for the caller
 * to read.
 */
#include "io/sdi/decklink_sender.h"

#include "diagnostics/tv_log.h"
#include "io/sdi/decklink_display_mode.h"
#include "render/output_render_context.h"
#include "io/sdi/decklink_bridge.h"
#include "io/sdi/decklink_device_choice.h"

namespace tavorin {
namespace {

// Used when the output sets no frame rate. For a 1920x1080 output this gives 30, which resolves to
// the 29.97 mode because that entry is tried first and lies within 0.5.
constexpr double kDefaultFrameRate = 30.0;

Result<QString> failure(const QString& detail) {
    return Error{detail};
}

}  // namespace

DeckLinkSender::DeckLinkSender(const DeckLinkLoader& loader) : loader_(loader) {}

DeckLinkSender::~DeckLinkSender() {
    // Closing here releases the bridge handle when the sender is dropped without an explicit
    // close.
    close();
}

QString DeckLinkSender::deviceName(const Output& output) {
    return output.device && !output.device->isEmpty() ? *output.device : QStringLiteral("DeckLink");
}

std::uint32_t DeckLinkSender::displayMode(const Output& output) {
    const PixelSize size = outputTargetSize(output);
    return resolveDisplayMode(int(size.w), int(size.h),
                              output.frameRate.value_or(kDefaultFrameRate));
}

Result<QString> DeckLinkSender::open(const Output& output) {
    if (!loader_.isAvailable()) {
        tvLog(QStringLiteral("[DeckLink] API not available: ") +
              loader_.loadError().value_or(QStringLiteral("unknown")));
        return failure(loader_.loadError().value_or(QStringLiteral("DeckLink API unavailable")));
    }
    const QString name = deviceName(output);
    // The external id is tried before the name, and an output that names no device searches with
    // "DeckLink".
    const std::optional<int> index = findOutputDeviceIndex(loader_, name, output.externalId);
    if (!index) {
        tvLog(QStringLiteral("[DeckLink] Device not found: ") + name);
        return failure(QStringLiteral("DeckLink device not found: ") + name);
    }
    const std::uint32_t mode = displayMode(output);
    tvLog(QStringLiteral("[DeckLink] Opening output on device %1 (%2), mode 0x%3")
              .arg(*index)
              .arg(name, displayModeHex(mode)));
    // The card index and mode code go to the bridge. A null handle means the output did not open,
    // and the bridge's last failure text is only logged, not returned.
    handle_ = loader_.bridge().createOutput(*index, mode);
    if (handle_ == nullptr) {
        const QString reason = DeckLinkBridge::lastFailure();
        tvLog(QStringLiteral("[DeckLink] Failed to open output") +
              (reason.isEmpty() ? QString() : QStringLiteral(": ") + reason));
        return failure(QStringLiteral("DeckLink output failed to open"));
    }
    tvLog(QStringLiteral("[DeckLink] Output opened successfully"));
    // Reset on each open so the first-frame log line and the send status describe this opening.
    hasSentFrame_ = false;
    lastSendSucceeded_ = true;
    return QStringLiteral("DeckLink output active — ") + name;
}

// A new card or display mode needs the output opened again; a new size alone
// keeps the mode only when it resolves to the same one.
bool DeckLinkSender::needsReopen(const Output& before, const Output& after) const {
    return deviceName(before) != deviceName(after) || before.externalId != after.externalId ||
           displayMode(before) != displayMode(after);
}

void DeckLinkSender::close() {
    // handle_ is cleared after the destroy, so a later send reports failure and a second close
    // passes null.
    loader_.bridge().destroyOutput(handle_);
    handle_ = nullptr;
}

void DeckLinkSender::send(const Frame& frame) {
    if (handle_ == nullptr || !frame) {
        // A missing handle or an empty frame marks the send as failed without calling the bridge.
        lastSendSucceeded_ = false;
        lastSendFailure_ = QStringLiteral("the output is not open");
        return;
    }
    const bool ok = loader_.bridge().outputSendFrame(handle_, frame->constBits(), frame->width(),
                                                     frame->height(), int(frame->bytesPerLine()));
    // Logs only the first frame after each open, with its size and result.
    if (!hasSentFrame_) {
        hasSentFrame_ = true;
        tvLog(QStringLiteral("[DeckLink] First frame sent: %1x%2, BGRA, success=%3")
                  .arg(frame->width())
                  .arg(frame->height())
                  .arg(ok ? QStringLiteral("true") : QStringLiteral("false")));
    }
    lastSendSucceeded_ = ok;
    // On success the failure text is cleared; on failure the bridge's last failure text is stored.
    lastSendFailure_ = ok ? QString() : DeckLinkBridge::lastFailure();
}

}  // namespace tavorin
