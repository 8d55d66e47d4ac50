#pragma once

#include "model/result.h"
#include "io/sharedframes/syphon_loader.h"

#include <QList>
#include <QString>

#include <optional>

namespace tavorin {

// One live Shared Frames server as the directory describes it; the texts are read under the
// keys the loader resolved.
struct SyphonServerInfo {
    QString uuid;
    QString name;
    QString appName;
    int width = 0;
    int height = 0;
    int clients = 0;
    TsfServerDescription description{};

    // "app · name", or whichever of the two is present.
    QString displayName() const;
};

// The live servers of this user, sorted by unique id. Fails when the library is not loaded
// or the directory cannot be read.
Result<QList<SyphonServerInfo>> listSyphonServers(const SyphonLoader& loader);

// Reads one description through the loader's keys.
SyphonServerInfo describeSyphonServer(const SyphonLoader& loader,
                                      const TsfServerDescription& description);

// The server a source's external id names: a "syphon:" at its start is removed, then the first
// server in list order whose unique id, "app · name" label or bare name equals the rest.
std::optional<SyphonServerInfo> findSyphonServer(const QList<SyphonServerInfo>& servers,
                                                 const QString& externalId);

}  // namespace tavorin
