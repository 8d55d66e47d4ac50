// Outputs of several engines in one registry: those that show the same canvas at the same size
// send one drawing of it, and a destination that cannot keep up slows only the outputs of its
// own canvas.

#include "outputs/output_engine_registry.h"
#include "outputs/session_output_engine.h"
#include "support/event_wait.h"
#include "support/render_test_support.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>

namespace tavorin::testing {
namespace {

// What a stand-in destination was handed last, readable from the test's thread.
struct Received {
    std::mutex mutex;
    std::map<QString, OutputSender::Frame> lastFrameByOutput;

    OutputSender::Frame lastFrame(const QString& output) {
        const std::lock_guard lock(mutex);
        return lastFrameByOutput[output];
    }
};

// Keeps the last frame of each output; an output named "Slow" takes 150 ms per frame, as a card
// that cannot keep up.
class StandInSender : public OutputSender {
public:
    explicit StandInSender(Received& received) : received_(received) {}
    Result<QString> open(const Output& output) override {
        name_ = output.name;
        return QStringLiteral("Open");
    }
    bool needsReopen(const Output&, const Output&) const override { return false; }
    void close() override {}
    void send(const Frame& frame) override {
        if (name_ == QStringLiteral("Slow")) {
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
        }
        const std::lock_guard lock(received_.mutex);
        received_.lastFrameByOutput[name_] = frame;
    }
    QMap<QString, QString> connectionInfo() override { return {}; }

private:
    Received& received_;
    QString name_;
};

class StandInEngine : public SessionOutputEngine {
public:
    StandInEngine(OutputType type, Received& received)
        : SessionOutputEngine(type, QStringLiteral("Stand-in "), nullptr), received_(received) {}
    QString displayName() const override { return QStringLiteral("Stand-in"); }

protected:
    std::unique_ptr<OutputSender> makeSender(const Output& /*output*/) const override {
        return std::make_unique<StandInSender>(received_);
    }
    OutputEngineStatus startingStatus(const QUuid& outputId) const override {
        return {outputId, OutputEngineState::starting, QStringLiteral("Starting"), {}, {}};
    }

private:
    Received& received_;
};

Output liveOutput(const QString& name, OutputType type) {
    Output output;
    output.id = QUuid::createUuid();
    output.name = name;
    output.type = type;
    output.isEnabled = true;
    output.isLive = true;
    output.resolution = PixelSize{64, 36};
    return output;
}

class OutputEnginesTogetherTest : public ::testing::Test {
protected:
    OutputEnginesTogetherTest() {
        registry_.add(std::make_unique<StandInEngine>(OutputType::ndiOutput, received_));
        registry_.add(std::make_unique<StandInEngine>(OutputType::sdiOutput, received_));
    }

    // Each output shows the canvas at the same index, each canvas one source in one colour.
    void play(const QList<Output>& outputs, const QList<Canvas>& shownCanvases) {
        OutputRenderContext context;
        for (qsizetype index = 0; index < outputs.size(); ++index) {
            const Canvas& canvas = shownCanvases[index];
            if (!context.canvases.contains(canvas)) {
                const QUuid sourceId = QUuid::createUuid();
                context.canvases.append(canvas);
                context.mappings.append(mappingOf(canvas.id, sourceId, PixelRect{0, 0, 64, 36}));
                context.sourceFrames.insert(sourceId,
                                            frameOfImage(solidFrame(8, 8, qRgb(0, 0, 200))));
            }
            context.routes.append({QUuid::createUuid(), canvas.id, outputs[index].id});
        }
        registry_.syncWithContext(outputs, context);
    }

    qint64 framesSent(const Output& output) const {
        return registry_.frameStatsByOutputId().value(output.id).framesSent;
    }

    Received received_;
    OutputEngineRegistry registry_;
};

TEST_F(OutputEnginesTogetherTest, OutputsOfTwoEnginesShowingOneCanvasSendOneDrawingOfIt) {
    const Canvas canvas = canvasOfSize(64, 36);
    const Output network = liveOutput(QStringLiteral("Network"), OutputType::ndiOutput);
    const Output card = liveOutput(QStringLiteral("Card"), OutputType::sdiOutput);
    play({network, card}, {canvas, canvas});
    ASSERT_TRUE(waitUntil([&] { return framesSent(network) >= 3 && framesSent(card) >= 3; }));
    const OutputSender::Frame sentToNetwork = received_.lastFrame(network.name);
    ASSERT_TRUE(sentToNetwork);
    EXPECT_EQ(received_.lastFrame(card.name).get(), sentToNetwork.get());
    EXPECT_EQ(bgraAt(copyOf(*sentToNetwork), 10, 10), (Bgra{200, 0, 0, 255}));
    registry_.stopAll();
}

// The balancer counts a slow output only once it has been ready for a whole window (3 s): the
// frames are counted from then on. By design an output of the slow one's canvas may lead it by
// one frame a window and 2 %; an output of another canvas sends at its own rate (some 90 frames).
TEST_F(OutputEnginesTogetherTest, ASlowDestinationSlowsOnlyTheOutputsOfItsCanvas) {
    const Canvas slowCanvas = canvasOfSize(64, 36);
    const Canvas otherCanvas = canvasOfSize(64, 36);
    const Output slow = liveOutput(QStringLiteral("Slow"), OutputType::sdiOutput);
    const Output beside = liveOutput(QStringLiteral("Beside"), OutputType::ndiOutput);
    const Output other = liveOutput(QStringLiteral("Other"), OutputType::ndiOutput);
    play({slow, beside, other}, {slowCanvas, slowCanvas, otherCanvas});
    processEventsFor(3500);
    const auto sentSince = [this](const Output& output, qint64 before) {
        return framesSent(output) - before;
    };
    const qint64 slowBefore = framesSent(slow);
    const qint64 besideBefore = framesSent(beside);
    const qint64 otherBefore = framesSent(other);
    processEventsFor(3000);
    const qint64 slowSent = sentSince(slow, slowBefore);
    EXPECT_GT(slowSent, 0);
    EXPECT_LE(sentSince(beside, besideBefore), slowSent * 3 / 2 + 4);
    EXPECT_GE(sentSince(other, otherBefore), slowSent * 2 + 10);
    registry_.stopAll();
}

}  // namespace
}  // namespace tavorin::testing
