/*
 * Tests the shared-frames library on its own: a server made through the fixture publishes frames,
 * clients attach to it through the directory listing, and each test checks what arrives or what is
 * listed. Frames are compared pixel for pixel, with pictures built so any shift or channel swap
 * shows. Servers and clients are held by unique_ptr, and resetting one stops it at once: a stopped
 * server leaves the listing and its segment files go, a dropped client lowers the server's count.
 */
#include "sharedframes/shared_frames_fixture.h"

#include <QPainter>

namespace tavorin::testing {
namespace {

using ReadStatus = SyphonClient::ReadStatus;

// Every pixel different, so that a shifted row or a swapped channel shows.
QImage numbered(int width, int height, int seed) {
    // Alpha is always 255, so premultiplying changes no colour channel; for seed 1 at x = 2, y = 3
    // the pixel is red 3, green 3, blue 7.
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            row[x] = qRgba((x + seed) & 0xff, y & 0xff, (x * y + seed) & 0xff, 255);
        }
    }
    return image;
}

// The same picture with every row padded by `padding` bytes.
QByteArray padded(const QImage& image, int padding) {
    // For a width of 33 the row holds 33 × 4 = 132 bytes, so a padding of 12 gives a stride of
    // 144; padding bytes keep the 0x7f fill, so a reader must skip them to match.
    const qsizetype stride = image.bytesPerLine() + padding;
    QByteArray bytes(stride * image.height(), '\x7f');
    for (int y = 0; y < image.height(); ++y) {
        std::memcpy(bytes.data() + y * stride, image.constScanLine(y), image.bytesPerLine());
    }
    return bytes;
}

class SharedFramesLibraryTest : public SharedFramesTest {};

TEST_F(SharedFramesLibraryTest, FramesArriveExactlyWhateverTheirSizeAndRowPadding) {
    const auto server = makeServer(QStringLiteral("Wall A"));
    ASSERT_TRUE(server);
    const auto listed = findSyphonServer(servers(), QStringLiteral("Wall A"));
    ASSERT_TRUE(listed);
    const auto client = attach(*listed);
    ASSERT_TRUE(client);
    struct Case {
        int width, height, padding;
    };
    // From a 2 × 1 frame to 1920 × 1080, with odd widths and padding; each case gets a new seed,
    // so a frame left over from the previous case would not match.
    const Case cases[] = {{64, 48, 0}, {1920, 1080, 0}, {33, 7, 12}, {2, 1, 4}, {640, 360, 0}};
    int seed = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1x%2+%3").arg(c.width).arg(c.height).arg(c.padding)
                         .toStdString());
        const QImage picture = numbered(c.width, c.height, ++seed);
        const QByteArray bytes = padded(picture, c.padding);
        // The stride passed is the padded row length, not the picture's own.
        ASSERT_FALSE(server->publish(reinterpret_cast<const uchar*>(bytes.constData()),
                                     c.width, c.height, picture.bytesPerLine() + c.padding));
        QImage received;
        QString error;
        ASSERT_EQ(readNext(*client, received, error), ReadStatus::newFrame) << qPrintable(error);
        EXPECT_EQ(received, picture);
    }
}

TEST_F(SharedFramesLibraryTest, TheDirectoryDescribesEachLiveServer) {
    auto first = makeServer(QStringLiteral("Wall A"));
    auto second = makeServer(QStringLiteral("Stage Left"));
    ASSERT_TRUE(first && second);
    const QImage picture = solid(320, 200, Qt::blue);
    // Only the first server publishes, so the second stays listed at 0 × 0.
    ASSERT_FALSE(first->publish(picture.constBits(), 320, 200, picture.bytesPerLine()));

    const QList<SyphonServerInfo> listed = servers();
    ASSERT_EQ(listed.size(), 2);
    const auto wall = findSyphonServer(listed, QStringLiteral("Wall A"));
    ASSERT_TRUE(wall);
    EXPECT_EQ(wall->appName, QStringLiteral("Tests"));
    EXPECT_EQ(wall->displayName(), QStringLiteral("Tests · Wall A"));
    EXPECT_EQ(QSize(wall->width, wall->height), QSize(320, 200));
    // Describing the server's own description through the loader must give the same uuid as the
    // listing.
    EXPECT_EQ(wall->uuid, describeSyphonServer(loader(), first->description()).uuid);
    const auto stage = findSyphonServer(listed, QStringLiteral("Stage Left"));
    ASSERT_TRUE(stage);
    EXPECT_EQ(QSize(stage->width, stage->height), QSize(0, 0));

    const QString uuid = wall->uuid;
    EXPECT_FALSE(segmentFiles(uuid).isEmpty());
    // Resetting the server stops it: it leaves the listing and every segment file under its uuid
    // is removed.
    first.reset();
    ASSERT_EQ(servers().size(), 1);
    EXPECT_EQ(servers().first().name, QStringLiteral("Stage Left"));
    EXPECT_TRUE(segmentFiles(uuid).isEmpty());
}

// More servers than any first guess of room: each one is listed, and can be found.
TEST_F(SharedFramesLibraryTest, EveryLiveServerIsListedHoweverMany) {
    // 300 servers, more than any first guess of room in the listing.
    constexpr int kServers = 300;
    std::vector<std::unique_ptr<SyphonServer>> many;
    for (int i = 0; i < kServers; ++i) {
        many.push_back(makeServer(QStringLiteral("Screen %1").arg(i)));
        ASSERT_TRUE(many.back());
    }
    const QList<SyphonServerInfo> listed = servers();
    EXPECT_EQ(listed.size(), kServers);
    // Found by its app-qualified label, "Tests · Screen 299" for the last one made.
    EXPECT_TRUE(findSyphonServer(listed, QStringLiteral("Tests · Screen %1").arg(kServers - 1)));
}

TEST_F(SharedFramesLibraryTest, AServerCountsItsClients) {
    const auto server = makeServer(QStringLiteral("Wall A"));
    ASSERT_TRUE(server);
    EXPECT_EQ(server->clientCount(), 0);
    const SyphonServerInfo listed = servers().first();
    auto one = attach(listed);
    auto two = attach(listed);
    EXPECT_EQ(server->clientCount(), 2);
    EXPECT_EQ(servers().first().clients, 2);
    // Dropping a client lowers the count at once, with no wait.
    one.reset();
    EXPECT_EQ(server->clientCount(), 1);
    two.reset();
    EXPECT_EQ(server->clientCount(), 0);
}

TEST_F(SharedFramesLibraryTest, RenamingKeepsTheClientAttached) {
    const auto server = makeServer(QStringLiteral("Wall A"));
    ASSERT_TRUE(server);
    const auto client = attach(servers().first());
    ASSERT_TRUE(client);
    server->rename(QStringLiteral("Wall B"));
    EXPECT_EQ(server->name(), QStringLiteral("Wall B"));
    EXPECT_EQ(servers().first().name, QStringLiteral("Wall B"));
    const QImage picture = solid(16, 16, Qt::green);
    ASSERT_FALSE(server->publish(picture.constBits(), 16, 16, picture.bytesPerLine()));
    QImage received;
    QString error;
    ASSERT_EQ(readNext(*client, received, error), ReadStatus::newFrame) << qPrintable(error);
    EXPECT_EQ(received, picture);
    EXPECT_EQ(server->clientCount(), 1);
}

TEST_F(SharedFramesLibraryTest, AReaderGetsEachFrameOnceAndLearnsWhenTheServerStops) {
    auto server = makeServer(QStringLiteral("Wall A"));
    ASSERT_TRUE(server);
    // Incremented by the callback given to attach and polled by waitUntil below.
    std::atomic<int> announcements = 0;
    auto attached = SyphonClient::attach(loader(), servers().first().description,
                                         [&] { ++announcements; });
    ASSERT_TRUE(attached.ok());
    SyphonClient& client = *attached.value();
    QImage received;
    QString error;
    // readFrame answers at once, so before any publish it gives noNewFrame.
    EXPECT_EQ(readFrame(client, received, error), ReadStatus::noNewFrame);

    const QImage picture = solid(8, 8, Qt::red);
    ASSERT_FALSE(server->publish(picture.constBits(), 8, 8, picture.bytesPerLine()));
    EXPECT_TRUE(waitUntil([&] { return announcements > 0; }));
    // Each frame is read once: a second read with nothing new published gives noNewFrame.
    EXPECT_EQ(readFrame(client, received, error), ReadStatus::newFrame);
    EXPECT_EQ(readFrame(client, received, error), ReadStatus::noNewFrame);

    // After the server stops, the client reports it gone and a read returns serverGone.
    server.reset();
    EXPECT_FALSE(client.isServerAlive());
    EXPECT_EQ(readFrame(client, received, error), ReadStatus::serverGone);
}

TEST_F(SharedFramesLibraryTest, FramesThatCannotBePublishedAreRefused) {
    const auto server = makeServer(QStringLiteral("Wall A"));
    ASSERT_TRUE(server);
    const QImage picture = solid(8, 8, Qt::red);
    // Each call returns an Error: zero width; a 16-byte stride shorter than 8 × 4 = 32 bytes per
    // row; a width of 20000 whose stride matches its row exactly, 20000 × 4 = 80000; and null
    // pixels.
    EXPECT_TRUE(server->publish(picture.constBits(), 0, 8, 32));
    EXPECT_TRUE(server->publish(picture.constBits(), 8, 8, 16));
    EXPECT_TRUE(server->publish(picture.constBits(), 20000, 8, 80000));
    EXPECT_TRUE(server->publish(nullptr, 8, 8, 32));
}

}  // namespace
}  // namespace tavorin::testing
