/*
 * Owns one library server handle and calls the functions of the server descriptor it was made with
 * for every operation. Only `create` builds one, and only after the library returned a non-null
 * server. The destructor stops it. Calls that can fail give the library a 512-byte zero-filled
 * buffer for its reason.
 */
#include "io/sharedframes/syphon_server.h"

namespace tavorin {

Result<std::unique_ptr<SyphonServer>> SyphonServer::create(const SyphonLoader& loader,
                                                           const QString& name,
                                                           const QString& appName) {
    const TsfServerClass* serverClass = loader.metalServerClass();
    // Null when no library loaded or when its server descriptor failed the version check.
    if (serverClass == nullptr) {
        return Error{loader.loadError().value_or(QStringLiteral("Syphon framework not loaded."))};
    }
    // Zero-filled so that a buffer the library leaves untouched reads as an empty message.
    char error[512] = {};
    // The temporary UTF-8 arrays live until the end of the full expression, so both pointers stay
    // valid for the whole call.
    TsfServer* server = serverClass->create(name.toUtf8().constData(),
                                            appName.toUtf8().constData(), error, sizeof error);
    if (server == nullptr) {
        return Error{QString::fromUtf8(error)};
    }
    return std::unique_ptr<SyphonServer>(new SyphonServer(serverClass, server));
}

SyphonServer::SyphonServer(const TsfServerClass* serverClass, TsfServer* server)
    : serverClass_(serverClass), server_(server) {}

SyphonServer::~SyphonServer() {
    // Copying is deleted, so each handle is stopped exactly once.
    serverClass_->stop(server_);
}

std::optional<Error> SyphonServer::publish(const uchar* bits, int width, int height,
                                           qsizetype bytesPerLine) {
    // Rejects sizes that cannot be converted to uint32 without loss. For example, a stride of
    // 0x80000000 fails here rather than being passed on.
    if (width <= 0 || height <= 0 || bytesPerLine <= 0 || bytesPerLine > 0x7fffffff) {
        return Error{QStringLiteral("frame %1x%2 cannot be published").arg(width).arg(height)};
    }
    char error[512] = {};
    if (serverClass_->publish(server_, bits, std::uint32_t(width), std::uint32_t(height),
                              std::uint32_t(bytesPerLine), error, sizeof error) != TSF_OK) {
        return Error{QString::fromUtf8(error)};
    }
    return std::nullopt;
}

void SyphonServer::rename(const QString& name) {
    // No error buffer is given, so a failed rename goes unreported and `name()` shows what the
    // library kept.
    serverClass_->set_name(server_, name.toUtf8().constData(), nullptr, 0);
}

QString SyphonServer::name() const {
    // Zero-filled, so the text ends within the buffer if the library writes nothing.
    char name[TSF_VALUE_CAPACITY] = {};
    serverClass_->name(server_, name, sizeof name);
    return QString::fromUtf8(name);
}

int SyphonServer::clientCount() const {
    return serverClass_->client_count(server_);
}

TsfServerDescription SyphonServer::description() const {
    // Value-initialised so that fields the library does not fill read as zero.
    TsfServerDescription description{};
    serverClass_->description(server_, &description);
    return description;
}

}  // namespace tavorin
