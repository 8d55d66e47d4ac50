/*
 * Keeps one entry per open source id, holding the NDI name it was connected to, its frame slot and
 * its receiver. open builds the entry, update rebuilds it only when the name changed, and close or
 * closeAll remove it, which destroys the receiver.
 */
#include "io/ndi/ndi_receive_backend.h"

#include "model/external_id.h"

namespace tavorin {

NDIReceiveBackend::NDIReceiveBackend(const NDILoader* loader) : loader_(loader) {}

QString NDIReceiveBackend::ndiNameOf(const Source& source) {
    if (!source.externalId) {
        return source.name;
    }
    return ExternalId(*source.externalId).valueOrText(u"ndi");
}

void NDIReceiveBackend::open(const Source& source, std::shared_ptr<FrameSlot> slot) {
    // The shared loader is looked up only here, on the first open.
    if (loader_ == nullptr) {
        loader_ = &NDILoader::shared();
    }
    const QString name = ndiNameOf(source);
    // connect gives null when the runtime cannot receive; the entry is still stored, so the source
    // counts as open but gets no picture.
    std::shared_ptr<NDIReceiver> receiver = NDIReceiver::connect(*loader_, name, slot);
    // An entry already under this id is replaced, dropping its receiver.
    openSources_.insert(source.id, {name, std::move(slot), std::move(receiver)});
}

void NDIReceiveBackend::update(const Source& source) {
    const auto open = openSources_.find(source.id);
    // A source that is not open, or whose NDI name is unchanged, keeps its receiver.
    if (open == openSources_.end() || open->ndiName == ndiNameOf(source)) {
        return;
    }
    // The slot is copied out first, since close drops the entry that holds it.
    const std::shared_ptr<FrameSlot> slot = open->slot;
    close(source.id);
    // Empties the slot so the old stream's last picture is not shown while the new receiver waits
    // for a frame.
    slot->put(nullptr);
    this->open(source, slot);
}

void NDIReceiveBackend::close(const QUuid& sourceId) {
    openSources_.remove(sourceId);
}

// Every receiver is told to stop before the first is waited for, so that closing many costs
// one capture wait, not one each.
void NDIReceiveBackend::closeAll(const QList<QUuid>& sourceIds) {
    for (const QUuid& id : sourceIds) {
        const auto open = openSources_.constFind(id);
        if (open != openSources_.constEnd() && open->receiver) {
            open->receiver->requestStop();
        }
    }
    for (const QUuid& id : sourceIds) {
        close(id);
    }
}

}  // namespace tavorin
