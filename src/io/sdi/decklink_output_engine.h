#pragma once

#include "outputs/session_output_engine.h"
#include "io/sdi/decklink_loader.h"

namespace tavorin {

// Plays the live SDI outputs out of SDI cards: one DeckLinkSender per output.
class DeckLinkOutputEngine : public SessionOutputEngine {
    Q_OBJECT

public:
    explicit DeckLinkOutputEngine(const DeckLinkLoader& loader = DeckLinkLoader::shared(),
                                  QObject* parent = nullptr);

    QString displayName() const override { return QStringLiteral("SDI"); }

protected:
    std::unique_ptr<OutputSender> makeSender(const Output& output) const override;
    OutputEngineStatus startingStatus(const QUuid& outputId) const override;

private:
    const DeckLinkLoader& loader_;
};

}  // namespace tavorin
