/*
 * A minimal HTTP/1.1 server on localhost that plays a display node for the planner's tests. Each
 * socket's bytes are buffered until a whole request has arrived, and every request is recorded.
 * While answering is on, the server replies with compact JSON built from its screens and boot id
 * and then closes the connection. A PUT on a screen path marks that screen showing with the body's
 * source, and any other method on a screen path resets it to idle. The server only does anything
 * while the Qt event loop runs, since all reading happens in signal handlers, which is why tests
 * poll with waitUntil.
 */
#pragma once

// A display node as the planner sees it, on 127.0.0.1: it answers the node's control API from
// a few fields a test sets, and keeps every request it was sent.

#include <QByteArray>
#include <QDateTime>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUuid>

namespace tavorin::testing {

// path keeps its query, so callers match it by prefix. authorization is the raw header value, and
// body is empty unless the body parsed as a JSON object.
struct FakeNodeRequest {
    QByteArray method;
    QString path;  // with its query
    QByteArray authorization;
    QJsonObject body;
};

class FakeNode : public QObject {
public:
    // state is either "idle" or "showing". An idle screen's source is Null. Assigning {width,
    // height} resets a screen back to these defaults.
    struct Screen {
        int width;
        int height;
        QString state = QStringLiteral("idle");
        QJsonValue source = QJsonValue::Null;
    };

    FakeNode(QString name, QList<Screen> screens)
        : name_(std::move(name)), screens_(std::move(screens)) {
        // Port 0 lets the system choose a port, and port() reports the one chosen. Sockets are
        // parented to this object, so they are deleted with it.
        server_.listen(QHostAddress::LocalHost, 0);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                socket->setParent(this);
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
            }
        });
    }

    quint16 port() const { return server_.serverPort(); }
    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(port()); }

    // A restart: a new boot id, every screen idle.
    void restart() {
        // The boot id reported by info and status changes, every screen goes back to idle with a
        // Null source, and the recorded requests are kept.
        bootId_ = QUuid::createUuid().toString(QUuid::WithoutBraces);
        for (Screen& screen : screens_) {
            screen = {screen.width, screen.height};
        }
    }
    // A node that stops answering takes requests and never answers them.
    void setAnswering(bool answering) { answering_ = answering; }

    const QList<FakeNodeRequest>& requests() const { return requests_; }
    // Returns copies, in arrival order, of the requests whose method matches exactly and whose
    // path, query included, starts with pathStart.
    QList<FakeNodeRequest> requests(const QByteArray& method, const QString& pathStart) const {
        QList<FakeNodeRequest> found;
        for (const FakeNodeRequest& request : requests_) {
            if (request.method == method && request.path.startsWith(pathStart)) {
                found << request;
            }
        }
        return found;
    }
    const QString& bootId() const { return bootId_; }

private:
    // Header names are matched without regard to case, and the '\r' left by splitting on '\n' is
    // trimmed off. Nothing is parsed until the blank line has arrived and the buffer also holds
    // Content-Length body bytes. For example, if the header ends at offset 100 with Content-Length
    // 20, the buffer needs at least 124 bytes. One request is parsed per call.
    void read(QTcpSocket* socket) {
        QByteArray& buffer = buffers_[socket];
        buffer += socket->readAll();
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0) {
            return;
        }
        const QList<QByteArray> lines = buffer.left(end).split('\n');
        const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
        qsizetype length = 0;
        QByteArray authorization;
        for (const QByteArray& line : lines.mid(1)) {
            const qsizetype colon = line.indexOf(':');
            const QByteArray key = line.left(colon).trimmed().toLower();
            const QByteArray value = line.mid(colon + 1).trimmed();
            if (key == "content-length") {
                length = value.toLongLong();
            } else if (key == "authorization") {
                authorization = value;
            }
        }
        if (buffer.size() < end + 4 + length || requestLine.size() < 2) {
            return;
        }
        FakeNodeRequest request{requestLine[0], QString::fromUtf8(requestLine[1]), authorization,
                                QJsonDocument::fromJson(buffer.mid(end + 4, length)).object()};
        buffer.remove(0, end + 4 + length);
        requests_ << request;
        // A node that is not answering still records the request but leaves the socket open with
        // no reply.
        if (answering_) {
            respond(socket, request);
        }
    }

    // "/api/v1/node" must match exactly, while the status path is matched by prefix so a query may
    // follow it. The screen index is the rest of the path read as a number, so "2" gives 2. Text
    // that is not a plain number gives 0, which falls outside 1 to screens_.size() and gets a 404.
    // DELETE, like any method other than PUT, resets the screen.
    void respond(QTcpSocket* socket, const FakeNodeRequest& request) {
        int code = 200;
        QJsonObject body;
        const QString screenPath = QStringLiteral("/api/v1/node/screens/");
        if (request.method == "GET" && request.path == QStringLiteral("/api/v1/node")) {
            body = info();
        } else if (request.method == "GET" && request.path.startsWith("/api/v1/node/status")) {
            body = status();
        } else if (request.path.startsWith(screenPath)) {
            const int index = request.path.mid(screenPath.size()).toInt();
            if (index < 1 || index > screens_.size()) {
                code = 404;
                body = {{"error", QStringLiteral("no screen %1").arg(index)}};
            } else if (request.method == "PUT") {
                screens_[index - 1].state = QStringLiteral("showing");
                screens_[index - 1].source = request.body.value("source");
                body = {{"index", index},
                        {"source", request.body.value("source")},
                        {"latencyFrames", request.body.value("latencyFrames")}};
            } else {
                screens_[index - 1] = {screens_[index - 1].width, screens_[index - 1].height};
                body = {{"index", index}, {"state", "idle"}};
            }
        } else {
            code = 404;
            body = {{"error", "no such path"}};
        }
        const QByteArray bytes = QJsonDocument(body).toJson(QJsonDocument::Compact);
        // The reason phrase is a placeholder. Connection: close and the disconnect that follows
        // mean each connection carries exactly one answered request.
        socket->write("HTTP/1.1 " + QByteArray::number(code) +
                      " X\r\nContent-Type: "
                      "application/json\r\nConnection: close\r\nContent-Length: " +
                      QByteArray::number(bytes.size()) + "\r\n\r\n" + bytes);
        socket->disconnectFromHost();
    }

    // Screens are numbered from 1 and named "Display n", each with a fixed 60 Hz refresh rate.
    QJsonObject info() const {
        QJsonArray screens;
        for (qsizetype i = 0; i < screens_.size(); ++i) {
            screens.append(QJsonObject{{"index", i + 1},
                                       {"name", QStringLiteral("Display %1").arg(i + 1)},
                                       {"width", screens_[i].width},
                                       {"height", screens_[i].height},
                                       {"refreshHz", 60.0}});
        }
        return {
            {"name", name_}, {"bootId", bootId_}, {"controlPort", port()}, {"screens", screens}};
    }

    // A showing screen reports fixed figures (29.97 fps, 120 received, 3 repeated, 1 dropped, 12.5
    // ms frame age), which the planner tests expect to see echoed back. Any other screen reports
    // zeros and a Null frame age. nodeTimeMs is this process's current wall clock in milliseconds.
    QJsonObject status() const {
        QJsonArray screens;
        for (qsizetype i = 0; i < screens_.size(); ++i) {
            const Screen& screen = screens_[i];
            const bool showing = screen.state == QStringLiteral("showing");
            screens.append(QJsonObject{{"index", i + 1},
                                       {"state", screen.state},
                                       {"message", ""},
                                       {"source", screen.source},
                                       {"fps", showing ? 29.97 : 0.0},
                                       {"framesReceived", showing ? 120 : 0},
                                       {"framesRepeated", showing ? 3 : 0},
                                       {"framesDropped", showing ? 1 : 0},
                                       {"frameAgeMs", showing ? QJsonValue(12.5) : QJsonValue()},
                                       {"width", screen.width},
                                       {"height", screen.height}});
        }
        return {{"name", name_},
                {"bootId", bootId_},
                {"nodeTimeMs", QDateTime::currentMSecsSinceEpoch()},
                {"screens", screens}};
    }

    QTcpServer server_;
    QString name_;
    // Each instance starts with a fresh boot id.
    QString bootId_ = QUuid::createUuid().toString(QUuid::WithoutBraces);
    QList<Screen> screens_;
    bool answering_ = true;
    QList<FakeNodeRequest> requests_;
    // Partial requests are buffered per socket, keyed by the socket's pointer.
    QMap<QTcpSocket*, QByteArray> buffers_;
};

}  // namespace tavorin::testing
