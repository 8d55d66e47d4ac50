#pragma once

#include "outputs/session_output_engine.h"
#include "io/sharedframes/syphon_loader.h"

namespace tavorin {

// Publishes the live Shared Frames outputs to other programs of this user: one server per
// output, named after it.
class SyphonOutputEngine : public SessionOutputEngine {
    Q_OBJECT

public:
    explicit SyphonOutputEngine(const SyphonLoader& library = SyphonLoader::shared(),
                                QObject* parent = nullptr);

    QString displayName() const override { return QStringLiteral("Shared Frames"); }

protected:
    std::unique_ptr<OutputSender> makeSender(const Output& output) const override;
    OutputEngineStatus startingStatus(const QUuid& outputId) const override;
    std::optional<OutputEngineStatus> stoppedStatus(const QUuid& outputId) const override;

private:
    const SyphonLoader& library_;
};

}  // namespace tavorin
