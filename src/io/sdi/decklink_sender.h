#pragma once

#include "outputs/output_sender.h"
#include "io/sdi/decklink_loader.h"

#include <cstdint>

struct DLBridgeOutput;

namespace tavorin {

// One SDI card output, opened through the card-driver bridge in the display
// mode that fits the output's resolution and frame rate, showing each frame
// synchronously.
class DeckLinkSender : public OutputSender {
public:
    explicit DeckLinkSender(const DeckLinkLoader& loader);
    ~DeckLinkSender() override;

    Result<QString> open(const Output& output) override;
    bool needsReopen(const Output& before, const Output& after) const override;
    void close() override;
    void send(const Frame& frame) override;
    bool lastSendSucceeded() const override { return lastSendSucceeded_; }
    QString lastSendFailure() const override { return lastSendFailure_; }
    QMap<QString, QString> connectionInfo() override { return {}; }

    // The output's device, or "DeckLink" when it names none.
    static QString deviceName(const Output& output);
    static std::uint32_t displayMode(const Output& output);

private:
    const DeckLinkLoader& loader_;
    DLBridgeOutput* handle_ = nullptr;
    bool hasSentFrame_ = false;
    bool lastSendSucceeded_ = true;
    QString lastSendFailure_;
};

}  // namespace tavorin
