#pragma once

#include "outputs/output_sender.h"
#include "io/ndi/ndi_loader.h"
#include "io/ndi/ndi_source_names.h"

#include <QByteArray>

#include <memory>
#include <optional>

namespace tavorin {

// One NDI sender, named after its output and in the output's group, sending BGRA frames at
// 29.97 frames a second through the loaded runtime. Each frame's timestamp is the time of the
// tick it was composited for, in 100 ns units since the Unix epoch (NDI's convention). While
// open, its source name as receivers see it is in `sourceNames` (when given).
class NDISender : public OutputSender {
public:
    // The status detail while the runtime is missing; where it was looked for goes to the log
    // and to the status's "tried" entry.
    static inline const QString kNDIUnavailable = QStringLiteral("NDI library unavailable");
    // {"tried": the loader's account of every path it tried}, while the runtime is missing.
    static QMap<QString, QString> unavailableInfo(const NDILoader& library);

    explicit NDISender(const NDILoader& library,
                       std::shared_ptr<NDISourceNames> sourceNames = nullptr);
    ~NDISender() override;

    Result<QString> open(const Output& output) override;
    QMap<QString, QString> openFailureInfo() const override;
    bool needsReopen(const Output& before, const Output& after) const override;
    void close() override;
    // Stamped with the current time.
    void send(const Frame& frame) override;
    void sendForTick(const Frame& frame, std::chrono::system_clock::time_point tickTime) override;
    QMap<QString, QString> connectionInfo() override;

    // The full name the runtime gives a sender of that name, "HOST (name)" with the machine's
    // name in capitals when it does not say.
    static QString sourceName(const NDILoader& library, NDISendInstance* instance,
                              const QString& senderName);

private:
    const NDILoader& library_;
    const std::shared_ptr<NDISourceNames> sourceNames_;
    QUuid outputId_;
    NDISendInstance* sendInstance_ = nullptr;
    // Kept alive while the sender exists.
    QByteArray nameUtf8_;
    std::optional<QByteArray> groupUtf8_;
    bool hasSentFrame_ = false;
};

}  // namespace tavorin
