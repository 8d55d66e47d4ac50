#pragma once

#include "capture/capture_backend.h"
#include "discovery/discovery_provider.h"
#include "io/frame_exchange.h"
#include "io/runtime_finding.h"
#include "model/detected_source.h"
#include "model/enums.h"
#include "model/source.h"
#include "outputs/output_engine.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

namespace tavorin {

// How the views show sources of one type.
struct SourceKind {
    SourceType type = SourceType::placeholder;
    QString word;    // the type in a mapping's texts: "NDI"
    QString symbol;  // its symbol in the workspace's rows
};

// How the views show outputs of one type.
struct OutputKind {
    OutputType type = OutputType::ndiOutput;
    QString label;       // the type as a status: "NDI Output"
    QString symbol;      // its symbol in the workspace's rows
    QString cardSymbol;  // its symbol on status cards and in the add-output menu
    QString menuWord;    // its entry in the add-output menu; empty when it cannot be added there
};

// One video technology (NDI, Shared Frames, SDI, cameras, placeholder patterns, displays): what
// it serves and the factories of its parts. Everything above the technologies' folders reaches a
// technology only through its descriptor and the registries made from the descriptors.
struct Technology {
    QString name;              // "NDI"
    QString externalIdScheme;  // "ndi" in "ndi:STUDIO (Cam 1)"; empty when it has none
    QList<SourceKind> sources;
    QList<OutputKind> outputs;

    // Each absent when the technology has no such part.
    std::function<std::unique_ptr<CaptureBackend>()> makeCaptureBackend;
    std::function<std::unique_ptr<OutputEngine>()> makeOutputEngine;
    std::function<std::unique_ptr<DiscoveryProvider>()> makeDiscoveryProvider;
    // Pictures shared with other programs of this machine (`tavorin-cli frames`).
    std::function<std::unique_ptr<FrameExchange>()> makeFrameExchange;
    // What `doctor` says of its runtime, given every source discovery found.
    std::function<RuntimeFinding(const QList<DetectedSource>& detected)> checkRuntime;
    // The pictures of its sources among `sources` drawn at once, without live capture: at
    // their own size, or as they would be drawn at the sizes shown.
    // Wall test cards draw their `panels`.
    std::function<QHash<QUuid, BgraFrame>(const QList<Source>& sources,
                                          const std::optional<QHash<QUuid, PixelSize>>& shownSizes,
                                          const WallPanelTable& panels)>
        stillFrames;
    // Why `source` cannot show its own picture; empty when it can.
    std::function<QString(const Source& source)> sourceProblem;
};

}  // namespace tavorin
