/*
 * Draws snapshot pictures on a two-thread pool and answers on the main thread. request answers
 * from the cache, joins a drawing already under way for the same key, or starts one. The worker's
 * result comes back through a queued call to finish, which caches a successful PNG and calls each
 * waiter whose receiver still exists.
 */
#include "control/snapshot_renderer.h"

#include <QBuffer>
#include <QImageWriter>

namespace tavorin {

SnapshotRenderer::SnapshotRenderer(QObject* parent) : QObject(parent) {
    pool_.setMaxThreadCount(2);
    pool_.setObjectName(QStringLiteral("snapshots"));
}

// The stop is requested first so drawings that hold its token can see it; clear drops those not
// yet started, then the pool is waited for.
SnapshotRenderer::~SnapshotRenderer() {
    stop_.request_stop();
    pool_.clear();
    pool_.waitForDone();
}

bool SnapshotRenderer::request(const QString& key,
                               std::optional<CanvasRenderer::RenderInput> input, QSize size,
                               QRgb fill, QObject* receiver, Done done) {
    if (const auto cached = cache_.constFind(key); cached != cache_.constEnd()) {
        // A cache hit calls done before request returns, on the caller's thread, without checking
        // receiver.
        done(*cached);
        return true;
    }
    if (auto waiting = waiting_.find(key); waiting != waiting_.end()) {
        waiting->append({receiver, std::move(done)});
        return true;
    }
    // The limit counts distinct keys being drawn, not waiters.
    if (waiting_.size() >= kMaxPicturesInFlight) {
        return false;
    }
    waiting_[key].append({receiver, std::move(done)});
    pool_.start([this, key, input = std::move(input), size, fill, stop = stop_.get_token()] {
        std::optional<QByteArray> png = draw(input, size, fill, stop);
        QMetaObject::invokeMethod(
            this, [this, key, png = std::move(png)] { finish(key, png); }, Qt::QueuedConnection);
    });
    return true;
}

void SnapshotRenderer::finish(const QString& key, std::optional<QByteArray> png) {
    const QList<Waiter> waiters = waiting_.take(key);
    // A failed picture is not cached, so the next request for that key draws it again.
    if (png) {
        cache_.insert(key, *png);
        cacheOrder_.append(key);
        // Eviction follows insertion order: the 33rd picture pushes out the one inserted first,
        // however recently it was asked for.
        while (cacheOrder_.size() > kCachedPictures) {
            cache_.remove(cacheOrder_.takeFirst());
        }
    }
    for (const Waiter& waiter : waiters) {
        if (waiter.receiver) {
            waiter.done(png);
        }
    }
}

std::optional<QByteArray> SnapshotRenderer::draw(
    const std::optional<CanvasRenderer::RenderInput>& input, QSize size, QRgb fill,
    std::stop_token stop) {
    QImage picture;
    if (input) {
        std::optional<QImage> drawn =
            CanvasRenderer().renderImage(*input, size.width(), size.height(), stop);
        if (!drawn) {
            return std::nullopt;
        }
        picture = std::move(*drawn);
    } else {
        picture = QImage(size, QImage::Format_ARGB32_Premultiplied);
        picture.fill(fill);
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    writer.setCompression(1);
    if (!writer.write(picture.convertToFormat(QImage::Format_RGB32))) {
        return std::nullopt;
    }
    return png;
}

}  // namespace tavorin
