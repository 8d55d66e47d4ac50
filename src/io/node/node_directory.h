#pragma once

#include "io/node/node_addresses.h"
#include "io/node/node_client.h"
#include "io/node/node_json.h"

#include <QHash>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <memory>
#include <optional>

namespace tavorin {

// The display nodes the planner knows of: those TAVORIN_NODES lists, each asked
// GET /api/v1/node every kPollMs in the background (never more than one question under way per
// node). Everything it tells comes from the last answers; asking it never waits. Lives on the
// main thread.
class NodeDirectory : public QObject {
    Q_OBJECT

public:
    static constexpr int kPollMs = 2000;

    // The directory of this process over TAVORIN_NODES and nodeToken(), made when first asked
    // for and gone when its last holder lets it go.
    static std::shared_ptr<NodeDirectory> shared();

    NodeDirectory(const QString& nodesSetting, std::optional<QString> token,
                  QStringList tokenProblems = {}, QObject* parent = nullptr);
    ~NodeDirectory() override;

    // Asks every node not being asked already.
    void refresh();

    // The nodes that answered their last question, in the order of the setting.
    QList<NodeInfo> nodes() const;
    // The node of that name among them (names compare without regard to case).
    std::optional<NodeInfo> byName(const QString& name) const;
    // One sentence per bad entry of the setting and per node that does not answer.
    QStringList problems() const;
    bool isEmpty() const { return addresses_.isEmpty(); }

    // The client every request to the nodes goes through; it lives as long as the directory.
    NodeClient& client() { return client_; }

signals:
    void nodesChanged();

private:
    struct Entry {
        std::optional<NodeInfo> info;
        std::optional<QString> problem;
        bool asking = false;
    };

    void ask(const NodeAddress& address);
    void take(const NodeAddress& address, const NodeReply& reply);

    QList<NodeAddress> addresses_;
    QStringList settingProblems_;
    QHash<QString, Entry> entries_;  // by address text
    NodeClient client_;
    QTimer timer_;
};

}  // namespace tavorin
