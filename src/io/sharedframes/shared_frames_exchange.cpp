/*
 * Adapts the Shared Frames library to the generic FrameExchange interface: listing servers,
 * matching one by name, attaching a reader and creating a publisher. servers() turns each
 * SyphonServerInfo into a plain ExchangeServer and keeps the full infos in listed_, because
 * ExchangeServer does not carry the library description that attach needs. find and attach rebuild
 * full infos by matching ExchangeServer fields against that cache. Calling servers() first is
 * therefore what gives attach a real description. Readers and publishers own the SyphonClient or
 * SyphonServer they wrap.
 */
#include "io/sharedframes/shared_frames_exchange.h"

#include "io/sharedframes/syphon_client.h"
#include "io/sharedframes/syphon_server.h"

#include <tavorin/shared_frames.h>

namespace tavorin {
namespace {

// Only the fields of the generic interface are copied; the description is dropped here.
ExchangeServer exchangeServer(const SyphonServerInfo& info) {
    return {info.uuid, info.name, info.appName, info.width, info.height, info.clients};
}

// A cached entry equal in uuid, name and app name supplies the remaining fields, such as the
// description. Without a match, a default-constructed info carries only those three fields. When
// entries are duplicated, the first match wins.
QList<SyphonServerInfo> infosOf(const QList<ExchangeServer>& servers,
                                const QList<SyphonServerInfo>& listed) {
    QList<SyphonServerInfo> infos;
    for (const ExchangeServer& server : servers) {
        SyphonServerInfo info;
        for (const SyphonServerInfo& known : listed) {
            if (known.uuid == server.id && known.name == server.name &&
                known.appName == server.appName) {
                info = known;
                break;
            }
        }
        // These are set even after a match, where they are already equal; for an unmatched server
        // they are the only filled fields.
        info.uuid = server.id;
        info.name = server.name;
        info.appName = server.appName;
        infos << info;
    }
    return infos;
}

class SharedFramesReader : public ExchangeReader {
public:
    explicit SharedFramesReader(std::unique_ptr<SyphonClient> client) : client_(std::move(client)) {}

    ReadStatus read(QImage& frame, QString& error) override {
        BgraBuffer pixels;
        // frames_ lets buffers be reused between reads; the client copies the newest shared frame
        // into one of them.
        switch (client_->read(frames_, pixels, error)) {
        case SyphonClient::ReadStatus::newFrame:
            frame = sharedImageOf(std::make_shared<const BgraBuffer>(std::move(pixels)));
            return ReadStatus::newFrame;
        case SyphonClient::ReadStatus::noNewFrame: return ReadStatus::noNewFrame;
        case SyphonClient::ReadStatus::serverGone: return ReadStatus::serverGone;
        // failed leaves the switch, as does any value outside the four cases, and both end as
        // failed.
        case SyphonClient::ReadStatus::failed: break;
        }
        return ReadStatus::failed;
    }

private:
    std::unique_ptr<SyphonClient> client_;
    BgraBufferPool frames_{BgraBufferPool::Sizes::lastOnly};
};

class SharedFramesPublisher : public ExchangePublisher {
public:
    SharedFramesPublisher(const SyphonLoader& loader, std::unique_ptr<SyphonServer> server)
        : loader_(loader), server_(std::move(server)) {}

    // The id is read from the live server's own description on each call rather than stored.
    QString id() const override { return describeSyphonServer(loader_, server_->description()).uuid; }
    std::optional<Error> publish(const QImage& picture) override {
        return server_->publish(picture.constBits(), picture.width(), picture.height(),
                                picture.bytesPerLine());
    }

private:
    const SyphonLoader& loader_;
    std::unique_ptr<SyphonServer> server_;
};

}  // namespace

SharedFramesExchange::SharedFramesExchange(const SyphonLoader& loader) : loader_(loader) {}

std::optional<QString> SharedFramesExchange::unavailable() const {
    if (loader_.isAvailable()) {
        return std::nullopt;
    }
    // When the loader has no error text, the message ends after the colon.
    return QStringLiteral("Shared Frames library not loaded: %1")
        .arg(loader_.loadError().value_or(QString()));
}

Result<QList<ExchangeServer>> SharedFramesExchange::servers() const {
    Result<QList<SyphonServerInfo>> listed = listSyphonServers(loader_);
    if (!listed) {
        return listed.error();
    }
    // The cache is replaced only on a successful listing; a failed one keeps the previous cache.
    listed_ = listed.value();
    QList<ExchangeServer> servers;
    for (const SyphonServerInfo& info : listed_) {
        servers << exchangeServer(info);
    }
    return servers;
}

std::optional<ExchangeServer> SharedFramesExchange::find(const QList<ExchangeServer>& servers,
                                                         const QString& name) const {
    // Matching runs on rebuilt infos, so findSyphonServer sees descriptions wherever the cache has
    // them.
    const std::optional<SyphonServerInfo> found = findSyphonServer(infosOf(servers, listed_), name);
    return found ? std::optional(exchangeServer(*found)) : std::nullopt;
}

Result<std::unique_ptr<ExchangeReader>> SharedFramesExchange::attach(
    const ExchangeServer& server) const {
    // One server in gives one info out, so first() always exists. Its description is
    // default-constructed unless servers() listed this server earlier.
    const QList<SyphonServerInfo> infos = infosOf({server}, listed_);
    Result<std::unique_ptr<SyphonClient>> client =
        SyphonClient::attach(loader_, infos.first().description);
    if (!client) {
        return client.error();
    }
    return std::unique_ptr<ExchangeReader>(
        std::make_unique<SharedFramesReader>(std::move(client).value()));
}

Result<std::unique_ptr<ExchangePublisher>> SharedFramesExchange::publish(
    const QString& name, const QString& appName) const {
    Result<std::unique_ptr<SyphonServer>> server = SyphonServer::create(loader_, name, appName);
    if (!server) {
        return server.error();
    }
    return std::unique_ptr<ExchangePublisher>(
        std::make_unique<SharedFramesPublisher>(loader_, std::move(server).value()));
}

int SharedFramesExchange::maxFrameSide() const {
    // The limit is the constant from the library's public header.
    return TSF_MAX_FRAME_SIDE;
}

}  // namespace tavorin
