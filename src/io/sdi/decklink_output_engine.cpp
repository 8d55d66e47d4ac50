/*
 * Gives SessionOutputEngine a DeckLinkSender for each SDI output, all sharing one loader, and the
 * status text shown while an output starts.
 */
#include "io/sdi/decklink_output_engine.h"

#include "io/sdi/decklink_sender.h"

namespace tavorin {

DeckLinkOutputEngine::DeckLinkOutputEngine(const DeckLinkLoader& loader, QObject* parent)
    : SessionOutputEngine(OutputType::sdiOutput, QStringLiteral("com.tavorin.decklink.out."),
                          parent),
      loader_(loader) {}

std::unique_ptr<OutputSender> DeckLinkOutputEngine::makeSender(const Output& /*output*/) const {
    return std::make_unique<DeckLinkSender>(loader_);
}

OutputEngineStatus DeckLinkOutputEngine::startingStatus(const QUuid& outputId) const {
    // When the API is unavailable, the starting status already carries the loader's load error.
    const QString detail =
        loader_.isAvailable()
            ? QStringLiteral("Starting DeckLink output…")
            : loader_.loadError().value_or(QStringLiteral("DeckLink API unavailable"));
    return {outputId, OutputEngineState::starting, detail, std::nullopt, {}};
}

}  // namespace tavorin
