#pragma once

#include "outputs/output_sender.h"
#include "io/sharedframes/syphon_loader.h"
#include "io/sharedframes/syphon_server.h"

#include <memory>

namespace tavorin {

// One Shared Frames server, named after its output, publishing the output's BGRA frames.
// Renaming the output renames the server in place, so attached clients stay attached: a
// closed sender keeps its server until it is opened again (under the new name) or destroyed.
class SyphonSender : public OutputSender {
public:
    explicit SyphonSender(const SyphonLoader& library);

    Result<QString> open(const Output& output) override;
    bool needsReopen(const Output& before, const Output& after) const override;
    void close() override;
    void send(const Frame& frame) override;
    bool lastSendSucceeded() const override { return !publishError_; }
    QString lastSendFailure() const override;
    QMap<QString, QString> connectionInfo() override;
    bool reportsCanvas() const override { return true; }

private:
    bool isServerVisible() const;

    const SyphonLoader& library_;
    std::unique_ptr<SyphonServer> server_;
    bool isOpen_ = false;
    bool loggedFirstFrame_ = false;
    std::optional<QString> publishError_;  // why the last frame was not published
};

}  // namespace tavorin
