#include "runtimes/ndi_loader.h"

#include "diagnostics/platform_log.h"
#include "diagnostics/tv_log.h"

#include <QDir>
#include <QFileInfo>

#include <dlfcn.h>

namespace tavorin {
namespace {

constexpr const char* kLibraryName = "libndi.so.6";

QString fileName(const QString& path) {
    return QFileInfo(path).fileName();
}

template <typename Fn>
Fn lookUp(void* handle, const char* symbol) {
    return reinterpret_cast<Fn>(::dlsym(handle, symbol));
}

QStringList executableFolderCandidates() {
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
        const QString place = path.contains(QLatin1Char('/'))
                                  ? QFileInfo(path).path()
                                  : QStringLiteral("the library search path");
        if (!places.contains(place)) {
            places << place;
        }
    }
    const QString last = places.isEmpty() ? QString() : places.takeLast();
    return places.isEmpty() ? last
                            : places.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
}

}  // namespace

NDILoader& NDILoader::shared() {
    static NDILoader loader(defaultCandidates());
    return loader;
}

QStringList NDILoader::defaultCandidates() {
    QStringList candidates;
    const QString fromEnvironment = qEnvironmentVariable("TAVORIN_NDI_LIB_PATH");
    if (!fromEnvironment.isEmpty()) {
        candidates << fromEnvironment;
    }
    const QString name = QLatin1String(kLibraryName);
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
        if (tryCandidate(path, failures)) {
            return;
        }
    }
    loadError_ = failures.join(QStringLiteral(" | "));
    tvLog(QStringLiteral("[NDILoader] ") + *loadError_);
    const QString notice = QStringLiteral("NDI runtime not loaded (looked in %1); NDI outputs stay "
                                          "off. TAVORIN_NDI_LIB_PATH may name the library's file.")
                               .arg(searchedPlaces(candidates));
    tvNotice(notice);
    platformLog(QStringLiteral("NDILoader"), notice, true);
}

NDILoader::~NDILoader() {
    if (handle_ == nullptr) {
        return;
    }
    if (functions_.destroyLib != nullptr) {
        functions_.destroyLib();
    }
    ::dlclose(handle_);
}

bool NDILoader::isAvailable() const {
    return handle_ != nullptr && functions_.sendCreate != nullptr &&
           functions_.sendVideo != nullptr && functions_.findCreate != nullptr &&
           functions_.findGet != nullptr;
}

bool NDILoader::canReceive() const {
    return handle_ != nullptr && functions_.recvCreate != nullptr &&
           functions_.recvDestroy != nullptr && functions_.recvCapture != nullptr &&
           functions_.recvFreeVideo != nullptr;
}

bool NDILoader::tryCandidate(const QString& path, QStringList& failures) {
    if (!open(path, failures)) {
        return false;
    }
    bindFunctions();
    if (functions_.initialize != nullptr && functions_.initialize()) {
        loadedPath_ = path;
        loadError_.reset();
        tvLog(QStringLiteral("[NDILoader] Loaded NDI library from ") + path);
        tvLog(QStringLiteral("[NDILoader] Struct sizes — send_create: %1, video_frame: %2, "
                             "find_create: %3, source: %4")
                  .arg(kNDISendCreateUnpaddedSize)
                  .arg(sizeof(NDIVideoFrameV2))
                  .arg(sizeof(NDIFindCreateRecord))
                  .arg(sizeof(NDISourceRecord)));
        return true;
    }
    failures << QStringLiteral("NDI initialize() failed: ") + fileName(path);
    tvLog(QStringLiteral("[NDILoader] ") + failures.last());
    close();
    return false;
}

bool NDILoader::open(const QString& path, QStringList& failures) {
    ::dlerror();
    handle_ = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ != nullptr) {
        return true;
    }
    const char* error = ::dlerror();
    if (error != nullptr) {
        const QString text = QString::fromLocal8Bit(error);
        failures << fileName(path) + QStringLiteral(": ") + text;
        tvLog(QStringLiteral("[NDILoader] Failed to load ") + path + QStringLiteral(": ") + text);
    } else {
        failures << fileName(path) + QStringLiteral(": dlopen failed (unknown error)");
        tvLog(QStringLiteral("[NDILoader] Failed to load ") + path +
              QStringLiteral(": unknown error"));
    }
    return false;
}

void NDILoader::bindFunctions() {
    functions_ = {
        .initialize = lookUp<NDIInitializeFn>(handle_, "NDIlib_initialize"),
        .destroyLib = lookUp<NDIDestroyFn>(handle_, "NDIlib_destroy"),
        .sendCreate = lookUp<NDISendCreateFn>(handle_, "NDIlib_send_create"),
        .sendDestroy = lookUp<NDISendDestroyFn>(handle_, "NDIlib_send_destroy"),
        .sendVideo = lookUp<NDISendVideoV2Fn>(handle_, "NDIlib_send_send_video_v2"),
        .sendConnections =
            lookUp<NDISendGetNoConnectionsFn>(handle_, "NDIlib_send_get_no_connections"),
        .findCreate = lookUp<NDIFindCreateV2Fn>(handle_, "NDIlib_find_create_v2"),
        .findDestroy = lookUp<NDIFindDestroyFn>(handle_, "NDIlib_find_destroy"),
        .findGet = lookUp<NDIFindGetCurrentSourcesFn>(handle_, "NDIlib_find_get_current_sources"),
        .recvCreate = lookUp<NDIRecvCreateV3Fn>(handle_, "NDIlib_recv_create_v3"),
        .recvDestroy = lookUp<NDIRecvDestroyFn>(handle_, "NDIlib_recv_destroy"),
        .recvCapture = lookUp<NDIRecvCaptureV2Fn>(handle_, "NDIlib_recv_capture_v2"),
        .recvFreeVideo = lookUp<NDIRecvFreeVideoV2Fn>(handle_, "NDIlib_recv_free_video_v2"),
    };
}

// Drops the library together with every function bound from it.
void NDILoader::close() {
    ::dlclose(handle_);
    handle_ = nullptr;
    functions_ = {};
    loadedPath_.reset();
}

}  // namespace tavorin
