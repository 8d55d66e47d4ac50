// Shared Frames inside Tavorin: the output engine publishes outputs as servers, the capture
// backend receives another process's server into a canvas that an NDI output sends.

#include "sharedframes/shared_frames_fixture.h"

#include "capture/capture_registry.h"
#include "capture/frame_slot.h"
#include "io/sharedframes/syphon_capture_backend.h"
#include "io/sharedframes/syphon_output_engine.h"
#include "render/bgra_buffer.h"
#include "session/document_session.h"
#include "support/ndi_standin/ndi_standin_probe.h"
#include "support/output_engines.h"

#include <QCoreApplication>
#include <QProcess>

#include <algorithm>

namespace tavorin::testing {
namespace {

using ReadStatus = SyphonClient::ReadStatus;

// Builds a live output at 32 × 18 with a fresh random id, so every frame a test reads back from
// its server is expected at that size and no two outputs share an id.
Output liveOutput(const QString& name, OutputType type) {
    Output output;
    output.id = QUuid::createUuid();
    output.name = name;
    output.type = type;
    output.isLive = true;
    output.resolution = PixelSize{32, 18};
    return output;
}

// Fills only the fields findSyphonServer is tested against here; width, height, clients and
// description keep their defaults.
SyphonServerInfo server(const QString& uuid, const QString& name, const QString& app) {
    SyphonServerInfo info;
    info.uuid = uuid;
    info.name = name;
    info.appName = app;
    return info;
}

// Only a "syphon:" at the start of the id is the scheme; one further on is part of the name.
TEST(SyphonServerLookup, AnExternalIdNamesAServerByIdLabelOrName) {
    // Two servers share the name "Main", so a bare name must choose between them: the cases expect
    // the first in list order, 1111, while the app-qualified label "VDMX · Main" picks 2222.
    const QList<SyphonServerInfo> servers = {
        server(QStringLiteral("1111"), QStringLiteral("Main"), QStringLiteral("Resolume")),
        server(QStringLiteral("2222"), QStringLiteral("Main"), QStringLiteral("VDMX")),
        server(QStringLiteral("3333"), QStringLiteral("Solo"), QString()),
        server(QStringLiteral("4444"), QStringLiteral("Feed syphon:B"), QString()),
    };
    struct Case {
        const char* externalId;
        const char* expectedUuid;  // empty: no server
    };
    // "syphon:syphon:3333" strips one scheme and leaves "syphon:3333", which is no uuid, label or
    // name, so nothing is found; "syphon:Resolume" names an app, not a server; "syphon:" leaves an
    // empty rest that matches nothing; a bare "2222" without the scheme still resolves by uuid.
    const Case cases[] = {
        {"syphon:2222", "2222"},       {"2222", "2222"},
        {"syphon:VDMX · Main", "2222"}, {"syphon:Main", "1111"},
        {"syphon:Solo", "3333"},       {"syphon:syphon:3333", ""},
        {"syphon:Resolume", ""},       {"syphon:", ""},
        {"syphon:Feed syphon:B", "4444"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.externalId);
        const auto found = findSyphonServer(servers, QString::fromUtf8(c.externalId));
        // An empty expected uuid stands for no server, so a missing result is compared as an empty
        // QString instead of being dereferenced.
        EXPECT_EQ(found ? found->uuid : QString(), QString::fromUtf8(c.expectedUuid));
    }
}

class SharedFramesPipelineTest : public SharedFramesTest {
protected:
    // Points NDI loading at the library at NDI_STANDIN_PATH before any engine in the test is
    // built; the destructor unsets it again so later tests in the same process do not inherit it.
    SharedFramesPipelineTest() {
        qputenv("TAVORIN_NDI_LIB_PATH", NDI_STANDIN_PATH);
    }
    ~SharedFramesPipelineTest() override {
        qunsetenv("TAVORIN_NDI_LIB_PATH");
        // Kills a publisher that is still running, for instance after a failed assertion, and
        // waits for it so its server does not linger into the next test.
        if (publisher_.state() != QProcess::NotRunning) {
            publisher_.kill();
            publisher_.waitForFinished();
        }
    }

    // Reads back what the library at NDI_STANDIN_PATH was sent, by output name, as in
    // probe_.lastFrame("Wall").
    NDIStandinProbe probe_{NDI_STANDIN_PATH};
    // Only the cross-process test starts it; in the other tests it stays NotRunning, which the
    // destructor checks.
    QProcess publisher_;
};

TEST_F(SharedFramesPipelineTest, ALiveOutputIsAServerNamedAfterIt) {
    SyphonOutputEngine engine(loader());
    Output output = liveOutput(QStringLiteral("Wall A"), OutputType::syphonOutput);
    // An empty context leaves the output unrouted; the server is listed under the label "Tavorin ·
    // " followed by the output name.
    engine.syncWithContext({output}, OutputRenderContext{});
    const auto listed = waitForServer(QStringLiteral("Tavorin · Wall A"));
    ASSERT_TRUE(listed);
    const auto client = attach(*listed);
    ASSERT_TRUE(client);
    QImage frame;
    QString error;
    // Even unrouted, a live output publishes frames, and they have the output's 32 × 18 size.
    ASSERT_EQ(readNext(*client, frame, error), ReadStatus::newFrame) << qPrintable(error);
    EXPECT_EQ(frame.size(), QSize(32, 18));
    // Status is polled because publishing runs on its own; once a client is attached, info must
    // report both "clients" and "visible" as "yes".
    EXPECT_TRUE(waitUntil([&] {
        const OutputEngineStatus status = engine.statusByOutputId().value(output.id);
        return status.state == OutputEngineState::running &&
               status.detail.startsWith(QStringLiteral("Frames: ")) &&
               status.info.value(QStringLiteral("clients")) == QStringLiteral("yes") &&
               status.info.value(QStringLiteral("visible")) == QStringLiteral("yes");
    }));

    // Renamed in place: the same server, still feeding the same client.
    output.name = QStringLiteral("Wall B");
    // Same id with a new name: the test expects a rename in place, so the listed uuid stays the
    // same and the attached client still gets newFrame.
    engine.syncWithContext({output}, OutputRenderContext{});
    EXPECT_TRUE(waitUntil([&] { return servers().value(0).name == QStringLiteral("Wall B"); }));
    EXPECT_EQ(servers().value(0).uuid, listed->uuid);
    EXPECT_EQ(readNext(*client, frame, error), ReadStatus::newFrame);

    // Taken off live: the output says it stopped, then its status goes.
    QList<std::optional<OutputEngineStatus>> seen;
    // Records every status change for this output, a copy while its entry exists and nullopt once
    // it is gone, so the order of changes can be compared.
    QObject::connect(&engine, &OutputEngine::statusByOutputIdChanged, [&] {
        const auto status = engine.statusByOutputId().constFind(output.id);
        seen << (status == engine.statusByOutputId().constEnd() ? std::nullopt
                                                                : std::optional(*status));
    });
    output.isLive = false;
    engine.syncWithContext({output}, OutputRenderContext{});
    // The sync call already removed the entry when it returned, and seen must hold exactly two
    // changes: a stopped status, then removal.
    EXPECT_FALSE(engine.statusByOutputId().contains(output.id));
    const OutputEngineStatus stopped{output.id, OutputEngineState::stopped,
                                     QStringLiteral("Stopped"), std::nullopt, {}};
    EXPECT_EQ(seen, (QList<std::optional<OutputEngineStatus>>{stopped, std::nullopt}));
    EXPECT_TRUE(waitUntil([&] { return servers().isEmpty(); }));
}

// Nothing routed: a 0.1 grey. Routed: the status names the canvas.
TEST_F(SharedFramesPipelineTest, AnUnroutedOutputPublishesGreyAndARoutedOneNamesItsCanvas) {
    SyphonOutputEngine engine(loader());
    const Output spare = liveOutput(QStringLiteral("Spare"), OutputType::syphonOutput);
    const Output wall = liveOutput(QStringLiteral("Wall"), OutputType::syphonOutput);
    Canvas canvas;
    canvas.id = QUuid::createUuid();
    canvas.name = QStringLiteral("Main");
    canvas.pixelWidth = 32;
    canvas.pixelHeight = 18;
    OutputRenderContext context;
    context.canvases = {canvas};
    context.routes = {{QUuid::createUuid(), canvas.id, wall.id}};
    engine.syncWithContext({spare, wall}, context);

    const auto listed = waitForServer(QStringLiteral("Tavorin · Spare"));
    ASSERT_TRUE(listed);
    const auto client = attach(*listed);
    ASSERT_TRUE(client);
    QImage frame;
    QString error;
    ASSERT_EQ(readNext(*client, frame, error), ReadStatus::newFrame) << qPrintable(error);
    // 0.1 grey in 8 bits: 0.1 × 255 = 25.5, which the expected colour takes as 26 on each channel.
    EXPECT_EQ(frame, solid(32, 18, QColor(26, 26, 26)));

    // True when the output runs with a frame count and its info names canvasName; for an empty
    // canvasName the "canvas" key must be absent, since value() of a missing key also gives an
    // empty string.
    const auto framesWith = [&](const Output& output, const QString& canvasName) {
        const OutputEngineStatus status = engine.statusByOutputId().value(output.id);
        return status.state == OutputEngineState::running &&
               status.detail.startsWith(QStringLiteral("Frames: ")) &&
               status.info.value(QStringLiteral("canvas")) == canvasName &&
               status.info.contains(QStringLiteral("canvas")) == !canvasName.isEmpty();
    };
    EXPECT_TRUE(waitUntil([&] { return framesWith(wall, QStringLiteral("Main")); }));
    EXPECT_TRUE(waitUntil([&] { return framesWith(spare, QString()); }));
}

// Another process cuts the server's memory short: the output reports the error, then publishes
// again into a new segment and runs on.
TEST_F(SharedFramesPipelineTest, AnOutputWhoseMemoryIsCutShortReportsItAndRecovers) {
    SyphonOutputEngine engine(loader());
    const Output output = liveOutput(QStringLiteral("Wall A"), OutputType::syphonOutput);
    engine.syncWithContext({output}, OutputRenderContext{});
    const auto listed = waitForServer(QStringLiteral("Tavorin · Wall A"));
    ASSERT_TRUE(listed);
    const auto status = [&] { return engine.statusByOutputId().value(output.id); };
    // Waits for frames before connecting the recorder, so only changes caused by the cut land in
    // seen.
    ASSERT_TRUE(waitUntil([&] { return status().detail.startsWith(QStringLiteral("Frames: ")); }));
    QList<OutputEngineStatus> seen;
    QObject::connect(&engine, &OutputEngine::statusByOutputIdChanged,
                     [&] { seen << status(); });

    // Truncates every segment file of the server to zero bytes from this process, as another
    // process of the same user could.
    for (const QString& file : segmentFiles(listed->uuid)) {
        ASSERT_EQ(::truncate(QFile::encodeName(QStringLiteral("/dev/shm/") + file).constData(), 0),
                  0);
    }
    // Searches the whole recorded history, because a running status may replace the error before a
    // poll of status() could see it.
    const auto reportedCut = [&] {
        return std::any_of(seen.cbegin(), seen.cend(), [](const OutputEngineStatus& s) {
            return s.state == OutputEngineState::error &&
                   s.detail.startsWith(QStringLiteral("Publishing failed: shared memory ")) &&
                   s.detail.contains(QStringLiteral("was cut short by another process"));
        });
    };
    EXPECT_TRUE(waitUntil(reportedCut));
    EXPECT_TRUE(waitUntil([&] {
        return status().state == OutputEngineState::running &&
               status().detail.startsWith(QStringLiteral("Frames: "));
    }));
    // After recovery the server must be listed again under the same label and be readable by a
    // fresh client.
    const auto again = waitForServer(QStringLiteral("Tavorin · Wall A"));
    ASSERT_TRUE(again);
    const auto client = attach(*again);
    ASSERT_TRUE(client);
    QImage frame;
    QString error;
    EXPECT_EQ(readNext(*client, frame, error), ReadStatus::newFrame) << qPrintable(error);
}

TEST_F(SharedFramesPipelineTest, WithoutTheLibraryALiveOutputShowsWhy) {
    // A loader given a file that does not exist; straight after the sync call the output is in
    // error and its detail is the loader's loadError word for word.
    const SyphonLoader missing({runtimeDir_.filePath(QStringLiteral("none.so"))});
    SyphonOutputEngine engine(missing);
    const Output output = liveOutput(QStringLiteral("Wall A"), OutputType::syphonOutput);
    engine.syncWithContext({output}, OutputRenderContext{});
    const OutputEngineStatus status = engine.statusByOutputId().value(output.id);
    EXPECT_EQ(status.state, OutputEngineState::error);
    EXPECT_EQ(status.detail, *missing.loadError());
}

// One 64 × 36 canvas covered by the Shared Frames source "syphon:Studio Feed", sent live as
// the NDI output "Wall".
Project studioProject() {
    Project project;
    project.id = QUuid::createUuid();
    project.name = QStringLiteral("Studio");
    Canvas canvas;
    canvas.id = QUuid::createUuid();
    canvas.name = QStringLiteral("Main");
    canvas.pixelWidth = 64;
    canvas.pixelHeight = 36;
    Source source;
    source.id = QUuid::createUuid();
    source.name = QStringLiteral("Studio Feed");
    source.type = SourceType::syphon;
    source.externalId = QStringLiteral("syphon:Studio Feed");
    source.pixelWidth = 64;
    source.pixelHeight = 36;
    // The output keeps liveOutput's 32 × 18, half the canvas in each direction, which is why the
    // NDI frame is checked at 32 × 18 × 4 bytes.
    const Output output = liveOutput(QStringLiteral("Wall"), OutputType::ndiOutput);
    project.canvases = {canvas};
    project.sources = {source};
    // Maps the source over the whole canvas, from (0, 0) at 64 × 36.
    project.mappings = {{QUuid::createUuid(), canvas.id, source.id, PixelRect{0, 0, 64, 36}, false}};
    project.outputs = {output};
    project.routes = {{QUuid::createUuid(), canvas.id, output.id}};
    return project;
}

TEST_F(SharedFramesPipelineTest, AnotherProcesssFramesReachAnNdiOutputThroughACanvas) {
    // Runs the CLI as a separate process that publishes a solid green 64 × 36 server named "Studio
    // Feed", which the source's externalId "syphon:Studio Feed" finds by name.
    publisher_.start(QStringLiteral(TAVORIN_CLI_PATH),
                     {QStringLiteral("frames"), QStringLiteral("publish"),
                      QStringLiteral("Studio Feed"), QStringLiteral("--pattern"),
                      QStringLiteral("solid_green"), QStringLiteral("--size"),
                      QStringLiteral("64x36")});
    ASSERT_TRUE(publisher_.waitForStarted());
    // The publisher's server must be listed before the session starts, so the capture backend can
    // resolve the source.
    ASSERT_TRUE(waitForServer(QStringLiteral("Studio Feed")));

    const NDILoader ndi({QStringLiteral(NDI_STANDIN_PATH)});
    auto capture = std::make_unique<CaptureRegistry>();
    capture->add(std::make_unique<SyphonCaptureBackend>(loader()));
    // The session takes over the capture registry, with SyphonCaptureBackend as its only backend,
    // and sends outputs through the engines built on the ndi loader.
    DocumentSession session(studioProject(), ndiEngines(ndi), std::move(capture));
    session.start();
    const auto showsOnlyGreen = [&] {
        const std::optional<StandinFrame> frame = probe_.lastFrame("Wall");
        // No frame yet, or one of any size but 32 × 18 × 4 = 2304 bytes, keeps the wait going.
        if (!frame || frame->pixels.size() != 32 * 18 * 4) {
            return false;
        }
        for (std::size_t i = 0; i < frame->pixels.size(); i += 4) {
            const std::uint8_t* pixel = frame->pixels.data() + i;
            // Every pixel must have bytes 0, 255, 0, 255: the two outer colour channels 0, the
            // green channel full and alpha full in byte 3.
            if (pixel[0] != 0 || pixel[1] != 255 || pixel[2] != 0 || pixel[3] != 255) {
                return false;
            }
        }
        return true;
    };
    // Waits up to 30000 ms, as frames pass from the other process through capture, canvas and NDI
    // output.
    EXPECT_TRUE(waitUntil(showsOnlyGreen, 30000));
    // While receiving, the capture holds exactly one client on the publisher's server.
    EXPECT_EQ(servers().value(0).clients, 1);

    // The source leaves the project: its capture stops.
    Project withoutSource = session.store().project();
    // Removing the source from the stored project must stop its capture, so the publisher's client
    // count falls to 0.
    withoutSource.sources.clear();
    session.store().setProject(withoutSource);
    EXPECT_TRUE(waitUntil([&] { return servers().value(0).clients == 0; }));
}

// Another process cuts a received server's memory short: the source sees the server gone,
// and takes the frames the server publishes into its new memory as soon as it finds it again.
TEST_F(SharedFramesPipelineTest, ASourceWhoseServerMemoryIsCutShortReceivesItAgain) {
    // A server in this process with no session around it: only the capture backend reads it,
    // through the slot.
    const auto server = makeServer(QStringLiteral("Studio Feed"));
    ASSERT_TRUE(server);
    const QImage red = solid(16, 16, Qt::red);
    // publish returns an empty optional on success and an Error on failure, hence ASSERT_FALSE
    // here and EXPECT_TRUE further on.
    ASSERT_FALSE(server->publish(red.constBits(), 16, 16, red.bytesPerLine()));
    SyphonCaptureBackend backend(loader());
    Source source;
    source.id = QUuid::createUuid();
    source.name = QStringLiteral("Studio Feed");
    source.type = SourceType::syphon;
    source.externalId = QStringLiteral("syphon:Studio Feed");
    // Shared between the backend, which fills it, and the test, which takes frames from it.
    const auto slot = std::make_shared<FrameSlot>();
    backend.open(source, slot);
    // Polls for up to 30000 ms, taking whatever frame is in the slot each time, until one has
    // pixels equal to picture.
    const auto receives = [&](const QImage& picture) {
        return waitUntil(
            [&] {
                const std::optional<CapturedFrame> frame = slot->take();
                return frame && frame->pixels && sharedImageOf(frame->pixels) == picture;
            },
            30000);
    };
    ASSERT_TRUE(receives(red));

    // The control segment is named from the effective uid and the server's uuid, as the other
    // tests build it.
    const QString control = QStringLiteral("/dev/shm/tavorin-sf.%1.%2.ctl")
                                .arg(::geteuid())
                                .arg(servers().value(0).uuid);
    ASSERT_EQ(::truncate(QFile::encodeName(control).constData(), 0), 0);
    const QImage green = solid(16, 16, Qt::green);
    // The first publish after the cut fails with an Error; the one after it must succeed,
    // publishing into new memory that the source has to find.
    EXPECT_TRUE(server->publish(green.constBits(), 16, 16, green.bytesPerLine()));
    ASSERT_FALSE(server->publish(green.constBits(), 16, 16, green.bytesPerLine()));
    EXPECT_TRUE(receives(green));
    // Closes the capture before the backend and slot go out of scope.
    backend.close(source.id);
}

}  // namespace
}  // namespace tavorin::testing
