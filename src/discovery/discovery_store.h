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
// sorted by name, and refreshed on a timer. It hides the sources a provider calls the project's
// own outputs (its NDI senders, the shared-frames servers of Tavorin itself), so that a project
// is never offered its own outputs as inputs. Refreshes run on the main thread; the store never changes a project.
class DiscoveryStore : public QObject {
    Q_OBJECT

public:
    // The interval a document window refreshes at.
    static constexpr double kWindowRefreshSeconds = 2.5;

    // Over the providers given, asked in their order (the built-in ones: src/io/builtin).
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

    // The project's outputs; a source a provider calls one of them is not listed.
    const QList<Output>& ownOutputs() const { return ownOutputs_; }
    void setOwnOutputs(const QList<Output>& outputs) { ownOutputs_ = outputs; }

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

    std::vector<std::unique_ptr<DiscoveryProvider>> providers_;
    QList<DetectedSource> detectedSources_;
    QList<DetectedOutput> detectedOutputs_;
    std::optional<QDateTime> lastRefresh_;
    std::optional<QString> statusMessage_;
    QList<Output> ownOutputs_;
    QTimer timer_;
    bool isRefreshing_ = false;
};

}  // namespace tavorin
