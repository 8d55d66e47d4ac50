// Publisher and reader in different processes: the command-line publisher, the torn-frame
// publisher, a killed publisher, and the grab and list commands.

#include "sharedframes/shared_frames_fixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <csignal>

namespace tavorin::testing {
namespace {

using ReadStatus = SyphonClient::ReadStatus;

// Path of the command-line tool, fixed at build time by TAVORIN_CLI_PATH. Both the long-running
// publisher and each one-shot runCli call launch it.
const QString kCli = QStringLiteral(TAVORIN_CLI_PATH);

// Adds two child processes to SharedFramesTest. publisher_ runs the tool's frames publish "Cam
// Feed", and flipper_ runs the separate program at FLIPPER_PATH. The tests then find both through
// the shared server listing.
class TwoProcessTest : public SharedFramesTest {
protected:
    // Kills whichever child is still running and waits for it, so no publisher outlives a test
    // that stopped early on a failed ASSERT. As a derived destructor it runs before the
    // SharedFramesTest destructor.
    ~TwoProcessTest() override {
        for (QProcess* process : {&publisher_, &flipper_}) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished();
            }
        }
    }

    // The published name is always "Cam Feed". Options such as --pattern, --size or --duration are
    // appended after the fixed arguments. A failed ASSERT_TRUE here returns from this helper only,
    // though the test is still marked failed.
    void startPublisher(const QStringList& options) {
        publisher_.start(kCli, QStringList{QStringLiteral("frames"), QStringLiteral("publish"),
                                           QStringLiteral("Cam Feed")} +
                                   options);
        ASSERT_TRUE(publisher_.waitForStarted());
    }

    // Runs tavorin-cli to the end; returns its exit code, with its output in `out`/`err`.
    static int runCli(const QStringList& args, QByteArray* out = nullptr,
                      QByteArray* err = nullptr) {
        // Waits at most 60 s. A crash or a kill yields -1 rather than an exit code, so callers
        // comparing with 0 or 2 cannot mistake it for a real exit.
        QProcess cli;
        cli.start(kCli, args);
        cli.waitForFinished(60000);
        if (out != nullptr) {
            *out = cli.readAllStandardOutput();
        }
        if (err != nullptr) {
            *err = cli.readAllStandardError();
        }
        return cli.exitStatus() == QProcess::NormalExit ? cli.exitCode() : -1;
    }

    // Compares against a solid red image of the same size. QImage equality also checks the format,
    // so the format must match as well as the pixels.
    static bool isUniformlyRed(const QImage& image) {
        return image == solid(image.width(), image.height(), Qt::red);
    }

    QProcess publisher_;
    QProcess flipper_;
};

TEST_F(TwoProcessTest, APublishingProcessFramesReachAReaderInAnother) {
    startPublisher({QStringLiteral("--pattern"), QStringLiteral("solid_red"),
                    QStringLiteral("--size"), QStringLiteral("64x48")});
    const auto server = waitForServer(QStringLiteral("Cam Feed"));
    ASSERT_TRUE(server);
    // "Test Pattern" is the application name the publish command reports in the listing.
    EXPECT_EQ(server->appName, QStringLiteral("Test Pattern"));
    const auto client = attach(*server);
    ASSERT_TRUE(client);
    QImage frame;
    QString error;
    // The error text is streamed into the failure message only when the read does not yield a new
    // frame.
    ASSERT_EQ(readNext(*client, frame, error), ReadStatus::newFrame) << qPrintable(error);
    EXPECT_EQ(frame.size(), QSize(64, 48));
    EXPECT_TRUE(isUniformlyRed(frame));
    // The client count is polled rather than read once. value(0) returns a default entry while the
    // list is still empty instead of indexing out of range.
    EXPECT_TRUE(waitUntil([&] { return servers().value(0).clients == 1; }));
}

TEST_F(TwoProcessTest, AKilledPublisherLeavesTheDirectoryAndItsMemoryIsFreed) {
    startPublisher({QStringLiteral("--size"), QStringLiteral("32x32")});
    const auto server = waitForServer(QStringLiteral("Cam Feed"));
    ASSERT_TRUE(server);
    const auto client = attach(*server);
    ASSERT_TRUE(client);
    // First confirms that the segment files exist, so their absence after the kill shows they were
    // removed, not that they never existed.
    EXPECT_FALSE(segmentFiles(server->uuid).isEmpty());

    ::kill(pid_t(publisher_.processId()), SIGKILL);
    ASSERT_TRUE(publisher_.waitForFinished());
    // Right after the process is gone, not after some delay: the lock died with it.
    EXPECT_TRUE(servers().isEmpty());
    EXPECT_TRUE(segmentFiles(server->uuid).isEmpty());
    EXPECT_FALSE(client->isServerAlive());
    QImage frame;
    QString error;
    // Any frames still readable are drained first, so the following read has to report serverGone.
    while (readFrame(*client, frame, error) == ReadStatus::newFrame) {
    }
    EXPECT_EQ(readFrame(*client, frame, error), ReadStatus::serverGone);
}

TEST_F(TwoProcessTest, AReaderNeverSeesAMixOfTwoFrames) {
    // The server name "Flipper" is what waitForServer looks for below. Frames are compared with
    // 512x512 solid blue and solid cyan images.
    flipper_.start(QStringLiteral(FLIPPER_PATH), {QStringLiteral("Flipper"), QStringLiteral("512")});
    ASSERT_TRUE(flipper_.waitForStarted());
    const auto server = waitForServer(QStringLiteral("Flipper"));
    ASSERT_TRUE(server);
    const auto client = attach(*server);
    ASSERT_TRUE(client);
    const QImage blue = solid(512, 512, QColor(0, 0, 255));
    const QImage cyan = solid(512, 512, QColor(0, 255, 255));
    // A frame equal to neither reference counts as mixed. Seeing both colours shows the reader
    // really watched the picture change.
    int blues = 0;
    int cyans = 0;
    int mixed = 0;
    QString error;
    // frames counts only newFrame reads, so the loop ends after 400 new frames however many other
    // statuses arrive in between. failed and serverGone end the test at once.
    for (int frames = 0; frames < 400;) {
        QImage frame;
        const ReadStatus status = readFrame(*client, frame, error);
        ASSERT_NE(status, ReadStatus::failed) << qPrintable(error);
        ASSERT_NE(status, ReadStatus::serverGone);
        if (status != ReadStatus::newFrame) {
            continue;
        }
        ++frames;
        blues += frame == blue ? 1 : 0;
        cyans += frame == cyan ? 1 : 0;
        mixed += frame != blue && frame != cyan ? 1 : 0;
    }
    EXPECT_EQ(mixed, 0);
    EXPECT_GT(blues, 0);
    EXPECT_GT(cyans, 0);
}

TEST_F(TwoProcessTest, GrabWritesTheNewestFrameAsPng) {
    startPublisher({QStringLiteral("--pattern"), QStringLiteral("solid_red"),
                    QStringLiteral("--size"), QStringLiteral("40x30")});
    const QString png = runtimeDir_.filePath(QStringLiteral("grab.png"));
    QByteArray err;
    ASSERT_EQ(runCli({QStringLiteral("frames"), QStringLiteral("grab"), QStringLiteral("Cam Feed"),
                      QStringLiteral("-o"), png, QStringLiteral("--timeout"),
                      QStringLiteral("30")},
                     nullptr, &err),
              0)
        << err.constData();
    const QImage grabbed(png);
    EXPECT_EQ(grabbed.size(), QSize(40, 30));
    // QImage equality compares formats, so the image loaded from PNG is converted before the pixel
    // check.
    EXPECT_TRUE(isUniformlyRed(grabbed.convertToFormat(QImage::Format_ARGB32_Premultiplied)));

    QByteArray out;
    // list --json prints an array. Exactly one entry shows the publisher is the only server
    // present.
    ASSERT_EQ(runCli({QStringLiteral("frames"), QStringLiteral("list"), QStringLiteral("--json")},
                     &out),
              0);
    const QJsonArray listed = QJsonDocument::fromJson(out).array();
    ASSERT_EQ(listed.size(), 1);
    const QJsonObject entry = listed.first().toObject();
    EXPECT_EQ(entry.value(QStringLiteral("name")).toString(), QStringLiteral("Cam Feed"));
    EXPECT_EQ(entry.value(QStringLiteral("appName")).toString(), QStringLiteral("Test Pattern"));
    EXPECT_EQ(entry.value(QStringLiteral("width")).toInt(), 40);
    EXPECT_EQ(entry.value(QStringLiteral("height")).toInt(), 30);
}

TEST_F(TwoProcessTest, GrabOfAServerThatNeverAppearsExitsWithTwo) {
    const QString png = runtimeDir_.filePath(QStringLiteral("none.png"));
    QByteArray err;
    // The 0.2 s timeout keeps the wait short. Exit code 2 is what grab returns when no server of
    // that name appears in time.
    EXPECT_EQ(runCli({QStringLiteral("frames"), QStringLiteral("grab"), QStringLiteral("Nobody"),
                      QStringLiteral("-o"), png, QStringLiteral("--timeout"),
                      QStringLiteral("0.2")},
                     nullptr, &err),
              2);
    // The last line; the diagnostic log may have written before it.
    EXPECT_TRUE(err.endsWith("tavorin-cli: frames grab: no Shared Frames server \"Nobody\" "
                             "appeared within 0.2 s (see tavorin-cli frames list)\n"))
        << err.constData();
    // A failed grab must not leave even an empty output file behind.
    EXPECT_FALSE(QFile::exists(png));
}

// Another process of the user cuts the publisher's memory short: the publisher lives, says
// why a frame failed and goes on publishing into new segments.
TEST_F(TwoProcessTest, APublisherWhoseSegmentsAreCutShortKeepsPublishing) {
    // Waits until the listing reports the 32-pixel width, not just the name, before any
    // truncation.
    startPublisher({QStringLiteral("--pattern"), QStringLiteral("solid_red"),
                    QStringLiteral("--size"), QStringLiteral("32x32")});
    std::optional<SyphonServerInfo> server;
    ASSERT_TRUE(waitUntil([&] {
        server = findSyphonServer(servers(), QStringLiteral("Cam Feed"));
        return server && server->width == 32;
    }, 30000));
    // Segment files are named relative to /dev/shm. Truncating each to 0 bytes cuts the
    // publisher's memory short while its process keeps running.
    for (const QString& file : segmentFiles(server->uuid)) {
        ASSERT_EQ(::truncate(QFile::encodeName(QStringLiteral("/dev/shm/") + file).constData(), 0),
                  0);
    }
    // Looks the server up afresh and attaches a new client on every try. When the name is missing,
    // the result holds an Error, so client.ok() is false and the try fails.
    const auto readsRed = [&] {
        const auto listed = findSyphonServer(servers(), QStringLiteral("Cam Feed"));
        auto client = listed ? SyphonClient::attach(loader(), listed->description)
                             : Result<std::unique_ptr<SyphonClient>>(Error{QString()});
        QImage frame;
        QString error;
        return client.ok() && readNext(*client.value(), frame, error) == ReadStatus::newFrame &&
               isUniformlyRed(frame);
    };
    // Passes once a fresh reader again gets a solid red frame, which means the publisher went on
    // into new segments.
    EXPECT_TRUE(waitUntil(readsRed, 30000));
    EXPECT_EQ(publisher_.state(), QProcess::Running);
    // terminate() sends SIGTERM. A normal exit with code 0 plus the stderr message shows the
    // publisher shut down in order and reported the truncation.
    publisher_.terminate();
    ASSERT_TRUE(publisher_.waitForFinished(30000));
    EXPECT_EQ(publisher_.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(publisher_.exitCode(), 0);
    EXPECT_TRUE(publisher_.readAllStandardError().contains("was cut short by another process"));
}

// A server's name comes from another program: it cannot forge lines or send escape sequences.
TEST_F(TwoProcessTest, ListShowsControlCharactersInNamesEscaped) {
    // A name containing a newline, two spaces and an ESC sequence, registered from this test
    // process.
    const auto server = makeServer(QStringLiteral("Wall\nforged  line\x1b[2J"));
    ASSERT_TRUE(server);
    QByteArray out;
    ASSERT_EQ(runCli({QStringLiteral("frames"), QStringLiteral("list")}, &out), 0);
    EXPECT_TRUE(out.contains("  Wall\\u000aforged  line\\u001b[2J  (Tests)  0x0  0 client(s)\n"))
        << out.constData();
    // A single newline in the whole output proves the name's own newline was not printed raw.
    EXPECT_EQ(out.count('\n'), 1);
    EXPECT_FALSE(out.contains('\x1b'));
}

TEST_F(TwoProcessTest, PublishStopsAfterItsDuration) {
    // With --duration 0.5 the publisher exits on its own with code 0, and its server disappears
    // from the listing.
    startPublisher({QStringLiteral("--duration"), QStringLiteral("0.5"), QStringLiteral("--size"),
                    QStringLiteral("16x16")});
    ASSERT_TRUE(publisher_.waitForFinished(60000));
    EXPECT_EQ(publisher_.exitCode(), 0);
    EXPECT_TRUE(servers().isEmpty());
}

}  // namespace
}  // namespace tavorin::testing
