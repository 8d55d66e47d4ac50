/*
 * Delivers frames from Shared Frames servers into capture slots. Each open source gets a Feed,
 * attached by looking its external id up in the server list and creating a client whose callback
 * pushes frames into the slot from the library's thread. A one-second timer on the owning thread
 * reattaches feeds that have no client or whose server has gone, and it runs only while any feed
 * exists. The client callback captures its Feed by reference, so destroying the client, which
 * stops it, is what ends the callbacks before the Feed goes.
 */
#include "io/sharedframes/syphon_capture_backend.h"

#include "diagnostics/tv_log.h"
#include "io/sharedframes/syphon_server_directory.h"

namespace tavorin {
namespace {

constexpr int kRetryIntervalMs = 1000;

}  // namespace

SyphonCaptureBackend::SyphonCaptureBackend(const SyphonLoader& library) : library_(library) {
    retryTimer_.setInterval(kRetryIntervalMs);
    retryTimer_.callOnTimeout([this] { retryUnattached(); });
}

SyphonCaptureBackend::~SyphonCaptureBackend() {
    retryTimer_.stop();
    feeds_.clear();  // each client's thread has ended once its feed is gone
}

void SyphonCaptureBackend::open(const Source& source, std::shared_ptr<FrameSlot> slot) {
    auto feed = std::make_shared<Feed>();
    feed->source = source;
    feed->slot = std::move(slot);
    // QHash::insert replaces any feed already under this id, which drops that feed's client.
    feeds_.insert(source.id, feed);
    // Attaching is tried at once; if it finds no server, the timer tries again.
    attach(*feed);
    if (!retryTimer_.isActive()) {
        retryTimer_.start();
    }
}

void SyphonCaptureBackend::update(const Source& source) {
    const auto found = feeds_.find(source.id);
    if (found == feeds_.end()) {
        return;
    }
    // When the server is the same, only the stored source details change and the client stays.
    if ((*found)->source.externalId == source.externalId) {
        (*found)->source = source;
        return;
    }
    // The slot is carried over, so consumers keep the same slot while the feed is rebuilt for the
    // new server.
    std::shared_ptr<FrameSlot> slot = (*found)->slot;
    close(source.id);
    open(source, std::move(slot));
}

void SyphonCaptureBackend::close(const QUuid& sourceId) {
    feeds_.remove(sourceId);
    if (feeds_.isEmpty()) {
        retryTimer_.stop();
    }
}

// A client being replaced is stopped outside the lock: stopping waits for its callback, which
// takes the lock.
void SyphonCaptureBackend::attach(Feed& feed) {
    std::unique_ptr<SyphonClient> previous;
    {
        const std::lock_guard lock(feed.clientMutex);
        previous = std::move(feed.client);
    }
    previous.reset();
    // serverGone is cleared only after the old client is destroyed, so a last serverGone from it
    // cannot mark the new attach.
    feed.serverGone = false;
    // Without the library or an external id the feed stays unattached, and the timer retries it
    // every second.
    if (!library_.isAvailable() || !feed.source.externalId) {
        return;
    }
    const Result<QList<SyphonServerInfo>> servers = listSyphonServers(library_);
    const std::optional<SyphonServerInfo> server =
        servers ? findSyphonServer(servers.value(), *feed.source.externalId) : std::nullopt;
    if (!server) {
        return;
    }
    // The callback holds a reference to feed. That is valid because the client lives inside that
    // Feed and is destroyed with it.
    auto client = SyphonClient::attach(library_, server->description, [&feed] { deliver(feed); });
    if (!client) {
        tvLog(QStringLiteral("[Syphon] Cannot receive '%1': %2")
                  .arg(server->displayName(), client.error().description));
        return;
    }
    {
        const std::lock_guard lock(feed.clientMutex);
        feed.client = std::move(client).value();
    }
    deliver(feed);  // a frame announced before the client was stored
    tvLog(QStringLiteral("[Syphon] Receiving '%1' for source '%2'")
              .arg(server->displayName(), feed.source.name));
}

// On the client's thread (and once on the main thread after attaching): the newest frame goes
// into the slot as it is.
void SyphonCaptureBackend::deliver(Feed& feed) {
    BgraBuffer frame;
    QString error;
    SyphonClient::ReadStatus status = SyphonClient::ReadStatus::noNewFrame;
    {
        const std::lock_guard lock(feed.clientMutex);
        if (feed.client == nullptr) {
            return;
        }
        // Only the read happens under the lock; putting the frame and logging run after the lock
        // is released.
        status = feed.client->read(feed.frames, frame, error);
    }
    switch (status) {
    case SyphonClient::ReadStatus::newFrame:
        feed.slot->put(std::make_shared<const BgraBuffer>(std::move(frame)));
        break;
    case SyphonClient::ReadStatus::serverGone:
        // This is only flagged here and the timer reattaches on the main thread. Attaching from
        // this callback would destroy the client, and stopping a client waits for its own
        // callback.
        feed.serverGone = true;
        break;
    case SyphonClient::ReadStatus::failed:
        tvLog(QStringLiteral("[Syphon] Frame refused: ") + error);
        break;
    case SyphonClient::ReadStatus::noNewFrame:
        break;
    }
}

void SyphonCaptureBackend::retryUnattached() {
    for (const std::shared_ptr<Feed>& feed : std::as_const(feeds_)) {
        // client is read here without the mutex; only this thread assigns it.
        if (!feed->client || feed->serverGone) {
            attach(*feed);
        }
    }
}

}  // namespace tavorin
