/*
 * Reports which camera sources discovery found, listing their names in the finding's data and
 * detail, or marks the check missing with advice when there are none.
 */
#include "io/camera/cameras_finding.h"

#include <QJsonArray>

namespace tavorin {

RuntimeFinding camerasFinding(const QList<DetectedSource>& detected) {
    RuntimeFinding finding{.check = QStringLiteral("cameras"), .title = QStringLiteral("Cameras")};
    QStringList names;
    for (const DetectedSource& source : detected) {
        if (source.type == SourceType::camera) {
            names << source.name;
        }
    }
    // The names array is set even when empty, so the data always carries the key.
    finding.data = {{"names", QJsonArray::fromStringList(names)}};
    if (names.isEmpty()) {
        finding.status = RuntimeFinding::Status::missing;
        finding.detail = QStringLiteral("none found");
        finding.action = QStringLiteral(
            "Connect the show's cameras (V4L2 video devices) and check "
            "that you may open them (the video group).");
        return finding;
    }
    finding.detail = names.join(QStringLiteral(", "));
    return finding;
}

}  // namespace tavorin
