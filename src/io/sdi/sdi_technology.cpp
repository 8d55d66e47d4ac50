/*
 * Registers SDI as a Technology: its source and output types with their labels and icon names, and
 * factories for the DeckLink capture backend, output engine and discovery. It also supplies a
 * runtime check. The check ignores the detected sources it receives and reports through
 * sdiFinding, reading TAVORIN_DECKLINK_DRIVER and the simulated driver path again on each call.
 */
#include "io/sdi/sdi_technology.h"

#include "io/sdi/decklink_capture_backend.h"
#include "io/sdi/decklink_discovery.h"
#include "io/sdi/decklink_loader.h"
#include "io/sdi/decklink_output_engine.h"
#include "io/sdi/sdi_runtime_finding.h"

namespace tavorin {

Technology sdiTechnology() {
    return {
        .name = QStringLiteral("SDI"),
        .externalIdScheme = QStringLiteral("decklink"),
        .sources = {{SourceType::decklink, QStringLiteral("DeckLink"),
                     QStringLiteral("rectangle.connected.to.line.below")}},
        .outputs = {{OutputType::sdiOutput, QStringLiteral("SDI Output (Beta)"),
                     QStringLiteral("cable.connector.horizontal"),
                     QStringLiteral("cable.connector"), QStringLiteral(" SDI")}},
        .makeCaptureBackend = [] { return std::make_unique<DeckLinkCaptureBackend>(); },
        .makeOutputEngine = [] { return std::make_unique<DeckLinkOutputEngine>(); },
        .makeDiscoveryProvider = [] { return std::make_unique<DeckLinkDiscovery>(); },
        .checkRuntime =
            [](const QList<DetectedSource>&) {
                // The finding describes the state of this shared loader, not of a new one.
                return sdiFinding(DeckLinkLoader::shared(),
                                  qEnvironmentVariable("TAVORIN_DECKLINK_DRIVER"),
                                  simulatedDriverPath());
            },
    };
}

}  // namespace tavorin
