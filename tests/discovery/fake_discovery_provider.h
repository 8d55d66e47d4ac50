#pragma once

// A discovery provider whose lists a test sets, standing in for a runtime or a device family.

#include "discovery/discovery_provider.h"

#include <memory>

namespace tavorin::testing {

struct FakeDiscoveryState {
    QList<DetectedSource> sources;
    QList<DetectedOutput> outputs;
    QList<DetectedOutput> fullRefreshOutputs;  // listed only by full refreshes
    std::optional<QString> missingRuntime;
    QStringList ownOutputNames;  // sources of these names are outputs of this program
    int sourceQueries = 0;
};

class FakeDiscoveryProvider : public DiscoveryProvider {
public:
    explicit FakeDiscoveryProvider(std::shared_ptr<FakeDiscoveryState> state)
        : state_(std::move(state)) {}

    QList<DetectedSource> sources() override {
        ++state_->sourceQueries;
        return state_->sources;
    }
    QList<DetectedOutput> outputs(RefreshMode mode) override {
        return mode == RefreshMode::full ? state_->outputs + state_->fullRefreshOutputs
                                         : state_->outputs;
    }
    std::optional<QString> missingRuntime() const override { return state_->missingRuntime; }
    bool isOwnOutput(const DetectedSource& source, const QList<Output>& ownOutputs) const override {
        (void)ownOutputs;
        return state_->ownOutputNames.contains(source.name);
    }

private:
    std::shared_ptr<FakeDiscoveryState> state_;
};

}  // namespace tavorin::testing
