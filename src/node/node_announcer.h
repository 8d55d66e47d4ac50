#pragma once

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace tavorin {

class AvahiAnnouncer;
class NodeService;

// Announces the node on the local network as "_tavorin-node._tcp" on its control port, with
// the TXT records name=NAME and screens=N, so that planners find it without being told its
// address. Without Avahi the node simply goes unannounced. Lives on the main thread.
class NodeAnnouncer : public QObject {
    Q_OBJECT

public:
    static constexpr const char* kServiceType = "_tavorin-node._tcp";

    explicit NodeAnnouncer(QObject* parent = nullptr);
    ~NodeAnnouncer() override;

    // Starts announcing `node` (its control port set); why it cannot, when it cannot.
    std::optional<QString> announce(const NodeService& node);

signals:
    // The announcement stopped after it started: why.
    void failed(const QString& reason);

private:
    std::unique_ptr<AvahiAnnouncer> avahi_;
};

}  // namespace tavorin
