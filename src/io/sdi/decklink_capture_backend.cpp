/*
 * Opens one card input per card that sources resolve to, and lets every source on that card share
 * it. Each Session records the source, its FrameSlot and, once attached, the card index. Each
 * CardInput, kept on the heap and keyed by card index, holds the bridge input and the slots it
 * feeds. On a driver thread, frameArrived copies each frame once and puts the same buffer into
 * every slot of the card. sessions_ and inputs_ are used without a lock; only a card's frameSlots
 * list is shared with the driver thread, under the card's mutex.
 */
#include "io/sdi/decklink_capture_backend.h"

#include "diagnostics/tv_log.h"
#include "io/sdi/decklink_bridge.h"
#include "io/sdi/decklink_device_choice.h"

#include <cstring>

namespace tavorin {
namespace {

QString upperCaseId(const QUuid& id) {
    return id.toString(QUuid::WithoutBraces).toUpper();
}

}  // namespace

DeckLinkCaptureBackend::DeckLinkCaptureBackend(const DeckLinkLoader& loader) : loader_(loader) {}

DeckLinkCaptureBackend::~DeckLinkCaptureBackend() {
    // Each close erases its session, so the loop ends; the last session of each card destroys that
    // card's input.
    while (!sessions_.empty()) {
        close(sessions_.begin()->first);
    }
}

void DeckLinkCaptureBackend::open(const Source& source, std::shared_ptr<FrameSlot> slot) {
    // A source already open is left alone. A session is kept even when no card is found, with no
    // deviceIndex, and later opens of that id are then ignored.
    if (!loader_.isAvailable() || sessions_.count(source.id) != 0) {
        return;
    }
    Session& session = sessions_[source.id];
    session.source = source;
    session.slot = std::move(slot);
    openInput(session);
}

void DeckLinkCaptureBackend::update(const Source& source) {
    const auto found = sessions_.find(source.id);
    // Only a change of externalId reopens the source, keeping its slot. Any other change is
    // ignored.
    if (found == sessions_.end() || found->second.source.externalId == source.externalId) {
        return;
    }
    std::shared_ptr<FrameSlot> slot = found->second.slot;
    close(source.id);
    open(source, std::move(slot));
}

void DeckLinkCaptureBackend::close(const QUuid& sourceId) {
    const auto found = sessions_.find(sourceId);
    if (found == sessions_.end()) {
        return;
    }
    leaveInput(found->second);
    sessions_.erase(found);
}

// The last source of a card closes its input; after that no callback runs, so it can go.
void DeckLinkCaptureBackend::leaveInput(const Session& session) {
    const auto card = session.deviceIndex ? inputs_.find(*session.deviceIndex) : inputs_.end();
    if (card == inputs_.end()) {
        return;
    }
    CardInput& input = *card->second;
    {
        const std::lock_guard lock(input.mutex);
        // Removes only this source's slot, so other sources on the card keep receiving frames.
        std::erase(input.frameSlots, session.slot);
        if (!input.frameSlots.empty()) {
            return;
        }
    }
    loader_.bridge().destroyInput(input.input);
    inputs_.erase(card);
}

void DeckLinkCaptureBackend::openInput(Session& session) {
    const std::optional<int> index = findInputDeviceIndex(loader_, session.source.externalId);
    if (!index) {
        tvLog(QStringLiteral("[DeckLink Capture] No DeckLink device found for source ") +
              upperCaseId(session.source.id));
        return;
    }
    if (const auto open = inputs_.find(*index); open != inputs_.end()) {
        // The card's lock is needed because a driver thread may be walking frameSlots at this
        // moment.
        const std::lock_guard lock(open->second->mutex);
        open->second->frameSlots.push_back(session.slot);
        session.deviceIndex = index;
        return;
    }
    // The card lives on the heap because its address is the callback context and must not move
    // while inputs_ changes.
    auto card = std::make_unique<CardInput>();
    card->frameSlots.push_back(session.slot);
    card->input =
        loader_.bridge().createInput(*index, 0, &frameArrived, &formatChanged, card.get());
    // On failure the card is destroyed here and the session keeps no deviceIndex, so leaveInput
    // will have nothing to do.
    if (card->input == nullptr) {
        tvLog(QStringLiteral("[DeckLink Capture] Failed to open input on device %1").arg(*index));
        return;
    }
    tvLog(QStringLiteral("[DeckLink Capture] Input opened on device %1").arg(*index));
    session.deviceIndex = index;
    inputs_.emplace(*index, std::move(card));
}

// On a driver thread: the pixels are readable only during the call, so they are
// copied.
void DeckLinkCaptureBackend::frameArrived(void* context, const void* pixels, std::int32_t width,
                                          std::int32_t height, std::int32_t bytesPerRow) {
    // Rows shorter than width * 4 bytes are dropped, because the copy below reads that many bytes
    // per row.
    if (context == nullptr || pixels == nullptr || bytesPerRow < width * 4) {
        return;
    }
    auto* card = static_cast<CardInput*>(context);
    // With no buffer to be had, the frame is dropped.
    std::optional<BgraBuffer> copy = card->frames.take(width, height);
    if (!copy) {
        return;
    }
    const auto* source = static_cast<const uchar*>(pixels);
    // Copied row by row because the driver's stride and the buffer's bytesPerLine may differ.
    for (int row = 0; row < height; ++row) {
        std::memcpy(copy->bits() + row * copy->bytesPerLine(),
                    source + qsizetype(row) * bytesPerRow, std::size_t(width) * 4);
    }
    // One immutable buffer is shared by every slot on the card instead of one copy per source.
    const auto frame = std::make_shared<const BgraBuffer>(std::move(*copy));
    const std::lock_guard lock(card->mutex);
    for (const std::shared_ptr<FrameSlot>& slot : card->frameSlots) {
        slot->put(frame);
    }
}

// Only logs the new format, with the mode in upper-case hexadecimal; the context is not used.
void DeckLinkCaptureBackend::formatChanged(void*, std::uint32_t displayMode, std::int32_t width,
                                           std::int32_t height, double framesPerSecond) {
    tvLog(QStringLiteral("[DeckLink Capture] Format changed: %1x%2 @ %3fps, mode 0x%4")
              .arg(width)
              .arg(height)
              .arg(framesPerSecond)
              .arg(QString::number(displayMode, 16).toUpper()));
}

}  // namespace tavorin
