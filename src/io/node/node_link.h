#pragma once

#include "io/node/node_directory.h"
#include "io/node/node_output_target.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QObject>
#include <QTimer>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

namespace tavorin {

// What the planner knows of the node screen an output goes to.
struct NodeLinkReport {
    NodeOutputTarget target;
    // Why the output is not shown there as it should be ("Node a not answering since
    // 14:02:11"); the output then shows as failed.
    std::optional<QString> problem;
    bool answering = false;                  // the node answered within the last kSilenceMs
    std::optional<RemoteScreenStatus> screen;  // from the node's last status
    std::optional<double> clockOffsetMs;     // node time minus planner time
    std::optional<double> roundTripMs;
    bool operator==(const NodeLinkReport&) const = default;

    // One line for people: "Node a · Screen 1: showing, 29.97 fps, 0 repeated, ...".
    QString summary() const;
    // The figures for programs, the "node" object of a status.
    QJsonObject figures() const;
};

// Keeps one live NDI output on its node's screen: assigns the output's NDI source to the screen
// (PUT /api/v1/node/screens/N), asks the node how the screen is doing every kPollMs
// (GET /api/v1/node/status, passing the clock offset and round trip measured by the question
// before), assigns again when the node has restarted (a new bootId) or its screen is idle, and
// reports a node silent for kSilenceMs as a problem until it answers again. Every request runs
// in the background; a node that is gone stalls nothing. Destroying the link withdraws the
// assignment (DELETE). Lives on the main thread.
class NodeLink : public QObject {
    Q_OBJECT

public:
    static constexpr int kPollMs = 500;
    static constexpr int kSilenceMs = 2000;
    static constexpr int kLatencyFrames = 2;

    // `sourceName` tells the output's NDI source name as receivers see it; nothing while its
    // sender is not open.
    NodeLink(NodeOutputTarget target, std::shared_ptr<NodeDirectory> directory,
             std::function<std::optional<QString>()> sourceName, QObject* parent = nullptr);
    ~NodeLink() override;

    const NodeOutputTarget& target() const { return report_.target; }
    const NodeLinkReport& report() const { return report_; }

signals:
    void reportChanged();

private:
    void poll();
    void askStatus();
    void takeStatus(const NodeReply& reply, quint64 serial);
    void assignIfNeeded();
    void takeAssignment(const NodeReply& reply, const QString& source, const QString& bootId);
    std::optional<QString> silenceProblem() const;
    void publish();
    QString screenPath() const;

    const std::shared_ptr<NodeDirectory> directory_;
    const std::function<std::optional<QString>()> sourceName_;
    NodeLinkReport report_;
    QTimer timer_;

    std::optional<NodeAddress> address_;
    bool askingStatus_ = false;
    bool assigning_ = false;
    std::optional<NodeStatus> lastStatus_;
    quint64 statusesAsked_ = 0;
    quint64 lastStatusSerial_ = 0;          // the question the last status answered
    std::optional<QString> answerProblem_;  // what the node's last status said was wrong
    std::optional<QString> assignProblem_;  // why the node refused the last assignment
    std::optional<RemoteScreenStatus> screen_;
    std::optional<double> clockOffsetMs_;
    std::optional<double> roundTripMs_;
    // What was last assigned, and to which run of the node.
    std::optional<QString> assignedSource_;
    QString assignedBootId_;
    quint64 assignedAfterSerial_ = 0;  // statuses of questions asked since know of it

    QElapsedTimer sinceAnswer_;  // since the link started until the first answer
    bool refusedSinceAnswer_ = false;  // the last request found nothing listening
    QDateTime lastAnswerAt_;     // local time; when the link started until the first answer
    bool hasAnswered_ = false;
};

}  // namespace tavorin
