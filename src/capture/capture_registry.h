#pragma once

#include "capture/capture_backend.h"

#include <QHash>
#include <QSet>

#include <map>
#include <memory>
#include <vector>

namespace tavorin {

// The capture backends of one document by the source type each serves. A source marked as a
// placeholder is served by the backend of placeholder sources whatever its type; a backend added
// for particular sources serves those before anything else.
//
// A new backend plugs in by implementing CaptureBackend and being made by its technology's
// descriptor (src/io).
class CaptureRegistry {
public:
    CaptureRegistry() = default;
    CaptureRegistry(const CaptureRegistry&) = delete;
    CaptureRegistry& operator=(const CaptureRegistry&) = delete;

    // Adds `backend` for each of its source types, in place of any backend there before.
    void add(std::unique_ptr<CaptureBackend> backend);
    // Adds `backend` for the sources named, whatever their type or placeholder mark.
    void addForSources(std::unique_ptr<CaptureBackend> backend, const QSet<QUuid>& sourceIds);
    // The backend of that type; null when there is none.
    CaptureBackend* backendFor(SourceType type) const;
    // The backend that serves `source`; null when there is none.
    CaptureBackend* backendFor(const Source& source) const;
    // Every backend added, each once.
    QList<CaptureBackend*> backends() const;

private:
    std::vector<std::unique_ptr<CaptureBackend>> backends_;
    std::map<SourceType, CaptureBackend*> byType_;
    QHash<QUuid, CaptureBackend*> bySourceId_;
};

}  // namespace tavorin
