#pragma once

#include "io/ndi/ndi_types.h"

namespace tavorin {

// An opened and initialised NDI library with its bound functions. Whoever must call the
// runtime after its loader may be gone (a receiver whose frames are still being read) holds
// it by shared pointer: the last holder shuts the runtime down and unloads the library, on
// whatever thread that holder lets it go.
class NDIRuntime {
public:
    NDIRuntime(void* handle, const NDIFunctions& functions);
    ~NDIRuntime();
    NDIRuntime(const NDIRuntime&) = delete;
    NDIRuntime& operator=(const NDIRuntime&) = delete;

    void* handle() const { return handle_; }
    const NDIFunctions& functions() const { return functions_; }

private:
    void* const handle_;
    const NDIFunctions functions_;
};

}  // namespace tavorin
