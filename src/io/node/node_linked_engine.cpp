/*
 * Wraps an NDI output engine so that every call passes through to it, while each enabled live NDI
 * output aimed at a node screen also gets a NodeLink, held in links_ by output id. syncWithContext
 * forwards to the NDI engine first, then rebuilds the links from the outputs, then merges
 * statuses; stop and stopAll drop links the same way. mergeStatuses starts from the NDI engine's
 * statuses and adds each link's report. It runs whenever the NDI engine or any link signals a
 * change, and emits only when the merged table differs from the last one.
 */
#include "io/node/node_linked_engine.h"

#include "io/node/node_directory.h"

namespace tavorin {
namespace {

// Only these outputs keep a link, so an output that becomes disabled or not live loses its link on
// the next sync.
bool isSent(const Output& output) {
    return output.type == OutputType::ndiOutput && output.isEnabled && output.isLive;
}

}  // namespace

NodeLinkedEngine::NodeLinkedEngine(std::unique_ptr<NDIOutputEngine> ndi,
                                   std::shared_ptr<NodeDirectory> directory, QObject* parent)
    : OutputEngine(parent), ndi_(std::move(ndi)), directory_(std::move(directory)) {
    // NDI status changes re-run the merge, so node entries stay attached to the NDI engine's
    // latest statuses.
    connect(ndi_.get(), &OutputEngine::statusByOutputIdChanged, this,
            &NodeLinkedEngine::mergeStatuses);
}

// The links go first: their withdrawals leave through the directory, which they keep alive.
NodeLinkedEngine::~NodeLinkedEngine() {
    links_.clear();
}

void NodeLinkedEngine::syncWithContext(const QList<Output>& outputs,
                                       const std::optional<OutputRenderContext>& context) {
    ndi_->syncWithContext(outputs, context);
    linkNodeOutputs(outputs);
    mergeStatuses();
}

void NodeLinkedEngine::updateRenderContext(const OutputRenderContext& context) {
    ndi_->updateRenderContext(context);
}

void NodeLinkedEngine::stop(const QUuid& outputId) {
    ndi_->stop(outputId);
    unlink(outputId);
    mergeStatuses();
}

void NodeLinkedEngine::stopAll() {
    ndi_->stopAll();
    links_.clear();
    mergeStatuses();
}

QHash<QUuid, OutputFrameStats::Snapshot> NodeLinkedEngine::frameStatsByOutputId() const {
    return ndi_->frameStatsByOutputId();
}

void NodeLinkedEngine::shareComposites(const std::shared_ptr<CompositeFrameCache>& composites) {
    ndi_->shareComposites(composites);
}

// An output whose node or screen changed gets a new link: the old one withdraws its assignment.
void NodeLinkedEngine::linkNodeOutputs(const QList<Output>& outputs) {
    std::map<QUuid, NodeOutputTarget> wanted;
    for (const Output& output : outputs) {
        if (!isSent(output)) {
            continue;
        }
        if (const std::optional<NodeOutputTarget> target = NodeOutputTarget::of(output)) {
            wanted.emplace(output.id, *target);
        }
    }
    // A link is dropped when its output is no longer wanted or its target differs; for a changed
    // target, the loop below then finds the id missing and builds a fresh link.
    std::erase_if(links_, [&](const auto& link) {
        const auto target = wanted.find(link.first);
        return target == wanted.end() || !(target->second == link.second->target());
    });
    for (const auto& [outputId, target] : wanted) {
        if (links_.contains(outputId)) {
            continue;
        }
        // The directory is fetched only when the first link is built, so an engine with no node
        // outputs never asks for the shared one.
        if (!directory_) {
            directory_ = NodeDirectory::shared();
        }
        // The lambda keeps a raw pointer to the NDI engine; ndi_ is declared before links_, so it
        // is destroyed after every link that holds this pointer.
        auto link = std::make_unique<NodeLink>(target, directory_, [ndi = ndi_.get(), outputId] {
            return ndi->sourceNameOf(outputId);
        });
        connect(link.get(), &NodeLink::reportChanged, this, &NodeLinkedEngine::mergeStatuses);
        links_.emplace(outputId, std::move(link));
    }
}

void NodeLinkedEngine::unlink(const QUuid& outputId) {
    links_.erase(outputId);
}

void NodeLinkedEngine::mergeStatuses() {
    QHash<QUuid, OutputEngineStatus> merged = ndi_->statusByOutputId();
    for (const auto& [outputId, link] : links_) {
        const auto status = merged.find(outputId);
        // A link whose output has no NDI status adds nothing until the NDI engine reports one.
        if (status == merged.end()) {
            continue;
        }
        const NodeLinkReport& report = link->report();
        status->info.insert(QStringLiteral("node"), report.summary());
        status->figures.insert(QStringLiteral("node"), report.figures());
        // A node problem overrides the NDI engine's state, so an output the NDI engine is sending
        // still shows as error, with the problem as its detail.
        if (report.problem) {
            status->state = OutputEngineState::error;
            status->detail = *report.problem;
        }
    }
    // A link may signal a change while the merged table ends up the same; nothing is emitted then.
    if (merged == statusByOutputId_) {
        return;
    }
    statusByOutputId_ = std::move(merged);
    emit statusByOutputIdChanged();
}

}  // namespace tavorin
