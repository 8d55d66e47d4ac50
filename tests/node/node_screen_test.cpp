// What the node's screens show, read back from the X server: the assigned source fitted to its
// screen, cropped and turned as assigned; a silent source held, then black.
#include "node_test_support.h"

namespace tavorin::testing {
namespace {

// A 320 × 180 picture on the 640 × 480 screen: twice as large, with black bars of 60 rows above
// and below. Turned half round, a quarter round, then its top half mirrored left to right.
TEST_F(NodeTest, TheAssignedSourceFillsItsScreenCroppedAndTurned) {
    PictureSender sender(senders_, "Wall 1", quarters(320, 180));
    BasicHttpClient http = client();
    ASSERT_EQ(http.request("PUT", "/api/v1/node/screens/2", R"J({"source": "STANDIN (Wall 1)"})J")
                  .status,
              200);
    ASSERT_TRUE(waitForPixel(2, {480, 330}, kWhite));
    const QImage image = shown(2);
    const struct {
        QPoint point;
        QRgb colour;
    } cases[] = {{{160, 120}, kRed},  {{480, 120}, kGreen}, {{160, 330}, kBlue},
                 {{480, 330}, kWhite}, {{320, 30}, kBlack},  {{320, 450}, kBlack}};
    for (const auto& c : cases) {
        EXPECT_EQ(pixel(image, c.point.x(), c.point.y()), c.colour)
            << c.point.x() << "," << c.point.y();
    }
    EXPECT_EQ(pixel(shown(1), 240, 135), kBlack) << "the idle screen shows black";

    ASSERT_EQ(http.request("PUT", "/api/v1/node/screens/2",
                           R"J({"source": "STANDIN (Wall 1)", "transform": {"rotation": 180}})J")
                  .status,
              200);
    ASSERT_TRUE(waitForPixel(2, {160, 120}, kWhite));
    const QImage turned = shown(2);
    EXPECT_EQ(pixel(turned, 480, 120), kBlue);
    EXPECT_EQ(pixel(turned, 160, 330), kGreen);
    EXPECT_EQ(pixel(turned, 480, 330), kRed);

    // A quarter turn clockwise: 180 × 320, fitted to 270 × 480 in the middle of the screen.
    ASSERT_EQ(http.request("PUT", "/api/v1/node/screens/2",
                           R"J({"source": "STANDIN (Wall 1)", "transform": {"rotation": 90}})J")
                  .status,
              200);
    ASSERT_TRUE(waitForPixel(2, {250, 120}, kBlue));
    const QImage upright = shown(2);
    EXPECT_EQ(pixel(upright, 390, 120), kRed);
    EXPECT_EQ(pixel(upright, 250, 360), kWhite);
    EXPECT_EQ(pixel(upright, 390, 360), kGreen);
    EXPECT_EQ(pixel(upright, 100, 240), kBlack);
    EXPECT_EQ(pixel(upright, 540, 240), kBlack);

    // The left half of the top, mirrored left to right: green, then red, 320 × 90 → 640 × 180.
    ASSERT_EQ(http.request("PUT", "/api/v1/node/screens/2",
                           R"J({"source": "STANDIN (Wall 1)", "crop": {"x": 0, "y": 0, "w": 320, "h": 90},
                               "transform": {"mirrorHorizontal": true}})J")
                  .status,
              200);
    ASSERT_TRUE(waitForPixel(2, {160, 240}, kGreen));
    const QImage cropped = shown(2);
    EXPECT_EQ(pixel(cropped, 480, 240), kRed);
    EXPECT_EQ(pixel(cropped, 320, 100), kBlack);
    EXPECT_EQ(pixel(cropped, 320, 380), kBlack);
}

// The sender stops: its last frame stays on screen while the source is held, then the screen
// goes black and says so; a source deleted leaves the screen idle and black.
TEST_F(NodeTest, ASilentSourceIsHeldThenShownAsLost) {
    auto sender = std::make_unique<PictureSender>(senders_, "Wall 1", quarters(480, 270));
    BasicHttpClient http = client();
    ASSERT_EQ(http.request("PUT", "/api/v1/node/screens/1", R"J({"source": "STANDIN (Wall 1)"})J")
                  .status,
              200);
    ASSERT_TRUE(waitForPixel(1, {360, 200}, kWhite));
    sender.reset();

    ASSERT_TRUE(waitForState(http, 1, "holding"));
    EXPECT_EQ(pixel(shown(1), 360, 200), kWhite) << "the last frame is kept while holding";
    EXPECT_TRUE(screenStatus(http, 1).value("message").toString().startsWith(
        "No frame from \"STANDIN (Wall 1)\" for "));

    ASSERT_TRUE(waitForState(http, 1, "lost"));
    const QJsonObject lost = screenStatus(http, 1);
    const QString message = lost.value("message").toString();
    EXPECT_TRUE(message.startsWith("No frame from \"STANDIN (Wall 1)\" for ")) << message.toStdString();
    EXPECT_TRUE(message.endsWith(" s; showing black")) << message.toStdString();
    EXPECT_TRUE(lost.value("timestampOnScreen").isNull());
    ASSERT_TRUE(waitForPixel(1, {360, 200}, kBlack));
    EXPECT_EQ(pixel(shown(1), 100, 60), kBlack);
    EXPECT_GT(lost.value("framesReceived").toInt(), 0);
}

}  // namespace
}  // namespace tavorin::testing
