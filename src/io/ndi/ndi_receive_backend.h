#pragma once

#include "capture/capture_backend.h"
#include "io/ndi/ndi_receiver.h"

#include <QHash>

namespace tavorin {

// Serves NDI sources with live pictures: each open source gets a receiver on its own thread,
// connected to the NDI name in its external id ("ndi:" at its start removed) or, without one,
// to the source's name. Until the first frame, or when the runtime cannot receive, the source has no
// picture.
class NDIReceiveBackend : public CaptureBackend {
public:
    // Without a loader given, the process-wide one, loaded when the first source opens.
    explicit NDIReceiveBackend(const NDILoader* loader = nullptr);

    // The NDI name a source is received from.
    static QString ndiNameOf(const Source& source);

    QList<SourceType> sourceTypes() const override { return {SourceType::ndi}; }
    void open(const Source& source, std::shared_ptr<FrameSlot> slot) override;
    void update(const Source& source) override;
    void close(const QUuid& sourceId) override;
    void closeAll(const QList<QUuid>& sourceIds) override;

private:
    struct OpenSource {
        QString ndiName;
        std::shared_ptr<FrameSlot> slot;
        std::shared_ptr<NDIReceiver> receiver;
    };

    const NDILoader* loader_;
    QHash<QUuid, OpenSource> openSources_;
};

}  // namespace tavorin
