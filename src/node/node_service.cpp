/*
 * Owns one NodeScreenPlayer per screen given at construction, numbered from 1 in that list's
 * order. It routes assignments, clears and status queries to them by that number. An unknown
 * number is refused with 404 and a message naming the screens this node has.
 */
#include "node/node_service.h"

#include "node/node_screen_player.h"

namespace tavorin {

NodeService::NodeService(QString name, const QList<QScreen*>& screens, QObject* parent)
    : QObject(parent), name_(std::move(name)), bootId_(QUuid::createUuid()) {
    for (qsizetype i = 0; i < screens.size(); ++i) {
        const NodeScreen screen = NodeScreenPlayer::describe(screens[i], int(i) + 1);
        screens_.append(screen);
        players_.push_back(std::make_unique<NodeScreenPlayer>(screens[i], screen));
    }
}

NodeService::~NodeService() = default;

// A crop is checked here only when the source stays the same and its frame size is already known.
// For a new source it is checked once frames arrive, and any problem is reported in the status.
std::optional<NodeService::Refusal> NodeService::assign(int index,
                                                        const NodeAssignment& assignment) {
    NodeScreenPlayer* shown = player(index);
    if (shown == nullptr) {
        return Refusal{404, noScreenMessage(index)};
    }
    const std::optional<NodeAssignment>& before = shown->assignment();
    if (before && before->source == assignment.source) {
        if (const std::optional<QSize> size = shown->frameSize()) {
            if (auto problem = assignment.cropProblem(size->width(), size->height())) {
                return Refusal{400, *problem};
            }
        }
    }
    shown->assign(assignment);
    return std::nullopt;
}

std::optional<NodeService::Refusal> NodeService::clear(int index) {
    NodeScreenPlayer* shown = player(index);
    if (shown == nullptr) {
        return Refusal{404, noScreenMessage(index)};
    }
    shown->clear();
    return std::nullopt;
}

// An unknown index yields a default, idle status rather than a refusal.
NodeScreenStatus NodeService::status(int index) const {
    const NodeScreenPlayer* shown = player(index);
    return shown != nullptr ? shown->status() : NodeScreenStatus{};
}

void NodeService::recordClockMeasure(std::optional<double> offsetMs,
                                     std::optional<double> roundTripMs) {
    // Only stored here.
    clockOffsetMs_ = offsetMs;
    roundTripMs_ = roundTripMs;
}

// Example: index 5 on a two-screen node gives "no screen 5; this node has screens 1 to 2".
QString NodeService::noScreenMessage(int index) const {
    const QString number = QString::number(index);
    if (screens_.isEmpty()) {
        return QStringLiteral("no screen %1; this node has no screens").arg(number);
    }
    if (screens_.size() == 1) {
        return QStringLiteral("no screen %1; this node has screen 1 only").arg(number);
    }
    return QStringLiteral("no screen %1; this node has screens 1 to %2")
        .arg(number)
        .arg(screens_.size());
}

NodeScreenPlayer* NodeService::player(int index) const {
    // Indexes are 1-based: index 1 is players_[0], and 0, negatives or numbers beyond the count
    // give null.
    if (index < 1 || index > int(players_.size())) {
        return nullptr;
    }
    return players_[std::size_t(index - 1)].get();
}

}  // namespace tavorin
