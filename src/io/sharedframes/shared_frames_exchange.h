#pragma once

#include "io/frame_exchange.h"
#include "io/sharedframes/syphon_loader.h"
#include "io/sharedframes/syphon_server_directory.h"

namespace tavorin {

// Shared Frames as a frame exchange, over one loader of the library.
class SharedFramesExchange : public FrameExchange {
public:
    explicit SharedFramesExchange(const SyphonLoader& loader = SyphonLoader::shared());

    std::optional<QString> unavailable() const override;
    Result<QList<ExchangeServer>> servers() const override;
    std::optional<ExchangeServer> find(const QList<ExchangeServer>& servers,
                                       const QString& name) const override;
    Result<std::unique_ptr<ExchangeReader>> attach(const ExchangeServer& server) const override;
    Result<std::unique_ptr<ExchangePublisher>> publish(const QString& name,
                                                       const QString& appName) const override;
    int maxFrameSide() const override;

private:
    const SyphonLoader& loader_;
    // The servers the last listing found, whose descriptions `attach` needs.
    mutable QList<SyphonServerInfo> listed_;
};

}  // namespace tavorin
