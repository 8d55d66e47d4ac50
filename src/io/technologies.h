#pragma once

#include "capture/capture_registry.h"
#include "io/technology.h"
#include "outputs/output_engine_registry.h"

#include <vector>

namespace tavorin {

// A list of technologies, in the order their parts are asked (discovery, doctor), and the
// registries made from them.
class Technologies {
public:
    explicit Technologies(QList<Technology> technologies);

    const QList<Technology>& all() const { return technologies_; }
    // The technology serving that type; null when none does.
    const Technology* forSource(SourceType type) const;
    const Technology* forOutput(OutputType type) const;
    // How that type is shown; null when no technology serves it.
    const SourceKind* sourceKind(SourceType type) const;
    const OutputKind* outputKind(OutputType type) const;
    // Whether an engine of this build sends outputs of that type.
    bool hasEngineFor(OutputType type) const;

    // Every capture backend, output engine and discovery provider of these technologies.
    std::unique_ptr<CaptureRegistry> captureRegistry() const;
    std::unique_ptr<OutputEngineRegistry> outputEngines() const;
    std::vector<std::unique_ptr<DiscoveryProvider>> discoveryProviders() const;
    // The first technology's frame exchange; null when none has one.
    std::unique_ptr<FrameExchange> frameExchange() const;
    // What each technology with a runtime says of it.
    QList<RuntimeFinding> runtimeFindings(const QList<DetectedSource>& detected) const;
    // The pictures of `sources` drawn without live capture (see Technology::stillFrames);
    // sources of technologies that cannot draw them have none.
    QHash<QUuid, BgraFrame> stillFrames(
        const QList<Source>& sources,
        const std::optional<QHash<QUuid, PixelSize>>& shownSizes = std::nullopt,
        const WallPanelTable& panels = {}) const;
    // Why `source` cannot show its own picture; empty when it can.
    QString sourceProblem(const Source& source) const;

private:
    QList<Technology> technologies_;
};

}  // namespace tavorin
