// A session counts only the frames its sender really sent: while sends fail it reports `error`
// with the sender's reason, and it runs on when they succeed again.

#include "outputs/output_session.h"
#include "support/event_wait.h"
#include "support/qt_printers.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

namespace tavorin::testing {
namespace {

// Fails every frame while `failing` holds.
class FlakySender : public OutputSender {
public:
    explicit FlakySender(const std::atomic<bool>& failing) : failing_(failing) {}
    Result<QString> open(const Output&) override { return QStringLiteral("Open"); }
    bool needsReopen(const Output&, const Output&) const override { return false; }
    void close() override {}
    void send(const Frame&) override { failed_ = failing_.load(); }
    bool lastSendSucceeded() const override { return !failed_; }
    QString lastSendFailure() const override { return QStringLiteral("The wire is cut"); }
    QMap<QString, QString> connectionInfo() override { return {}; }

private:
    const std::atomic<bool>& failing_;
    bool failed_ = false;
};

class OutputSessionTest : public ::testing::Test {
protected:
};

TEST_F(OutputSessionTest, FailedSendsAreNotCountedAndReportTheirReasonUntilSendsSucceed) {
    Output output;
    output.id = QUuid::createUuid();
    output.name = QStringLiteral("Wall");
    output.isLive = true;
    output.resolution = PixelSize{8, 8};
    std::atomic<bool> failing = false;
    QList<OutputEngineStatus> statuses;
    OutputSession session(output, std::make_unique<FlakySender>(failing),
                          std::make_shared<CompositeFrameCache>(), std::nullopt,
                          [&](const OutputEngineStatus& status) { statuses << status; });
    const auto sent = [&] { return session.frameStats()->snapshot().framesSent; };
    session.start();
    ASSERT_TRUE(waitUntil([&] { return sent() >= 3; }));

    failing = true;
    const qint64 sentBefore = sent();
    const qsizetype reportsBefore = statuses.size();
    ASSERT_TRUE(waitUntil([&] {
        return statuses.size() > reportsBefore && statuses.last().state == OutputEngineState::error;
    }));
    processEventsFor(1500);  // a few dozen failed frames, and their once-a-second report
    EXPECT_EQ(sent(), sentBefore);
    // From the first failure on, nothing but the failure is reported.
    const auto firstError =
        std::find_if(statuses.cbegin() + reportsBefore, statuses.cend(),
                     [](const auto& status) { return status.state == OutputEngineState::error; });
    for (auto status = firstError; status != statuses.cend(); ++status) {
        EXPECT_EQ(status->state, OutputEngineState::error);
        EXPECT_EQ(status->detail, QStringLiteral("The wire is cut"));
    }

    failing = false;
    ASSERT_TRUE(waitUntil([&] { return sent() > sentBefore; }));
    ASSERT_TRUE(waitUntil([&] { return statuses.last().state == OutputEngineState::running; }));
    EXPECT_TRUE(statuses.last().detail.startsWith(QStringLiteral("Frames: ")));
    EXPECT_LE(statuses.last().detail.mid(8).toLongLong(), sent());
    session.stop();
}

}  // namespace
}  // namespace tavorin::testing
