#pragma once

#include "discovery/discovery_provider.h"

#include <functional>

namespace tavorin {

// The connected displays, numbered from 1 in the platform's order, with their size in device
// pixels: "Display 2", device "display:2" (what a native output names to be shown there), port
// the screen's own name ("HDMI-1").
class DisplayDiscovery : public DiscoveryProvider {
public:
    struct Display {
        QString name;
        PixelSize size;
    };
    using DisplayList = std::function<QList<Display>()>;

    // The screens of the running GUI application; none without one, and none on the
    // off-screen platforms, whose screen is no display.
    static QList<Display> systemDisplays();

    explicit DisplayDiscovery(DisplayList listDisplays = systemDisplays);

    QList<DetectedOutput> outputs(RefreshMode mode) override;

private:
    DisplayList listDisplays_;
};

}  // namespace tavorin
