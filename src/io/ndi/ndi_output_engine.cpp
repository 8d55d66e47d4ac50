/*
 * Runs NDI outputs through the session engine under the "com.tavorin.ndi." prefix. Each output
 * gets an NDISender built over the same loader and the engine's source names.
 */
#include "io/ndi/ndi_output_engine.h"

#include "io/ndi/ndi_sender.h"

namespace tavorin {

NDIOutputEngine::NDIOutputEngine(const NDILoader& library, QObject* parent)
    : SessionOutputEngine(OutputType::ndiOutput, QStringLiteral("com.tavorin.ndi."), parent),
      library_(library) {}

std::unique_ptr<OutputSender> NDIOutputEngine::makeSender(const Output& /*output*/) const {
    // The output itself is not used; every sender shares the loader and the source-name table.
    return std::make_unique<NDISender>(library_, sourceNames_);
}

OutputEngineStatus NDIOutputEngine::startingStatus(const QUuid& outputId) const {
    const QString detail = library_.isAvailable() ? QStringLiteral("Starting NDI sender…")
                                                  : NDISender::kNDIUnavailable;
    QMap<QString, QString> info = NDISender::unavailableInfo(library_);
    // When a library loaded, its path is added to what unavailableInfo reports.
    if (library_.loadedPath()) {
        info.insert(QStringLiteral("path"), *library_.loadedPath());
    }
    return {outputId, OutputEngineState::starting, detail, std::nullopt, info};
}

}  // namespace tavorin
