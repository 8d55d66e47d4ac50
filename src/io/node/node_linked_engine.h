#pragma once

#include "io/ndi/ndi_output_engine.h"
#include "io/node/node_link.h"

#include <map>
#include <memory>

namespace tavorin {

class NodeDirectory;

// The NDI engine with display nodes: every output is sent by the NDI engine as before, and each
// enabled live NDI output whose device is "node:NAME" and port "Screen N" also gets a NodeLink
// that puts its stream on that node's screen. Their statuses are the NDI engine's, with the
// node's figures added ("node" in info and figures) and shown as failed while the node is not
// answering or refuses.
class NodeLinkedEngine : public OutputEngine {
    Q_OBJECT

public:
    // `directory` is the process's (NodeDirectory::shared()) when not given, made when the first
    // node output starts.
    explicit NodeLinkedEngine(std::unique_ptr<NDIOutputEngine> ndi,
                              std::shared_ptr<NodeDirectory> directory = nullptr,
                              QObject* parent = nullptr);
    ~NodeLinkedEngine() override;

    OutputType outputType() const override { return ndi_->outputType(); }
    QString displayName() const override { return ndi_->displayName(); }
    void syncWithContext(const QList<Output>& outputs,
                         const std::optional<OutputRenderContext>& context) override;
    void updateRenderContext(const OutputRenderContext& context) override;
    void stop(const QUuid& outputId) override;
    void stopAll() override;
    const QHash<QUuid, OutputEngineStatus>& statusByOutputId() const override {
        return statusByOutputId_;
    }
    QHash<QUuid, OutputFrameStats::Snapshot> frameStatsByOutputId() const override;
    void shareComposites(const std::shared_ptr<CompositeFrameCache>& composites) override;

private:
    void linkNodeOutputs(const QList<Output>& outputs);
    void unlink(const QUuid& outputId);
    void mergeStatuses();

    const std::unique_ptr<NDIOutputEngine> ndi_;
    std::shared_ptr<NodeDirectory> directory_;
    std::map<QUuid, std::unique_ptr<NodeLink>> links_;
    QHash<QUuid, OutputEngineStatus> statusByOutputId_;
};

}  // namespace tavorin
