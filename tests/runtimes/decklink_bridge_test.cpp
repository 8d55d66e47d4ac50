/*
 * Tests DeckLinkBridge and DeckLinkLoader against a simulated SDI driver, whose cards come from
 * the TAVORIN_DECKLINK_SIM environment variable, and against several driver libraries that fail to
 * load in different ways. The helpers build a bridge while that variable is set, and fill info
 * records with a non-zero pattern so that a call meant to clear them can be checked. They also
 * keep sending a picture until a looped input's newest frame matches. The loopback tests create
 * the output, then the input, send frames, then destroy the input before the output.
 */
#include "io/sdi/decklink_bridge.h"
#include "io/sdi/decklink_loader.h"
#include "runtimes/sdi_test_support.h"
#include "support/event_wait.h"
#include "support/temporary_log.h"

#include <QFile>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavorin {
namespace {

using sdi::sdiFourCC;
using testing::FrameReceiver;
using testing::numberedPicture;
using testing::ScopedEnvironment;
using testing::TestPicture;
using testing::waitUntil;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using testing::TemporaryLog;

// Path of the simulated driver library, fixed by the build through SDI_SIM_DRIVER_PATH.
const QString kSimPath = QStringLiteral(SDI_SIM_DRIVER_PATH);

// A bridge over the simulated driver with the cards of `config` (null: the default two).
std::unique_ptr<DeckLinkBridge> simBridge(const QByteArray& config = {}) {
    // The variable is restored when this function returns, so only what the bridge reads while it
    // is being constructed sees `config`.
    const ScopedEnvironment environment("TAVORIN_DECKLINK_SIM", config);
    return std::make_unique<DeckLinkBridge>(kSimPath);
}

// Checks every byte of the record, padding included. It is used to prove that a failed deviceInfo
// call cleared a record that scribbledRecord had filled.
bool isAllZero(const DLBridgeDeviceInfo& info) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&info);
    return std::all_of(bytes, bytes + sizeof(info), [](std::uint8_t byte) { return byte == 0; });
}

// Every byte is 0xAB, so a record that a failing call leaves untouched fails isAllZero instead of
// passing by chance.
DLBridgeDeviceInfo scribbledRecord() {
    DLBridgeDeviceInfo info;
    std::memset(&info, 0xAB, sizeof(info));
    return info;
}

// Rows are packed 4-byte pixels, so the stride is width × 4, for example 1920 → 7680 bytes. The
// result is whatever outputSendFrame returns.
bool sendPicture(DeckLinkBridge& bridge, DLBridgeOutput* output, const TestPicture& picture) {
    return bridge.outputSendFrame(output, picture.bytes.data(), picture.width, picture.height,
                                  picture.width * 4);
}

// Keeps sending `picture` until the receiver's newest frame is `expected`.
bool loopsBack(DeckLinkBridge& bridge, DLBridgeOutput* output, const TestPicture& picture,
               const FrameReceiver& receiver, const TestPicture& expected) {
    // The input delivers frames on its own schedule, so a single send is not enough. Each try
    // sends again and pauses 10 ms before looking at the newest frame. The result is false if
    // waitUntil gives up first.
    return waitUntil([&] {
        sendPicture(bridge, output, picture);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return receiver.last() == expected;
    });
}

// Copies the first `width` pixels of each of the first `height` rows, so both must not exceed the
// picture's size. For 1920 × 1080 cut to 1280 × 720, that is 720 runs of 5120 bytes, taken at
// offsets row × 7680.
TestPicture topLeft(const TestPicture& picture, std::int32_t width, std::int32_t height) {
    TestPicture part{width, height, {}};
    for (std::int32_t row = 0; row < height; ++row) {
        const auto* start =
            picture.bytes.data() + std::size_t(row) * std::size_t(picture.width) * 4;
        part.bytes.insert(part.bytes.end(), start, start + std::size_t(width) * 4);
    }
    return part;
}

// An empty `path` stands for no driver at all. `reason` is a part of the load error that the case
// must contain.
struct MissingDriverCase {
    QString path;
    std::string reason;
};

class DeckLinkBridgeWithoutDriverTest : public ::testing::TestWithParam<MissingDriverCase> {};

// Whatever the cause, the bridge must report itself unavailable, answer every query with nothing,
// and refuse to open cards. The loader must repeat the same error.
TEST_P(DeckLinkBridgeWithoutDriverTest, IsNotInstalledAndOpensNothing) {
    TemporaryLog log;
    DeckLinkBridge bridge(GetParam().path);
    EXPECT_FALSE(bridge.isAvailable());
    ASSERT_NE(bridge.loadError(), nullptr);
    EXPECT_THAT(bridge.loadError(),
                StartsWith("Blackmagic Desktop Video is not installed. Download it from "));
    EXPECT_THAT(bridge.loadError(), HasSubstr(GetParam().reason));
    EXPECT_EQ(bridge.deviceCount(), 0);
    DLBridgeDeviceInfo info = scribbledRecord();
    // A failing deviceInfo must also zero the record it was given, not leave it as it was.
    EXPECT_FALSE(bridge.deviceInfo(0, &info));
    EXPECT_TRUE(isAllZero(info));
    EXPECT_EQ(bridge.createOutput(0, sdiFourCC("Hp30")), nullptr);
    EXPECT_EQ(bridge.createInput(0, 0, &FrameReceiver::onFrame, nullptr, nullptr), nullptr);

    const DeckLinkLoader loader(bridge);
    EXPECT_FALSE(loader.isAvailable());
    EXPECT_EQ(loader.loadError(), QString::fromUtf8(bridge.loadError()));
    EXPECT_TRUE(loader.getAllDevices().isEmpty());
    EXPECT_EQ(loader.getDeviceInfo(0), std::nullopt);
    // Exactly one log line is written: the loader's error with its "[DeckLinkLoader] " prefix.
    EXPECT_EQ(log.messages(),
              QStringList{QStringLiteral("[DeckLinkLoader] ") + *loader.loadError()});
}

// Four causes: TAVORIN_DECKLINK_DRIVER unset (empty path), a file that does not exist, a library
// without the TavorinSdiDriverCreate entry, and a driver that refuses interface version 1.
INSTANTIATE_TEST_SUITE_P(
    Drivers, DeckLinkBridgeWithoutDriverTest,
    ::testing::Values(MissingDriverCase{{}, "No SDI card driver: TAVORIN_DECKLINK_DRIVER is not set"},
                    MissingDriverCase{QStringLiteral("/nonexistent/libdriver.so"),
                                      "Cannot load the SDI card driver: /nonexistent/libdriver.so"},
                    MissingDriverCase{
                        QStringLiteral(SDI_DRIVER_NO_ENTRY_PATH),
                        "is not an SDI card driver: it does not export TavorinSdiDriverCreate"},
                    MissingDriverCase{QStringLiteral(SDI_DRIVER_REFUSES_VERSION_PATH),
                                      "does not serve driver interface version 1 (0x80070032)"}));

// Loading reads the file: a FIFO would hold the process up until someone writes to it.
TEST(DeckLinkBridgeTest, ADriverPathThatIsNotARegularFileIsRefusedWithoutOpeningIt) {
    // A FIFO opened for reading blocks until a writer appears, so a loader that opened the path
    // would hang.
    QTemporaryDir folder;
    const QByteArray fifo = QFile::encodeName(folder.filePath(QStringLiteral("driver.fifo")));
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    // Loading runs on another thread so that the main thread can give up after a timeout instead
    // of hanging with it.
    auto bridge = std::async(std::launch::async, [&fifo] {
        DeckLinkBridge loaded(QFile::decodeName(fifo));
        loaded.isAvailable();
        return std::string(loaded.loadError() != nullptr ? loaded.loadError() : "");
    });
    const bool answered = bridge.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    // Opening the write end without blocking, then closing it at once, releases a loader stuck in
    // open(), so that the async thread can finish.
    if (!answered) {
        // Lets the loading go on, so that the test can end.
        ::close(::open(fifo.constData(), O_WRONLY | O_NONBLOCK));
    }
    // The result is waited for before the assertion can return, so the loading thread has finished
    // and its message is ready.
    bridge.wait();
    ASSERT_TRUE(answered) << "blocked opening a FIFO";
    EXPECT_THAT(bridge.get(), HasSubstr("Cannot load the SDI card driver: " + fifo.toStdString() +
                                        " is not a regular file"));
}

// A walk that never ends is cut at 64 devices.
TEST(DeckLinkBridgeTest, AnEndlessDeviceWalkIsCut) {
    // With endless_walk the driver keeps offering its one card without end. The bridge stops
    // counting at 64, so indices 0 to 63 are valid.
    auto bridge =
        simBridge(R"({"endless_walk": true, "cards": [{"name": "Again", "output": true}]})");
    EXPECT_TRUE(bridge->isAvailable());
    EXPECT_EQ(bridge->deviceCount(), 64);
    DLBridgeDeviceInfo info = scribbledRecord();
    // Index 64, one past the cap, is refused like any other index out of range.
    EXPECT_FALSE(bridge->deviceInfo(64, &info));
    EXPECT_TRUE(bridge->deviceInfo(63, &info));
}

// The driver's failing result code appears in hex in the load error.
TEST(DeckLinkBridgeTest, DriverWhoseWalkFailsIsUnavailableWithItsErrorCode) {
    DeckLinkBridge bridge(QStringLiteral(SDI_DRIVER_WALK_FAILS_PATH));
    EXPECT_FALSE(bridge.isAvailable());
    EXPECT_STREQ(bridge.loadError(), "The SDI card driver cannot serve cards: error 0x80004005");
    EXPECT_EQ(bridge.deviceCount(), 0);
}

struct MalformedConfigCase {
    QByteArray config;
    std::string error;
};

class SimConfigErrorTest : public ::testing::TestWithParam<MalformedConfigCase> {};

// Each malformed configuration makes the driver fail its walk. The bridge then reports the
// driver's message under the "cannot serve cards" prefix and offers no devices.
TEST_P(SimConfigErrorTest, NamesWhatIsWrong) {
    auto bridge = simBridge(GetParam().config);
    EXPECT_FALSE(bridge->isAvailable());
    ASSERT_NE(bridge->loadError(), nullptr);
    EXPECT_THAT(bridge->loadError(),
                StartsWith("The SDI card driver cannot serve cards: Simulated SDI driver: "));
    EXPECT_THAT(bridge->loadError(), HasSubstr(GetParam().error));
    EXPECT_EQ(bridge->deviceCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Configs, SimConfigErrorTest,
    ::testing::Values(
        MalformedConfigCase{R"({"cards": [)", "TAVORIN_DECKLINK_SIM: not valid JSON at offset"},
        MalformedConfigCase{"[1, 2]",
                            "TAVORIN_DECKLINK_SIM: must be a JSON object with a \"cards\" list"},
        MalformedConfigCase{R"({"cards": {}})",
                            "TAVORIN_DECKLINK_SIM: cards: must be a list of cards"},
        MalformedConfigCase{R"({"cards": [{"name": "A", "outptu": true}]})",
                            "TAVORIN_DECKLINK_SIM: cards[0].outptu: unknown key"},
        MalformedConfigCase{R"({"cards": [{"output": "yes"}]})",
                            "cards[0].output: must be true or false"},
        MalformedConfigCase{
            R"({"cards": [{"output": true}, {"input": true, "loop_from": 5}]})",
            "cards[1].loop_from: 5 is not the index of another card with \"output\": true"},
        MalformedConfigCase{R"({"cards": [{"input": true, "loop_from": 0}]})",
                            "cards[0].loop_from: 0 is not the index of another card"},
        MalformedConfigCase{R"({"cards": [{"loop_from": 0}]})",
                            "cards[0].loop_from: needs \"input\": true"},
        MalformedConfigCase{R"({"cards": [{"input": true, "pattern": "plaid"}]})",
                            "cards[0].pattern: unknown placeholder style \"plaid\""},
        MalformedConfigCase{R"({"cards": [{"output": true, "modes": ["Hp31"]}]})",
                            "cards[0].modes: unknown display mode \"Hp31\""},
        MalformedConfigCase{R"({"cards": [{"output": true, "unplug_after_frames": -1}]})",
                            "cards[0].unplug_after_frames: must not be negative"},
        MalformedConfigCase{R"({"cards": [{"name": "A", "output": true, "name": "B"}]})",
                            "TAVORIN_DECKLINK_SIM: cards[0]: duplicate key \"name\""},
        MalformedConfigCase{R"({"cards": [], "cards": [{"output": true}]})",
                            "TAVORIN_DECKLINK_SIM: duplicate key \"cards\""},
        MalformedConfigCase{R"({"cards": [{"output": true, "outp\u0075t": false}]})",
                            "cards[0]: duplicate key \"output\""},
        MalformedConfigCase{"/nonexistent/sim.json",
                            "TAVORIN_DECKLINK_SIM (/nonexistent/sim.json): cannot read the file"}));

// The variable may also hold a file path, whose contents are parsed like inline JSON.
TEST(DeckLinkBridgeTest, ReadsTheConfigurationFromAFile) {
    QTemporaryDir folder;
    QFile file(folder.filePath(QStringLiteral("cards.json")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"cards": [{"name": "From File", "input": true}]})");
    file.close();
    // encodeName turns the path into the local 8-bit encoding that the environment holds.
    auto bridge = simBridge(QFile::encodeName(file.fileName()));
    const DeckLinkLoader loader(*bridge);
    ASSERT_EQ(loader.getAllDevices().size(), 1);
    EXPECT_EQ(loader.getAllDevices().first().displayName, QStringLiteral("From File"));
}

// An empty configuration gives the default two cards: card 0 offers output only and card 1 input
// only.
TEST(DeckLinkBridgeTest, DefaultSimulatorOffersAnOutputLoopedToAnInput) {
    TemporaryLog log;
    auto bridge = simBridge();
    EXPECT_TRUE(bridge->isAvailable());
    EXPECT_EQ(bridge->loadError(), nullptr);
    const DeckLinkLoader loader(*bridge);
    // The fields are given in declaration order, so this record and the next must follow any
    // reordering of DeckLinkDeviceInfo.
    const DeckLinkDeviceInfo output{0,
                                    QStringLiteral("Simulated Card 1"),
                                    QStringLiteral("Tavorin SDI Simulator"),
                                    1001,
                                    false,
                                    true,
                                    0,
                                    1};
    const DeckLinkDeviceInfo input{1,
                                   QStringLiteral("Simulated Card 2"),
                                   QStringLiteral("Tavorin SDI Simulator"),
                                   1002,
                                   true,
                                   false,
                                   1,
                                   0};
    EXPECT_EQ(loader.getAllDevices(), (QList<DeckLinkDeviceInfo>{output, input}));
    // A successful load logs exactly one line.
    EXPECT_EQ(log.messages(),
              QStringList{QStringLiteral("[DeckLinkLoader] DeckLink API available")});

    // Index 2 is one past the two default cards. The call fails and still zeroes the record, and a
    // null record pointer is refused.
    DLBridgeDeviceInfo past = scribbledRecord();
    EXPECT_FALSE(bridge->deviceInfo(2, &past));
    EXPECT_TRUE(isAllZero(past));
    EXPECT_FALSE(bridge->deviceInfo(0, nullptr));
}

// Names are cut to 255 bytes. The 300-byte ASCII name keeps 255 bytes. The accented name is 256
// bytes, with the 2-byte character at bytes 254–255, so the cut drops that character whole and
// leaves 254 bytes instead of half a character.
TEST(DeckLinkBridgeTest, CutsLongNamesAtACharacterBoundary) {
    const std::string ascii(300, 'x');
    const std::string accented = std::string(254, 'x') + "\xC3\xA9";  // 254 bytes and a 2-byte "é"
    auto bridge = simBridge(QByteArray(R"({"cards": [{"name": ")") + ascii.c_str() +
                            R"(", "output": true}, {"name": ")" + accented.c_str() +
                            R"(", "output": true}]})");
    // The record is reused. The shorter second result shows that each call writes a fresh
    // terminated name.
    DLBridgeDeviceInfo info;
    ASSERT_TRUE(bridge->deviceInfo(0, &info));
    EXPECT_EQ(std::string(info.displayName), std::string(255, 'x'));
    ASSERT_TRUE(bridge->deviceInfo(1, &info));
    EXPECT_EQ(std::string(info.displayName), std::string(254, 'x'));
}

// The input is opened with mode 0 and a format callback. It reports one change, to the mode the
// output sends: Hp29 at 1920 × 1080 and about 29.97 frames per second.
TEST(DeckLinkBridgeTest, LoopedInputReceivesTheOutputsPixelsAndReportsItsMode) {
    auto bridge = simBridge();
    DLBridgeOutput* output = bridge->createOutput(0, sdiFourCC("Hp29"));
    ASSERT_NE(output, nullptr);
    FrameReceiver receiver;
    DLBridgeInput* input = bridge->createInput(1, 0, &FrameReceiver::onFrame,
                                               &FrameReceiver::onFormatChanged, &receiver);
    ASSERT_NE(input, nullptr);

    const TestPicture picture = numberedPicture(1920, 1080, 1);
    EXPECT_TRUE(loopsBack(*bridge, output, picture, receiver, picture));
    const auto changes = receiver.changes();
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].mode, sdiFourCC("Hp29"));
    EXPECT_EQ(changes[0].width, 1920);
    EXPECT_EQ(changes[0].height, 1080);
    EXPECT_NEAR(changes[0].framesPerSecond, 29.97, 0.001);

    // Once destroyInput returns, no frame callback may arrive. The count is read, then checked
    // again 100 ms later.
    bridge->destroyInput(input);
    const int framesAtClose = receiver.frames();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(receiver.frames(), framesAtClose);
    bridge->destroyOutput(output);
}

// hp50 is 1280 × 720. A 1920 × 1080 picture arrives cut to its top-left 1280 × 720. A 640 × 360
// picture replaces only the top-left corner, and the rest keeps the previous frame's pixels.
TEST(DeckLinkBridgeTest, PicturesOfAnotherSizeAreCutOrLeavePartOfTheFrame) {
    auto bridge = simBridge();
    DLBridgeOutput* output = bridge->createOutput(0, sdiFourCC("hp50"));
    ASSERT_NE(output, nullptr);
    FrameReceiver receiver;
    DLBridgeInput* input =
        bridge->createInput(1, sdiFourCC("hp50"), &FrameReceiver::onFrame, nullptr, &receiver);
    ASSERT_NE(input, nullptr);

    const TestPicture large = numberedPicture(1920, 1080, 1);
    const TestPicture shown = topLeft(large, 1280, 720);
    ASSERT_TRUE(loopsBack(*bridge, output, large, receiver, shown));

    const TestPicture small = numberedPicture(640, 360, 2);
    // Builds the expected frame: each of the first 360 rows gets 2560 bytes of the small picture
    // at its start, with destination rows 5120 bytes apart.
    TestPicture mixed = shown;
    for (std::int32_t row = 0; row < 360; ++row) {
        std::memcpy(mixed.bytes.data() + std::size_t(row) * 1280 * 4,
                    small.bytes.data() + std::size_t(row) * 640 * 4, 640 * 4);
    }
    EXPECT_TRUE(loopsBack(*bridge, output, small, receiver, mixed));
    // No format callback was passed for this input, so no change can have been recorded.
    EXPECT_TRUE(receiver.changes().empty());
    bridge->destroyInput(input);
    bridge->destroyOutput(output);
}

// After three frames the card loses its signal. Frames without signal are dropped before the
// callback, so the count must still be 3 after a further 150 ms.
TEST(DeckLinkBridgeTest, FramesWithoutSignalNeverReachTheCallback) {
    auto bridge = simBridge(R"({"cards": [{"input": true, "pattern": "solid_red",
                                           "modes": ["Hp60"], "signal_loss_after_frames": 3}]})");
    FrameReceiver receiver;
    DLBridgeInput* input =
        bridge->createInput(0, sdiFourCC("Hp60"), &FrameReceiver::onFrame, nullptr, &receiver);
    ASSERT_NE(input, nullptr);
    ASSERT_TRUE(waitUntil([&] { return receiver.frames() == 3; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_EQ(receiver.frames(), 3);
    EXPECT_EQ(receiver.last().pixel(0, 0), 0xFFFF0000u);
    bridge->destroyInput(input);
}

// The change to hp50 after two frames is reported once through onFormatChanged. The delivered
// frames keep the 1920 × 1080 size the input was opened with.
TEST(DeckLinkBridgeTest, FormatChangeIsReportedWhileFramesKeepTheirMode) {
    auto bridge = simBridge(R"({"cards": [{"input": true, "pattern": "smpte_bars",
                                           "format_change_after_frames": 2, "format_change_to": "hp50"}]})");
    FrameReceiver receiver;
    DLBridgeInput* input = bridge->createInput(0, 0, &FrameReceiver::onFrame,
                                               &FrameReceiver::onFormatChanged, &receiver);
    ASSERT_NE(input, nullptr);
    // Four frames are enough to see frames on both sides of the change. The input is destroyed
    // before the changes are read, so no callback runs during the checks.
    ASSERT_TRUE(waitUntil([&] { return receiver.frames() >= 4; }));
    bridge->destroyInput(input);
    const auto changes = receiver.changes();
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].mode, sdiFourCC("hp50"));
    EXPECT_EQ(changes[0].width, 1280);
    EXPECT_EQ(changes[0].height, 720);
    EXPECT_DOUBLE_EQ(changes[0].framesPerSecond, 50.0);
    EXPECT_EQ(receiver.last().width, 1920);
    EXPECT_EQ(receiver.last().height, 1080);
}

// The card only accepts Hp25. Each refusal stores its message and code in the static lastFailure,
// replacing the one before. A second output on a card that already has one is also refused.
TEST(DeckLinkBridgeTest, CardThatRefusesTheModeOpensNoOutput) {
    auto bridge = simBridge(R"({"cards": [{"output": true, "input": true, "modes": ["Hp25"]}]})");
    EXPECT_EQ(bridge->createOutput(0, sdiFourCC("Hp30")), nullptr);
    EXPECT_EQ(DeckLinkBridge::lastFailure(),
              QStringLiteral("createOutput: EnableVideoOutput failed (0x80070032)"));
    EXPECT_EQ(bridge->createInput(0, 0, &FrameReceiver::onFrame, nullptr, nullptr), nullptr);
    EXPECT_EQ(DeckLinkBridge::lastFailure(),
              QStringLiteral("createInput: EnableVideoInput failed (0x80070032)"));
    DLBridgeOutput* output = bridge->createOutput(0, sdiFourCC("Hp25"));
    EXPECT_NE(output, nullptr);
    EXPECT_EQ(bridge->createOutput(0, sdiFourCC("Hp25")), nullptr);  // in use
    bridge->destroyOutput(output);
}

// After two successful sends, every later send fails.
TEST(DeckLinkBridgeTest, CardWhoseDisplayFailsReportsEachFailedSend) {
    auto bridge = simBridge(R"({"cards": [{"output": true, "fail_after_frames": 2}]})");
    DLBridgeOutput* output = bridge->createOutput(0, sdiFourCC("Hp30"));
    ASSERT_NE(output, nullptr);
    const TestPicture picture = numberedPicture(1920, 1080, 3);
    EXPECT_TRUE(sendPicture(*bridge, output, picture));
    EXPECT_TRUE(sendPicture(*bridge, output, picture));
    EXPECT_FALSE(sendPicture(*bridge, output, picture));
    EXPECT_FALSE(sendPicture(*bridge, output, picture));
    bridge->destroyOutput(output);
}

// The third send fails because the card unplugs, and the card leaves the walk. Index 0 then names
// the input-only "Stays", so opening an output there fails. The stale output handle is still
// destroyed.
TEST(DeckLinkBridgeTest, UnpluggedCardFailsAndLeavesTheWalk) {
    auto bridge =
        simBridge(R"({"cards": [{"name": "Goes", "output": true, "unplug_after_frames": 2},
                                          {"name": "Stays", "input": true}]})");
    DLBridgeOutput* output = bridge->createOutput(0, sdiFourCC("Hp30"));
    ASSERT_NE(output, nullptr);
    const TestPicture picture = numberedPicture(1920, 1080, 4);
    EXPECT_TRUE(sendPicture(*bridge, output, picture));
    EXPECT_TRUE(sendPicture(*bridge, output, picture));
    EXPECT_FALSE(sendPicture(*bridge, output, picture));
    EXPECT_EQ(bridge->deviceCount(), 1);
    const DeckLinkLoader loader(*bridge);
    ASSERT_EQ(loader.getAllDevices().size(), 1);
    EXPECT_EQ(loader.getAllDevices().first().displayName, QStringLiteral("Stays"));
    EXPECT_EQ(bridge->createOutput(0, sdiFourCC("Hp30")), nullptr);
    bridge->destroyOutput(output);
}

// Refused calls: an input without a frame callback, an output on the input card, an input on the
// output card, index 7, and a null output. Also refused are null pixels, a negative width, and a
// stride of 8 below 4 × 4 = 16. Destroying null is accepted.
TEST(DeckLinkBridgeTest, RejectsCallsWithoutWhatTheyNeed) {
    auto bridge = simBridge();
    EXPECT_EQ(bridge->createInput(1, 0, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(bridge->createOutput(1, sdiFourCC("Hp30")), nullptr);  // an input-only card
    EXPECT_EQ(bridge->createInput(0, 0, &FrameReceiver::onFrame, nullptr, nullptr), nullptr);
    EXPECT_EQ(bridge->createOutput(7, sdiFourCC("Hp30")), nullptr);
    const TestPicture picture = numberedPicture(4, 4, 5);
    EXPECT_FALSE(bridge->outputSendFrame(nullptr, picture.bytes.data(), 4, 4, 16));
    DLBridgeOutput* output = bridge->createOutput(0, sdiFourCC("Hp30"));
    ASSERT_NE(output, nullptr);
    EXPECT_FALSE(bridge->outputSendFrame(output, nullptr, 4, 4, 16));
    EXPECT_FALSE(bridge->outputSendFrame(output, picture.bytes.data(), -4, 4, 16));
    EXPECT_FALSE(bridge->outputSendFrame(output, picture.bytes.data(), 4, 4, 8));
    bridge->destroyOutput(output);
    bridge->destroyOutput(nullptr);
    bridge->destroyInput(nullptr);
}

}  // namespace
}  // namespace tavorin
