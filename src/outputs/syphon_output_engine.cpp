/*
 * Syphon engine: each session gets a SyphonSender built on the loaded library, its threads are
 * named with the "com.tavorin.syphon." prefix, and a new output starts with an error status if the
 * library is not available.
 */
#include "outputs/syphon_output_engine.h"

#include "outputs/syphon_sender.h"

namespace tavorin {

SyphonOutputEngine::SyphonOutputEngine(const SyphonLoader& library, QObject* parent)
    : SessionOutputEngine(OutputType::syphonOutput, QStringLiteral("com.tavorin.syphon."),
                          parent),
      library_(library) {}

std::unique_ptr<OutputSender> SyphonOutputEngine::makeSender() const {
    return std::make_unique<SyphonSender>(library_);
}

// Without the library every live output shows why, from the start.
OutputEngineStatus SyphonOutputEngine::startingStatus(const QUuid& outputId) const {
    if (!library_.isAvailable()) {
        // The fallback text is used when the library gives no load error of its own.
        return {outputId, OutputEngineState::error,
                library_.loadError().value_or(QStringLiteral("Shared Frames library not loaded.")),
                std::nullopt, {}};
    }
    return {outputId, OutputEngineState::starting, QStringLiteral("Starting Shared Frames server…"),
            std::nullopt, {}};
}

}  // namespace tavorin
