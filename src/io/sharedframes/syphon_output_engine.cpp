#include "io/sharedframes/syphon_output_engine.h"

#include "io/sharedframes/syphon_sender.h"

namespace tavorin {
namespace {

// A server to which nothing is routed publishes a 0.1 grey: red, green and blue 26 of 255.
constexpr QRgb kNothingRoutedGrey = qRgba(26, 26, 26, 255);

}  // namespace

SyphonOutputEngine::SyphonOutputEngine(const SyphonLoader& library, QObject* parent)
    : SessionOutputEngine(OutputType::syphonOutput, QStringLiteral("com.tavorin.syphon."),
                          parent, kNothingRoutedGrey),
      library_(library) {}

std::unique_ptr<OutputSender> SyphonOutputEngine::makeSender(const Output& /*output*/) const {
    return std::make_unique<SyphonSender>(library_);
}

// Without the library every live output shows why, from the start.
OutputEngineStatus SyphonOutputEngine::startingStatus(const QUuid& outputId) const {
    if (!library_.isAvailable()) {
        return {outputId, OutputEngineState::error,
                library_.loadError().value_or(QStringLiteral("Shared Frames library not loaded.")),
                std::nullopt, {}};
    }
    return {outputId, OutputEngineState::starting, QStringLiteral("Starting Shared Frames server…"),
            std::nullopt, {}};
}

// A server that stops says so before its status goes.
std::optional<OutputEngineStatus> SyphonOutputEngine::stoppedStatus(const QUuid& outputId) const {
    return OutputEngineStatus{outputId, OutputEngineState::stopped, QStringLiteral("Stopped"),
                              std::nullopt, {}};
}

}  // namespace tavorin
