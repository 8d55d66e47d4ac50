/*
 * Keeps the document's engines in a map keyed by output type and forwards each main-thread call
 * (synchronisation, context update, stop) to every engine in type order. Each engine's status and
 * frame-stats tables are merged into one table keyed by output id. An added engine is wired so
 * that any change in its statuses triggers a fresh merge, and the registry signals only when the
 * merged table really differs.
 */
#include "outputs/output_engine_registry.h"


namespace tavorin {

OutputEngineRegistry::OutputEngineRegistry(QObject* parent) : QObject(parent) {}

OutputEngineRegistry::~OutputEngineRegistry() = default;

void OutputEngineRegistry::add(std::unique_ptr<OutputEngine> engine) {
    // Connected while `engine` still holds the pointer; the move into the map below leaves it
    // empty.
    connect(engine.get(), &OutputEngine::statusByOutputIdChanged, this,
            &OutputEngineRegistry::collectStatuses);
    engine->shareComposites(composites_);
    // An engine of the same type already here is destroyed, and its statuses drop out at the merge
    // below.
    engines_.insert_or_assign(engine->outputType(), std::move(engine));
    // Merges at once so the new engine's statuses, or the replaced engine's absence, show without
    // waiting for a signal.
    collectStatuses();
}

OutputEngine* OutputEngineRegistry::engineFor(OutputType type) const {
    const auto found = engines_.find(type);
    return found == engines_.end() ? nullptr : found->second.get();
}

QStringList OutputEngineRegistry::displayNames() const {
    QStringList names;
    for (const auto& [type, engine] : engines_) {
        names << engine->displayName();
    }
    return names;
}

bool OutputEngineRegistry::sends(const Output& output) const {
    return output.isEnabled && output.isLive && hasEngineFor(output.type);
}

void OutputEngineRegistry::syncWithContext(const QList<Output>& outputs,
                                           const std::optional<OutputRenderContext>& context) {
    for (const auto& [type, engine] : engines_) {
        engine->syncWithContext(outputs, context);
    }
}

void OutputEngineRegistry::updateRenderContext(const OutputRenderContext& context) {
    for (const auto& [type, engine] : engines_) {
        engine->updateRenderContext(context);
    }
}

void OutputEngineRegistry::stop(const QUuid& outputId) {
    for (const auto& [type, engine] : engines_) {
        engine->stop(outputId);
    }
}

void OutputEngineRegistry::stopAll() {
    for (const auto& [type, engine] : engines_) {
        engine->stopAll();
    }
}

QHash<QUuid, OutputFrameStats::Snapshot> OutputEngineRegistry::frameStatsByOutputId() const {
    QHash<QUuid, OutputFrameStats::Snapshot> merged;
    for (const auto& [type, engine] : engines_) {
        merged.insert(engine->frameStatsByOutputId());
    }
    return merged;
}

// Output ids are unique within a project, so the engines' tables never overlap.
void OutputEngineRegistry::collectStatuses() {
    QHash<QUuid, OutputEngineStatus> merged;
    for (const auto& [type, engine] : engines_) {
        merged.insert(engine->statusByOutputId());
    }
    // An engine may signal with a table that merges to the same result; no signal is sent then.
    if (merged == statusByOutputId_) {
        return;
    }
    statusByOutputId_ = std::move(merged);
    emit statusByOutputIdChanged();
}

}  // namespace tavorin
