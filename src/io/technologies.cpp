/*
 * Holds the technology descriptors and answers lookups and factory requests over them in list
 * order. Type lookups return the first technology or kind that matches. The returned pointers
 * point into `technologies_` and stay valid only while this object lives. Each aggregate call
 * invokes every present factory or hook in order and skips absent ones, so the results follow the
 * list's order.
 */
#include "io/technologies.h"

namespace tavorin {

Technologies::Technologies(QList<Technology> technologies)
    : technologies_(std::move(technologies)) {}

// When two technologies list the same type, the earlier one wins and the later is never returned.
const Technology* Technologies::forSource(SourceType type) const {
    for (const Technology& technology : technologies_) {
        for (const SourceKind& kind : technology.sources) {
            if (kind.type == type) {
                return &technology;
            }
        }
    }
    // Null when no technology lists the type.
    return nullptr;
}

const Technology* Technologies::forOutput(OutputType type) const {
    for (const Technology& technology : technologies_) {
        for (const OutputKind& kind : technology.outputs) {
            if (kind.type == type) {
                return &technology;
            }
        }
    }
    return nullptr;
}

const SourceKind* Technologies::sourceKind(SourceType type) const {
    // Goes through `forSource`, so the kind always comes from the same first-matching technology.
    if (const Technology* technology = forSource(type)) {
        for (const SourceKind& kind : technology->sources) {
            if (kind.type == type) {
                return &kind;
            }
        }
    }
    return nullptr;
}

const OutputKind* Technologies::outputKind(OutputType type) const {
    if (const Technology* technology = forOutput(type)) {
        for (const OutputKind& kind : technology->outputs) {
            if (kind.type == type) {
                return &kind;
            }
        }
    }
    // Null when no technology serves the type, or when the matching technology has no kind of that
    // type.
    return nullptr;
}

bool Technologies::hasEngineFor(OutputType type) const {
    const Technology* technology = forOutput(type);
    // A technology may declare an output type without an engine factory; that case counts as
    // having no engine.
    return technology != nullptr && technology->makeOutputEngine != nullptr;
}

std::unique_ptr<CaptureRegistry> Technologies::captureRegistry() const {
    auto registry = std::make_unique<CaptureRegistry>();
    for (const Technology& technology : technologies_) {
        // An empty std::function tests false, so technologies without a capture part add nothing.
        if (technology.makeCaptureBackend) {
            registry->add(technology.makeCaptureBackend());
        }
    }
    return registry;
}

std::unique_ptr<OutputEngineRegistry> Technologies::outputEngines() const {
    auto registry = std::make_unique<OutputEngineRegistry>();
    for (const Technology& technology : technologies_) {
        if (technology.makeOutputEngine) {
            registry->add(technology.makeOutputEngine());
        }
    }
    return registry;
}

std::vector<std::unique_ptr<DiscoveryProvider>> Technologies::discoveryProviders() const {
    std::vector<std::unique_ptr<DiscoveryProvider>> providers;
    for (const Technology& technology : technologies_) {
        if (technology.makeDiscoveryProvider) {
            providers.push_back(technology.makeDiscoveryProvider());
        }
    }
    return providers;
}

// Only the first technology with a frame exchange is used; any later ones are never built.
std::unique_ptr<FrameExchange> Technologies::frameExchange() const {
    for (const Technology& technology : technologies_) {
        if (technology.makeFrameExchange) {
            return technology.makeFrameExchange();
        }
    }
    return nullptr;
}

QList<RuntimeFinding> Technologies::runtimeFindings(const QList<DetectedSource>& detected) const {
    QList<RuntimeFinding> findings;
    for (const Technology& technology : technologies_) {
        if (technology.checkRuntime) {
            // Each hook contributes one finding, in list order.
            findings.append(technology.checkRuntime(detected));
        }
    }
    return findings;
}

QHash<QUuid, BgraFrame> Technologies::stillFrames(
    const QList<Source>& sources, const std::optional<QHash<QUuid, PixelSize>>& shownSizes,
    const WallPanelTable& panels) const {
    QHash<QUuid, BgraFrame> frames;
    for (const Technology& technology : technologies_) {
        if (technology.stillFrames) {
            // When two technologies return a frame for the same id, the later one replaces the
            // earlier, as QHash::insert of a whole hash does.
            frames.insert(technology.stillFrames(sources, shownSizes, panels));
        }
    }
    return frames;
}

QString Technologies::sourceProblem(const Source& source) const {
    for (const Technology& technology : technologies_) {
        if (technology.sourceProblem) {
            // Stops at the first non-empty answer; later technologies are not asked.
            if (QString problem = technology.sourceProblem(source); !problem.isEmpty()) {
                return problem;
            }
        }
    }
    return {};
}

}  // namespace tavorin
