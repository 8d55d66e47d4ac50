#include "capture/capture_registry.h"

namespace tavorin {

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
