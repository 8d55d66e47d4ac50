#pragma once

#include "outputs/session_output_engine.h"
#include "io/ndi/ndi_loader.h"

namespace tavorin {

// Sends the live NDI outputs to the network: one NDISender per output, named after it.
class NDIOutputEngine : public SessionOutputEngine {
    Q_OBJECT

public:
    explicit NDIOutputEngine(const NDILoader& library = NDILoader::shared(),
                             QObject* parent = nullptr);

    QString displayName() const override { return QStringLiteral("NDI"); }

protected:
    std::unique_ptr<OutputSender> makeSender(const Output& output) const override;
    OutputEngineStatus startingStatus(const QUuid& outputId) const override;

private:
    const NDILoader& library_;
};

}  // namespace tavorin
