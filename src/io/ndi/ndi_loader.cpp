/*
 * Loads the NDI runtime with dlopen while the loader is built. Candidates are tried in order: each
 * is opened, its functions are looked up by name, and its initialize is called. The first one that
 * initialises becomes the runtime; the others leave only their failure text. When none loads, the
 * joined failures become loadError, and a notice names the folders searched. Every later query
 * reads only the bound function table, which is all null when nothing loaded.
 */
#include "io/ndi/ndi_loader.h"

#include "diagnostics/platform_log.h"
#include "diagnostics/tv_log.h"

#include <QDir>
#include <QFileInfo>

#include <dlfcn.h>

namespace tavorin {
namespace {

// The versioned file name; the unversioned libndi.so is tried only in the executable's folder.
constexpr const char* kLibraryName = "libndi.so.6";

QString fileName(const QString& path) {
    return QFileInfo(path).fileName();
}

template <typename Fn>
Fn lookUp(void* handle, const char* symbol) {
    // A symbol that is absent comes back null, and the availability checks rely on that.
    return reinterpret_cast<Fn>(::dlsym(handle, symbol));
}

QStringList executableFolderCandidates() {
    // /proc/self/exe links to the running executable. An empty target adds no candidates from its
    // folder.
    const QString executable = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    if (executable.isEmpty()) {
        return {};
    }
    const QDir folder = QFileInfo(executable).dir();
    return {folder.filePath(QLatin1String(kLibraryName)),
            folder.filePath(QStringLiteral("libndi.so"))};
}

// "/opt/tavorin, /usr/local/lib and the library search path": the folders searched, in order.
QString searchedPlaces(const QStringList& candidates) {
    QStringList places;
    for (const QString& path : candidates) {
        // A bare name has no folder; it stands for the dynamic linker's own search.
        const QString place = path.contains(QLatin1Char('/'))
                                  ? QFileInfo(path).path()
                                  : QStringLiteral("the library search path");
        if (!places.contains(place)) {
            places << place;
        }
    }
    // Example: "/opt/a/libndi.so.6", "/opt/a/libndi.so" and "libndi.so.6" leave the places
    // "/opt/a" and the search path, giving "/opt/a and the library search path". One place is
    // returned alone, and none gives an empty string.
    const QString last = places.isEmpty() ? QString() : places.takeLast();
    return places.isEmpty() ? last
                            : places.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
}

}  // namespace

NDILoader& NDILoader::shared() {
    // A function-local static, so it is built once on the first call, even with several threads,
    // and lives until the program ends.
    static NDILoader loader(defaultCandidates());
    return loader;
}

QStringList NDILoader::defaultCandidates() {
    QStringList candidates;
    const QString fromEnvironment = qEnvironmentVariable("TAVORIN_NDI_LIB_PATH");
    // A variable that is set but empty counts as unset.
    if (!fromEnvironment.isEmpty()) {
        candidates << fromEnvironment;
    }
    const QString name = QLatin1String(kLibraryName);
    // The bare name goes last, so every explicit folder is tried before whatever the linker would
    // find.
    candidates << executableFolderCandidates()
               << QStringLiteral(TAVORIN_INSTALL_PREFIX "/lib/tavorin/") + name
               << QStringLiteral("/usr/local/lib/") + name
               << QStringLiteral("/usr/lib/x86_64-linux-gnu/") + name
               << QStringLiteral("/usr/lib/") + name << name;
    return candidates;
}

NDILoader::NDILoader(const QStringList& candidates) {
    QStringList failures;
    for (const QString& path : candidates) {
        // The first success returns at once, which leaves loadError empty and skips the notice.
        if (tryCandidate(path, failures)) {
            return;
        }
    }
    // Holds one entry per path that failed to open or initialise. With no candidates at all it is
    // set, but empty.
    loadError_ = failures.join(QStringLiteral(" | "));
    tvLog(QStringLiteral("[NDILoader] ") + *loadError_);
    const QString notice = QStringLiteral("NDI runtime not loaded (looked in %1); NDI outputs stay "
                                          "off. TAVORIN_NDI_LIB_PATH may name the library's file.")
                               .arg(searchedPlaces(candidates));
    tvNotice(notice);
    platformLog(QStringLiteral("NDILoader"), notice, true);
}

NDILoader::~NDILoader() = default;

void* NDILoader::handle() const {
    return runtime_ ? runtime_->handle() : nullptr;
}

const NDIFunctions& NDILoader::functions() const {
    // When nothing loaded, a table of null pointers is returned, so callers can test each pointer
    // without first checking for a runtime.
    static const NDIFunctions none;
    return runtime_ ? runtime_->functions() : none;
}

bool NDILoader::isAvailable() const {
    const NDIFunctions& f = functions();
    // Only these four are required. The destroy, connection-count, version and receiver functions
    // may all be missing.
    return f.sendCreate != nullptr && f.sendVideo != nullptr && f.findCreate != nullptr &&
           f.findGet != nullptr;
}

bool NDILoader::canReceive() const {
    const NDIFunctions& f = functions();
    return f.recvCreate != nullptr && f.recvDestroy != nullptr && f.recvCapture != nullptr &&
           f.recvFreeVideo != nullptr;
}

std::optional<QString> NDILoader::version() const {
    const NDIVersionFn version = functions().version;
    // A missing symbol and a null answer both give no version.
    const char* text = version != nullptr ? version() : nullptr;
    return text != nullptr ? std::optional(QString::fromUtf8(text)) : std::nullopt;
}

bool NDILoader::tryCandidate(const QString& path, QStringList& failures) {
    // When this is null, open has already recorded why.
    void* handle = open(path, failures);
    if (handle == nullptr) {
        return false;
    }
    const NDIFunctions functions = bindFunctions(handle);
    // A library without initialize, or whose initialize returns false, is closed again and the
    // next candidate is tried.
    if (functions.initialize != nullptr && functions.initialize()) {
        // From here on the handle belongs to the runtime object; the loader does not close it.
        runtime_ = std::make_shared<const NDIRuntime>(handle, functions);
        loadedPath_ = path;
        loadError_.reset();
        tvLog(QStringLiteral("[NDILoader] Loaded NDI library from ") + path);
        // Logs the sizes of the structs handed to the runtime; send_create is reported by its size
        // without padding.
        tvLog(QStringLiteral("[NDILoader] Struct sizes — send_create: %1, video_frame: %2, "
                             "find_create: %3, source: %4")
                  .arg(kNDISendCreateUnpaddedSize)
                  .arg(sizeof(NDIVideoFrameV2))
                  .arg(sizeof(NDIFindCreateRecord))
                  .arg(sizeof(NDISourceRecord)));
        return true;
    }
    // The library opened but did not initialise, so it is closed before moving on.
    failures << QStringLiteral("NDI initialize() failed: ") + fileName(path);
    tvLog(QStringLiteral("[NDILoader] ") + failures.last());
    ::dlclose(handle);
    return false;
}

// The opened library, or null with the failure added to `failures`.
void* NDILoader::open(const QString& path, QStringList& failures) {
    ::dlerror();
    // The dlerror call just before this clears any stale message, so a message read afterwards
    // comes from this dlopen. RTLD_NOW makes unresolved dependencies fail here rather than at a
    // later call. RTLD_LOCAL keeps the library's symbols out of the global namespace.
    void* handle = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (handle != nullptr) {
        return handle;
    }
    const char* error = ::dlerror();
    // dlerror can still return null, hence the generic text.
    if (error != nullptr) {
        const QString text = QString::fromLocal8Bit(error);
        failures << fileName(path) + QStringLiteral(": ") + text;
        tvLog(QStringLiteral("[NDILoader] Failed to load ") + path + QStringLiteral(": ") + text);
    } else {
        failures << fileName(path) + QStringLiteral(": dlopen failed (unknown error)");
        tvLog(QStringLiteral("[NDILoader] Failed to load ") + path +
              QStringLiteral(": unknown error"));
    }
    return nullptr;
}

NDIFunctions NDILoader::bindFunctions(void* handle) {
    // Each symbol is looked up on its own, so a missing one is simply null in the table. Only
    // isAvailable and canReceive decide what a missing one costs.
    return {
        .initialize = lookUp<NDIInitializeFn>(handle, "NDIlib_initialize"),
        .destroyLib = lookUp<NDIDestroyFn>(handle, "NDIlib_destroy"),
        .sendCreate = lookUp<NDISendCreateFn>(handle, "NDIlib_send_create"),
        .sendDestroy = lookUp<NDISendDestroyFn>(handle, "NDIlib_send_destroy"),
        .sendVideo = lookUp<NDISendVideoV2Fn>(handle, "NDIlib_send_send_video_v2"),
        .sendConnections =
            lookUp<NDISendGetNoConnectionsFn>(handle, "NDIlib_send_get_no_connections"),
        .findCreate = lookUp<NDIFindCreateV2Fn>(handle, "NDIlib_find_create_v2"),
        .findDestroy = lookUp<NDIFindDestroyFn>(handle, "NDIlib_find_destroy"),
        .findGet = lookUp<NDIFindGetCurrentSourcesFn>(handle, "NDIlib_find_get_current_sources"),
        .recvCreate = lookUp<NDIRecvCreateV3Fn>(handle, "NDIlib_recv_create_v3"),
        .recvDestroy = lookUp<NDIRecvDestroyFn>(handle, "NDIlib_recv_destroy"),
        .recvCapture = lookUp<NDIRecvCaptureV2Fn>(handle, "NDIlib_recv_capture_v2"),
        .recvFreeVideo = lookUp<NDIRecvFreeVideoV2Fn>(handle, "NDIlib_recv_free_video_v2"),
        .version = lookUp<NDIVersionFn>(handle, "NDIlib_version"),
        .sendSourceName = lookUp<NDISendGetSourceNameFn>(handle, "NDIlib_send_get_source_name"),
    };
}

}  // namespace tavorin
