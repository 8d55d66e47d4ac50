#include "capture/capture_registry.h"

#include "io/sdi/decklink_capture_backend.h"
#include "io/camera/camera_capture_backend.h"
#include "io/ndi/ndi_receive_backend.h"
#include "io/placeholder/placeholder_capture_backend.h"
#include "io/placeholder/synthetic_capture_backend.h"
#include "io/sharedframes/syphon_capture_backend.h"

namespace tavorin {

std::unique_ptr<CaptureRegistry> CaptureRegistry::standard() {
    auto registry = std::make_unique<CaptureRegistry>();
    registry->add(std::make_unique<PlaceholderCaptureBackend>());
    registry->add(std::make_unique<DeckLinkCaptureBackend>());
    registry->add(std::make_unique<SyphonCaptureBackend>());
    registry->add(std::make_unique<CameraCaptureBackend>());
    registry->add(std::make_unique<NDIReceiveBackend>());
    return registry;
}

std::unique_ptr<CaptureRegistry> CaptureRegistry::standardWithSyntheticSources(
    const QSet<QUuid>& sourceIds) {
    std::unique_ptr<CaptureRegistry> registry = standard();
    registry->addForSources(std::make_unique<SyntheticCaptureBackend>(), sourceIds);
    return registry;
}

void CaptureRegistry::add(std::unique_ptr<CaptureBackend> backend) {
    for (const SourceType type : backend->sourceTypes()) {
        byType_.insert_or_assign(type, backend.get());
    }
    backends_.push_back(std::move(backend));
}

void CaptureRegistry::addForSources(std::unique_ptr<CaptureBackend> backend,
                                    const QSet<QUuid>& sourceIds) {
    for (const QUuid& id : sourceIds) {
        bySourceId_.insert(id, backend.get());
    }
    backends_.push_back(std::move(backend));
}

CaptureBackend* CaptureRegistry::backendFor(SourceType type) const {
    const auto found = byType_.find(type);
    return found == byType_.end() ? nullptr : found->second;
}

CaptureBackend* CaptureRegistry::backendFor(const Source& source) const {
    if (CaptureBackend* backend = bySourceId_.value(source.id)) {
        return backend;
    }
    // An SDI source shows its card whatever the flag says: the card's frame replaces the
    // placeholder.
    const bool showsPattern = source.isPlaceholder && source.type != SourceType::decklink;
    return backendFor(showsPattern ? SourceType::placeholder : source.type);
}

QList<CaptureBackend*> CaptureRegistry::backends() const {
    QList<CaptureBackend*> all;
    for (const auto& backend : backends_) {
        all.append(backend.get());
    }
    return all;
}

}  // namespace tavorin
