#pragma once

#include "outputs/output_sender.h"
#include "io/ndi/ndi_loader.h"

#include <QByteArray>

#include <optional>

namespace tavorin {

// One NDI sender, named after its output and in the output's group, sending BGRA frames at
// 29.97 frames a second through the loaded runtime.
class NDISender : public OutputSender {
public:
    // The status detail while the runtime is missing; where it was looked for goes to the log
    // and to the status's "tried" entry.
    static inline const QString kNDIUnavailable = QStringLiteral("NDI library unavailable");
    // {"tried": the loader's account of every path it tried}, while the runtime is missing.
    static QMap<QString, QString> unavailableInfo(const NDILoader& library);

    explicit NDISender(const NDILoader& library);
    ~NDISender() override;

    Result<QString> open(const Output& output) override;
    QMap<QString, QString> openFailureInfo() const override;
    bool needsReopen(const Output& before, const Output& after) const override;
    void close() override;
    void send(const Frame& frame) override;
    QMap<QString, QString> connectionInfo() override;

private:
    const NDILoader& library_;
    NDISendInstance* sendInstance_ = nullptr;
    // Kept alive while the sender exists.
    QByteArray nameUtf8_;
    std::optional<QByteArray> groupUtf8_;
    bool hasSentFrame_ = false;
};

}  // namespace tavorin
