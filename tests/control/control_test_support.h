#pragma once

// A control server over a small live session, and plain clients of it: raw HTTP over a
// QTcpSocket, WebSocket through QWebSocket, all on 127.0.0.1 and an ephemeral port. The server
// runs on the test's own thread, so every wait below turns the event loop.

#include "control/control_server.h"
#include "support/event_wait.h"
#include "support/http_client.h"
#include "support/ndi_standin/ndi_standin_probe.h"
#include "support/output_engines.h"
#include "support/temporary_log.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <QWebSocket>

#include <gtest/gtest.h>

#include <memory>

namespace tavorin::testing {

inline const QString kToken = QStringLiteral("00112233445566778899aabbccddeeff");

// One kept-alive HTTP connection written by hand, with the test token.
class HttpClient : public BasicHttpClient {
public:
    explicit HttpClient(quint16 port) : BasicHttpClient(port, kToken.toLatin1()) {}
};

// A WebSocket client that keeps every message it got.
class EventsClient {
public:
    explicit EventsClient(quint16 port) {
        QObject::connect(&socket_, &QWebSocket::textMessageReceived, [this](const QString& text) {
            messages.append(QJsonDocument::fromJson(text.toUtf8()).object());
        });
        socket_.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/api/v1/events").arg(port)));
    }

    // Waits for the first message of that type at or after `from`.
    std::optional<QJsonObject> waitFor(const QString& type, qsizetype from = 0,
                                       int timeoutMs = 10000) {
        std::optional<QJsonObject> found;
        waitUntil(
            [&] {
                for (qsizetype i = from; i < messages.size(); ++i) {
                    if (messages[i].value(QStringLiteral("type")).toString() == type) {
                        found = messages[i];
                        return true;
                    }
                }
                return false;
            },
            timeoutMs);
        return found;
    }

    void sendJson(const QJsonObject& message) {
        socket_.sendTextMessage(QString::fromUtf8(QJsonDocument(message).toJson()));
    }

    // Identifies with the token and waits for the snapshot.
    bool identify() {
        if (!waitFor(QStringLiteral("hello"))) {
            return false;
        }
        sendJson({{"type", "identify"}, {"token", kToken}});
        return waitFor(QStringLiteral("snapshot")).has_value();
    }

    QList<QJsonObject> events(const QString& name) const {
        QList<QJsonObject> found;
        for (const QJsonObject& message : messages) {
            if (message.value(QStringLiteral("event")).toString() == name) {
                found.append(message);
            }
        }
        return found;
    }

    QWebSocket& socket() { return socket_; }
    QList<QJsonObject> messages;

private:
    QWebSocket socket_;
};

Source solidSource(const QString& name, PlaceholderStyle style);
// Canvas "Wall" 64 × 36 covered by a red placeholder, routed to the live NDI output "Wall" at
// 32 × 18, with a small blue placeholder in its bottom right corner; a second output "Side"
// (not live) and a disabled output "Spare" show the same canvas.
Project controlProject();

class ControlServerTest : public ::testing::Test {
protected:
    explicit ControlServerTest(ControlServerOptions options = testOptions());
    ~ControlServerTest() override;

    static ControlServerOptions testOptions();
    const Project& project() const { return session_->store().project(); }
    quint16 port() const { return server_->httpPort(); }
    QUuid mappingId() const { return project().mappings.first().id; }
    const Output& output(const QString& name) const;

    TemporaryLog log_;
    NDIStandinProbe probe_{NDI_STANDIN_PATH};
    NDILoader loader_{{QStringLiteral(NDI_STANDIN_PATH)}};
    std::unique_ptr<DocumentSession> session_;
    std::unique_ptr<ControlServer> server_;
};

}  // namespace tavorin::testing
