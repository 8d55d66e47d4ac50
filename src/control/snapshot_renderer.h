#pragma once

#include "render/canvas_renderer.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QStringList>
#include <QThreadPool>

#include <functional>
#include <optional>
#include <stop_token>

namespace tavorin {

// Draws small PNG pictures of canvases for remote clients, away from the main thread: each
// picture is composited from the frames of one render context, scaled and encoded on the
// renderer's own threads, and kept by its key (what, size, revision, frames) so that a picture
// asked for again before anything changed costs nothing. Requests for a picture being drawn
// wait for it rather than draw it twice. Lives on the main thread; answers arrive there.
class SnapshotRenderer : public QObject {
    Q_OBJECT

public:
    static constexpr int kCachedPictures = 32;
    static constexpr int kMaxPicturesInFlight = 8;

    // PNG bytes, or nothing when the picture could not be made.
    using Done = std::function<void(std::optional<QByteArray>)>;

    explicit SnapshotRenderer(QObject* parent = nullptr);
    // Stops drawing and waits for the threads.
    ~SnapshotRenderer() override;

    // The picture of `input` at `size` (or a plain `fill` when `input` is empty) under `key`.
    // `done` runs on the main thread, unless `receiver` is gone by then. False (and `done` is
    // not called) when too many different pictures are being drawn already.
    bool request(const QString& key, std::optional<CanvasRenderer::RenderInput> input,
                 QSize size, QRgb fill, QObject* receiver, Done done);

    qsizetype cachedCount() const { return cache_.size(); }

private:
    struct Waiter {
        QPointer<QObject> receiver;
        Done done;
    };

    void finish(const QString& key, std::optional<QByteArray> png);
    static std::optional<QByteArray> draw(const std::optional<CanvasRenderer::RenderInput>& input,
                                          QSize size, QRgb fill, std::stop_token stop);

    QThreadPool pool_;
    std::stop_source stop_;
    QHash<QString, QByteArray> cache_;
    QStringList cacheOrder_;  // oldest first
    QHash<QString, QList<Waiter>> waiting_;
};

}  // namespace tavorin
