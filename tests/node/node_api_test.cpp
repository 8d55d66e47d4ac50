// The node's HTTP API through a real socket on 127.0.0.1: what it tells about the node and its
// screens, assignments taken and refused, and the token.
#include "node_test_support.h"

#include <QUuid>

namespace tavorin::testing {
namespace {

TEST_F(NodeTest, TellsTheNodeAndItsScreens) {
    BasicHttpClient http = client();
    const HttpAnswer answer = http.request("GET", "/api/v1/node");
    ASSERT_EQ(answer.status, 200);
    const QJsonObject node = answer.json();
    EXPECT_EQ(node.value("name").toString(), "node-a");
    EXPECT_FALSE(QUuid::fromString(node.value("bootId").toString()).isNull());
    EXPECT_EQ(node.value("controlPort").toInt(), server_->httpPort());
    const QJsonArray screens = node.value("screens").toArray();
    ASSERT_EQ(screens.size(), 2);
    const struct {
        int index;
        const char* name;
        int width;
        int height;
    } expected[] = {{1, "Display 1", 480, 270}, {2, "Display 2", 640, 480}};
    for (int i = 0; i < 2; ++i) {
        const QJsonObject screen = screens.at(i).toObject();
        EXPECT_EQ(screen.value("index").toInt(), expected[i].index);
        EXPECT_EQ(screen.value("name").toString(), expected[i].name);
        EXPECT_EQ(screen.value("width").toInt(), expected[i].width);
        EXPECT_EQ(screen.value("height").toInt(), expected[i].height);
        EXPECT_GT(screen.value("refreshHz").toDouble(), 0.0);
    }
}

// An assignment is echoed, the source shows with its frames counted and stamped; the same
// source assigned again with another latency keeps its receiver (the count goes on); DELETE
// takes the screen back to idle.
TEST_F(NodeTest, AnAssignedSourceShowsWithItsFramesCounted) {
    PictureSender sender(senders_, "Wall 1", quarters(64, 36));
    BasicHttpClient http = client();
    const HttpAnswer put = http.request(
        "PUT", "/api/v1/node/screens/2",
        R"J({"source": "STANDIN (Wall 1)", "transform": {"rotation": 180}})J");
    ASSERT_EQ(put.status, 200) << put.body.toStdString();
    const QJsonObject expectedEcho{
        {"index", 2},
        {"source", "STANDIN (Wall 1)"},
        {"crop", QJsonValue()},
        {"transform", QJsonObject{{"rotation", 180}, {"mirrorHorizontal", false}, {"mirrorVertical", false}}},
        {"latencyFrames", 2}};
    EXPECT_EQ(put.json(), expectedEcho);

    ASSERT_TRUE(waitUntil([&] {
        const QJsonObject status = screenStatus(http, 2);
        return status.value("state").toString() == "showing" &&
               status.value("framesReceived").toInt() >= 5;
    }));
    const QJsonObject status = screenStatus(http, 2);
    EXPECT_EQ(status.value("source").toString(), "STANDIN (Wall 1)");
    EXPECT_EQ(status.value("message").toString(), "Showing \"STANDIN (Wall 1)\" (64×36)");
    EXPECT_EQ(status.value("width").toInt(), 64);
    EXPECT_EQ(status.value("height").toInt(), 36);
    EXPECT_TRUE(status.value("timestampOnScreen").isDouble());
    EXPECT_TRUE(status.value("frameAgeMs").isDouble());
    EXPECT_GE(status.value("frameAgeMs").toDouble(), 0.0);
    EXPECT_EQ(screenStatus(http, 1).value("state").toString(), "idle");
    EXPECT_TRUE(screenStatus(http, 1).value("source").isNull());

    const qint64 before = status.value("framesReceived").toInteger();
    ASSERT_EQ(http.request("PUT", "/api/v1/node/screens/2",
                           R"J({"source": "STANDIN (Wall 1)", "latencyFrames": 0})J")
                  .status,
              200);
    ASSERT_TRUE(waitUntil(
        [&] { return screenStatus(http, 2).value("framesReceived").toInteger() > before; }));
    EXPECT_EQ(screenStatus(http, 2).value("state").toString(), "showing");

    const HttpAnswer deleted = http.request("DELETE", "/api/v1/node/screens/2");
    ASSERT_EQ(deleted.status, 200);
    EXPECT_EQ(deleted.json(), (QJsonObject{{"index", 2}, {"state", "idle"}}));
    const QJsonObject idle = screenStatus(http, 2);
    EXPECT_EQ(idle.value("state").toString(), "idle");
    EXPECT_TRUE(idle.value("source").isNull());
}

TEST_F(NodeTest, BadAssignmentsAreRefusedWithWhatIsWrong) {
    PictureSender sender(senders_, "Wall 1", quarters(64, 36));
    BasicHttpClient http = client();
    // The frame size is known once the source shows: a crop outside it is refused at once.
    ASSERT_EQ(http.request("PUT", "/api/v1/node/screens/1", R"J({"source": "STANDIN (Wall 1)"})J")
                  .status,
              200);
    ASSERT_TRUE(waitForState(http, 1, "showing"));

    const struct {
        const char* path;
        const char* body;
        int status;
        const char* error;
    } cases[] = {
        {"/api/v1/node/screens/7", R"J({"source": "A (B)"})J", 404,
         "no screen 7; this node has screens 1 to 2"},
        {"/api/v1/node/screens/0", R"J({"source": "A (B)"})J", 404,
         "no screen 0; this node has screens 1 to 2"},
        {"/api/v1/node/screens/1", R"J({"source": "A (B)")J", 400, "body is not JSON"},
        {"/api/v1/node/screens/1", R"J({"latencyFrames": 2})J", 400, "source is missing"},
        {"/api/v1/node/screens/1", R"J({"source": 5})J", 400,
         "source must be the name of an NDI source, not 5"},
        {"/api/v1/node/screens/1", R"J({"source": "A (B)", "latencyFrames": 11})J", 400,
         "latencyFrames must be a whole number from 0 to 10, not 11"},
        {"/api/v1/node/screens/1", R"J({"source": "A (B)", "latencyFrames": "2"})J", 400,
         "latencyFrames must be a whole number from 0 to 10, not \"2\""},
        {"/api/v1/node/screens/1", R"J({"source": "A (B)", "transform": {"rotation": 45}})J", 400,
         "transform.rotation must be 0, 90, 180 or 270, not 45"},
        {"/api/v1/node/screens/1",
         R"J({"source": "A (B)", "transform": {"mirrorHorizontal": "yes"}})J", 400,
         "transform.mirrorHorizontal must be true or false, not \"yes\""},
        {"/api/v1/node/screens/1", R"J({"source": "A (B)", "crop": {"x": 0, "y": 0, "w": 0, "h": 4}})J",
         400, "crop.w must be a whole number of pixels from 1, not 0"},
        {"/api/v1/node/screens/1",
         R"J({"source": "STANDIN (Wall 1)", "crop": {"x": 40, "y": 0, "w": 32, "h": 36}})J", 400,
         "crop 40,0 32×36 does not lie inside the 64×36 frame of \"STANDIN (Wall 1)\""},
    };
    for (const auto& c : cases) {
        const HttpAnswer answer = http.request("PUT", c.path, c.body);
        EXPECT_EQ(answer.status, c.status) << c.body;
        EXPECT_TRUE(answer.error().startsWith(QString::fromUtf8(c.error)))
            << c.body << " -> " << answer.error().toStdString();
    }
    // Nothing refused changed what the screen shows.
    EXPECT_EQ(screenStatus(http, 1).value("source").toString(), "STANDIN (Wall 1)");
    EXPECT_EQ(http.request("POST", "/api/v1/node/screens/1", R"J({"source": "A (B)"})J").status, 405);
    EXPECT_EQ(http.request("GET", "/api/v1/nodes").status, 404);
}

// Before the first frame the crop cannot be checked: the screen then reports the error.
TEST_F(NodeTest, ACropOutsideTheFirstFrameIsAnErrorOfTheScreen) {
    BasicHttpClient http = client();
    ASSERT_EQ(http.request("PUT", "/api/v1/node/screens/1",
                           R"J({"source": "STANDIN (Wall 1)", "crop": {"x": 0, "y": 0, "w": 100, "h": 10}})J")
                  .status,
              200);
    EXPECT_EQ(screenStatus(http, 1).value("state").toString(), "connecting");
    PictureSender sender(senders_, "Wall 1", quarters(64, 36));
    ASSERT_TRUE(waitForState(http, 1, "error"));
    EXPECT_EQ(screenStatus(http, 1).value("message").toString(),
              "crop 0,0 100×10 does not lie inside the 64×36 frame of \"STANDIN (Wall 1)\"; "
              "showing black");
}

TEST_F(NodeTest, RequestsWithoutTheTokenAreRefused) {
    BasicHttpClient http = client();
    const HttpAnswer missing = http.request("GET", "/api/v1/node", {}, {}, false);
    EXPECT_EQ(missing.status, 401);
    EXPECT_EQ(missing.header("WWW-Authenticate"), "Bearer realm=\"Tavorin\"");
    EXPECT_TRUE(missing.error().startsWith("missing \"Authorization: Bearer TOKEN\" header"));
    const HttpAnswer wrong =
        http.request("PUT", "/api/v1/node/screens/1", R"J({"source": "A (B)"})J",
                     {"Authorization: Bearer ffffffffffffffffffffffffffffffff"}, false);
    EXPECT_EQ(wrong.status, 401);
    EXPECT_EQ(wrong.error(), "wrong token");
    EXPECT_EQ(screenStatus(http, 1).value("state").toString(), "idle");
}

// The planner's clock measure is recorded and reported back; the node tells its own clock.
TEST_F(NodeTest, StatusReportsTheClockMeasureItWasGiven) {
    BasicHttpClient http = client();
    const qint64 before = wallClockTicks() / 10'000;
    const QJsonObject first = http.request("GET", "/api/v1/node/status").json();
    EXPECT_TRUE(first.value("clockOffsetMs").isNull());
    EXPECT_TRUE(first.value("roundTripMs").isNull());
    EXPECT_GE(first.value("nodeTimeMs").toInteger(), before);
    EXPECT_EQ(first.value("name").toString(), "node-a");

    const HttpAnswer measured =
        http.request("GET", "/api/v1/node/status?clockOffsetMs=-12.5&roundTripMs=3");
    ASSERT_EQ(measured.status, 200);
    EXPECT_EQ(measured.json().value("clockOffsetMs").toDouble(), -12.5);
    EXPECT_EQ(measured.json().value("roundTripMs").toDouble(), 3.0);
    EXPECT_EQ(measured.json().value("bootId"), first.value("bootId"));

    const HttpAnswer bad = http.request("GET", "/api/v1/node/status?clockOffsetMs=soon");
    EXPECT_EQ(bad.status, 400);
    EXPECT_EQ(bad.error(), "clockOffsetMs must be a number of milliseconds, not \"soon\"");
}

}  // namespace
}  // namespace tavorin::testing
