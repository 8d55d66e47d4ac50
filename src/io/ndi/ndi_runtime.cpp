/*
 * Owns the library handle and its bound functions; destruction shuts the runtime down, when it
 * exports that function, then unloads the library.
 */
#include "io/ndi/ndi_runtime.h"

#include <dlfcn.h>

namespace tavorin {

NDIRuntime::NDIRuntime(void* handle, const NDIFunctions& functions)
    : handle_(handle), functions_(functions) {}

NDIRuntime::~NDIRuntime() {
    if (functions_.destroyLib != nullptr) {
        functions_.destroyLib();
    }
    ::dlclose(handle_);
}

}  // namespace tavorin
