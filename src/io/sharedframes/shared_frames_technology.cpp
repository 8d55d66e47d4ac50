/*
 * Registers Shared Frames as a Technology with one source type and one output type. It adds
 * factories for the Syphon capture backend, output engine and discovery and, unlike SDI, a frame
 * exchange factory. The backend, discovery and exchange are each built new on
 * SyphonLoader::shared() through their default arguments. The runtime check ignores the detected
 * sources and reports sharedFramesFinding for that same loader.
 */
#include "io/sharedframes/shared_frames_technology.h"

#include "io/sharedframes/shared_frames_exchange.h"
#include "io/sharedframes/shared_frames_runtime_finding.h"
#include "io/sharedframes/syphon_capture_backend.h"
#include "io/sharedframes/syphon_discovery.h"
#include "io/sharedframes/syphon_loader.h"
#include "io/sharedframes/syphon_output_engine.h"

namespace tavorin {

Technology sharedFramesTechnology() {
    return {
        .name = QStringLiteral("Shared Frames"),
        .externalIdScheme = QStringLiteral("syphon"),
        .sources = {{SourceType::syphon, QStringLiteral("Syphon"), QStringLiteral("display")}},
        .outputs = {{OutputType::syphonOutput, QStringLiteral("Shared Frames Output"),
                     QStringLiteral("display"), QStringLiteral("app.connected.to.app.below.fill"),
                     QStringLiteral(" Syphon")}},
        .makeCaptureBackend = [] { return std::make_unique<SyphonCaptureBackend>(); },
        .makeOutputEngine = [] { return std::make_unique<SyphonOutputEngine>(); },
        .makeDiscoveryProvider = [] { return std::make_unique<SyphonDiscovery>(); },
        .makeFrameExchange = [] { return std::make_unique<SharedFramesExchange>(); },
        .checkRuntime =
            [](const QList<DetectedSource>&) {
                // The check uses the shared loader, the same one the default-constructed factories
                // use.
                return sharedFramesFinding(SyphonLoader::shared());
            },
    };
}

}  // namespace tavorin
