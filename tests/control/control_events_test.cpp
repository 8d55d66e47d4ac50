// The event WebSocket of the control server, as a client on 127.0.0.1 sees it.

#include "control_test_support.h"
#include "model/json_coding.h"

#include <QCryptographicHash>
#include <QElapsedTimer>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace tavorin::testing {
namespace {

using ControlEventsTest = ControlServerTest;

// Reads the rect of the first mapping in `data.changed.mappings` of a projectChanged event. A
// missing key anywhere in the path gives an empty object, so a comparison with it fails rather
// than crashing.
QJsonObject rectOf(const QJsonObject& projectChanged) {
    return projectChanged["data"]["changed"]["mappings"][0]["rect"].toObject();
}

// A stream can be opened in two ways: with the raw token, or with the hex SHA-256 of the token
// followed by the nonce from the server's hello.
TEST_F(ControlEventsTest, TheTokenOrItsHashWithTheNonceOpensTheStream) {
    EventsClient byToken(port());
    ASSERT_TRUE(byToken.identify());
    // The first message is the hello, carrying protocol 1 and a 32-character nonce.
    const QJsonObject hello = byToken.messages.first();
    EXPECT_EQ(hello["protocol"].toInt(), 1);
    EXPECT_EQ(hello["nonce"].toString().size(), 32);
    // The snapshot must carry the server's current revision, the fixture project named "Control"
    // and the status of its three outputs.
    const QJsonObject snapshot = *byToken.waitFor(QStringLiteral("snapshot"));
    EXPECT_EQ(snapshot["revision"].toInteger(), qint64(server_->api().revision()));
    EXPECT_EQ(snapshot["project"]["name"].toString(), QStringLiteral("Control"));
    EXPECT_EQ(snapshot["status"]["outputs"].toArray().size(), 3);

    // This client does not identify with the token. It first waits for the hello, because the
    // nonce it hashes comes from there.
    EventsClient byHash(port());
    const std::optional<QJsonObject> greeting = byHash.waitFor(QStringLiteral("hello"));
    ASSERT_TRUE(greeting);
    // The token and nonce are joined with no separator, hashed as UTF-8 with SHA-256 and written
    // as 64 lowercase hex characters.
    const QByteArray auth = QCryptographicHash::hash(
                                (kToken + (*greeting)["nonce"].toString()).toUtf8(),
                                QCryptographicHash::Sha256)
                                .toHex();
    // Only `auth` is sent, with no `token`, so the snapshot proves the hash alone was accepted.
    byHash.sendJson({{"type", "identify"}, {"auth", QString::fromLatin1(auth)}});
    EXPECT_TRUE(byHash.waitFor(QStringLiteral("snapshot")));
}

TEST_F(ControlEventsTest, AWrongTokenClosesWith4009AndSendsNothing) {
    // A wrong token, a wrong hash, no credential at all, and a request sent before identifying are
    // each tried on a new connection.
    const QList<QJsonObject> attempts{
        {{"type", "identify"}, {"token", "00000000000000000000000000000000"}},
        {{"type", "identify"}, {"auth", "abcd"}},
        {{"type", "identify"}},
        {{"type", "request"}, {"id", "1"}, {"method", "GET"}, {"path", "/api/v1/status"}},
    };
    for (const QJsonObject& attempt : attempts) {
        EventsClient client(port());
        ASSERT_TRUE(client.waitFor(QStringLiteral("hello")));
        client.sendJson(attempt);
        // The wait ends when the server closes the connection, not when the client gives up.
        ASSERT_TRUE(waitUntil([&] { return client.socket().state() == QAbstractSocket::UnconnectedState; }));
        EXPECT_EQ(int(client.socket().closeCode()), 4009);
        // Nothing but the hello may reach an unidentified client: no snapshot and no response to
        // the request.
        EXPECT_EQ(client.messages.size(), 1) << "only the hello";
    }
}

TEST_F(ControlEventsTest, RequestsOverTheSocketAreAnsweredWithTheirId) {
    EventsClient client(port());
    ASSERT_TRUE(client.identify());
    // A request travels inside a text message with its own id, method, path and body. The answer
    // comes back as type "response" carrying the same id.
    client.sendJson({{"type", "request"}, {"id", "a1"}, {"method", "POST"},
                     {"path", "/api/v1/outputs/Side/live"}, {"body", QJsonObject{{"live", true}}}});
    std::optional<QJsonObject> response = client.waitFor(QStringLiteral("response"));
    ASSERT_TRUE(response);
    EXPECT_EQ((*response)["id"].toString(), QStringLiteral("a1"));
    EXPECT_EQ((*response)["status"].toInt(), 200);
    // The request did more than answer: it turned the output "Side" live.
    EXPECT_TRUE(output("Side").isLive);

    // Messages are counted before the next request, so `waitFor` looks only at messages after this
    // point and skips the earlier response.
    const qsizetype from = client.messages.size();
    // The id here is the number 7, not a string, and it must come back with that JSON type.
    client.sendJson({{"type", "request"}, {"id", 7}, {"method", "GET"},
                     {"path", "/api/v1/outputs/Wall/snapshot.png"}});
    response = client.waitFor(QStringLiteral("response"), from);
    ASSERT_TRUE(response);
    EXPECT_EQ((*response)["id"].toInt(), 7);
    // The PNG snapshot path is refused over the socket with status 400 and an error mentioning
    // "HTTP only".
    EXPECT_EQ((*response)["status"].toInt(), 400);
    EXPECT_TRUE(std::as_const(*response)["body"]["error"].toString().contains(QStringLiteral("HTTP only")));

    const qsizetype later = client.messages.size();
    // A text that is not JSON earns an "error" message, but the connection stays open.
    client.socket().sendTextMessage(QStringLiteral("not json"));
    const std::optional<QJsonObject> error = client.waitFor(QStringLiteral("error"), later);
    ASSERT_TRUE(error);
    EXPECT_EQ(client.socket().state(), QAbstractSocket::ConnectedState);
}

TEST_F(ControlEventsTest, EditsReachClientsAsEventsWithTheNewRecords) {
    EventsClient client(port());
    ASSERT_TRUE(client.identify());
    HttpClient http(port());
    // An edit made over HTTP, not over the socket, must still reach the stream.
    http.request("PATCH", "/api/v1/mappings/" + uuidString(mappingId()).toLatin1(),
                 R"({"rect": {"x": 1, "y": 2, "w": 3, "h": 4}})");
    ASSERT_TRUE(waitUntil([&] { return !client.events(QStringLiteral("projectChanged")).isEmpty(); }));
    const QJsonObject changed = client.events(QStringLiteral("projectChanged")).last();
    // The event carries the revision the server holds after the edit, together with the new rect
    // 1, 2, 3, 4.
    EXPECT_EQ(changed["revision"].toInteger(), qint64(server_->api().revision()));
    EXPECT_EQ(rectOf(changed), (QJsonObject{{"x", 1}, {"y", 2}, {"w", 3}, {"h", 4}}));

    http.request("POST", "/api/v1/outputs/Side/live", R"({"live": true})");
    // Every outputStateChanged event received so far is scanned, because earlier ones may still
    // show "Side" as not live.
    ASSERT_TRUE(waitUntil([&] {
        for (const QJsonObject& event : client.events(QStringLiteral("outputStateChanged"))) {
            for (const QJsonValue& o : event["data"]["outputs"].toArray()) {
                if (o["name"] == QStringLiteral("Side") && o["live"].toBool()) {
                    return true;
                }
            }
        }
        return false;
    }));
    ASSERT_TRUE(waitUntil([&] { return !client.events(QStringLiteral("issuesChanged")).isEmpty(); }));
}

// Every commit is one revision more, undo and redo included, and each event carries its own.
TEST_F(ControlEventsTest, EveryCommitIsOneRevisionMoreInTheEvents) {
    EventsClient client(port());
    ASSERT_TRUE(client.identify());
    // The revision of the last message received after identifying is the starting point for
    // counting commits.
    const qint64 first = client.messages.last()["revision"].toInteger();
    HttpClient http(port());
    const QByteArray path = "/api/v1/mappings/" + uuidString(mappingId()).toLatin1();
    const HttpAnswer patched = http.request("PATCH", path, R"({"rect": {"x": 7, "y": 0, "w": 64, "h": 36}})");
    // The PATCH answer already reports the new revision, one above the start.
    EXPECT_EQ(patched.json()["revision"].toInteger(), first + 1);
    // Polls until a projectChanged event with exactly this revision has arrived, keeping the last
    // match. It returns nothing if `waitUntil` runs out of time.
    const auto eventAt = [&](qint64 revision) -> std::optional<QJsonObject> {
        std::optional<QJsonObject> found;
        waitUntil([&] {
            for (const QJsonObject& event : client.events(QStringLiteral("projectChanged"))) {
                if (event["revision"].toInteger() == revision) {
                    found = event;
                }
            }
            return found.has_value();
        });
        return found;
    };
    const std::optional<QJsonObject> edit = eventAt(first + 1);
    ASSERT_TRUE(edit);
    EXPECT_EQ(rectOf(*edit)["x"].toInt(), 7);
    // Undo goes straight to the store's undo stack, not through the API, yet it must still count
    // as a commit with its own revision, here first + 2.
    session_->store().undoStack().undo();
    const std::optional<QJsonObject> undone = eventAt(first + 2);
    session_->store().undoStack().redo();
    const std::optional<QJsonObject> redone = eventAt(first + 3);
    ASSERT_TRUE(undone && redone);
    // Undo must bring back an x other than 7, and redo must restore 7.
    EXPECT_NE(rectOf(*undone)["x"].toInt(), 7);
    EXPECT_EQ(rectOf(*redone)["x"].toInt(), 7);
    // After the PATCH, the undo and the redo, the status reports exactly three revisions more.
    EXPECT_EQ(http.request("GET", "/api/v1/status").json()["revision"].toInteger(), first + 3);
}

TEST_F(ControlEventsTest, HeartbeatsComeAlwaysAndStatsOnlyOnSubscription) {
    EventsClient client(port());
    ASSERT_TRUE(client.identify());
    ASSERT_TRUE(client.waitFor(QStringLiteral("heartbeat")));
    // Waiting 1.2 seconds gives stats time to arrive if they were sent unasked. The check after it
    // expects none.
    processEventsFor(1200);
    EXPECT_TRUE(client.events(QStringLiteral("stats")).isEmpty());
    client.sendJson({{"type", "subscribe"}, {"events", QJsonArray{"stats"}}});
    // Once subscribed, stats must arrive within 5 seconds and cover the fixture's three outputs.
    ASSERT_TRUE(waitUntil([&] { return !client.events(QStringLiteral("stats")).isEmpty(); }, 5000));
    const QJsonObject stats = client.events(QStringLiteral("stats")).first();
    EXPECT_EQ(stats["data"]["outputs"].toArray().size(), 3);
}

TEST_F(ControlEventsTest, ABurstIsCoalescedAndTheNewestStateArrives) {
    EventsClient client(port());
    ASSERT_TRUE(client.identify());
    const QUuid id = mappingId();
    QElapsedTimer clock;
    clock.start();
    // Three hundred commits are made, each moving the mapping to x = i. The event loop runs for 5
    // ms after every tenth commit, so the server can send while the burst is still going on.
    for (int i = 1; i <= 300; ++i) {
        session_->store().transact(QStringLiteral("Move"), [&](Project& p) {
            p.mappings[0].rect = {i, 0, 64, 36};
        });
        if (i % 10 == 0) {
            processEventsFor(5);
        }
    }
    // The newest state, x = 300, must arrive even though intermediate states were merged.
    ASSERT_TRUE(waitUntil([&] {
        const QList<QJsonObject> events = client.events(QStringLiteral("projectChanged"));
        return !events.isEmpty() && rectOf(events.last())["x"].toInt() == 300;
    }));
    const qint64 elapsedMs = clock.elapsed();
    const qsizetype received = client.events(QStringLiteral("projectChanged")).size();
    // Fewer than 300 events prove that some commits were coalesced into one event.
    EXPECT_LT(received, 300);
    // At most 30 events per second, plus 2. For example, 1000 ms elapsed allows at most 32 events.
    EXPECT_LE(received, elapsedMs * 30 / 1000 + 2) << elapsedMs << " ms";
    EXPECT_EQ(client.events(QStringLiteral("projectChanged")).last()["revision"].toInteger(),
              qint64(server_->api().revision()));
    const QJsonObject last = client.events(QStringLiteral("projectChanged")).last();
    EXPECT_EQ(last["data"]["changed"]["mappings"][0]["id"].toString(), uuidString(id));
}

// A source record carrying a large picture makes every change of it a large event.
void growEvents(ProjectStore& store, int round) {
    // Each round renames the second source and fills 256 KiB with one letter chosen by round % 26,
    // so round 1 writes 'b'. The name changes every round, so even rounds with the same letter
    // differ.
    store.transact(QStringLiteral("Rename"), [round](Project& p) {
        p.sources[1].name = QStringLiteral("Blue %1").arg(round);
        p.sources[1].placeholderImageData = QByteArray(256 * 1024, char('a' + round % 26));
    });
}

class ControlStalledClientTest : public ControlServerTest {
protected:
    ControlStalledClientTest() : ControlServerTest(options()) {}
    static ControlServerOptions options() {
        ControlServerOptions o = testOptions();
        // 1 << 20 bytes, that is 1 MiB, is room for about four of the 256 KiB events that
        // `growEvents` makes.
        o.maxUnsentEventBytes = 1 << 20;
        return o;
    }
};

// A socket outside Qt's event loop, with a small receive buffer, that reads only when told to.
class RawClient {
public:
    // A 4096-byte receive buffer fills fast, so a client that stops reading soon leaves the server
    // with a growing backlog of unsent bytes.
    explicit RawClient(quint16 port) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
        const int small = 4096;
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::fcntl(fd_, F_SETFL, O_NONBLOCK);
        ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    }
    ~RawClient() { ::close(fd_); }
    void send(const QByteArray& bytes) {
        // The socket connects without blocking, so early sends fail. This retries until `send`
        // reports no error.
        waitUntil([&] { return ::send(fd_, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL) >= 0; });
    }
    // Reads what arrived until `part` is among it.
    bool readUntil(const QByteArray& part) {
        // Each poll reads up to 64 KiB into `seen_`, which keeps everything from earlier calls, so
        // `part` is found even when it arrives split across reads.
        return waitUntil([&] {
            char buffer[65536];
            const ssize_t got = ::recv(fd_, buffer, sizeof buffer, 0);
            if (got > 0) {
                seen_.append(buffer, got);
            }
            return seen_.contains(part);
        });
    }
    // Reads everything until the server ends the connection.
    bool readUntilClosed() {
        return waitUntil([&] {
            char buffer[65536];
            const ssize_t got = ::recv(fd_, buffer, sizeof buffer, 0);
            // Zero means the server closed the connection in order, and an error other than
            // would-block means it was dropped. EAGAIN only means nothing has arrived yet.
            return got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
        });
    }

private:
    int fd_;
    // Every byte read so far, across all calls to `readUntil`.
    QByteArray seen_;
};

// A masked client frame with a short text payload.
QByteArray clientTextFrame(const QByteArray& text) {
    QByteArray frame;
    // 0x81 sets FIN and the text opcode. The length shares a 7-bit field with the mask bit 0x80,
    // so only payloads up to 125 bytes are encoded as given.
    frame.append(char(0x81));
    frame.append(char(0x80 | text.size()));
    // The mask key is the four bytes 01 02 03 04, and payload byte i is XORed with key byte i % 4.
    // For example, '{' (0x7b) at i = 0 becomes 0x7a.
    frame.append("\x01\x02\x03\x04", 4);
    for (qsizetype i = 0; i < text.size(); ++i) {
        frame.append(char(text[i] ^ "\x01\x02\x03\x04"[i % 4]));
    }
    return frame;
}

const QByteArray kUpgrade = "GET /api/v1/events HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n"
                            "Connection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                            "Sec-WebSocket-Version: 13\r\n\r\n";

// One client identifies over raw frames and then never reads again. The server must drop it, while
// the reading client and HTTP keep being served.
TEST_F(ControlStalledClientTest, AClientThatStopsReadingIsClosedAndDelaysNoOne) {
    RawClient stalled(port());
    stalled.send(kUpgrade);
    // Identify is sent only after the hello, matching the order the stream expects.
    ASSERT_TRUE(stalled.readUntil("\"hello\""));
    stalled.send(clientTextFrame(R"({"type":"identify","token":")" + kToken.toLatin1() + "\"}"));
    ASSERT_TRUE(stalled.readUntil("\"snapshot\""));

    EventsClient reading(port());
    ASSERT_TRUE(reading.identify());
    // Both stream clients, the stalled one and the reading one, are registered with the server.
    ASSERT_EQ(server_->eventClientCount(), 2);
    HttpClient http(port());
    int round = 0;
    // Round after round makes large events, until the server has only one stream client left or 30
    // seconds have passed.
    const bool closed = waitUntil(
        [&] {
            growEvents(session_->store(), ++round);
            // The reading client and HTTP go on being served all along.
            const qsizetype before = reading.events(QStringLiteral("projectChanged")).size();
            EXPECT_EQ(http.request("GET", "/api/v1/status").status, 200);
            // Each round the reading client must get a new projectChanged within 3 seconds, so the
            // stalled client delays no one.
            EXPECT_TRUE(waitUntil(
                [&] { return reading.events(QStringLiteral("projectChanged")).size() > before; },
                3000));
            return server_->eventClientCount() == 1;
        },
        30000);
    EXPECT_TRUE(closed) << round << " rounds";
    // The stalled socket itself must see the connection end.
    EXPECT_TRUE(stalled.readUntilClosed());
    EXPECT_EQ(reading.socket().state(), QAbstractSocket::ConnectedState);
}

TEST_F(ControlEventsTest, MalformedFramesCloseOnlyThatClient) {
    // Each of these frames breaks a different WebSocket rule. Each one is sent on its own
    // connection once the handshake is done.
    const QList<QByteArray> frames{
        QByteArray("\x81\x05hello", 7),            // unmasked from a client
        QByteArray("\x83\x80\x01\x02\x03\x04", 6),  // reserved opcode
        QByteArray("\xf1\x80\x01\x02\x03\x04", 6),  // reserved bits
        QByteArray("\x81\xff\x7f\xff\xff\xff\xff\xff\xff\xff", 10),  // absurd length
    };
    EventsClient good(port());
    ASSERT_TRUE(good.identify());
    for (const QByteArray& bad : frames) {
        QTcpSocket raw;
        raw.connectToHost(QHostAddress::LocalHost, port());
        ASSERT_TRUE(waitUntil([&] { return raw.state() == QAbstractSocket::ConnectedState; }));
        raw.write("GET /api/v1/events HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n"
                  "Connection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                  "Sec-WebSocket-Version: 13\r\n\r\n");
        QByteArray seen;
        // The upgrade answer and the hello are collected until the hello shows the stream is open.
        ASSERT_TRUE(waitUntil([&] {
            seen += raw.readAll();
            return seen.contains("\"hello\"");
        }));
        raw.write(bad);
        EXPECT_TRUE(waitUntil([&] {
            // Reading drains whatever the server sends before closing, such as a close frame,
            // while the wait watches for the disconnect.
            raw.readAll();
            return raw.state() == QAbstractSocket::UnconnectedState;
        })) << bad.toHex().toStdString();
    }
    // After the bad connections, the good client must still get an answer to a request sent from
    // this point on.
    const qsizetype from = good.messages.size();
    good.sendJson({{"type", "request"}, {"id", "x"}, {"method", "GET"}, {"path", "/api/v1/status"}});
    EXPECT_TRUE(good.waitFor(QStringLiteral("response"), from));
}

TEST_F(ControlEventsTest, AWebSocketFromAnotherOriginIsRefused) {
    QWebSocket socket;
    QNetworkRequest request(QUrl(QStringLiteral("ws://127.0.0.1:%1/api/v1/events").arg(port())));
    // An Origin from another site makes the server refuse the handshake, so the socket never opens
    // and reports an error.
    request.setRawHeader("Origin", "http://evil.example");
    socket.open(request);
    EXPECT_TRUE(waitUntil([&] { return socket.state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_NE(socket.error(), QAbstractSocket::UnknownSocketError);
}

TEST_F(ControlEventsTest, ARenewedTokenClosesTheStreamsOfTheOldOne) {
    EventsClient client(port());
    ASSERT_TRUE(client.identify());
    // Renewing the token closes existing streams with code 4009. A new HttpClient then gets 401.
    server_->setToken(QStringLiteral("ffffffffffffffffffffffffffffffff"));
    ASSERT_TRUE(waitUntil([&] { return client.socket().state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_EQ(int(client.socket().closeCode()), 4009);
    EXPECT_EQ(HttpClient(port()).request("GET", "/api/v1/status").status, 401);
}

}  // namespace
}  // namespace tavorin::testing
