/*
 * Builds the runtime report from the loader's state. A missing runtime yields the paths searched
 * and the load error. A runtime that can send but not receive yields a warning. Otherwise the
 * report gives the loaded path and version.
 */
#include "io/ndi/ndi_runtime_finding.h"

#include "io/ndi/ndi_loader.h"

#include <QJsonArray>

namespace tavorin {
namespace {

using Status = RuntimeFinding::Status;

QJsonArray jsonStrings(const QStringList& texts) {
    return QJsonArray::fromStringList(texts);
}

}  // namespace

RuntimeFinding ndiFinding(const NDILoader& loader, const QStringList& candidates) {
    // Status is set only for the missing and warning cases; a usable runtime keeps the record's
    // default.
    RuntimeFinding finding{.check = QStringLiteral("ndi"), .title = QStringLiteral("NDI runtime")};
    if (!loader.isAvailable()) {
        finding.status = Status::missing;
        finding.detail =
            QStringLiteral("not found; looked for %1").arg(candidates.join(QStringLiteral(", ")));
        finding.action = QStringLiteral(
            "Install the NDI runtime (libndi.so.6, from https://ndi.video/tools/) in one of "
            "those places, or set TAVORIN_NDI_LIB_PATH to its file.");
        finding.data = {{"searched", jsonStrings(candidates)}};
        // The error entry is added only when the loader gave one.
        if (loader.loadError()) {
            finding.data.insert(QStringLiteral("error"), *loader.loadError());
        }
        return finding;
    }
    const QString path = loader.loadedPath().value_or(QString());
    const std::optional<QString> version = loader.version();
    // With no version told and path "libndi.so.6", detail reads "version not told, libndi.so.6".
    finding.detail =
        QStringLiteral("%1, %2").arg(version.value_or(QStringLiteral("version not told")), path);
    finding.data = {{"path", path}, {"canReceive", loader.canReceive()}};
    if (version) {
        finding.data.insert(QStringLiteral("version"), *version);
    }
    // The warning extends the detail already built instead of replacing it.
    if (!loader.canReceive()) {
        finding.status = Status::warning;
        finding.detail += QStringLiteral(
            "; it sends but cannot receive, so NDI sources show no "
            "picture");
        finding.action = QStringLiteral("Install a full NDI runtime (version 5 or later).");
    }
    return finding;
}

}  // namespace tavorin
