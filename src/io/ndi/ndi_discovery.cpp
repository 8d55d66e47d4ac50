/*
 * Turns the NDI runtime's finder into detected sources and offers one local output. The finder is
 * made lazily by sources() and destroyed with the provider. Each query first checks the loader, so
 * without the runtime the lists come back empty and missingRuntime says why.
 */
#include "io/ndi/ndi_discovery.h"

#include "model/external_id.h"

#include <algorithm>

namespace tavorin {

NDIDiscovery::NDIDiscovery(const NDILoader& loader) : loader_(loader) {}

NDIDiscovery::~NDIDiscovery() {
    // findDestroy is tested on its own because isAvailable does not require it.
    if (finder_ != nullptr && loader_.functions().findDestroy != nullptr) {
        loader_.functions().findDestroy(finder_);
    }
}

QList<DetectedSource> NDIDiscovery::sources() {
    if (!ensureFinder()) {
        return {};
    }
    std::uint32_t count = 0;
    // A null array or a zero count yields no sources. Names are copied out of the records at once.
    const NDISourceRecord* records = loader_.functions().findGet(finder_, &count);
    QList<DetectedSource> sources;
    for (std::uint32_t i = 0; records != nullptr && i < count; ++i) {
        // The name is the source's identity, since its external id is built from it, so a record
        // without one is skipped.
        if (records[i].name == nullptr) {
            continue;
        }
        const QString name = QString::fromUtf8(records[i].name);
        sources.append({
            .id = ExternalId::make(u"ndi", name),
            .name = name,
            .type = SourceType::ndi,
            .provider = SourceProvider{.appName = QStringLiteral("NDI")},
        });
    }
    return sources;
}

QList<DetectedOutput> NDIDiscovery::outputs(RefreshMode) {
    if (!loader_.isAvailable()) {
        return {};
    }
    // A single fixed output whose id is made from "local", so it stays the same across refreshes.
    return {{
        .id = ExternalId::make(u"ndi", QStringLiteral("local")),
        .name = QStringLiteral("NDI Output (Local)"),
        .type = OutputType::ndiOutput,
        .group = QStringLiteral("NDI"),
        .device = QStringLiteral("NDI"),
    }};
}

std::optional<QString> NDIDiscovery::missingRuntime() const {
    if (loader_.isAvailable()) {
        return std::nullopt;
    }
    return QStringLiteral("NDI SDK not loaded");
}

// A finder that cannot be created now is tried again at the next refresh.
bool NDIDiscovery::ensureFinder() {
    if (!loader_.isAvailable()) {
        return false;
    }
    if (finder_ == nullptr) {
        const NDIFindCreateRecord settings{.showLocalSources = true};
        // showLocalSources lets senders on this machine appear, including the project's own;
        // isOwnOutput is what tells those apart.
        finder_ = loader_.functions().findCreate(&settings);
    }
    return finder_ != nullptr;
}

// NDI full names are the machine's name followed by the sender's name in parentheses.
bool NDIDiscovery::isOwnOutput(const DetectedSource& source,
                               const QList<Output>& ownOutputs) const {
    return std::any_of(ownOutputs.cbegin(), ownOutputs.cend(), [&](const Output& output) {
        // Example: an NDI output named Main matches the source "STUDIO (main)", because "(Main)"
        // is searched for ignoring case. Outputs of other types never match.
        return output.type == OutputType::ndiOutput &&
               source.name.contains(QStringLiteral("(") + output.name + QStringLiteral(")"),
                                    Qt::CaseInsensitive);
    });
}

}  // namespace tavorin
