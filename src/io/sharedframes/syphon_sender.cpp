/*
 * Adapts one `SyphonServer` to the OutputSender interface. The first `open` creates the server;
 * later opens rename it instead. `close` only clears `isOpen_`, so the server and its clients
 * survive until the sender goes. `send` publishes frames while open and records the latest failure
 * text, which backs `lastSendSucceeded` and `lastSendFailure`.
 */
#include "io/sharedframes/syphon_sender.h"

#include "diagnostics/tv_log.h"
#include "io/sharedframes/syphon_server_directory.h"

#include <algorithm>

namespace tavorin {
namespace {

// Shown as the application of our own servers; discovery hides servers of "Tavorin".
const QString kAppName = QStringLiteral("Tavorin");

QString yesNo(bool value) {
    return value ? QStringLiteral("yes") : QStringLiteral("no");
}

}  // namespace

SyphonSender::SyphonSender(const SyphonLoader& library) : library_(library) {}

Result<QString> SyphonSender::open(const Output& output) {
    // The library is checked before anything else, so without it no server is ever created.
    if (!library_.isAvailable()) {
        return Error{
            library_.loadError().value_or(QStringLiteral("Shared Frames library not loaded."))};
    }
    // A reopen after `close` or after a name change reuses the existing server. It reports the
    // same text as a fresh creation.
    if (server_) {
        server_->rename(output.name);
        isOpen_ = true;
        tvLog(QStringLiteral("[Syphon] Server renamed to '%1'").arg(output.name));
        return QStringLiteral("Shared Frames server created");
    }
    auto created = SyphonServer::create(library_, output.name, kAppName);
    // The library's own reason is only logged; the caller receives the fixed message.
    if (!created) {
        tvLog(QStringLiteral("[Syphon] Failed to create server for '%1': %2")
                  .arg(output.name, created.error().description));
        return Error{QStringLiteral("Failed to create Shared Frames server")};
    }
    server_ = std::move(created).value();
    isOpen_ = true;
    tvLog(QStringLiteral("[Syphon] Server created for '%1'").arg(output.name));
    return QStringLiteral("Shared Frames server created");
}

bool SyphonSender::needsReopen(const Output& before, const Output& after) const {
    return before.name != after.name;
}

void SyphonSender::close() {
    isOpen_ = false;
}

void SyphonSender::send(const Frame& frame) {
    // Frames sent while closed, before a server exists, or when null are dropped, and
    // `publishError_` keeps its previous value.
    if (!isOpen_ || !server_ || !frame) {
        return;
    }
    const std::optional<Error> error = server_->publish(frame->constBits(), frame->width(),
                                                        frame->height(), frame->bytesPerLine());
    // Each new reason and each recovery is logged once.
    if (error && publishError_ != error->description) {
        tvLog(QStringLiteral("[Syphon] Publishing failed: ") + error->description);
    } else if (!error && publishError_) {
        tvLog(QStringLiteral("[Syphon] Publishing again"));
    }
    // A reason "X" repeated on three frames is logged once. The next successful frame logs
    // "Publishing again" and clears the reason.
    publishError_ = error ? std::optional(error->description) : std::nullopt;
    // Logged once per sender, on the first successful frame, even if failures came before it.
    if (!error && !loggedFirstFrame_) {
        loggedFirstFrame_ = true;
        tvLog(QStringLiteral("[Syphon] First frame published: %1x%2")
                  .arg(frame->width())
                  .arg(frame->height()));
    }
}

QString SyphonSender::lastSendFailure() const {
    // With no recorded error this yields only the prefix.
    return QStringLiteral("Publishing failed: ") + publishError_.value_or(QString());
}

QMap<QString, QString> SyphonSender::connectionInfo() {
    if (!server_) {
        return {};
    }
    // "clients" reports yes or no rather than the count. "visible" lists the whole directory on
    // every call.
    return {{QStringLiteral("clients"), yesNo(server_->clientCount() > 0)},
            {QStringLiteral("visible"), yesNo(isServerVisible())},
            {QStringLiteral("name"), server_->name()}};
}

// Whether the directory lists this server, as other programs see it.
bool SyphonSender::isServerVisible() const {
    // A directory that cannot be read reports the server as not visible.
    const Result<QList<SyphonServerInfo>> servers = listSyphonServers(library_);
    if (!servers) {
        return false;
    }
    // Reads this server's id from its own description through the loader's keys, the same way
    // listed servers are read, so the two compare like for like.
    const QString uuid = describeSyphonServer(library_, server_->description()).uuid;
    return std::any_of(servers.value().cbegin(), servers.value().cend(),
                       [&](const SyphonServerInfo& server) { return server.uuid == uuid; });
}

}  // namespace tavorin
