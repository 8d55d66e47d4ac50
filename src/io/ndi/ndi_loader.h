#pragma once

#include "io/ndi/ndi_runtime.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace tavorin {

// Finds the NDI runtime at run time, binds its nine functions (and the receiver functions
// when it has them) and initialises it once.
// Loading runs entirely in the constructor; afterwards nothing changes, so the loader is read
// from any thread without locking. When no candidate loads, `loadError` tells why, one entry
// per path tried. The runtime is shut down and unloaded when the loader and every holder of
// `runtime()` are gone.
class NDILoader {
public:
    // The process-wide loader over `defaultCandidates()`, loaded on first use.
    static NDILoader& shared();

    // TAVORIN_NDI_LIB_PATH (when set and not empty), the executable's folder, the install
    // prefix, the usual system folders, then the bare name for the dynamic linker's search.
    static QStringList defaultCandidates();

    // Tries each path in order until one opens and initialises.
    explicit NDILoader(const QStringList& candidates);
    ~NDILoader();
    NDILoader(const NDILoader&) = delete;
    NDILoader& operator=(const NDILoader&) = delete;

    // A library is loaded and offers sender creation, video sending and the finder.
    bool isAvailable() const;
    // The library also offers receiving: creating, capturing from, freeing frames of and
    // destroying a receiver. Without it NDI sources show no picture; sending still works.
    bool canReceive() const;

    // Null when nothing loaded.
    void* handle() const;
    // Every function null when nothing loaded.
    const NDIFunctions& functions() const;
    // The loaded runtime, for holders that may outlive the loader; null when nothing loaded.
    std::shared_ptr<const NDIRuntime> runtime() const { return runtime_; }
    const std::optional<QString>& loadError() const { return loadError_; }
    const std::optional<QString>& loadedPath() const { return loadedPath_; }
    // What the loaded runtime says its version is, when it says.
    std::optional<QString> version() const;

private:
    bool tryCandidate(const QString& path, QStringList& failures);
    static void* open(const QString& path, QStringList& failures);
    static NDIFunctions bindFunctions(void* handle);

    std::shared_ptr<const NDIRuntime> runtime_;
    std::optional<QString> loadError_;
    std::optional<QString> loadedPath_;
};

}  // namespace tavorin
