#include "io/sdi/decklink_output_engine.h"
#include "io/ndi/ndi_output_engine.h"
#include "outputs/output_engine_registry.h"
#include "outputs/session_output_engine.h"
#include "io/sdi/decklink_bridge.h"
#include "io/sdi/decklink_loader.h"
#include "support/event_wait.h"
#include "support/ndi_standin/ndi_standin_probe.h"
#include "support/temporary_log.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace tavorin {
namespace {

using testing::TemporaryLog;

using testing::waitUntil;

// Four output cards: one that refuses 1080p29.97, one whose display fails after
// 3 frames, one unplugged after 3 frames and one that works.
constexpr const char* kCards = R"({"cards": [
    {"name": "Refuser", "persistent_id": 1, "output": true, "modes": ["Hp25"]},
    {"name": "Failer", "persistent_id": 2, "output": true, "fail_after_frames": 3},
    {"name": "Goner", "persistent_id": 3, "output": true, "unplug_after_frames": 3},
    {"name": "Good", "persistent_id": 4, "output": true}]})";

// Builds a live 1920x1080 output at 30 fps whose external id decklink:<n> selects the simulated
// card with persistent_id n.
Output sdiOutput(const QString& name, int persistentId) {
    Output output;
    output.id = QUuid::createUuid();
    output.name = name;
    output.type = OutputType::sdiOutput;
    output.isLive = true;
    output.resolution = PixelSize{1920, 1080};
    output.frameRate = 30.0;
    output.externalId = QStringLiteral("decklink:%1").arg(persistentId);
    return output;
}

// An empty context has no canvases or routes, so every output has nothing routed.
OutputRenderContext blackContext() {
    return {};
}

class DeckLinkOutputEngineTest : public ::testing::Test {
protected:
    // The card list reaches the simulated driver through the environment only while the bridge is
    // built, and is cleared straight after. bridge_ keeps that bridge alive for the test.
    std::unique_ptr<DeckLinkLoader> loaderOver(const QByteArray& cards) {
        qputenv("TAVORIN_DECKLINK_SIM", cards);
        bridge_ = std::make_unique<DeckLinkBridge>(QStringLiteral(SDI_SIM_DRIVER_PATH));
        qunsetenv("TAVORIN_DECKLINK_SIM");
        return std::make_unique<DeckLinkLoader>(*bridge_);
    }

    // value() yields a default status for an output that has none.
    OutputEngineStatus statusOf(const OutputEngine& engine, const Output& output) const {
        return engine.statusByOutputId().value(output.id);
    }

    TemporaryLog log_;
    std::unique_ptr<DeckLinkBridge> bridge_;
};

TEST_F(DeckLinkOutputEngineTest, FailingCardsReportErrorsWhileTheOtherOutputsKeepRunning) {
    const auto loader = loaderOver(kCards);
    NDIStandinProbe probe(NDI_STANDIN_PATH);
    const NDILoader ndi({QStringLiteral(NDI_STANDIN_PATH)});
    OutputEngineRegistry engines;
    engines.add(std::make_unique<DeckLinkOutputEngine>(*loader));
    engines.add(std::make_unique<NDIOutputEngine>(ndi));
    const Output refuser = sdiOutput(QStringLiteral("Refuser"), 1);
    const Output failer = sdiOutput(QStringLiteral("Failer"), 2);
    const Output goner = sdiOutput(QStringLiteral("Goner"), 3);
    const Output good = sdiOutput(QStringLiteral("Good"), 4);
    Output network;
    network.id = QUuid::createUuid();
    network.name = QStringLiteral("Network");
    network.type = OutputType::ndiOutput;
    network.isLive = true;
    network.resolution = PixelSize{64, 36};
    engines.syncWithContext({refuser, failer, goner, good, network}, blackContext());

    // Reads N from a detail of the form "Frames: N", whose prefix is eight characters. Any other
    // detail counts as zero.
    const auto frames = [](const OutputEngineStatus& status) {
        return status.detail.startsWith(QStringLiteral("Frames: "))
                   ? status.detail.mid(8).toLongLong()
                   : 0;
    };
    const auto isError = [&](const Output& output) {
        return engines.statusByOutputId().value(output.id).state == OutputEngineState::error;
    };
    // Waits up to 20 seconds until Failer and Goner are in error while Good and the NDI output
    // have each sent more than three frames. This shows that one card's failure does not stop the
    // rest.
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto& statuses = engines.statusByOutputId();
            return isError(failer) && isError(goner) && frames(statuses.value(good.id)) > 3 &&
                   probe.frameCount("Network") > 3;
        },
        20000));
    // Only the frames a card took count as sent; the failure says why.
    const auto& statuses = engines.statusByOutputId();
    // Refuser lists only Hp25, so opening it for 1920x1080 at 30 fails. The status gives a short
    // detail, while the log keeps the driver's full message.
    EXPECT_EQ(statuses.value(refuser.id).state, OutputEngineState::error);
    EXPECT_EQ(statuses.value(refuser.id).detail, QStringLiteral("DeckLink output failed to open"));
    EXPECT_TRUE(log_.messages().contains(
        QStringLiteral("[DeckLink] Failed to open output: createOutput: EnableVideoOutput failed "
                       "(0x80070032)")));
    EXPECT_EQ(statuses.value(failer.id).detail,
              QStringLiteral("the card refused the frame (0x80004005)"));
    EXPECT_EQ(statuses.value(goner.id).detail,
              QStringLiteral("the card is gone (0x8007048f)"));
    const auto sent = engines.frameStatsByOutputId();
    // Failer and Goner fail after three frames, and exactly those three frames count as sent.
    EXPECT_EQ(sent.value(failer.id).framesSent, 3);
    EXPECT_EQ(sent.value(goner.id).framesSent, 3);
    EXPECT_EQ(statuses.value(good.id).state, OutputEngineState::running);
    EXPECT_EQ(statuses.value(network.id).state, OutputEngineState::running);
    // stopAll drops every status, including the NDI output's.
    engines.stopAll();
    EXPECT_TRUE(engines.statusByOutputId().isEmpty());
}

TEST_F(DeckLinkOutputEngineTest, WithoutDriverTheOutputReportsTheMissingDriver) {
    // An empty driver path leaves nothing to load, so the loader carries an error.
    DeckLinkBridge bridge{QString()};
    const DeckLinkLoader loader(bridge);
    DeckLinkOutputEngine engine(loader);
    const Output output = sdiOutput(QStringLiteral("Card"), 1);
    engine.syncWithContext({output}, blackContext());
    // The status starts as starting with the load error as its detail, then turns to error keeping
    // the same detail.
    EXPECT_EQ(statusOf(engine, output).state, OutputEngineState::starting);
    EXPECT_EQ(statusOf(engine, output).detail, *loader.loadError());
    ASSERT_TRUE(
        waitUntil([&] { return statusOf(engine, output).state == OutputEngineState::error; }));
    EXPECT_EQ(statusOf(engine, output).detail, *loader.loadError());
    engine.stopAll();
}

// A destination that refuses frames while `refusing` is set.
class FlakySender : public OutputSender {
public:
    // Shares the flag with the test, which flips it while the session runs.
    explicit FlakySender(std::shared_ptr<std::atomic<bool>> refusing)
        : refusing_(std::move(refusing)) {}
    Result<QString> open(const Output&) override { return QStringLiteral("open"); }
    bool needsReopen(const Output&, const Output&) const override { return false; }
    void close() override {}
    // Each send samples the flag at that moment, so lastSendSucceeded reflects only the most
    // recent send.
    void send(const Frame&) override { succeeded_ = !refusing_->load(); }
    bool lastSendSucceeded() const override { return succeeded_; }
    QString lastSendFailure() const override { return QStringLiteral("cable pulled"); }
    QMap<QString, QString> connectionInfo() override { return {}; }

private:
    std::shared_ptr<std::atomic<bool>> refusing_;
    // Starts true, so a sender that has sent nothing reports success.
    bool succeeded_ = true;
};

class FlakyEngine : public SessionOutputEngine {
public:
    // A session engine of the SDI type that gives every session a FlakySender on the shared flag.
    explicit FlakyEngine(std::shared_ptr<std::atomic<bool>> refusing)
        : SessionOutputEngine(OutputType::sdiOutput, QStringLiteral("flaky."), nullptr),
          refusing_(std::move(refusing)) {}
    QString displayName() const override { return QStringLiteral("Flaky"); }

protected:
    std::unique_ptr<OutputSender> makeSender(const Output& /*output*/) const override {
        return std::make_unique<FlakySender>(refusing_);
    }
    // The status reported for an output whose session has just been created: no last frame time
    // and no info.
    OutputEngineStatus startingStatus(const QUuid& outputId) const override {
        return {
            outputId, OutputEngineState::starting, QStringLiteral("Starting"), std::nullopt, {}};
    }

private:
    std::shared_ptr<std::atomic<bool>> refusing_;
};

TEST_F(DeckLinkOutputEngineTest, AnOutputWhoseSendsFailReportsAnErrorAndRecoversWhenTheySucceed) {
    auto refusing = std::make_shared<std::atomic<bool>>(false);
    FlakyEngine engine(refusing);
    const Output output = sdiOutput(QStringLiteral("Flaky"), 9);
    engine.syncWithContext({output}, blackContext());
    const auto stateIs = [&](OutputEngineState state) {
        return statusOf(engine, output).state == state;
    };
    ASSERT_TRUE(waitUntil([&] { return stateIs(OutputEngineState::running); }));

    // While sends fail, the output turns to error with the sender's failure text. 300 ms of event
    // processing then leave framesSent unchanged, so refused frames are not counted.
    refusing->store(true);
    ASSERT_TRUE(waitUntil([&] { return stateIs(OutputEngineState::error); }));
    const qint64 sentBefore = engine.frameStatsByOutputId().value(output.id).framesSent;
    EXPECT_EQ(statusOf(engine, output).detail, QStringLiteral("cable pulled"));
    testing::processEventsFor(300);
    EXPECT_EQ(engine.frameStatsByOutputId().value(output.id).framesSent, sentBefore);

    // Once sends succeed again, the same session returns to running and its count grows past where
    // it stopped.
    refusing->store(false);
    ASSERT_TRUE(waitUntil([&] { return stateIs(OutputEngineState::running); }));
    EXPECT_GT(engine.frameStatsByOutputId().value(output.id).framesSent, sentBefore);
    engine.stopAll();
}

}  // namespace
}  // namespace tavorin
