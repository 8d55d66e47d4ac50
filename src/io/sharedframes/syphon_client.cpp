/*
 * Wraps one client of the library's client class. attach creates it for a server description, read
 * copies the newest frame from shared memory into a pooled BGRA buffer, and destruction stops it.
 * The library calls the static announce with the SyphonClient pointer as context, and announce
 * forwards to onNewFrame_. The object is allocated before the library call, so that pointer is
 * fixed from the start.
 */
#include "io/sharedframes/syphon_client.h"

#include <cstring>

namespace tavorin {

Result<std::unique_ptr<SyphonClient>> SyphonClient::attach(const SyphonLoader& loader,
                                                           const TsfServerDescription& server,
                                                           std::function<void()> onNewFrame) {
    const TsfClientClass* clientClass = loader.metalClientClass();
    if (clientClass == nullptr) {
        return Error{loader.loadError().value_or(
            QStringLiteral("The Shared Frames library offers no client."))};
    }
    // The object is built before the library call so that client.get() can serve as the callback
    // context. Because the constructor is private, attach is the only way to get a client.
    std::unique_ptr<SyphonClient> client(new SyphonClient(clientClass, std::move(onNewFrame)));
    char error[512] = {};
    // No callback is registered when onNewFrame is empty, so announce never calls an empty
    // function.
    client->client_ = clientClass->create(&server, client->onNewFrame_ ? announce : nullptr,
                                          client.get(), error, sizeof error);
    if (client->client_ == nullptr) {
        // The unique_ptr frees the object here, and its destructor skips stop because client_ is
        // null.
        return Error{QString::fromUtf8(error)};
    }
    return client;
}

SyphonClient::SyphonClient(const TsfClientClass* clientClass, std::function<void()> onNewFrame)
    : clientClass_(clientClass), onNewFrame_(std::move(onNewFrame)) {}

SyphonClient::~SyphonClient() {
    if (client_ != nullptr) {
        clientClass_->stop(client_);
    }
}

void SyphonClient::announce(void* context) {
    static_cast<SyphonClient*>(context)->onNewFrame_();
}

SyphonClient::ReadStatus SyphonClient::read(BgraBufferPool& pool, BgraBuffer& frame,
                                            QString& error) {
    TsfFrame shared{};
    char text[512] = {};
    switch (clientClass_->read_frame(client_, &shared, text, sizeof text)) {
    case TSF_OK:
        break;
    case TSF_NO_NEW_FRAME:
        return ReadStatus::noNewFrame;
    case TSF_SERVER_GONE:
        return ReadStatus::serverGone;
    default:
        error = QString::fromUtf8(text);
        return ReadStatus::failed;
    }
    // The pool may give nothing when it cannot provide the memory, which is reported as failed.
    std::optional<BgraBuffer> copy = pool.take(int(shared.width), int(shared.height));
    if (!copy) {
        error = QStringLiteral("no memory for a %1x%2 frame").arg(shared.width).arg(shared.height);
        return ReadStatus::failed;
    }
    // Four bytes per BGRA pixel, so a 1920-wide frame copies 7680 bytes per row.
    const qsizetype rowBytes = qsizetype(shared.width) * 4;
    // Rows are copied one at a time because the shared stride and the buffer's bytesPerLine can
    // differ.
    for (int row = 0; row < copy->height(); ++row) {
        std::memcpy(copy->bits() + qsizetype(row) * copy->bytesPerLine(),
                    shared.pixels + qsizetype(row) * shared.stride, std::size_t(rowBytes));
    }
    frame = std::move(*copy);
    return ReadStatus::newFrame;
}

bool SyphonClient::isServerAlive() const {
    // Any non-zero answer from the library counts as alive.
    return clientClass_->is_server_alive(client_) != 0;
}

}  // namespace tavorin
