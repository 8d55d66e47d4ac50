#pragma once

#include "model/detected_output.h"
#include "model/detected_source.h"
#include "model/output.h"

#include <QList>
#include <QString>

#include <optional>

namespace tavorin {

// `full` is the refresh made when auto-refresh starts; only it lists the outputs whose
// enumeration is costly (a card's outputs). Timer firings make `periodic` refreshes.
enum class RefreshMode { periodic, full };

// One kind of live source or output the machine offers (NDI senders, cameras, displays, shared
// frames, cards). Every call is made on the main thread during a refresh and must return
// without waiting on the network or a device: a refresh runs in the window's event loop.
//
// A new provider plugs in by implementing this interface and being made by its technology's
// descriptor (src/io).
class DiscoveryProvider {
public:
    virtual ~DiscoveryProvider() = default;

    // The sources found now.
    virtual QList<DetectedSource> sources() { return {}; }
    // The outputs found now, for a refresh of that mode.
    virtual QList<DetectedOutput> outputs(RefreshMode mode) {
        (void)mode;
        return {};
    }
    // Whether `source`, which this provider found, is an output of this program (one of
    // `ownOutputs`, the project's outputs), which a project is never offered as an input.
    virtual bool isOwnOutput(const DetectedSource& source, const QList<Output>& ownOutputs) const {
        (void)source;
        (void)ownOutputs;
        return false;
    }
    // Why this provider cannot find anything ("NDI SDK not loaded"); absent when its runtime
    // is there.
    virtual std::optional<QString> missingRuntime() const { return std::nullopt; }
};

}  // namespace tavorin
