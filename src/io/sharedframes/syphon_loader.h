#pragma once

#include "io/sharedframes/syphon_types.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace tavorin {

// Finds the Shared Frames library at run time and binds its three descriptors (server,
// client, server directory) and its three description keys. Loading runs entirely in the
// constructor; afterwards nothing changes, so the loader is read from any thread. When no
// candidate loads, `loadError` lists why, one entry per path tried.
class SyphonLoader {
public:
    // The process-wide loader over `defaultCandidates()`, loaded on first use.
    static SyphonLoader& shared();

    // The library's file name in every candidate folder.
    static QString libraryFileName();

    // TAVORIN_SYPHON_PATH (when set and not empty: the library, or a folder holding it);
    // Frameworks/ next to the executable; this build's own copy; /usr/local/lib;
    // ~/.local/lib; <prefix>/lib/tavorin/.
    static QStringList defaultCandidates();

    explicit SyphonLoader(const QStringList& candidates);
    SyphonLoader(const SyphonLoader&) = delete;
    SyphonLoader& operator=(const SyphonLoader&) = delete;

    // A library was loaded and offers the server and the server directory.
    bool isAvailable() const { return isAvailable_; }
    const std::optional<QString>& loadedPath() const { return loadedPath_; }
    const std::optional<QString>& loadError() const { return loadError_; }

    const TsfServerClass* metalServerClass() const { return metalServerClass_; }
    const TsfClientClass* metalClientClass() const { return metalClientClass_; }
    const TsfServerDirectoryClass* serverDirectoryClass() const { return serverDirectoryClass_; }

    // Keys of a server's unique id, name and application name in its description. Before a
    // load (and when the library lacks a constant) each holds the constant's own name.
    const QString& serverDescriptionUUIDKey() const { return uuidKey_; }
    const QString& serverDescriptionNameKey() const { return nameKey_; }
    const QString& serverDescriptionAppNameKey() const { return appNameKey_; }

private:
    bool tryCandidate(const QString& path, QStringList& failures);
    void bindClasses(void* handle);
    void resolveKeys(void* handle);

    bool isAvailable_ = false;
    std::optional<QString> loadedPath_;
    std::optional<QString> loadError_;
    const TsfServerClass* metalServerClass_ = nullptr;
    const TsfClientClass* metalClientClass_ = nullptr;
    const TsfServerDirectoryClass* serverDirectoryClass_ = nullptr;
    QString uuidKey_ = QStringLiteral(TSF_UUID_KEY_SYMBOL);
    QString nameKey_ = QStringLiteral(TSF_NAME_KEY_SYMBOL);
    QString appNameKey_ = QStringLiteral(TSF_APP_NAME_KEY_SYMBOL);
};

}  // namespace tavorin
