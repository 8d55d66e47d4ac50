#pragma once

#include "node/node_assignment.h"
#include "node/node_screen.h"
#include "node/node_screen_status.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QUuid>

#include <memory>
#include <optional>
#include <vector>

class QScreen;

namespace tavorin {

class NodeScreenPlayer;

// The display node: its name, the id of this run, its screens and what each shows. Each screen
// has a player from the start (black until assigned). Lives on the main thread.
class NodeService : public QObject {
    Q_OBJECT

public:
    // What a request to the node did wrong: the HTTP status and a sentence.
    struct Refusal {
        int status = 400;
        QString message;
    };

    // Shows on `screens` (numbered from 1 in this order).
    NodeService(QString name, const QList<QScreen*>& screens, QObject* parent = nullptr);
    ~NodeService() override;

    const QString& name() const { return name_; }
    const QUuid& bootId() const { return bootId_; }
    const QList<NodeScreen>& screens() const { return screens_; }
    // The port the control API listens on, once it does.
    void setControlPort(quint16 port) { controlPort_ = port; }
    quint16 controlPort() const { return controlPort_; }

    // Shows `assignment` on screen `index`; the refusal when there is no such screen or the
    // crop does not fit the frames already received from that source.
    std::optional<Refusal> assign(int index, const NodeAssignment& assignment);
    std::optional<Refusal> clear(int index);
    NodeScreenStatus status(int index) const;

    // The planner's last measure of this node's clock, reported back as given.
    void recordClockMeasure(std::optional<double> offsetMs, std::optional<double> roundTripMs);
    std::optional<double> clockOffsetMs() const { return clockOffsetMs_; }
    std::optional<double> roundTripMs() const { return roundTripMs_; }

    // "no screen 7; this node has screens 1 to 2"
    QString noScreenMessage(int index) const;

private:
    NodeScreenPlayer* player(int index) const;

    const QString name_;
    const QUuid bootId_;
    QList<NodeScreen> screens_;
    std::vector<std::unique_ptr<NodeScreenPlayer>> players_;
    quint16 controlPort_ = 0;
    std::optional<double> clockOffsetMs_;
    std::optional<double> roundTripMs_;
};

}  // namespace tavorin
