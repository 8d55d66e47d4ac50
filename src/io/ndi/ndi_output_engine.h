#pragma once

#include "outputs/session_output_engine.h"
#include "io/ndi/ndi_loader.h"
#include "io/ndi/ndi_source_names.h"

#include <memory>
#include <optional>

namespace tavorin {

// Sends the live NDI outputs to the network: one NDISender per output, named after it.
class NDIOutputEngine : public SessionOutputEngine {
    Q_OBJECT

public:
    explicit NDIOutputEngine(const NDILoader& library = NDILoader::shared(),
                             QObject* parent = nullptr);

    QString displayName() const override { return QStringLiteral("NDI"); }
    // The NDI source name receivers see the output under, while its sender is open.
    std::optional<QString> sourceNameOf(const QUuid& outputId) const {
        return sourceNames_->of(outputId);
    }

protected:
    std::unique_ptr<OutputSender> makeSender(const Output& output) const override;
    OutputEngineStatus startingStatus(const QUuid& outputId) const override;

private:
    const NDILoader& library_;
    const std::shared_ptr<NDISourceNames> sourceNames_ = std::make_shared<NDISourceNames>();
};

}  // namespace tavorin
