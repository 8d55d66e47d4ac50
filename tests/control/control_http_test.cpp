// The HTTP side of the control server, as a client on 127.0.0.1 sees it.

#include "control_test_support.h"
#include "model/json_coding.h"

#include <QImage>

namespace tavorin::testing {
namespace {

using ControlHttpTest = ControlServerTest;

QByteArray idOf(const QUuid& id) {
    return uuidString(id).toLatin1();
}

TEST_F(ControlHttpTest, TokenAndOriginDecideWhoIsServed) {
    struct Case {
        const char* what;
        QByteArray path;
        QList<QByteArray> headers;
        // withToken says whether the client adds the test token itself. Rows with false that still
        // list an Authorization header send only that header: a zero token or a Basic scheme, both
        // refused like a missing one.
        bool withToken;
        int status;
        const char* errorPart;
    };
    // The page's own origin has no port and is accepted, while the row naming port 1 on the same
    // host gets 403. So a differing port makes an origin foreign.
    const QByteArray own = "Origin: http://127.0.0.1";
    // "unknown path without token" gets 401, not 404, so under /api/v1 the token is checked before
    // the path is looked up. The page at / needs no token but is still refused from another
    // origin.
    const QList<Case> cases{
        {"no token", "/api/v1/status", {}, false, 401, "Authorization: Bearer"},
        {"wrong token", "/api/v1/status", {"Authorization: Bearer 0000"}, false, 401, "wrong token"},
        {"other scheme", "/api/v1/status", {"Authorization: Basic " + kToken.toLatin1()}, false, 401,
         "Authorization: Bearer"},
        {"token", "/api/v1/status", {}, true, 200, ""},
        {"page's own origin", "/api/v1/status", {own}, true, 200, ""},
        {"other origin", "/api/v1/status", {"Origin: http://evil.example"}, true, 403,
         "http://evil.example"},
        {"other port", "/api/v1/status", {"Origin: http://127.0.0.1:1"}, true, 403, ""},
        {"null origin", "/api/v1/status", {"Origin: null"}, true, 403, ""},
        {"page needs no token", "/", {}, false, 200, ""},
        {"page from another origin", "/", {"Origin: http://evil.example"}, false, 403, ""},
        {"unknown path", "/api/v1/nothing", {}, true, 404, "GET /api/v1/nothing"},
        {"unknown path without token", "/api/v1/nothing", {}, false, 401, ""},
        {"events without upgrade", "/api/v1/events", {}, true, 400, "WebSocket"},
    };
    // One client answers every row in turn, so a refusal must not stop later rows from being
    // served.
    HttpClient client(port());
    for (const Case& c : cases) {
        const HttpAnswer answer = client.request("GET", c.path, {}, c.headers, c.withToken);
        EXPECT_EQ(answer.status, c.status) << c.what;
        EXPECT_TRUE(answer.error().contains(QLatin1String(c.errorPart))) << c.what << ": "
                                                                         << answer.error().toStdString();
        // Every 401 also carries a WWW-Authenticate challenge naming the Bearer scheme, whatever
        // the reason for refusal.
        if (c.status == 401) {
            EXPECT_TRUE(answer.header("WWW-Authenticate").startsWith("Bearer")) << c.what;
        }
    }
}

// The page, its script and its style are all fetched without a token. The Content-Security-Policy
// must forbid framing through frame-ancestors 'none'.
TEST_F(ControlHttpTest, ThePageIsServedWithItsScriptAndStyle) {
    HttpClient client(port());
    const HttpAnswer page = client.request("GET", "/", {}, {}, false);
    EXPECT_EQ(page.header("Content-Type"), "text/html; charset=utf-8");
    EXPECT_TRUE(page.body.contains("control.js"));
    EXPECT_TRUE(page.header("Content-Security-Policy").contains("frame-ancestors 'none'"));
    EXPECT_EQ(client.request("GET", "/control.js", {}, {}, false).status, 200);
    EXPECT_EQ(client.request("GET", "/control.css", {}, {}, false).status, 200);
}

TEST_F(ControlHttpTest, StatusProjectAndIssuesDescribeTheSession) {
    HttpClient client(port());
    // The status is polled until all three outputs are listed and Wall, which the fixture creates
    // live, reports running. A single read could see an earlier state.
    ASSERT_TRUE(waitUntil([&] {
        const QJsonArray outputs = client.request("GET", "/api/v1/status").json()["outputs"].toArray();
        return outputs.size() == 3 && outputs[0].toObject()["state"] == QStringLiteral("running");
    }));
    const QJsonObject status = client.request("GET", "/api/v1/status").json();
    EXPECT_EQ(status["revision"].toInteger(), qint64(server_->api().revision()));
    const QJsonObject wall = status["outputs"].toArray()[0].toObject();
    EXPECT_EQ(wall["id"].toString(), uuidString(output("Wall").id));
    EXPECT_EQ(wall["name"].toString(), QStringLiteral("Wall"));
    EXPECT_EQ(wall["type"].toString(), QStringLiteral("ndi_output"));
    EXPECT_TRUE(wall["live"].toBool());
    // Only the presence of these keys is checked, since their values depend on how many frames
    // have gone by.
    for (const char* key : {"detail", "fps", "framesSent", "framesLate"}) {
        EXPECT_TRUE(wall.contains(QLatin1String(key))) << key;
    }
    // outputs[1] is Side, which the fixture creates enabled but not live.
    EXPECT_EQ(status["outputs"].toArray()[1].toObject()["state"].toString(), QStringLiteral("stopped"));
    const QJsonObject red = status["sources"].toArray()[0].toObject();
    EXPECT_EQ(red["name"].toString(), QStringLiteral("Red"));
    EXPECT_EQ(red["state"].toString(), QStringLiteral("receiving"));
    EXPECT_GE(red["frameAgeMs"].toInteger(), 0);
    EXPECT_GT(status["process"]["residentBytes"].toInteger(), 0);

    const QJsonObject file = client.request("GET", "/api/v1/project").json();
    EXPECT_EQ(file["name"].toString(), QStringLiteral("Control"));
    EXPECT_EQ(file["mappings"][0]["id"].toString(), uuidString(mappingId()));

    // The blue source is mapped nowhere and has no problem; a mapping out of the canvas has.
    session_->store().transact(QStringLiteral("Move"), [](Project& p) {
        // The first mapping is 64 wide; at x 100 it spans 100 to 164 on a canvas 64 wide, so it
        // lies wholly outside and should raise an issue.
        p.mappings[0].rect = {100, 0, 64, 36};
    });
    // The issue list is polled rather than read once, since it may lag the transaction.
    ASSERT_TRUE(waitUntil([&] {
        return !client.request("GET", "/api/v1/issues").json()["issues"].toArray().isEmpty();
    }));
    const QJsonObject issue = client.request("GET", "/api/v1/issues").json()["issues"][0].toObject();
    EXPECT_EQ(issue["group"].toString(), QStringLiteral("Mappings"));
    EXPECT_FALSE(issue["message"].toString().isEmpty());
}

TEST_F(ControlHttpTest, LiveSwitchesChangeTheOutputsWithoutUndoSteps) {
    HttpClient client(port());
    // Taking the revision first lets the answer be checked to carry exactly one more after a
    // single switch.
    const qint64 revision = qint64(server_->api().revision());
    HttpAnswer answer = client.request("POST", "/api/v1/outputs/Side/live", R"({"live": true})");
    EXPECT_EQ(answer.status, 200) << answer.body.toStdString();
    EXPECT_EQ(answer.json()["revision"].toInteger(), revision + 1);
    EXPECT_TRUE(output("Side").isLive);
    // An output may also be named by its id; Wall is switched off this way.
    answer = client.request("POST", "/api/v1/outputs/" + idOf(output("Wall").id) + "/live",
                            R"({"live": false})");
    EXPECT_EQ(answer.status, 200);
    EXPECT_FALSE(output("Wall").isLive);
    // Neither switch left an undo step: live changes move the revision but not the undo stack.
    EXPECT_EQ(session_->store().undoStack().count(), 0);

    // all-live turns on the enabled outputs only, so Spare, created disabled, stays off.
    EXPECT_EQ(client.request("POST", "/api/v1/outputs/all-live").status, 200);
    EXPECT_TRUE(output("Wall").isLive && output("Side").isLive);
    EXPECT_FALSE(output("Spare").isLive) << "a disabled output stays off";
    EXPECT_EQ(client.request("POST", "/api/v1/outputs/stop-all").status, 200);
    for (const Output& o : project().outputs) {
        EXPECT_FALSE(o.isLive) << o.name.toStdString();
    }
}

TEST_F(ControlHttpTest, BadEditsAreRefusedNamingWhatIsWrongAndChangeNothing) {
    // Copying outputs[1] under a fresh id makes two outputs named Side. That is why naming Side
    // gives 409 here. The twin is added before the copy called before is taken, so the final check
    // covers only the refused requests.
    session_->store().transact(QStringLiteral("Twin"), [](Project& p) {
        Output twin = p.outputs[1];
        twin.id = QUuid::createUuid();
        p.outputs.append(twin);
    });
    const Project before = project();
    const QByteArray mapping = "/api/v1/mappings/" + idOf(mappingId());
    struct Case {
        QByteArray method;
        QByteArray path;
        QByteArray body;
        int status;
        const char* errorPart;
    };
    // Mapping rows cover a zero width, a fractional x, a missing h, an unknown field, and an empty
    // object answered with the fields allowed. They also cover a source id that names no source
    // (409, echoed back) and an unknown mapping. Wrong methods get 405 naming the method the path
    // takes.
    const QList<Case> cases{
        {"POST", "/api/v1/outputs/Nowhere/live", R"({"live": true})", 404, "\"Nowhere\""},
        {"POST", "/api/v1/outputs/Side/live", R"({"live": true})", 409, "use the output's id"},
        {"POST", "/api/v1/outputs/Spare/live", R"({"live": true})", 409, "disabled"},
        {"POST", "/api/v1/outputs/Wall/live", R"({"live": "yes"})", 400, "\"live\": true"},
        {"POST", "/api/v1/outputs/Wall/live", "{nope", 400, "not JSON"},
        {"GET", "/api/v1/outputs/Wall/live", "", 405, "POST"},
        {"PATCH", mapping, R"({"rect": {"x": 0, "y": 0, "w": 0, "h": 10}})", 400, "rect.w"},
        {"PATCH", mapping, R"({"rect": {"x": 0.5, "y": 0, "w": 5, "h": 10}})", 400, "rect.x"},
        {"PATCH", mapping, R"({"rect": {"x": 0, "y": 0, "w": 5}})", 400, "rect.h"},
        {"PATCH", mapping, R"({"colour": "red"})", 400, "\"colour\""},
        {"PATCH", mapping, R"({})", 400, "sourceId, rect"},
        {"PATCH", mapping, R"({"sourceId": "11111111-2222-4333-8444-555555555555"})", 409,
         "11111111-2222-4333-8444-555555555555"},
        {"PATCH", "/api/v1/mappings/" + idOf(QUuid::createUuid()), R"({"rect": {"x": 0, "y": 0, "w": 5, "h": 5}})",
         404, "no mapping"},
        {"POST", mapping, R"({})", 405, "PATCH"},
        {"POST", "/api/v1/status", "", 405, "GET"},
    };
    HttpClient client(port());
    for (const Case& c : cases) {
        const HttpAnswer answer = client.request(c.method, c.path, c.body);
        EXPECT_EQ(answer.status, c.status) << c.method.toStdString() << ' ' << c.path.toStdString();
        EXPECT_TRUE(answer.error().contains(QString::fromUtf8(c.errorPart)))
            << c.path.toStdString() << ": " << answer.error().toStdString();
    }
    // Whole-project equality shows that no refused request changed anything, even in part.
    EXPECT_EQ(project(), before);
}

TEST_F(ControlHttpTest, AMappingEditIsOneUndoStep) {
    HttpClient client(port());
    const Project before = project();
    const QByteArray body = R"({"rect": {"x": 4, "y": 2, "w": 32, "h": 18}, "sourceId": ")" +
                            idOf(project().sources[1].id) + "\"}";
    const HttpAnswer answer = client.request("PATCH", "/api/v1/mappings/" + idOf(mappingId()), body);
    ASSERT_EQ(answer.status, 200) << answer.body.toStdString();
    EXPECT_EQ(project().mappings[0].rect, (PixelRect{4, 2, 32, 18}));
    EXPECT_EQ(project().mappings[0].sourceId, project().sources[1].id);
    EXPECT_GT(project().updatedAt, before.updatedAt);
    // Rect and source changed in one undo step, and undoing it restores the mappings.
    EXPECT_EQ(session_->store().undoStack().count(), 1);
    session_->store().undoStack().undo();
    EXPECT_EQ(project().mappings, before.mappings);
}

TEST_F(ControlHttpTest, ABatchIsCheckedWholeAndAppliedAsOneStep) {
    HttpClient client(port());
    const QByteArray mapping = "/api/v1/mappings/" + idOf(mappingId());
    const Project before = project();
    const quint64 revision = server_->api().revision();
    // The first two elements are valid; the third names a missing output by a path relative to
    // /api/v1. The batch is refused with the failing index, and neither project nor revision
    // moves, so nothing is applied until every element passes.
    const QByteArray bad = R"([{"method": "POST", "path": "/api/v1/outputs/Side/live", "body": {"live": true}},
        {"method": "PATCH", "path": ")" + mapping + R"(", "body": {"rect": {"x": 1, "y": 1, "w": 8, "h": 8}}},
        {"method": "POST", "path": "outputs/Nowhere/live", "body": {"live": true}}])";
    HttpAnswer answer = client.request("POST", "/api/v1/batch", bad);
    EXPECT_EQ(answer.status, 404);
    EXPECT_TRUE(answer.error().startsWith(QStringLiteral("requests[2]: "))) << answer.error().toStdString();
    EXPECT_EQ(project(), before);
    EXPECT_EQ(server_->api().revision(), revision);

    // A batch may also be an object with a requests array. A GET is not batchable, and the error
    // shows status resolved to /api/v1/status.
    const QByteArray notBatchable = R"({"requests": [{"method": "GET", "path": "status"}]})";
    answer = client.request("POST", "/api/v1/batch", notBatchable);
    EXPECT_EQ(answer.status, 400);
    EXPECT_TRUE(answer.error().contains(QStringLiteral("requests[0]: GET /api/v1/status")));
    EXPECT_EQ(client.request("POST", "/api/v1/batch", "[]").status, 400);

    // The second replacement matches only the last element, since only it is followed by }}] while
    // the first is followed by }},. That leaves Side on and turns Wall off.
    QByteArray good = bad;
    good.replace("Nowhere", "Wall");
    good.replace(R"("live": true}}])", R"("live": false}}])");
    answer = client.request("POST", "/api/v1/batch", good);
    ASSERT_EQ(answer.status, 200) << answer.body.toStdString();
    // Applied together, the three requests raise the revision by one, not three, and leave a
    // single undo step.
    EXPECT_EQ(server_->api().revision(), revision + 1);
    EXPECT_EQ(answer.json()["revision"].toInteger(), qint64(revision + 1));
    EXPECT_TRUE(output("Side").isLive);
    EXPECT_FALSE(output("Wall").isLive);
    EXPECT_EQ(project().mappings[0].rect, (PixelRect{1, 1, 8, 8}));
    EXPECT_EQ(session_->store().undoStack().count(), 1);
}

TEST_F(ControlHttpTest, SnapshotsArePngsOfTheLiveFramesCachedUntilSomethingChanges) {
    HttpClient client(port());
    const QByteArray canvasPath =
        "/api/v1/canvases/" + idOf(project().canvases[0].id) + "/snapshot.png";
    HttpAnswer answer = client.request("GET", canvasPath + "?w=64");
    ASSERT_EQ(answer.status, 200) << answer.body.toStdString();
    EXPECT_EQ(answer.header("Content-Type"), "image/png");
    QImage picture = QImage::fromData(answer.body, "PNG");
    ASSERT_EQ(picture.size(), QSize(64, 36));
    // Pixel 60,32 lies in the blue mapping at 56,28 size 8 (56 to 63, 28 to 35) over the red one
    // filling the canvas. So blue there shows it is drawn later.
    EXPECT_EQ(picture.pixel(60, 32), qRgb(0, 0, 255)) << "the corner mapping, drawn on top";
    EXPECT_EQ(picture.pixel(32, 18), qRgb(255, 0, 0));
    // A repeat request returns the same bytes, and reading snapshots leaves the revision
    // unchanged.
    EXPECT_EQ(client.request("GET", canvasPath + "?w=64").body, answer.body);
    EXPECT_EQ(server_->api().revision(), 1u);

    answer = client.request("GET", "/api/v1/outputs/Wall/snapshot.png");
    ASSERT_EQ(answer.status, 200);
    picture = QImage::fromData(answer.body, "PNG");
    // Without ?w the output's picture is 320x180, not its own 32x18 resolution.
    EXPECT_EQ(picture.size(), QSize(320, 180));
    EXPECT_EQ(picture.pixel(10, 10), qRgb(255, 0, 0));

    const QByteArray blueBody = R"({"sourceId": ")" + idOf(project().sources[1].id) + "\"}";
    // Switching the mapping to blue must replace the cached picture, so the canvas is polled until
    // its centre turns blue.
    client.request("PATCH", "/api/v1/mappings/" + idOf(mappingId()), blueBody);
    ASSERT_TRUE(waitUntil([&] {
        const QImage now = QImage::fromData(client.request("GET", canvasPath + "?w=64").body, "PNG");
        return !now.isNull() && now.pixel(32, 18) == qRgb(0, 0, 255);
    }));

    EXPECT_EQ(client.request("GET", canvasPath + "?w=5").status, 400);
    EXPECT_EQ(client.request("GET", "/api/v1/canvases/nothing/snapshot.png").status, 404);
    EXPECT_EQ(client.request("GET", "/api/v1/outputs/Nowhere/snapshot.png").status, 404);
}

TEST_F(ControlHttpTest, RequestsAreAnsweredInOrderOnOneKeptAliveConnection) {
    HttpClient client(port());
    const QByteArray get = "GET /api/v1/status HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: "
                           "Bearer " + kToken.toLatin1() + "\r\n\r\n";
    const QByteArray picture = "GET /api/v1/outputs/Wall/snapshot.png?w=32 HTTP/1.1\r\nHost: x\r\n"
                               "Authorization: Bearer " + kToken.toLatin1() + "\r\n\r\n";
    // Three requests go in one write and come back in the order sent, the picture first. The last
    // has no token and lies outside /api/v1, yet is answered 404 rather than 401.
    client.send(picture + get + "GET /nothing HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(client.next()->header("Content-Type"), "image/png");
    EXPECT_EQ(client.next()->header("Content-Type"), "application/json");
    const std::optional<HttpAnswer> last = client.next();
    ASSERT_TRUE(last);
    EXPECT_EQ(last->status, 404);
    // The server echoes Connection: close and shuts the socket after that answer.
    EXPECT_EQ(last->header("Connection"), "close");
    EXPECT_TRUE(client.isClosed());
}

TEST_F(ControlHttpTest, MalformedRequestsGetAnErrorAndTheConnectionIsClosed) {
    struct Case {
        QByteArray bytes;
        int status;
        const char* errorPart;
    };
    // 1048577 is one byte over 1 MiB (1048576), so 413. A chunked body gets 411 because only
    // Content-Length bodies are taken. None of the rows carries a token, so each is refused before
    // any token check.
    const QList<Case> cases{
        {"GARBAGE\r\n\r\n", 400, "request line"},
        {"GET /api/v1/status HTTP/2.0\r\nHost: x\r\n\r\n", 505, "HTTP/1.1"},
        {"GET /api/v1/status HTTP/1.1\r\n\r\n", 400, "Host"},
        {"GET api HTTP/1.1\r\nHost: x\r\n\r\n", 400, "path"},
        {"GET / HTTP/1.1\r\nHost: x\r\nBad Header\r\n\r\n", 400, "header line"},
        {"POST /api/v1/batch HTTP/1.1\r\nHost: x\r\nContent-Length: -4\r\n\r\n", 400,
         "Content-Length"},
        {"POST /api/v1/batch HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n", 411,
         "Content-Length"},
        {"POST /api/v1/batch HTTP/1.1\r\nHost: x\r\nContent-Length: 1048577\r\n\r\n", 413, "1 MiB"},
        {"GET / HTTP/1.1\r\nHost: x\r\nX: " + QByteArray(20000, 'a') + "\r\n\r\n", 431, "headers"},
    };
    // Each row needs a fresh client, since every malformed request ends its connection.
    for (const Case& c : cases) {
        HttpClient client(port());
        client.send(c.bytes);
        const std::optional<HttpAnswer> answer = client.next();
        ASSERT_TRUE(answer) << c.bytes.left(40).toStdString();
        EXPECT_EQ(answer->status, c.status) << c.bytes.left(40).toStdString();
        EXPECT_TRUE(answer->error().contains(QLatin1String(c.errorPart))) << answer->error().toStdString();
        EXPECT_TRUE(client.isClosed()) << c.bytes.left(40).toStdString();
    }
    // A new client is still served afterwards, so no malformed request took the server down.
    EXPECT_EQ(HttpClient(port()).request("GET", "/api/v1/status").status, 200);
}

TEST_F(ControlHttpTest, ABodyOverOneMebibyteIsRefusedBeforeItArrives) {
    HttpClient client(port());
    // The header promises 2097152 bytes (2 MiB) but only 4096 follow. The 413 arrives anyway, so
    // the size is judged from Content-Length before the body is read.
    client.send("POST /api/v1/batch HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " + kToken.toLatin1() +
                "\r\nContent-Length: 2097152\r\n\r\n" + QByteArray(4096, '['));
    const std::optional<HttpAnswer> answer = client.next();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 413);
}

// A low allowance, so that the burst outruns the refill however slowly the machine serves it.
class ControlHttpRateTest : public ControlServerTest {
protected:
    // An allowance of 20 requests a second, the number the 429 message quotes.
    static constexpr int kPerSecond = 20;
    ControlHttpRateTest() : ControlServerTest(lowRate()) {}
    static ControlServerOptions lowRate() {
        ControlServerOptions options = testOptions();
        options.maxRequestsPerSecond = kPerSecond;
        return options;
    }
};

TEST_F(ControlHttpRateTest, AClientOverItsRequestsASecondIsToldToSlowDown) {
    HttpClient client(port());
    QByteArray burst;
    // 3 × 20 = 60 requests in one write, three times the allowance.
    const int requests = 3 * kPerSecond;
    for (int i = 0; i < requests; ++i) {
        burst += "GET /api/v1/status HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " +
                 kToken.toLatin1() + "\r\n\r\n";
    }
    client.send(burst);
    int tooMany = 0;
    int served = 0;
    // Every request gets an answer, either served or 429 with Retry-After 1. At least the
    // allowance's 20 must be served and at least one refused.
    for (int i = 0; i < requests; ++i) {
        const std::optional<HttpAnswer> answer = client.next();
        ASSERT_TRUE(answer) << i;
        if (answer->status == 429) {
            ++tooMany;
            EXPECT_EQ(answer->header("Retry-After"), "1");
            EXPECT_TRUE(answer->error().contains(QStringLiteral("more than 20 requests a second")));
        } else {
            ++served;
        }
    }
    EXPECT_GE(served, kPerSecond);
    EXPECT_GT(tooMany, 0);
    // Another client has its own allowance.
    EXPECT_EQ(HttpClient(port()).request("GET", "/api/v1/status").status, 200);
}

TEST_F(ControlHttpTest, AClientLeavingMidAnswerHarmsNoOne) {
    // Five clients each pipeline a large snapshot and a project request, then abort after 0, 3, 6,
    // 9 and 12 ms, so the server loses them at different points in answering. Widths 600 to 604
    // make each picture request differ.
    for (int i = 0; i < 5; ++i) {
        auto leaving = std::make_unique<HttpClient>(port());
        leaving->send("GET /api/v1/outputs/Wall/snapshot.png?w=" + QByteArray::number(600 + i) +
                      " HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " + kToken.toLatin1() +
                      "\r\n\r\nGET /api/v1/project HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " +
                      kToken.toLatin1() + "\r\n\r\n");
        processEventsFor(i * 3);
        leaving->socket().abort();
    }
    // After 300 ms for the aborted connections to be handled, a fresh client must still get a
    // snapshot and the status.
    processEventsFor(300);
    HttpClient client(port());
    EXPECT_EQ(client.request("GET", "/api/v1/outputs/Wall/snapshot.png?w=600").status, 200);
    EXPECT_EQ(client.request("GET", "/api/v1/status").status, 200);
}

}  // namespace
}  // namespace tavorin::testing
