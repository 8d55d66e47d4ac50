#include "discovery/discovery_store.h"

#include <QCollator>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace tavorin {
namespace {

const QString kStatusSeparator = QStringLiteral(" \u00b7 ");

// By name, ignoring case, in the user's locale; entries with equal names keep their order.
template <typename Record>
void sortByName(QList<Record>& records) {
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(records.begin(), records.end(), [&](const Record& a, const Record& b) {
        return collator.compare(a.name, b.name) < 0;
    });
}

}  // namespace

DiscoveryStore::DiscoveryStore(std::vector<std::unique_ptr<DiscoveryProvider>> providers,
                               QObject* parent)
    : QObject(parent), providers_(std::move(providers)) {
    connect(
        &timer_, &QTimer::timeout, this, [this] { refresh(RefreshMode::periodic); },
        Qt::QueuedConnection);
}

DiscoveryStore::~DiscoveryStore() = default;

void DiscoveryStore::startAutoRefresh(double seconds) {
    timer_.stop();
    timer_.start(std::max(1, int(std::lround(seconds * 1000.0))));
    refresh(RefreshMode::full);
}

void DiscoveryStore::stopAutoRefresh() {
    timer_.stop();
}

void DiscoveryStore::refresh(RefreshMode mode) {
    if (isRefreshing_) {
        return;
    }
    isRefreshing_ = true;
    QList<DetectedSource> sources = collectSources();
    if (sources != detectedSources_) {
        detectedSources_ = std::move(sources);
        emit detectedSourcesChanged();
    }
    QList<DetectedOutput> outputs = collectOutputs(mode);
    if (outputs != detectedOutputs_) {
        detectedOutputs_ = std::move(outputs);
        emit detectedOutputsChanged();
    }
    lastRefresh_ = QDateTime::currentDateTimeUtc();
    emit lastRefreshChanged();
    std::optional<QString> status = collectStatus();
    if (status != statusMessage_) {
        statusMessage_ = std::move(status);
        emit statusMessageChanged();
    }
    isRefreshing_ = false;
}

QList<DetectedSource> DiscoveryStore::collectSources() const {
    QList<DetectedSource> sources;
    for (const auto& provider : providers_) {
        for (const DetectedSource& source : provider->sources()) {
            if (!provider->isOwnOutput(source, ownOutputs_)) {
                sources.append(source);
            }
        }
    }
    sortByName(sources);
    return sources;
}

QList<DetectedOutput> DiscoveryStore::collectOutputs(RefreshMode mode) const {
    QList<DetectedOutput> outputs;
    for (const auto& provider : providers_) {
        outputs.append(provider->outputs(mode));
    }
    sortByName(outputs);
    return outputs;
}

std::optional<QString> DiscoveryStore::collectStatus() const {
    QStringList missing;
    for (const auto& provider : providers_) {
        if (std::optional<QString> item = provider->missingRuntime()) {
            missing.append(*item);
        }
    }
    return missing.isEmpty() ? std::nullopt : std::optional(missing.join(kStatusSeparator));
}

}  // namespace tavorin
