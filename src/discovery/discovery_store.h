#pragma once

#include "discovery/discovery_provider.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QSet>
#include <QTimer>

#include <memory>
#include <optional>
#include <vector>

namespace tavorin {

// The live sources and outputs a project can use, gathered from the providers into two lists
// sorted by name, and refreshed on a timer. It hides the project's own NDI senders and the
// shared-frames servers of Tavorin itself, so that a project is never offered its own outputs
// as inputs. Refreshes run on the main thread; the store never changes a project.
class DiscoveryStore : public QObject {
    Q_OBJECT

public:
    // The interval a document window refreshes at.
    static constexpr double kWindowRefreshSeconds = 2.5;

    // Without providers given, every provider this build has.
    explicit DiscoveryStore(QObject* parent = nullptr);
    explicit DiscoveryStore(std::vector<std::unique_ptr<DiscoveryProvider>> providers,
                            QObject* parent = nullptr);
    ~DiscoveryStore() override;

    // Replaces any running timer by one firing every `seconds`, then refreshes fully at once.
    // Each firing queues one periodic refresh on the main thread.
    void startAutoRefresh(double seconds = kWindowRefreshSeconds);
    void stopAutoRefresh();
    bool isAutoRefreshing() const { return timer_.isActive(); }

    // Collects both lists and the status anew. A refresh asked for while one runs is dropped.
    void refresh(RefreshMode mode);

    const QList<DetectedSource>& detectedSources() const { return detectedSources_; }
    const QList<DetectedOutput>& detectedOutputs() const { return detectedOutputs_; }
    const std::optional<QDateTime>& lastRefresh() const { return lastRefresh_; }
    // The runtimes that are missing, such as "NDI SDK not loaded"; absent when none is.
    const std::optional<QString>& statusMessage() const { return statusMessage_; }

    // The names of the project's NDI outputs; senders published under them are not listed.
    const QSet<QString>& ownNDIOutputNames() const { return ownNDIOutputNames_; }
    void setOwnNDIOutputNames(const QSet<QString>& names) { ownNDIOutputNames_ = names; }

signals:
    // Each is emitted when its value is set by a refresh and differs from the one before.
    void detectedSourcesChanged();
    void detectedOutputsChanged();
    void statusMessageChanged();
    // Every completed refresh.
    void lastRefreshChanged();

private:
    QList<DetectedSource> collectSources() const;
    QList<DetectedOutput> collectOutputs(RefreshMode mode) const;
    std::optional<QString> collectStatus() const;
    bool isOwnOutput(const DetectedSource& source) const;

    std::vector<std::unique_ptr<DiscoveryProvider>> providers_;
    QList<DetectedSource> detectedSources_;
    QList<DetectedOutput> detectedOutputs_;
    std::optional<QDateTime> lastRefresh_;
    std::optional<QString> statusMessage_;
    QSet<QString> ownNDIOutputNames_;
    QTimer timer_;
    bool isRefreshing_ = false;
};

}  // namespace tavorin
