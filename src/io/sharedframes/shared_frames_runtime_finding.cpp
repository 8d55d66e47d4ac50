/*
 * Reports as a runtime finding whether the Shared Frames library loaded. If it did not, the status
 * is missing, with the loader's error and an install hint. Otherwise the loaded path goes into
 * both detail and data, with the status left at its default.
 */
#include "io/sharedframes/shared_frames_runtime_finding.h"

#include "io/sharedframes/syphon_loader.h"

#include <QJsonArray>

namespace tavorin {
namespace {

using Status = RuntimeFinding::Status;

}  // namespace

RuntimeFinding sharedFramesFinding(const SyphonLoader& loader) {
    RuntimeFinding finding{.check = QStringLiteral("sharedFrames"),
                           .title = QStringLiteral("Shared Frames")};
    if (!loader.isAvailable()) {
        finding.status = Status::missing;
        finding.detail = QStringLiteral("the library is not found: %1")
                             .arg(loader.loadError().value_or(QStringLiteral("nothing to load")));
        finding.action = QStringLiteral(
            "Install the tavorin package again (it puts the library in /usr/lib/tavorin), or set "
            "TAVORIN_SYPHON_PATH to the library or its folder.");
        return finding;
    }
    // An available loader with no recorded path gives an empty detail.
    const QString path = loader.loadedPath().value_or(QString());
    finding.detail = path;
    finding.data = {{"path", path}};
    return finding;
}

}  // namespace tavorin
