#pragma once

#include "capture/capture_backend.h"

#include <map>
#include <memory>
#include <vector>

namespace tavorin {

// The capture backends of one document by the source type each serves. A source marked as a
// placeholder is served by the backend of placeholder sources whatever its type.
//
// A new backend plugs in by implementing CaptureBackend and being added in `standard()`.
class CaptureRegistry {
public:
    CaptureRegistry() = default;
    CaptureRegistry(const CaptureRegistry&) = delete;
    CaptureRegistry& operator=(const CaptureRegistry&) = delete;

    // Every backend this build has.
    static std::unique_ptr<CaptureRegistry> standard();

    // Adds `backend` for each of its source types, in place of any backend there before.
    void add(std::unique_ptr<CaptureBackend> backend);
    // The backend of that type; null when there is none.
    CaptureBackend* backendFor(SourceType type) const;
    // The backend that serves `source`; null when there is none.
    CaptureBackend* backendFor(const Source& source) const;

private:
    std::vector<std::unique_ptr<CaptureBackend>> backends_;
    std::map<SourceType, CaptureBackend*> byType_;
};

}  // namespace tavorin
