#pragma once

#include "outputs/composite_frame_cache.h"
#include "outputs/output_engine.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QStringList>

#include <map>
#include <memory>

namespace tavorin {

// The output engines of one document, at most one per output type, the one composite cache
// they draw through, and the one status table of all of them keyed by output id. Everything above
// the outputs layer reaches engines only through this. Lives on the main thread.
//
// A new engine plugs in by implementing OutputEngine (usually as a SessionOutputEngine with an
// OutputSender of its own) and being made by its technology's descriptor (src/io).
class OutputEngineRegistry : public QObject {
    Q_OBJECT

public:
    explicit OutputEngineRegistry(QObject* parent = nullptr);
    ~OutputEngineRegistry() override;

    // Adds `engine` for its output type, drawing through the registry's composite cache; an
    // engine of that type already there is destroyed.
    void add(std::unique_ptr<OutputEngine> engine);
    // The engine of that type; null when there is none.
    OutputEngine* engineFor(OutputType type) const;
    bool hasEngineFor(OutputType type) const { return engineFor(type) != nullptr; }
    // The engines' display names, in output-type order: {"NDI"}.
    QStringList displayNames() const;
    // Whether an engine here sends `output`: it is enabled and live and has an engine.
    bool sends(const Output& output) const;

    // Hands every engine the outputs and the context (each takes the outputs of its type).
    void syncWithContext(const QList<Output>& outputs,
                         const std::optional<OutputRenderContext>& context);
    void updateRenderContext(const OutputRenderContext& context);
    void stop(const QUuid& outputId);
    void stopAll();

    // The latest status of every running output, whatever its engine.
    const QHash<QUuid, OutputEngineStatus>& statusByOutputId() const { return statusByOutputId_; }
    // What every running output has sent so far, whatever its engine.
    QHash<QUuid, OutputFrameStats::Snapshot> frameStatsByOutputId() const;

signals:
    void statusByOutputIdChanged();

private:
    void collectStatuses();

    const std::shared_ptr<CompositeFrameCache> composites_ =
        std::make_shared<CompositeFrameCache>();
    std::map<OutputType, std::unique_ptr<OutputEngine>> engines_;
    QHash<QUuid, OutputEngineStatus> statusByOutputId_;
};

}  // namespace tavorin
