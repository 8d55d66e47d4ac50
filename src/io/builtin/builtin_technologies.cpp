/*
 * Builds the program's list of technologies once and hands out capture registries drawn from it;
 * the user token source goes straight on to the node token store.
 */
#include "io/builtin/builtin_technologies.h"

#include "io/camera/camera_technology.h"
#include "io/display/display_technology.h"
#include "io/node/node_technology.h"
#include "io/node/node_token.h"
#include "io/placeholder/placeholder_technology.h"
#include "io/placeholder/synthetic_capture_backend.h"
#include "io/sdi/sdi_technology.h"
#include "io/sharedframes/shared_frames_technology.h"

namespace tavorin {

const Technologies& builtinTechnologies() {
    // A function-local static, so the list is built on the first call and every later call returns
    // the same object.
    static const Technologies technologies(
        {ndiTechnologyWithNodes(), sharedFramesTechnology(), sdiTechnology(), cameraTechnology(),
         displayTechnology(), nodeTechnology(), placeholderTechnology()});
    return technologies;
}

void installUserTokenSource(std::function<Result<QString>()> source) {
    setUserTokenSource(std::move(source));
}

std::unique_ptr<CaptureRegistry> builtinCaptureWithSyntheticSources(const QSet<QUuid>& sourceIds) {
    std::unique_ptr<CaptureRegistry> registry = builtinTechnologies().captureRegistry();
    registry->addForSources(std::make_unique<SyntheticCaptureBackend>(), sourceIds);
    return registry;
}

}  // namespace tavorin
