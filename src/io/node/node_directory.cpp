/*
 * Keeps one polled view of the display nodes that TAVORIN_NODES lists. shared builds or reuses the
 * directory of the process. The constructor parses the setting and starts the timer. refresh sends
 * a question to each node through ask, and take folds each answer into that address's Entry and
 * emits nodesChanged only when something changed. nodes, byName and problems only read those
 * entries, in the order of the setting.
 */
#include "io/node/node_directory.h"

#include "io/node/node_token.h"

namespace tavorin {

std::shared_ptr<NodeDirectory> NodeDirectory::shared() {
    // Only a weak pointer is held, so the directory dies with its last holder, and the next call
    // builds a new one, reading the environment and the token again.
    static std::weak_ptr<NodeDirectory> current;
    if (std::shared_ptr<NodeDirectory> directory = current.lock()) {
        return directory;
    }
    const QString setting = qEnvironmentVariable("TAVORIN_NODES");
    std::optional<QString> token;
    QStringList tokenProblems;
    // The token is looked up only when some nodes are set, so an empty setting produces no token
    // problem.
    if (!setting.trimmed().isEmpty()) {
        const Result<QString> found = nodeToken();
        if (found) {
            token = found.value();
        } else {
            tokenProblems << QStringLiteral("Display nodes: %1").arg(found.error().description);
        }
    }
    auto directory = std::make_shared<NodeDirectory>(setting, token, tokenProblems);
    current = directory;
    return directory;
}

NodeDirectory::NodeDirectory(const QString& nodesSetting, std::optional<QString> token,
                             QStringList tokenProblems, QObject* parent)
    : QObject(parent), client_(std::move(token), this), timer_(this) {
    NodeAddresses parsed = NodeAddresses::parse(nodesSetting);
    addresses_ = std::move(parsed.addresses);
    // Setting problems come first, then the token problem.
    settingProblems_ = std::move(parsed.problems) + std::move(tokenProblems);
    connect(&timer_, &QTimer::timeout, this, &NodeDirectory::refresh);
    // With no valid address the timer never starts and no node is asked.
    if (!addresses_.isEmpty()) {
        timer_.start(kPollMs);
        // The first round goes out at once instead of after kPollMs.
        refresh();
    }
}

NodeDirectory::~NodeDirectory() = default;

void NodeDirectory::refresh() {
    for (const NodeAddress& address : addresses_) {
        ask(address);
    }
}

QList<NodeInfo> NodeDirectory::nodes() const {
    QList<NodeInfo> answered;
    for (const NodeAddress& address : addresses_) {
        // value() gives a default Entry for an address that has no answer yet; its info is empty,
        // so that node is skipped.
        const Entry entry = entries_.value(address.text());
        if (entry.info) {
            answered << *entry.info;
        }
    }
    return answered;
}

std::optional<NodeInfo> NodeDirectory::byName(const QString& name) const {
    for (const NodeInfo& node : nodes()) {
        // When two nodes have names that differ only in case, the first in setting order wins.
        if (node.name.compare(name, Qt::CaseInsensitive) == 0) {
            return node;
        }
    }
    return std::nullopt;
}

QStringList NodeDirectory::problems() const {
    QStringList problems = settingProblems_;
    for (const NodeAddress& address : addresses_) {
        if (const std::optional<QString> problem = entries_.value(address.text()).problem) {
            problems << *problem;
        }
    }
    return problems;
}

void NodeDirectory::ask(const NodeAddress& address) {
    Entry& entry = entries_[address.text()];
    // A node whose last question is still open is skipped, so a slow node never has more than one
    // request under way; the client's timeout bounds how long asking stays set.
    if (entry.asking) {
        return;
    }
    entry.asking = true;
    // The directory is the receiver, so an answer that arrives after the directory is gone calls
    // nothing.
    client_.get(address, QStringLiteral("/api/v1/node"), this,
                [this, address](const NodeReply& reply) { take(address, reply); });
}

void NodeDirectory::take(const NodeAddress& address, const NodeReply& reply) {
    Entry& entry = entries_[address.text()];
    entry.asking = false;
    std::optional<NodeInfo> info;
    std::optional<QString> problem;
    // A 2xx answer becomes info, or "answers wrongly" if it does not parse; any other status means
    // "refuses"; no answer means "does not answer". Every failure leaves info empty, so the node
    // leaves nodes() at its first bad answer.
    if (reply.succeeded()) {
        Result<NodeInfo> parsed = parseNodeInfo(reply.body, address);
        if (parsed) {
            info = std::move(parsed).value();
        } else {
            problem = QStringLiteral("answers wrongly: %1").arg(parsed.error().description);
        }
    } else if (reply.answered()) {
        problem = QStringLiteral("refuses: %1").arg(reply.problem());
    } else {
        problem = QStringLiteral("does not answer: %1").arg(reply.problem());
    }
    if (problem) {
        // E.g. "Display node at wall-a:7000 does not answer: no answer within 1.5 s".
        problem = QStringLiteral("Display node at %1 %2").arg(address.text(), *problem);
    }
    // NodeInfo compares every field, bootId and screens included, so a restarted node counts as a
    // change.
    if (info == entry.info && problem == entry.problem) {
        return;
    }
    entry.info = std::move(info);
    entry.problem = std::move(problem);
    emit nodesChanged();
}

}  // namespace tavorin
