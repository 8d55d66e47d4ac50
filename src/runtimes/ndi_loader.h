#pragma once

#include "runtimes/ndi_types.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace tavorin {

// Finds the NDI runtime at run time, binds its nine functions and initialises it once.
// Loading runs entirely in the constructor; afterwards nothing changes, so the loader is read
// from any thread without locking. When no candidate loads, `loadError` tells why, one entry
// per path tried.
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

    void* handle() const { return handle_; }
    const NDIFunctions& functions() const { return functions_; }
    const std::optional<QString>& loadError() const { return loadError_; }
    const std::optional<QString>& loadedPath() const { return loadedPath_; }

private:
    bool tryCandidate(const QString& path, QStringList& failures);
    bool open(const QString& path, QStringList& failures);
    void bindFunctions();
    void close();

    void* handle_ = nullptr;
    NDIFunctions functions_;
    std::optional<QString> loadError_;
    std::optional<QString> loadedPath_;
};

}  // namespace tavorin
