/*
 * Keeps one node screen showing an output's source and reports how that screen is doing. NodeLink
 * asks the node's status every kPollMs and whenever the directory changes, finding the node's
 * address by name through the directory. Each status answer updates the clock figures and the
 * screen's state, and assignIfNeeded sends a PUT with the source when the node restarted, cleared
 * the screen or got a new source name. publish folds silence, status and assignment problems into
 * a NodeLinkReport and signals only on change, and the destructor withdraws the assignment with a
 * DELETE. No more than one status question and one assignment are under way at a time.
 */
#include "io/node/node_link.h"

#include <QJsonValue>
#include <QUrlQuery>

#include <cmath>

namespace tavorin {
namespace {

QJsonValue optionalJson(const std::optional<double>& value) {
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

QString number(double value) {
    // Rounds to two decimals and always shows two: 16.666 gives "16.67", 60 gives "60.00".
    return QString::number(std::round(value * 100) / 100, 'f', 2);
}

// rounded(59.94006, 1000) gives 59.94.
double rounded(double value, double scale) {
    return std::round(value * scale) / scale;
}

}  // namespace

QString NodeLinkReport::summary() const {
    // E.g. "Node wall-a · Screen 2: showing, 59.94 fps, 3 repeated, 0 dropped, frame age 12.50
    // ms".
    QString line =
        QStringLiteral("Node %1 \u00B7 Screen %2: ").arg(target.nodeName).arg(target.screenIndex);
    // Without screen figures the line only tells a known problem from a first answer still
    // awaited.
    if (!screen) {
        return line + (problem ? QStringLiteral("no figures")
                               : QStringLiteral("waiting for the node's answer"));
    }
    QStringList parts{screen->state};
    parts << QStringLiteral("%1 fps").arg(number(screen->fps))
          << QStringLiteral("%1 repeated").arg(screen->framesRepeated)
          << QStringLiteral("%1 dropped").arg(screen->framesDropped);
    if (screen->frameAgeMs) {
        parts << QStringLiteral("frame age %1 ms").arg(number(*screen->frameAgeMs));
    }
    if (clockOffsetMs) {
        parts << QStringLiteral("clock offset %1 ms").arg(number(*clockOffsetMs));
    }
    line += parts.join(QStringLiteral(", "));
    if (!screen->message.isEmpty()) {
        line += QStringLiteral(" — ") + screen->message;
    }
    return line;
}

QJsonObject NodeLinkReport::figures() const {
    // clockOffsetMs and roundTripMs stay null until a first good status answer.
    QJsonObject object{
        {QStringLiteral("name"), target.nodeName},
        {QStringLiteral("screen"), target.screenIndex},
        {QStringLiteral("answering"), answering},
        {QStringLiteral("clockOffsetMs"), optionalJson(clockOffsetMs)},
        {QStringLiteral("roundTripMs"), optionalJson(roundTripMs)},
    };
    if (problem) {
        object.insert(QStringLiteral("problem"), *problem);
    }
    if (screen) {
        object.insert(QStringLiteral("state"), screen->state);
        object.insert(QStringLiteral("message"), screen->message);
        object.insert(QStringLiteral("source"),
                      screen->source ? QJsonValue(*screen->source) : QJsonValue(QJsonValue::Null));
        object.insert(QStringLiteral("fps"), rounded(screen->fps, 1000));
        object.insert(QStringLiteral("framesReceived"), screen->framesReceived);
        object.insert(QStringLiteral("framesRepeated"), screen->framesRepeated);
        object.insert(QStringLiteral("framesDropped"), screen->framesDropped);
        object.insert(QStringLiteral("frameAgeMs"), optionalJson(screen->frameAgeMs));
    } else {
        // Without screen figures, state is an explicit null rather than left out.
        object.insert(QStringLiteral("state"), QJsonValue(QJsonValue::Null));
    }
    return object;
}

NodeLink::NodeLink(NodeOutputTarget target, std::shared_ptr<NodeDirectory> directory,
                   std::function<std::optional<QString>()> sourceName, QObject* parent)
    : QObject(parent),
      directory_(std::move(directory)),
      sourceName_(std::move(sourceName)),
      report_{.target = std::move(target)},
      timer_(this),
      lastAnswerAt_(QDateTime::currentDateTime()) {
    // Silence counts from construction until the first answer arrives.
    sinceAnswer_.start();
    connect(&timer_, &QTimer::timeout, this, &NodeLink::poll);
    // A change in the directory triggers a poll at once, so a newly found address is used without
    // waiting for the timer.
    connect(directory_.get(), &NodeDirectory::nodesChanged, this, &NodeLink::poll);
    timer_.start(kPollMs);
    // The first poll is queued and runs once control is back in the event loop, after the
    // constructor and the caller's connections.
    QMetaObject::invokeMethod(this, &NodeLink::poll, Qt::QueuedConnection);
}

// The withdrawal goes through the directory's client, which outlives the link; nobody waits
// for its answer. An assignment still under way is withdrawn once it has surely ended, so that
// the withdrawal cannot overtake it.
NodeLink::~NodeLink() {
    // There is nothing to withdraw unless an assignment was made or is under way, and an address
    // is known.
    if ((!assignedSource_ && !assigning_) || !address_) {
        return;
    }
    NodeClient* client = &directory_->client();
    // The lambda copies the client pointer, the address and the path, because the link is gone by
    // the time it may run.
    auto withdraw = [client, address = *address_, path = screenPath()] {
        client->remove(address, path, client, [](const NodeReply&) {});
    };
    if (assigning_) {
        // The delayed withdrawal is tied to the client, so it is dropped if the client goes first.
        QTimer::singleShot(NodeClient::kTimeoutMs, client, withdraw);
    } else {
        withdraw();
    }
}

void NodeLink::poll() {
    // An address once found is kept; a node that leaves the directory is still asked at its last
    // address.
    if (const std::optional<NodeInfo> node = directory_->byName(report_.target.nodeName)) {
        address_ = node->address;
    }
    askStatus();
    assignIfNeeded();
    publish();
}

void NodeLink::askStatus() {
    if (!address_ || askingStatus_) {
        return;
    }
    askingStatus_ = true;
    // Each status question gets a serial number, so assignIfNeeded can tell statuses asked after
    // an assignment from older ones.
    const quint64 serial = ++statusesAsked_;
    QUrlQuery query;
    // The figures measured last time go along with the next question, and only once both are
    // known.
    if (clockOffsetMs_ && roundTripMs_) {
        query.addQueryItem(QStringLiteral("clockOffsetMs"), QString::number(*clockOffsetMs_));
        query.addQueryItem(QStringLiteral("roundTripMs"), QString::number(*roundTripMs_));
    }
    const QString path = QStringLiteral("/api/v1/node/status");
    directory_->client().get(*address_, query.isEmpty() ? path : path + u'?' + query.toString(),
                             this,
                             [this, serial](const NodeReply& reply) { takeStatus(reply, serial); });
}

void NodeLink::takeStatus(const NodeReply& reply, quint64 serial) {
    askingStatus_ = false;
    // Old figures are kept here, and publish lets silenceProblem decide whether they still count.
    if (!reply.answered()) {
        // A node whose port refuses connections has stopped: no need to wait out the silence.
        refusedSinceAnswer_ = reply.refused;
        publish();
        return;
    }
    refusedSinceAnswer_ = false;
    sinceAnswer_.start();
    lastAnswerAt_ = QDateTime::currentDateTime();
    hasAnswered_ = true;
    // A non-2xx answer becomes an error with reply.problem(), e.g. "HTTP 500".
    Result<NodeStatus> status = reply.succeeded() ? parseNodeStatus(reply.body)
                                                  : Result<NodeStatus>(Error{reply.problem()});
    if (!status) {
        answerProblem_ = QStringLiteral("Node %1 refuses: %2")
                             .arg(report_.target.nodeName, status.error().description);
        // Clearing the status keeps assignIfNeeded from acting on an error answer.
        lastStatus_.reset();
        screen_.reset();
        publish();
        return;
    }
    lastStatus_ = std::move(status).value();
    lastStatusSerial_ = serial;
    // Sent at 1000, received at 1010, node time 1008: round trip 10 ms, offset 1008 − 1005 = 3 ms,
    // taking the node's time as stamped halfway through.
    roundTripMs_ = double(reply.receivedAtMs - reply.sentAtMs);
    clockOffsetMs_ =
        double(lastStatus_->nodeTimeMs) - double(reply.sentAtMs + reply.receivedAtMs) / 2.0;
    const RemoteScreenStatus* screen = lastStatus_->screen(report_.target.screenIndex);
    screen_ = screen != nullptr ? std::optional(*screen) : std::nullopt;
    std::optional<QString> problem;
    if (screen == nullptr) {
        problem = QStringLiteral("Node %1 has no screen %2")
                      .arg(report_.target.nodeName)
                      .arg(report_.target.screenIndex);
    } else if (screen->state == QStringLiteral("error")) {
        problem = QStringLiteral("Node %1 \u00B7 Screen %2: %3")
                      .arg(report_.target.nodeName)
                      .arg(report_.target.screenIndex)
                      .arg(screen->message);
    }
    answerProblem_ = problem;
    // An assignment is tried right after each good status rather than at the next poll.
    assignIfNeeded();
    publish();
}

// A node that restarted, or whose screen was cleared, is told again; so is one whose output's
// source name changed (the output was renamed).
void NodeLink::assignIfNeeded() {
    if (!lastStatus_ || !address_ || assigning_) {
        return;
    }
    const std::optional<QString> source = sourceName_();
    const RemoteScreenStatus* screen = lastStatus_->screen(report_.target.screenIndex);
    // Without a source name, or when the node has no such screen, nothing is sent.
    if (!source || screen == nullptr) {
        return;
    }
    // An idle screen counts only in a status asked for after the assignment was made.
    const bool clearedSince =
        screen->state == QStringLiteral("idle") && lastStatusSerial_ > assignedAfterSerial_;
    const bool current =
        assignedSource_ == source && assignedBootId_ == lastStatus_->bootId && !clearedSince;
    if (current) {
        return;
    }
    assigning_ = true;
    const QJsonObject body{{QStringLiteral("source"), *source},
                           {QStringLiteral("latencyFrames"), kLatencyFrames}};
    directory_->client().put(
        *address_, screenPath(), body, this,
        [this, source = *source, bootId = lastStatus_->bootId](const NodeReply& reply) {
            takeAssignment(reply, source, bootId);
        });
}

void NodeLink::takeAssignment(const NodeReply& reply, const QString& source,
                              const QString& bootId) {
    // A reply with no answer records no problem and leaves the assignment unchanged, so the next
    // poll tries again; a refusal is recorded and also tried again.
    assigning_ = false;
    if (reply.succeeded()) {
        assignedSource_ = source;
        assignedBootId_ = bootId;
        // Every status asked up to now may have been answered before the node took the source.
        assignedAfterSerial_ = statusesAsked_;
        assignProblem_.reset();
        publish();
        return;
    }
    if (reply.answered()) {
        assignProblem_ = QStringLiteral("Node %1 \u00B7 Screen %2 refuses %3: %4")
                             .arg(report_.target.nodeName)
                             .arg(report_.target.screenIndex)
                             .arg(source, reply.problem());
        publish();
    }
}

std::optional<QString> NodeLink::silenceProblem() const {
    // Silence is a problem once kSilenceMs pass without an answer, or at once after a refused
    // connection.
    if (!sinceAnswer_.hasExpired(kSilenceMs) && !refusedSinceAnswer_) {
        return std::nullopt;
    }
    // This is the time of the last answer, or of construction if none came yet.
    const QString since = lastAnswerAt_.toString(QStringLiteral("HH:mm:ss"));
    // With no address, the directory has never found a node of this name.
    if (!address_) {
        return QStringLiteral(
                   "Node %1 not found since %2: no display node of that name answers "
                   "(TAVORIN_NODES)")
            .arg(report_.target.nodeName, since);
    }
    return QStringLiteral("Node %1 not answering since %2").arg(report_.target.nodeName, since);
}

// A silent node's last figures are not shown as if they were current.
void NodeLink::publish() {
    NodeLinkReport next{.target = report_.target,
                        .problem = silenceProblem(),
                        .screen = screen_,
                        .clockOffsetMs = clockOffsetMs_,
                        .roundTripMs = roundTripMs_};
    // A link counts as answering only after at least one answer and while it is not silent.
    next.answering = hasAnswered_ && !next.problem;
    if (next.problem) {
        next.screen.reset();
    } else {
        // A status problem takes precedence over an assignment problem.
        next.problem = answerProblem_ ? answerProblem_ : assignProblem_;
    }
    // An unchanged report emits nothing, so listeners are not woken on every poll.
    if (next == report_) {
        return;
    }
    report_ = std::move(next);
    emit reportChanged();
}

QString NodeLink::screenPath() const {
    // E.g. screen 2 gives "/api/v1/node/screens/2", the path of both the PUT and the DELETE.
    return QStringLiteral("/api/v1/node/screens/%1").arg(report_.target.screenIndex);
}

}  // namespace tavorin
