/*
 * Loads the Shared Frames shared library at run time and binds its descriptors and key constants
 * through dlsym. The constructor tries each candidate path in order and stops at the first one
 * that loads. A candidate counts only when the server and server-directory descriptors both pass
 * the version check; the client descriptor may be missing. On success the path is recorded and the
 * keys are read. When every candidate fails, their reasons are joined into `loadError_`.
 * `shared()` builds one loader over `defaultCandidates()` the first time it is called.
 */
#include "io/sharedframes/syphon_loader.h"

#include "diagnostics/tv_log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>

namespace tavorin {
namespace {

const QString kLogTag = QStringLiteral("[SyphonLoader] ");

// A descriptor counts only when it comes from a library of our interface version that is
// at least as complete as the one this program was built against.
template <typename Class>
const Class* lookUpClass(void* handle, const char* symbol) {
    // The symbol is the descriptor struct itself, so the address dlsym returns is used directly as
    // a pointer to it.
    const auto* descriptor = static_cast<const Class*>(::dlsym(handle, symbol));
    // A larger `struct_size` is accepted, so a library with a longer descriptor still binds. A
    // 72-byte server descriptor passes the 64-byte check, while a 56-byte one is rejected.
    if (descriptor == nullptr || descriptor->abi_version != TSF_ABI_VERSION ||
        descriptor->struct_size < sizeof(Class)) {
        return nullptr;
    }
    return descriptor;
}

void resolveKey(void* handle, const char* symbol, QString& key) {
    // The symbol is a `const char*` variable, so dlsym yields a pointer to that pointer. When
    // either pointer is null, `key` keeps its default, which is the constant's own name.
    const auto* constant = static_cast<const char* const*>(::dlsym(handle, symbol));
    if (constant != nullptr && *constant != nullptr) {
        key = QString::fromUtf8(*constant);
    }
}

QString executableFolder() {
    // On Linux `/proc/self/exe` links to the running executable. When no target is read, the
    // result is empty and `defaultCandidates` skips the Frameworks/ entry.
    const QString executable = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    return executable.isEmpty() ? QString() : QFileInfo(executable).path();
}

QString candidateFromEnvironment() {
    // A folder gets the library's file name appended. Any other value, including a path that does
    // not exist, is returned as it is, and `tryCandidate` later rejects it if it is no file. An
    // empty value adds no candidate.
    const QString path = qEnvironmentVariable("TAVORIN_SYPHON_PATH");
    if (!path.isEmpty() && QFileInfo(path).isDir()) {
        return QDir(path).filePath(SyphonLoader::libraryFileName());
    }
    return path;
}

}  // namespace

SyphonLoader& SyphonLoader::shared() {
    // A function-local static is initialised once, even when several threads call `shared()` at
    // the same time.
    static SyphonLoader loader(defaultCandidates());
    return loader;
}

QString SyphonLoader::libraryFileName() {
    return QStringLiteral("libtavorin-shared-frames.so.1");
}

QStringList SyphonLoader::defaultCandidates() {
    const QString name = libraryFileName();
    QStringList candidates;
    const QString fromEnvironment = candidateFromEnvironment();
    if (!fromEnvironment.isEmpty()) {
        candidates << fromEnvironment;
    }
    const QString folder = executableFolder();
    if (!folder.isEmpty()) {
        candidates << folder + QStringLiteral("/Frameworks/") + name;
    }
    // The build path is used as it is, without the file name appended.
    candidates << QStringLiteral(TAVORIN_SHARED_FRAMES_BUILD_PATH)
               << QStringLiteral("/usr/local/lib/") + name
               << QDir::homePath() + QStringLiteral("/.local/lib/") + name
               << QStringLiteral(TAVORIN_INSTALL_PREFIX "/lib/tavorin/") + name;
    return candidates;
}

SyphonLoader::SyphonLoader(const QStringList& candidates) {
    QStringList failures;
    for (const QString& path : candidates) {
        // The first success ends the search, so later candidates are never opened and `loadError_`
        // stays empty.
        if (tryCandidate(path, failures)) {
            return;
        }
    }
    // Two failed paths give, for example, "a: failed to create bundle | b: Bundle.load() failed".
    loadError_ = failures.join(QStringLiteral(" | "));
    tvLog(kLogTag + *loadError_);
}

// The library stays loaded for the life of the process once its classes were bound: the
// objects made from them may outlive any one user of the loader.
bool SyphonLoader::tryCandidate(const QString& path, QStringList& failures) {
    // A path that is not a file is recorded as a failure without calling dlopen.
    if (!QFileInfo(path).isFile()) {
        failures << path + QStringLiteral(": failed to create bundle");
        tvLog(kLogTag + QStringLiteral("Failed to create bundle at ") + path);
        return false;
    }
    ::dlerror();
    // RTLD_NOW resolves every symbol at load, so unresolved symbols fail here rather than later.
    // RTLD_LOCAL keeps the library's symbols out of the global namespace.
    void* handle = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* reason = ::dlerror();
        failures << path + QStringLiteral(": Bundle.load() failed");
        tvLog(kLogTag + failures.last() +
              (reason != nullptr ? QStringLiteral(" (") + QString::fromLocal8Bit(reason) +
                                       QStringLiteral(")")
                                 : QString()));
        return false;
    }
    bindClasses(handle);
    if (metalServerClass_ == nullptr || serverDirectoryClass_ == nullptr) {
        failures << path + QStringLiteral(": Bundle loaded but " TSF_SERVER_SYMBOL
                                          " class not found");
        tvLog(kLogTag + failures.last());
        // Resets all three pointers so that a partial binding from this library cannot carry over
        // to the next candidate.
        metalServerClass_ = nullptr;
        metalClientClass_ = nullptr;
        serverDirectoryClass_ = nullptr;
        ::dlclose(handle);
        return false;
    }
    isAvailable_ = true;
    loadedPath_ = path;
    loadError_.reset();
    // Keys are read only from the library that was kept, so a rejected candidate never changes
    // them.
    resolveKeys(handle);
    tvLog(kLogTag + QStringLiteral("Loaded Syphon framework from ") + path);
    return true;
}

void SyphonLoader::bindClasses(void* handle) {
    metalServerClass_ = lookUpClass<TsfServerClass>(handle, TSF_SERVER_SYMBOL);
    metalClientClass_ = lookUpClass<TsfClientClass>(handle, TSF_CLIENT_SYMBOL);
    serverDirectoryClass_ = lookUpClass<TsfServerDirectoryClass>(handle, TSF_DIRECTORY_SYMBOL);
}

void SyphonLoader::resolveKeys(void* handle) {
    resolveKey(handle, TSF_UUID_KEY_SYMBOL, uuidKey_);
    resolveKey(handle, TSF_NAME_KEY_SYMBOL, nameKey_);
    resolveKey(handle, TSF_APP_NAME_KEY_SYMBOL, appNameKey_);
}

}  // namespace tavorin
