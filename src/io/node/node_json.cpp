/*
 * Reads the JSON a display node returns for its description and for its status into NodeInfo and
 * NodeStatus, and makes the title discovery shows for a screen. parseNodeInfo is strict: a missing
 * name or any bad screen rejects the whole answer. parseNodeStatus needs only a bootId and takes
 * screen entries as they come, reading absent fields as zero or empty. Both read at most
 * kMaxScreens screens.
 */
#include "io/node/node_json.h"

#include <QJsonArray>

namespace tavorin {
namespace {

// Screens after the 64th are ignored, not rejected.
constexpr int kMaxScreens = 64;

// The directory puts "answers wrongly: " in front of this text.
Error malformed(const QString& what) {
    return Error{QStringLiteral("the node's answer has %1").arg(what)};
}

// Only a JSON number counts; null, an absent key or a string gives nullopt, so an unknown frame
// age stays unknown.
std::optional<double> optionalNumber(const QJsonValue& value) {
    return value.isDouble() ? std::optional(value.toDouble()) : std::nullopt;
}

std::optional<RemoteNodeScreen> screenOf(const QJsonValue& value) {
    const QJsonObject object = value.toObject();
    // toInteger gives 0 for a missing or non-integral value, which the check below rejects.
    RemoteNodeScreen screen{
        .index = int(object.value(QStringLiteral("index")).toInteger()),
        .name = object.value(QStringLiteral("name")).toString(),
        .width = int(object.value(QStringLiteral("width")).toInteger()),
        .height = int(object.value(QStringLiteral("height")).toInteger()),
        .refreshHz = object.value(QStringLiteral("refreshHz")).toDouble(),
    };
    // index, width and height must all be at least 1; name and refreshHz may be missing.
    if (screen.index < 1 || screen.width < 1 || screen.height < 1) {
        return std::nullopt;
    }
    return screen;
}

RemoteScreenStatus screenStatusOf(const QJsonObject& object) {
    // A source that is not a string, JSON null included, becomes nullopt.
    const QJsonValue source = object.value(QStringLiteral("source"));
    return {
        .index = int(object.value(QStringLiteral("index")).toInteger()),
        .state = object.value(QStringLiteral("state")).toString(),
        .message = object.value(QStringLiteral("message")).toString(),
        .source = source.isString() ? std::optional(source.toString()) : std::nullopt,
        .fps = object.value(QStringLiteral("fps")).toDouble(),
        .framesReceived = object.value(QStringLiteral("framesReceived")).toInteger(),
        .framesRepeated = object.value(QStringLiteral("framesRepeated")).toInteger(),
        .framesDropped = object.value(QStringLiteral("framesDropped")).toInteger(),
        .frameAgeMs = optionalNumber(object.value(QStringLiteral("frameAgeMs"))),
    };
}

}  // namespace

const RemoteScreenStatus* NodeStatus::screen(int index) const {
    // Matches on the screen's own index field, not its position in the list, and returns the first
    // match; the pointer stays valid only while this NodeStatus is unchanged.
    for (const RemoteScreenStatus& candidate : screens) {
        if (candidate.index == index) {
            return &candidate;
        }
    }
    return nullptr;
}

Result<NodeInfo> parseNodeInfo(const QJsonObject& object, const NodeAddress& address) {
    // The name is trimmed, so a name of only spaces counts as missing.
    NodeInfo info{
        .address = address,
        .name = object.value(QStringLiteral("name")).toString().trimmed(),
        .bootId = object.value(QStringLiteral("bootId")).toString(),
        .screens = {},
    };
    if (info.name.isEmpty()) {
        return malformed(QStringLiteral("no \"name\""));
    }
    const QJsonArray screens = object.value(QStringLiteral("screens")).toArray();
    for (qsizetype i = 0; i < screens.size() && i < kMaxScreens; ++i) {
        const std::optional<RemoteNodeScreen> screen = screenOf(screens[i]);
        // One bad screen rejects the whole answer, so the directory drops the node rather than
        // list part of it.
        if (!screen) {
            return malformed(QStringLiteral("a screen without index, width or height"));
        }
        info.screens << *screen;
    }
    return info;
}

Result<NodeStatus> parseNodeStatus(const QJsonObject& object) {
    NodeStatus status{
        .name = object.value(QStringLiteral("name")).toString(),
        .bootId = object.value(QStringLiteral("bootId")).toString(),
        .nodeTimeMs = object.value(QStringLiteral("nodeTimeMs")).toInteger(),
        .screens = {},
    };
    // bootId is the only required field; NodeLink compares it to tell that a node restarted.
    if (status.bootId.isEmpty()) {
        return malformed(QStringLiteral("no \"bootId\""));
    }
    const QJsonArray screens = object.value(QStringLiteral("screens")).toArray();
    for (qsizetype i = 0; i < screens.size() && i < kMaxScreens; ++i) {
        // An entry that is not an object still becomes a status, with index 0 and empty fields.
        status.screens << screenStatusOf(screens[i].toObject());
    }
    return status;
}

QString nodeScreenTitle(const QString& nodeName, const RemoteNodeScreen& screen) {
    // Node "wall-a" with a 1920×1080 screen 2 gives "Node wall-a · Screen 2 — 1920×1080".
    return QStringLiteral("Node %1 \u00B7 Screen %2 \u2014 %3\u00D7%4")
        .arg(nodeName)
        .arg(screen.index)
        .arg(screen.width)
        .arg(screen.height);
}

}  // namespace tavorin
