#include "capture/capture_registry.h"

#include "capture/placeholder_capture_backend.h"

namespace tavorin {

std::unique_ptr<CaptureRegistry> CaptureRegistry::standard() {
    auto registry = std::make_unique<CaptureRegistry>();
    registry->add(std::make_unique<PlaceholderCaptureBackend>());
    return registry;
}

void CaptureRegistry::add(std::unique_ptr<CaptureBackend> backend) {
    for (const SourceType type : backend->sourceTypes()) {
        byType_.insert_or_assign(type, backend.get());
    }
    backends_.push_back(std::move(backend));
}

CaptureBackend* CaptureRegistry::backendFor(SourceType type) const {
    const auto found = byType_.find(type);
    return found == byType_.end() ? nullptr : found->second;
}

CaptureBackend* CaptureRegistry::backendFor(const Source& source) const {
    return backendFor(source.isPlaceholder ? SourceType::placeholder : source.type);
}

}  // namespace tavorin
