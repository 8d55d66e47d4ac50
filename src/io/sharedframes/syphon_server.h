#pragma once

#include "model/result.h"
#include "io/sharedframes/syphon_loader.h"

#include <QString>

#include <memory>

namespace tavorin {

// One published Shared Frames server, withdrawn when the object goes.
class SyphonServer {
public:
    static Result<std::unique_ptr<SyphonServer>> create(const SyphonLoader& loader,
                                                        const QString& name,
                                                        const QString& appName);
    ~SyphonServer();
    SyphonServer(const SyphonServer&) = delete;
    SyphonServer& operator=(const SyphonServer&) = delete;

    // Publishes BGRA pixels (top row first); copies them and never waits for a client.
    std::optional<Error> publish(const uchar* bits, int width, int height,
                                 qsizetype bytesPerLine);
    void rename(const QString& name);
    QString name() const;
    int clientCount() const;
    TsfServerDescription description() const;

private:
    SyphonServer(const TsfServerClass* serverClass, TsfServer* server);

    const TsfServerClass* serverClass_;
    TsfServer* server_;
};

}  // namespace tavorin
