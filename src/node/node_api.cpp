#include "node/node_api.h"

#include "node/node_frame_queue.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>
#include <QUrlQuery>

#include <cmath>

namespace tavorin {
namespace {

const QByteArray kPrefix = "/api/v1/";

HttpResponse okJson(const QJsonObject& object) {
    return HttpResponse::json(200, QJsonDocument(object));
}

HttpResponse methodNotAllowed(const ApiRequest& request, const QString& route, const char* allowed) {
    return HttpResponse::error(405, QStringLiteral("%1 is not allowed on /api/v1/%2; use %3")
                                        .arg(QString::fromLatin1(request.method), route,
                                             QLatin1String(allowed)));
}

template <typename T>
QJsonValue orNull(const std::optional<T>& value) {
    return value ? QJsonValue(*value) : QJsonValue();
}

// A query item read as a number of milliseconds: nothing when absent, the error when it is
// not a number.
Result<std::optional<double>> milliseconds(const QUrlQuery& query, const QString& name) {
    if (!query.hasQueryItem(name)) {
        return std::optional<double>();
    }
    const QString text = query.queryItemValue(name, QUrl::FullyDecoded);
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value)) {
        return Error{QStringLiteral("%1 must be a number of milliseconds, not \"%2\"")
                         .arg(name, text)};
    }
    return std::optional<double>(value);
}

}  // namespace

NodeApi::NodeApi(NodeService& node) : node_(node) {}

void NodeApi::handle(const ApiRequest& request, QObject* receiver, const Reply& reply) {
    Q_UNUSED(receiver);
    if (!request.path.startsWith(kPrefix)) {
        reply(HttpResponse::error(404, QStringLiteral("no such request: %1 %2")
                                           .arg(QString::fromLatin1(request.method),
                                                QString::fromUtf8(request.path))));
        return;
    }
    QStringList segments;
    for (const QByteArray& part : request.path.mid(kPrefix.size()).split('/')) {
        segments << QUrl::fromPercentEncoding(part);
    }
    reply(serve(request, segments));
}

HttpResponse NodeApi::serve(const ApiRequest& request, const QStringList& segments) {
    const bool get = request.method == "GET" || request.method == "HEAD";
    const QString route = segments.join(u'/');
    if (route == QLatin1String("node")) {
        return get ? okJson(node()) : methodNotAllowed(request, route, "GET");
    }
    if (route == QLatin1String("node/status")) {
        return get ? statusWithMeasure(request) : methodNotAllowed(request, route, "GET");
    }
    if (segments.size() == 3 && segments[0] == QLatin1String("node") &&
        segments[1] == QLatin1String("screens")) {
        return screen(request, segments[2]);
    }
    return HttpResponse::error(404, QStringLiteral("no such request: %1 %2")
                                        .arg(QString::fromLatin1(request.method),
                                             QString::fromUtf8(request.path)));
}

HttpResponse NodeApi::screen(const ApiRequest& request, const QString& indexText) {
    bool ok = false;
    const int index = indexText.toInt(&ok);
    if (!ok) {
        return HttpResponse::error(404, QStringLiteral("no screen \"%1\": screens are numbered "
                                                       "from 1")
                                            .arg(indexText));
    }
    const QString route = QStringLiteral("node/screens/") + indexText;
    if (request.method == "PUT") {
        if (index < 1 || index > node_.screens().size()) {
            return HttpResponse::error(404, node_.noScreenMessage(index));
        }
        const Result<NodeAssignment> assignment = NodeAssignment::fromJson(request.body);
        if (!assignment) {
            return HttpResponse::error(400, assignment.error().description);
        }
        if (auto refusal = node_.assign(index, assignment.value())) {
            return HttpResponse::error(refusal->status, refusal->message);
        }
        return okJson(assignment.value().toJson(index));
    }
    if (request.method == "DELETE") {
        if (auto refusal = node_.clear(index)) {
            return HttpResponse::error(refusal->status, refusal->message);
        }
        return okJson({{QStringLiteral("index"), index}, {QStringLiteral("state"), QStringLiteral("idle")}});
    }
    return methodNotAllowed(request, route, "PUT or DELETE");
}

HttpResponse NodeApi::statusWithMeasure(const ApiRequest& request) {
    const QUrlQuery query(QString::fromUtf8(request.query));
    const auto offset = milliseconds(query, QStringLiteral("clockOffsetMs"));
    if (!offset) {
        return HttpResponse::error(400, offset.error().description);
    }
    const auto roundTrip = milliseconds(query, QStringLiteral("roundTripMs"));
    if (!roundTrip) {
        return HttpResponse::error(400, roundTrip.error().description);
    }
    if (offset.value() || roundTrip.value()) {
        node_.recordClockMeasure(offset.value(), roundTrip.value());
    }
    return okJson(status());
}

QJsonObject NodeApi::node() const {
    QJsonArray screens;
    for (const NodeScreen& screen : node_.screens()) {
        screens.append(QJsonObject{{QStringLiteral("index"), screen.index},
                                   {QStringLiteral("name"), screen.name},
                                   {QStringLiteral("width"), screen.pixels.width()},
                                   {QStringLiteral("height"), screen.pixels.height()},
                                   {QStringLiteral("refreshHz"), screen.refreshHz}});
    }
    return {{QStringLiteral("name"), node_.name()},
            {QStringLiteral("bootId"), node_.bootId().toString(QUuid::WithoutBraces)},
            {QStringLiteral("controlPort"), int(node_.controlPort())},
            {QStringLiteral("screens"), screens}};
}

QJsonObject NodeApi::status() const {
    QJsonArray screens;
    for (const NodeScreen& screen : node_.screens()) {
        screens.append(screenStatus(screen.index));
    }
    return {{QStringLiteral("name"), node_.name()},
            {QStringLiteral("bootId"), node_.bootId().toString(QUuid::WithoutBraces)},
            {QStringLiteral("nodeTimeMs"), wallClockTicks() / 10'000},
            {QStringLiteral("clockOffsetMs"), orNull(node_.clockOffsetMs())},
            {QStringLiteral("roundTripMs"), orNull(node_.roundTripMs())},
            {QStringLiteral("screens"), screens}};
}

QJsonObject NodeApi::screenStatus(int index) const {
    const NodeScreenStatus status = node_.status(index);
    QJsonValue timestamp;
    if (status.timestampOnScreen) {
        timestamp = *status.timestampOnScreen;
    }
    return {{QStringLiteral("index"), index},
            {QStringLiteral("state"), NodeScreenStatus::stateName(status.state)},
            {QStringLiteral("message"), status.message},
            {QStringLiteral("source"), orNull(status.source)},
            {QStringLiteral("fps"), status.fps},
            {QStringLiteral("framesReceived"), status.framesReceived},
            {QStringLiteral("framesRepeated"), status.framesRepeated},
            {QStringLiteral("framesDropped"), status.framesDropped},
            {QStringLiteral("frameAgeMs"), orNull(status.frameAgeMs)},
            {QStringLiteral("timestampOnScreen"), timestamp},
            {QStringLiteral("width"), status.frameSize ? QJsonValue(status.frameSize->width()) : QJsonValue()},
            {QStringLiteral("height"), status.frameSize ? QJsonValue(status.frameSize->height()) : QJsonValue()}};
}

}  // namespace tavorin
