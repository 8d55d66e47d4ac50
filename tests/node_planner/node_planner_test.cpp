#include "cli/play_stats_writer.h"
#include "discovery/discovery_store.h"
#include "io/ndi/ndi_output_engine.h"
#include "io/node/node_directory.h"
#include "io/node/node_discovery.h"
#include "io/node/node_linked_engine.h"
#include "io/node/node_technology.h"
#include "node_planner/fake_node.h"
#include "outputs/frame_schedule.h"
#include "outputs/output_engine_registry.h"
#include "store/project_store.h"
#include "support/event_wait.h"
#include "support/ndi_standin/ndi_standin_probe.h"
#include "support/store_fixtures.h"
#include "support/temporary_log.h"

#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tavorin {
namespace {

using testing::FakeNode;
using testing::waitUntil;

// Requests to a node are expected to carry "Bearer " followed by this token.
const QString kToken = QStringLiteral("0123456789abcdef0123456789abcdef");

// Sets an environment variable for one test.
class ScopedEnvironment {
public:
    // Records whether the variable was set and its old value, then sets it. The destructor
    // restores the old value, or unsets the variable if it was not set before. name must outlive
    // the object, which string literals do.
    ScopedEnvironment(const char* name, const QByteArray& value)
        : name_(name), had_(qEnvironmentVariableIsSet(name)), before_(qgetenv(name)) {
        qputenv(name, value);
    }
    ~ScopedEnvironment() {
        if (had_) {
            qputenv(name_, before_);
        } else {
            qunsetenv(name_);
        }
    }

private:
    const char* name_;
    bool had_;
    QByteArray before_;
};

// A live NDI output bound for screen `port` of node `device`, with a fresh id on every call and a
// 32 × 18 resolution.
Output nodeOutput(const QString& name, const QString& device, const QString& port) {
    Output output;
    output.id = QUuid::createUuid();
    output.name = name;
    output.type = OutputType::ndiOutput;
    output.isLive = true;
    output.device = device;
    output.port = port;
    output.resolution = PixelSize{32, 18};
    return output;
}

QStringList names(const QList<DetectedOutput>& outputs) {
    QStringList result;
    for (const DetectedOutput& output : outputs) {
        result << output.name;
    }
    return result;
}

// TAVORIN_NODES mixes in a malformed entry (quoted back as "bogus", trimmed of its space) and a
// port out of range, along with the real fake node. Discovery is expected to report both bad
// entries in its status message and to list only the fake node's two screens. After one full
// refresh, periodic refreshes repeat until both screens appear.
TEST(NodeDiscoveryTest, ListsEachScreenOfTheNodesNamedAndAddsItAsAnNDIOutput) {
    FakeNode node(QStringLiteral("alpha"), {{1920, 1080}, {1280, 720}});
    const ScopedEnvironment nodes("TAVORIN_NODES",
                                  ("bogus, " + node.address() + ",127.0.0.1:99999").toUtf8());
    const ScopedEnvironment token("TAVORIN_NODE_TOKEN", kToken.toUtf8());
    std::vector<std::unique_ptr<DiscoveryProvider>> providers;
    providers.push_back(nodeTechnology().makeDiscoveryProvider());
    DiscoveryStore store(std::move(providers));

    store.refresh(RefreshMode::full);
    ASSERT_TRUE(waitUntil([&] {
        store.refresh(RefreshMode::periodic);
        return store.detectedOutputs().size() == 2;
    }));

    EXPECT_EQ(names(store.detectedOutputs()),
              (QStringList{QStringLiteral("Node alpha \u00B7 Screen 1 \u2014 1920\u00D71080"),
                           QStringLiteral("Node alpha \u00B7 Screen 2 \u2014 1280\u00D7720")}));
    ASSERT_TRUE(store.statusMessage().has_value());
    EXPECT_TRUE(store.statusMessage()->contains(
        QStringLiteral("TAVORIN_NODES: \"bogus\" is not host:port")))
        << store.statusMessage()->toStdString();
    EXPECT_TRUE(store.statusMessage()->contains(
        QStringLiteral("TAVORIN_NODES: \"127.0.0.1:99999\" has no port from 1 to 65535")));
    // The first info request already carries the bearer token.
    EXPECT_EQ(node.requests("GET", "/api/v1/node").first().authorization,
              "Bearer " + kToken.toUtf8());

    // An output added from the first detected screen takes that screen's node device, port name
    // and resolution, as the checks below show.
    Project project = testing::makeProject();
    project.canvases << testing::makeCanvas(3840, 1080);
    ProjectStore projects(project);
    const QUuid outputId = projects.addDetectedOutputRoutedToCanvas(store.detectedOutputs().first(),
                                                                    project.canvases[0].id);
    const Output& added = projects.project().outputs.first();
    EXPECT_EQ(added.id, outputId);
    EXPECT_EQ(added.type, OutputType::ndiOutput);
    EXPECT_EQ(added.device, QStringLiteral("node:alpha"));
    EXPECT_EQ(added.port, QStringLiteral("Screen 1"));
    EXPECT_EQ(added.resolution, (PixelSize{1920, 1080}));
}

// The fake node takes the connection but never replies, so discovery should give up within its own
// time limit and report the node without listing any screen.
TEST(NodeDiscoveryTest, ANodeThatDoesNotAnswerIsReportedAndListsNothing) {
    FakeNode node(QStringLiteral("quiet"), {{1920, 1080}});
    node.setAnswering(false);
    auto directory = std::make_shared<NodeDirectory>(node.address(), kToken);
    NodeDiscovery discovery(directory);

    ASSERT_TRUE(waitUntil([&] {
        discovery.outputs(RefreshMode::periodic);
        return discovery.missingRuntime().has_value();
    }));
    EXPECT_EQ(*discovery.missingRuntime(),
              QStringLiteral("Display node at %1 does not answer: no answer within 1.5 s")
                  .arg(node.address()));
    EXPECT_TRUE(discovery.outputs(RefreshMode::periodic).isEmpty());
}

// A live output bound for a node's screen, sent through the stand-in NDI runtime.
class NodeLinkTest : public ::testing::Test {
protected:
    // Members are built in declaration order, so loader_ exists before the NDI engine that takes
    // it and node_ exists before its address is read. The output is bound to Screen 2 of the
    // two-screen node, so its assignments go to /api/v1/node/screens/2.
    NodeLinkTest()
        : node_(QStringLiteral("alpha"), {{1920, 1080}, {1280, 720}}),
          directory_(std::make_shared<NodeDirectory>(node_.address(), kToken)),
          engine_(std::make_unique<NDIOutputEngine>(loader_), directory_),
          output_(nodeOutput(QStringLiteral("Wall 1"), QStringLiteral("node:alpha"),
                             QStringLiteral("Screen 2"))) {}

    // Only output_ is passed, with no context.
    void sync() { engine_.syncWithContext({output_}, std::nullopt); }

    // Returns nullopt when the engine holds no status for output_, as happens after a withdrawal.
    std::optional<OutputEngineStatus> status() const {
        const auto& statuses = engine_.statusByOutputId();
        const auto found = statuses.constFind(output_.id);
        return found == statuses.constEnd() ? std::nullopt : std::optional(*found);
    }

    QList<testing::FakeNodeRequest> assignments() const {
        return node_.requests("PUT", QStringLiteral("/api/v1/node/screens/2"));
    }

    testing::TemporaryLog log_;
    NDIStandinProbe probe_{NDI_STANDIN_PATH};
    NDILoader loader_{{QStringLiteral(NDI_STANDIN_PATH)}};
    FakeNode node_;
    std::shared_ptr<NodeDirectory> directory_;
    NodeLinkedEngine engine_;
    Output output_;
};

TEST_F(NodeLinkTest, AssignsTheOutputsSourceAndShowsTheNodesFigures) {
    sync();

    ASSERT_TRUE(waitUntil([&] { return !assignments().isEmpty(); }));
    const testing::FakeNodeRequest put = assignments().first();
    EXPECT_EQ(put.body, (QJsonObject{{"source", "STANDIN (Wall 1)"}, {"latencyFrames", 2}}));
    EXPECT_EQ(put.authorization, "Bearer " + kToken.toUtf8());

    ASSERT_TRUE(waitUntil([&] {
        const auto current = status();
        return current && current->figures.value("node").toObject().value("state") == "showing";
    }));
    const OutputEngineStatus shown = *status();
    EXPECT_EQ(shown.state, OutputEngineState::running);
    const QJsonObject figures = shown.figures.value("node").toObject();
    EXPECT_EQ(figures.value("name"), "alpha");
    EXPECT_EQ(figures.value("screen"), 2);
    EXPECT_EQ(figures.value("source"), "STANDIN (Wall 1)");
    EXPECT_EQ(figures.value("fps"), 29.97);
    EXPECT_EQ(figures.value("framesRepeated"), 3);
    EXPECT_EQ(figures.value("framesDropped"), 1);
    EXPECT_EQ(figures.value("frameAgeMs"), 12.5);
    EXPECT_EQ(figures.value("answering"), true);
    EXPECT_TRUE(figures.value("clockOffsetMs").isDouble());
    EXPECT_TRUE(shown.info.value("node").startsWith(
        QStringLiteral("Node alpha \u00B7 Screen 2: showing, 29.97 fps, 3 repeated, 1 dropped")))
        << shown.info.value("node").toStdString();
    // The status polls after the first pass back the offset measured before.
    ASSERT_TRUE(waitUntil(
        [&] { return node_.requests("GET", "/api/v1/node/status?clockOffsetMs=").size() > 0; }));
    // The first such poll also carries the measured round trip.
    EXPECT_TRUE(node_.requests("GET", "/api/v1/node/status?clockOffsetMs=")
                    .first()
                    .path.contains(QStringLiteral("&roundTripMs=")));
}

// restart changes the boot id that status reports, and the engine is expected to send a second PUT
// with the same source.
TEST_F(NodeLinkTest, AssignsAgainWhenTheNodeRestarts) {
    sync();
    ASSERT_TRUE(waitUntil([&] { return !assignments().isEmpty(); }));
    const QString firstBoot = node_.bootId();

    node_.restart();

    ASSERT_TRUE(waitUntil([&] { return assignments().size() >= 2; }));
    EXPECT_EQ(assignments().last().body.value("source"), "STANDIN (Wall 1)");
    EXPECT_NE(node_.bootId(), firstBoot);
}

// FakeNode keeps its screen showing while silent, so once answering resumes, the node's state can
// return to showing with no new assignment. In between, the engine reports an error with a time of
// day, a Null node state and answering false.
TEST_F(NodeLinkTest, ANodeThatStopsAnsweringShowsAsErrorUntilItAnswersAgain) {
    sync();
    ASSERT_TRUE(waitUntil([&] {
        const auto current = status();
        return current && current->figures.value("node").toObject().value("state") == "showing";
    }));

    node_.setAnswering(false);

    ASSERT_TRUE(waitUntil([&] { return status() && status()->state == OutputEngineState::error; }));
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^Node alpha not answering since \\d\\d:\\d\\d:\\d\\d$"))
            .match(status()->detail)
            .hasMatch())
        << status()->detail.toStdString();
    EXPECT_EQ(status()->figures.value("node").toObject().value("state"), QJsonValue::Null);
    EXPECT_EQ(status()->figures.value("node").toObject().value("answering"), false);

    node_.setAnswering(true);

    ASSERT_TRUE(waitUntil([&] {
        return status() && status()->state == OutputEngineState::running &&
               status()->figures.value("node").toObject().value("state") == "showing";
    }));
}

// Turning off isLive and syncing again should send a DELETE for the screen and drop the output's
// status.
TEST_F(NodeLinkTest, WithdrawsTheAssignmentWhenTheOutputStopsBeingLive) {
    sync();
    ASSERT_TRUE(waitUntil([&] { return !assignments().isEmpty(); }));

    output_.isLive = false;
    sync();

    ASSERT_TRUE(waitUntil([&] {
        return !node_.requests("DELETE", QStringLiteral("/api/v1/node/screens/2")).isEmpty();
    }));
    EXPECT_FALSE(status().has_value());
    // The withdrawal came after every assignment: the screen is left idle.
    const QList<testing::FakeNodeRequest>& all = node_.requests();
    const auto lastPut = std::find_if(all.crbegin(), all.crend(),
                                      [](const auto& request) { return request.method == "PUT"; });
    const auto lastDelete = std::find_if(
        all.crbegin(), all.crend(), [](const auto& request) { return request.method == "DELETE"; });
    // Positions are counted from the newest request. For [PUT, GET, DELETE], the DELETE is at 0
    // and the PUT at 2, so the DELETE came later.
    EXPECT_LT(lastDelete - all.crbegin(), lastPut - all.crbegin());
}

// No node called "nowhere" exists, so the output is expected to go to error and no screen on the
// fake node is ever assigned.
TEST_F(NodeLinkTest, AnOutputForAnUnknownNodeShowsWhichNodeIsMissing) {
    output_.device = QStringLiteral("node:nowhere");
    sync();

    ASSERT_TRUE(waitUntil([&] { return status() && status()->state == OutputEngineState::error; }));
    EXPECT_TRUE(status()->detail.startsWith(QStringLiteral("Node nowhere not found since ")))
        << status()->detail.toStdString();
    EXPECT_TRUE(node_.requests("PUT", QStringLiteral("/api/v1/node/screens/")).isEmpty());
}

// Each line of `play --stats` has the node's own figures under the output's "node".
TEST(NodeStatsTest, PlayStatsLinesCarryTheNodesFigures) {
    // A NodeLinkedEngine is added to a registry and the test waits until it reports the node
    // showing. It then writes a single stats line and reads the first line back. open and
    // writeLine return an error only on failure, so an empty result means success.
    const testing::TemporaryLog log;
    const NDIStandinProbe probe{NDI_STANDIN_PATH};
    const NDILoader loader{{QStringLiteral(NDI_STANDIN_PATH)}};
    FakeNode node(QStringLiteral("alpha"), {{1920, 1080}});
    const Output output = nodeOutput(QStringLiteral("Wall 1"), QStringLiteral("node:alpha"),
                                     QStringLiteral("Screen 1"));
    OutputEngineRegistry engines;
    engines.add(std::make_unique<NodeLinkedEngine>(
        std::make_unique<NDIOutputEngine>(loader),
        std::make_shared<NodeDirectory>(node.address(), kToken)));
    engines.syncWithContext({output}, std::nullopt);
    ASSERT_TRUE(waitUntil([&] {
        const OutputEngineStatus status = engines.statusByOutputId().value(output.id);
        return status.figures.value("node").toObject().value("state") == "showing";
    }));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("stats.jsonl"));
    cli::PlayStatsWriter stats({output}, engines);
    ASSERT_FALSE(stats.open(path).has_value());
    stats.start();
    ASSERT_FALSE(stats.writeLine().has_value());
    stats.finish();

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject line = QJsonDocument::fromJson(file.readLine()).object();
    const QJsonObject figures =
        line.value("outputs").toArray().first().toObject().value("node").toObject();
    EXPECT_EQ(figures.value("name"), "alpha");
    EXPECT_EQ(figures.value("screen"), 1);
    EXPECT_EQ(figures.value("state"), "showing");
    EXPECT_EQ(figures.value("fps"), 29.97);
    EXPECT_EQ(figures.value("framesRepeated"), 3);
    EXPECT_EQ(figures.value("framesDropped"), 1);
    EXPECT_EQ(figures.value("frameAgeMs"), 12.5);
    EXPECT_TRUE(figures.value("clockOffsetMs").isDouble());
}

// `tavorin-cli wall --nodes` run against the node, answered by this process's event loop while
// it runs: its exit code, standard error and the project written.
struct WallRun {
    // -1 until the child's exit code is read.
    int exitCode = -1;
    QString errors;
    QJsonObject project;
};

// The child is waited for by polling rather than a blocking wait, so this thread's event loop
// keeps running and FakeNode can answer the child's requests. XDG_CONFIG_HOME points into the
// temporary folder, keeping the child away from the user's configuration. The project is read
// before the folder is removed on return.
WallRun runWallWithNodes(const FakeNode& node, const QStringList& arguments) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("wall.tvrn"));
    QProcess cli;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TAVORIN_NODES"), node.address());
    environment.insert(QStringLiteral("TAVORIN_NODE_TOKEN"), kToken);
    environment.insert(QStringLiteral("TAVORIN_NDI_LIB_PATH"), QStringLiteral(NDI_STANDIN_PATH));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.path());
    cli.setProcessEnvironment(environment);
    cli.start(QStringLiteral(TAVORIN_CLI_PATH),
              QStringList{QStringLiteral("wall")} + arguments +
                  QStringList{QStringLiteral("--nodes"), QStringLiteral("-o"), path});
    const bool finished = waitUntil([&] { return cli.state() == QProcess::NotRunning; }, 30000);
    if (!finished) {
        cli.kill();
        cli.waitForFinished();
    }
    WallRun run{cli.exitCode(), QString::fromUtf8(cli.readAllStandardError()), {}};
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        run.project = QJsonDocument::fromJson(file.readAll()).object();
    }
    return run;
}

// Screen 1 is 1280 × 720, so the two 1920 × 1080 panels are expected to go to Screens 2 and 3.
TEST(WallWithNodesTest, EachPanelGoesToANodeScreenOfItsSize) {
    FakeNode node(QStringLiteral("alpha"), {{1280, 720}, {1920, 1080}, {1920, 1080}});

    const WallRun run = runWallWithNodes(
        node, {QStringLiteral("--rows"), QStringLiteral("1"), QStringLiteral("--columns"),
               QStringLiteral("2"), QStringLiteral("--panel"), QStringLiteral("1920x1080")});

    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    const QJsonArray outputs = run.project.value("outputs").toArray();
    ASSERT_EQ(outputs.size(), 2);
    EXPECT_EQ(outputs[0].toObject().value("device"), "node:alpha");
    EXPECT_EQ(outputs[0].toObject().value("port"), "Screen 2");
    EXPECT_EQ(outputs[1].toObject().value("device"), "node:alpha");
    EXPECT_EQ(outputs[1].toObject().value("port"), "Screen 3");
    EXPECT_EQ(outputs[1].toObject().value("type"), "ndi_output");
}

// Only one screen fits two panels, so the second panel, R1C2, finds none. The command is expected
// to exit with 2 and write no project.
TEST(WallWithNodesTest, TooFewScreensOfThePanelsSizeWritesNothing) {
    FakeNode node(QStringLiteral("alpha"), {{1920, 1080}});

    const WallRun run = runWallWithNodes(
        node, {QStringLiteral("--rows"), QStringLiteral("1"), QStringLiteral("--columns"),
               QStringLiteral("2"), QStringLiteral("--panel"), QStringLiteral("1920x1080")});

    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.errors, QStringLiteral("tavorin-cli: wall: --nodes found no display node screen "
                                         "of 1920×1080 left for Wall R1C2 (TAVORIN_NODES lists "
                                         "the nodes)\n"));
    EXPECT_TRUE(run.project.isEmpty());
}

// 100 ns units since the Unix epoch.
std::int64_t ndiTime(std::chrono::system_clock::time_point time) {
    using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;
    // For example, one second after the epoch is 10,000,000.
    return std::chrono::duration_cast<Ticks>(time.time_since_epoch()).count();
}

// The slot of the frame schedule whose tick is `timestamp`, if any.
std::optional<qint64> slotOfTimestamp(std::int64_t timestamp) {
    // Converts the offset from slot 0 into slots at 30000/1001 per second and rounds, then accepts
    // the slot only if its exact tick time equals the timestamp. For example, an offset of 333,667
    // gives 333,667 × 30000 / 1001 / 1e7 ≈ 1.00000, which rounds to slot 1. Slot 1's own tick time
    // is then compared with the timestamp.
    const std::int64_t fromOrigin = timestamp - ndiTime(FrameSchedule::wallClockTime(0));
    const qint64 slot = std::llround(double(fromOrigin) * 30000.0 / 1001.0 / 1e7);
    return ndiTime(FrameSchedule::wallClockTime(slot)) == timestamp ? std::optional(slot)
                                                                    : std::nullopt;
}

// What a receiver of that NDI name gets first: the timestamp of its frame.
std::optional<std::int64_t> receivedTimestamp(const NDILoader& loader, const QByteArray& source) {
    // Makes up to 50 captures of up to 100 ms each, stopping at the first video frame. The frame
    // is freed once its timestamp has been kept. Returns nullopt if no video frame arrives.
    const NDIFunctions& ndi = loader.functions();
    NDIRecvCreateV3Record settings;
    settings.source = {source.constData(), nullptr};
    NDIRecvInstance* receiver = ndi.recvCreate(&settings);
    std::optional<std::int64_t> timestamp;
    NDIVideoFrameV2 video;
    for (int attempt = 0; attempt < 50 && !timestamp; ++attempt) {
        if (ndi.recvCapture(receiver, &video, nullptr, nullptr, 100) == kNDIFrameTypeVideo) {
            timestamp = video.timestamp;
            ndi.recvFreeVideo(receiver, &video);
        }
    }
    ndi.recvDestroy(receiver);
    return timestamp;
}

// The shared folder is set before sync, so the sender created by the engine publishes into it. A
// receiver in this process must get a frame stamped exactly on a schedule tick and within 60 s of
// now. The probe then reads the frame published to the shared folder, the one other processes
// would receive, and its timestamp must fall on a tick too.
TEST_F(NodeLinkTest, FramesCarryTheTimeOfTheirTickToReceiversInThisAndOtherProcesses) {
    QTemporaryDir shared;
    const ScopedEnvironment sharedDir("NDI_STANDIN_SHARED_DIR", shared.path().toUtf8());
    sync();

    const std::optional<std::int64_t> received = receivedTimestamp(loader_, "STANDIN (Wall 1)");
    ASSERT_TRUE(received.has_value());
    EXPECT_TRUE(slotOfTimestamp(*received).has_value()) << *received;
    const std::int64_t now = ndiTime(std::chrono::system_clock::now());
    EXPECT_LT(std::llabs(now - *received), 60LL * 10'000'000);

    std::optional<StandinFrame> published;
    ASSERT_TRUE(
        waitUntil([&] { return (published = probe_.sharedLastFrame("Wall 1")).has_value(); }));
    EXPECT_TRUE(slotOfTimestamp(published->info.timestamp).has_value())
        << published->info.timestamp;
}

}  // namespace
}  // namespace tavorin
