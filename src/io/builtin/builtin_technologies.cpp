#include "io/builtin/builtin_technologies.h"

#include "io/camera/camera_technology.h"
#include "io/display/display_technology.h"
#include "io/ndi/ndi_technology.h"
#include "io/placeholder/placeholder_technology.h"
#include "io/placeholder/synthetic_capture_backend.h"
#include "io/sdi/sdi_technology.h"
#include "io/sharedframes/shared_frames_technology.h"

namespace tavorin {

const Technologies& builtinTechnologies() {
    static const Technologies technologies({ndiTechnology(), sharedFramesTechnology(),
                                            sdiTechnology(), cameraTechnology(),
                                            displayTechnology(), placeholderTechnology()});
    return technologies;
}

std::unique_ptr<CaptureRegistry> builtinCaptureWithSyntheticSources(const QSet<QUuid>& sourceIds) {
    std::unique_ptr<CaptureRegistry> registry = builtinTechnologies().captureRegistry();
    registry->addForSources(std::make_unique<SyntheticCaptureBackend>(), sourceIds);
    return registry;
}

}  // namespace tavorin
