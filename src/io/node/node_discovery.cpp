/*
 * Lists the screens of the answering display nodes as detected outputs. outputs starts a
 * background round of questions and then lists what the directory last heard, so a node that has
 * just appeared shows up only on a later call. missingRuntime passes on the directory's problems
 * as one line.
 */
#include "io/node/node_discovery.h"

#include "io/node/node_output_target.h"
#include "model/external_id.h"

namespace tavorin {

NodeDiscovery::NodeDiscovery(std::shared_ptr<NodeDirectory> directory)
    : directory_(std::move(directory)) {}

QList<DetectedOutput> NodeDiscovery::outputs(RefreshMode) {
    NodeDirectory& nodes = directory();
    // refresh only sends questions; the list below comes from earlier answers.
    nodes.refresh();
    QList<DetectedOutput> outputs;
    for (const NodeInfo& node : nodes.nodes()) {
        for (const RemoteNodeScreen& screen : node.screens) {
            const NodeOutputTarget target{node.name, screen.index};
            outputs.append({
                .id = ExternalId::make(u"node", node.name + u'/' + QString::number(screen.index)),
                .name = nodeScreenTitle(node.name, screen),
                .type = OutputType::ndiOutput,
                .group = std::nullopt,
                .device = target.device(),
                .port = target.port(),
                .resolution = PixelSize{screen.width, screen.height},
            });
        }
    }
    return outputs;
}

std::optional<QString> NodeDiscovery::missingRuntime() const {
    // A directory_ that is still null means nothing has been asked yet, so nothing is reported.
    if (!directory_ || directory_->problems().isEmpty()) {
        return std::nullopt;
    }
    return directory_->problems().join(QStringLiteral("; "));
}

NodeDirectory& NodeDiscovery::directory() {
    if (!directory_) {
        directory_ = NodeDirectory::shared();
    }
    return *directory_;
}

}  // namespace tavorin
