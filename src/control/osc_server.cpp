/*
 * Bridges OSC over UDP to the control API. readPackets parses each datagram and passes every
 * message to dispatch. dispatch matches the address below /tavorin/ against a few fixed patterns
 * and turns a match into a ControlApi request whose answer is only counted. In the other
 * direction, ControlApi's state and stats signals feed sendStates and sendRates, which send one
 * message per output to each subscriber.
 */
#include "control/osc_server.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkDatagram>
#include <QUrl>

namespace tavorin {
namespace {

const QByteArray kPrefix = "/tavorin/";

OscMessage outputMessage(const QString& name, const char* what, const QByteArray& tags,
                         OscMessage::Argument value) {
    OscMessage message;
    // For an output named main this gives /tavorin/output/main/state or /tavorin/output/main/fps.
    message.address = "/tavorin/output/" + name.toUtf8() + '/' + what;
    message.typeTags = tags;
    message.arguments = {std::move(value)};
    return message;
}

}  // namespace

OscServer::OscServer(ControlApi& api, QObject* parent) : QObject(parent), api_(api) {
    connect(&socket_, &QUdpSocket::readyRead, this, &OscServer::readPackets);
    connect(&api_, &ControlApi::outputStateChanged, this,
            [this](quint64, const QJsonObject& data) { sendStates(data); });
    connect(&api_, &ControlApi::statsSampled, this,
            [this](quint64, const QJsonObject& status) { sendRates(status); });
}

std::optional<QString> OscServer::listen(const QHostAddress& address, quint16 port) {
    if (!socket_.bind(address, port)) {
        return QStringLiteral("cannot listen for OSC on %1 port %2: %3")
            .arg(address.toString())
            .arg(port)
            .arg(socket_.errorString());
    }
    return std::nullopt;
}

void OscServer::readPackets() {
    while (socket_.hasPendingDatagrams()) {
        // At most 64 KiB of each datagram is read. A packet that fails to parse counts as
        // malformed, and none of its messages act.
        const QNetworkDatagram datagram = socket_.receiveDatagram(64 * 1024);
        ++packets_;
        const std::optional<QList<OscMessage>> messages = OscMessage::parsePacket(datagram.data());
        if (!messages) {
            ++malformed_;
            continue;
        }
        for (const OscMessage& message : *messages) {
            dispatch(message, datagram.senderAddress());
        }
    }
}

void OscServer::dispatch(const OscMessage& message, const QHostAddress& sender) {
    // For /tavorin/output/main/live the parts are output, main and live. Addresses outside the
    // prefix give no parts, match no pattern and count as unknown.
    const QList<QByteArray> parts =
        message.address.startsWith(kPrefix) ? message.address.mid(kPrefix.size()).split('/')
                                            : QList<QByteArray>{};
    // A nullptr in the pattern matches any one part. The tag check compares only the number of
    // arguments and requires each to read as a whole number, so f 1.0 or T passes where "i" is
    // asked.
    const auto isAddress = [&](std::initializer_list<const char*> pattern, const QByteArray& tags) {
        if (parts.size() != qsizetype(pattern.size())) {
            return false;
        }
        qsizetype i = 0;
        for (const char* part : pattern) {
            if (part != nullptr && parts[i] != part) {
                return false;
            }
            ++i;
        }
        return message.typeTags.size() == tags.size() &&
               std::all_of(tags.cbegin(), tags.cend(), [&, n = 0](char) mutable {
                   return message.integerAt(n++).has_value();
               });
    };
    if (isAddress({"output", nullptr, "live"}, "i")) {
        // The output name is percent-encoded, so a part "a b" becomes a%20b in the path; any
        // non-zero integer sets live to true.
        request("POST", "/api/v1/outputs/" + QUrl::toPercentEncoding(QString::fromUtf8(parts[1])) + "/live",
                {{QStringLiteral("live"), *message.integerAt(0) != 0}});
    } else if (isAddress({"outputs", "stop-all"}, "") || isAddress({"outputs", "all-live"}, "")) {
        // parts[1] can only be stop-all or all-live here.
        request("POST", "/api/v1/outputs/" + parts[1], {});
    } else if (isAddress({"mapping", nullptr, "rect"}, "iiii")) {
        QJsonObject rect{{QStringLiteral("x"), *message.integerAt(0)},
                         {QStringLiteral("y"), *message.integerAt(1)},
                         {QStringLiteral("w"), *message.integerAt(2)},
                         {QStringLiteral("h"), *message.integerAt(3)}};
        request("PATCH", "/api/v1/mappings/" + QUrl::toPercentEncoding(QString::fromUtf8(parts[1])),
                {{QStringLiteral("rect"), rect}});
    } else if (isAddress({"subscribe"}, "i")) {
        const qint64 port = *message.integerAt(0);
        const Subscriber subscriber{sender, quint16(port)};
        // A port outside 1 to 65535 is refused before anything is stored. A duplicate subscription
        // sends nothing. A new one gets the current states at once and, when 16 are already
        // listed, pushes out the oldest.
        if (port <= 0 || port > 65535) {
            ++refused_;
        } else if (!subscribers_.contains(subscriber)) {
            if (subscribers_.size() >= kMaxSubscribers) {
                subscribers_.removeFirst();
            }
            // Feedback goes only to the address the subscription came from.
            subscribers_.append(subscriber);
            sendStates(api_.outputStates());
        }
    } else {
        ++unknown_;
    }
}

void OscServer::request(const QByteArray& method, const QByteArray& path, const QJsonObject& body) {
    ControlApi::Request request;
    request.method = method;
    request.path = path;
    request.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    api_.handle(request, this, [this](const HttpResponse& response) {
        // Any status other than 200 counts as refused; nothing is sent back to the OSC sender.
        if (response.status != 200) {
            ++refused_;
        }
    });
}

void OscServer::sendStates(const QJsonObject& data) {
    // An output missing its name or state is still sent, with empty text.
    for (const QJsonValue& output : data.value(QStringLiteral("outputs")).toArray()) {
        const QJsonObject object = output.toObject();
        sendToSubscribers(outputMessage(object.value(QStringLiteral("name")).toString(), "state",
                                        "s", object.value(QStringLiteral("state")).toString().toUtf8()));
    }
}

void OscServer::sendRates(const QJsonObject& status) {
    for (const QJsonValue& output : status.value(QStringLiteral("outputs")).toArray()) {
        const QJsonObject object = output.toObject();
        sendToSubscribers(outputMessage(object.value(QStringLiteral("name")).toString(), "fps", "f",
                                        object.value(QStringLiteral("fps")).toDouble()));
    }
}

void OscServer::sendToSubscribers(const OscMessage& message) {
    if (subscribers_.isEmpty()) {
        return;
    }
    // The message is encoded once for all subscribers; this is where an fps value becomes a 32-bit
    // float.
    const QByteArray bytes = message.encoded();
    for (const Subscriber& subscriber : subscribers_) {
        socket_.writeDatagram(bytes, subscriber.address, subscriber.port);
    }
}

}  // namespace tavorin
