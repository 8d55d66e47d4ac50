#pragma once

#include "model/output.h"
#include "outputs/output_engine_status.h"
#include "outputs/output_frame_stats.h"
#include "render/output_render_context.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <memory>
#include <optional>

namespace tavorin {

class CompositeFrameCache;

// Sends the live outputs of one output type to wherever that type sends them (the network, a
// shared-memory server, a card's output). Lives on the main thread; every call below is made
// there. Destroying an engine stops every output it sends.
class OutputEngine : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // The type of the outputs this engine sends.
    virtual OutputType outputType() const = 0;
    // The short name users know the engine by, e.g. "NDI".
    virtual QString displayName() const = 0;

    // Keeps the context, then starts every enabled live output of this engine's type that is not
    // running, hands the running ones their new settings and the context, and stops the outputs
    // no longer enabled and live. Outputs of other types are ignored. Statuses of stopped outputs
    // are removed at once.
    virtual void syncWithContext(const QList<Output>& outputs,
                                 const std::optional<OutputRenderContext>& context) = 0;
    // Keeps the context and hands it to every running output.
    virtual void updateRenderContext(const OutputRenderContext& context) = 0;
    // Stops one output (it starts again at the next synchronisation if it is still live).
    virtual void stop(const QUuid& outputId) = 0;
    virtual void stopAll() = 0;

    // The latest status of every running output.
    virtual const QHash<QUuid, OutputEngineStatus>& statusByOutputId() const = 0;
    // What every running output has sent so far.
    virtual QHash<QUuid, OutputFrameStats::Snapshot> frameStatsByOutputId() const { return {}; }
    // Draws the frames of the outputs started from now on through `composites`, the cache the
    // engines of one registry share, so that outputs of several engines showing the same
    // picture draw it once. An engine that draws no frames, or draws them differently, keeps
    // its own way.
    virtual void shareComposites(const std::shared_ptr<CompositeFrameCache>& composites) {
        Q_UNUSED(composites);
    }

signals:
    void statusByOutputIdChanged();
};

}  // namespace tavorin
