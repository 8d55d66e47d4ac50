// A reader refuses memory it cannot trust: segments of other users or open to them, lying
// headers, truncated segments. Each case corrupts a live server's memory the way a broken or
// hostile process could, and the reader must answer with an error, never crash.

#include "sharedframes/shared_frames_fixture.h"

#include "sharedframes/segment_layout.h"
#include "sharedframes/shared_segment.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <functional>

namespace tavorin::testing {
namespace {

using namespace tavorin::sharedframes;
using ReadStatus = SyphonClient::ReadStatus;

constexpr uid_t kOtherUser = 4242;

QString shmPath(const QString& uuid, const QString& suffix) {
    return QStringLiteral("/dev/shm/tavorin-sf.%1.%2.%3").arg(::geteuid()).arg(uuid, suffix);
}

// The server's segment "ctl", or "data" for its current data segment, whose name ends in a
// random generation.
QString segmentPath(const QString& uuid, const QString& segment) {
    if (segment == QLatin1String("ctl")) {
        return shmPath(uuid, segment);
    }
    for (const QString& file : SharedFramesTest::segmentFiles(uuid)) {
        if (!file.endsWith(QLatin1String(".ctl"))) {
            return QStringLiteral("/dev/shm/") + file;
        }
    }
    return {};
}

// Maps a segment file of the server for a test to tamper with.
class Tamper {
public:
    explicit Tamper(const QString& path) : fd_(::open(QFile::encodeName(path), O_RDWR)) {
        struct stat status {};
        if (fd_ >= 0 && ::fstat(fd_, &status) == 0) {
            size_ = std::size_t(status.st_size);
            base_ = ::mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
        }
    }
    ~Tamper() {
        if (base_ != MAP_FAILED && base_ != nullptr) {
            ::munmap(base_, size_);
        }
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    bool isOpen() const { return base_ != MAP_FAILED && base_ != nullptr; }
    ControlHeader& control() const { return *static_cast<ControlHeader*>(base_); }
    DataHeader& data() const { return *static_cast<DataHeader*>(base_); }
    int fd() const { return fd_; }

private:
    int fd_;
    void* base_ = nullptr;
    std::size_t size_ = 0;
};

class SharedMemoryTrustTest : public SharedFramesTest {
protected:
    void SetUp() override {
        server_ = makeServer(QStringLiteral("Wall A"));
        ASSERT_TRUE(server_);
        const QImage picture = solid(64, 48, Qt::red);
        ASSERT_FALSE(server_->publish(picture.constBits(), 64, 48, picture.bytesPerLine()));
        info_ = servers().value(0);
        ASSERT_FALSE(info_.uuid.isEmpty());
    }

    // What a fresh reader answers: the attach error, or the error of its first read.
    QString readerError() const {
        auto client = SyphonClient::attach(loader(), info_.description);
        if (!client.ok()) {
            return client.error().description;
        }
        QImage frame;
        QString error;
        const ReadStatus status = readFrame(*client.value(), frame, error);
        return status == ReadStatus::failed ? error : QStringLiteral("accepted");
    }

    std::unique_ptr<SyphonServer> server_;
    SyphonServerInfo info_;
};

TEST_F(SharedMemoryTrustTest, AnUntouchedServerIsRead) {
    EXPECT_EQ(readerError(), QStringLiteral("accepted"));
}

TEST_F(SharedMemoryTrustTest, LyingHeadersAreRefusedWithTheirReason) {
    struct Case {
        const char* what;
        const char* segment;  // "ctl" or "data"
        std::function<void(Tamper&)> corrupt;
        const char* expected;
    };
    const auto slot = [](Tamper& t) -> FrameSlot& {
        return t.control().frameSlots[t.control().latestSlot];
    };
    const Case cases[] = {
        {"bad magic", "ctl", [](Tamper& t) { t.control().magic[0] = 'X'; },
         "not a shared-frames control segment"},
        {"other layout version", "ctl", [](Tamper& t) { t.control().version = 9; },
         "layout version 9 is not supported"},
        {"header size lies", "ctl", [](Tamper& t) { t.control().headerSize = 1 << 20; },
         "header sizes do not match"},
        {"newest index out of range", "ctl", [](Tamper& t) { t.control().latestSlot = 7; },
         "out of range"},
        {"someone else's id", "ctl", [](Tamper& t) { t.control().uuid[0] ^= 1; },
         "belongs to another server"},
        {"frame past the segment's end", "ctl",
         [&](Tamper& t) { slot(t).offset = std::uint64_t(1) << 40; }, "lies outside"},
        {"offset that wraps around", "ctl", [&](Tamper& t) { slot(t).offset = ~std::uint64_t(0); },
         "lies outside"},
        {"zero width", "ctl", [&](Tamper& t) { slot(t).width = 0; }, "out of range"},
        {"huge height", "ctl", [&](Tamper& t) { slot(t).height = 1u << 30; }, "out of range"},
        {"stride shorter than a row", "ctl", [&](Tamper& t) { slot(t).stride = 4; },
         "does not fit width"},
        {"byte size lies", "ctl", [&](Tamper& t) { slot(t).byteSize = 1u << 30; },
         "does not match its rows"},
        {"no data segment", "ctl", [&](Tamper& t) { slot(t).generation = 0; },
         "names no data segment"},
        {"data segment of another generation", "data", [](Tamper& t) { t.data().generation = 5; },
         "generation 5 instead of"},
        {"data segment with bad magic", "data", [](Tamper& t) { t.data().magic[3] = 0; },
         "not a shared-frames data segment"},
        {"truncated data segment", "data", [](Tamper& t) { ASSERT_EQ(::ftruncate(t.fd(), 64), 0); },
         "truncated"},
        {"data segment shorter than its frame", "data",
         [](Tamper& t) { ASSERT_EQ(::ftruncate(t.fd(), 5000), 0); }, "lies outside"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a fresh server, so that one corruption never hides another.
        server_.reset();
        SetUp();
        Tamper tamper(segmentPath(info_.uuid, QLatin1String(c.segment)));
        ASSERT_TRUE(tamper.isOpen());
        c.corrupt(tamper);
        EXPECT_PRED_FORMAT2(::testing::IsSubstring, c.expected, readerError().toStdString());
    }
}

TEST_F(SharedMemoryTrustTest, ATruncatedControlSegmentIsRefused) {
    ASSERT_EQ(::truncate(QFile::encodeName(shmPath(info_.uuid, QStringLiteral("ctl"))), 100), 0);
    EXPECT_PRED_FORMAT2(::testing::IsSubstring, "is truncated: 100 bytes", readerError().toStdString());
    EXPECT_TRUE(servers().isEmpty());  // listed servers are the ones that can be read
}

TEST_F(SharedMemoryTrustTest, SegmentsOpenToOtherUsersAreRefused) {
    ASSERT_EQ(::chmod(QFile::encodeName(shmPath(info_.uuid, QStringLiteral("ctl"))), 0644), 0);
    EXPECT_PRED_FORMAT2(::testing::IsSubstring, "is open to other users", readerError().toStdString());
}

TEST_F(SharedMemoryTrustTest, AnotherUsersSegmentsAndEntriesAreRefused) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "giving a file to another user needs root";
    }
    struct Case {
        const char* what;
        QString path;
    };
    const Case cases[] = {
        {"control segment", shmPath(info_.uuid, QStringLiteral("ctl"))},
        {"data segment", segmentPath(info_.uuid, QStringLiteral("data"))},
        {"directory entry", QDir(runtimeDir_.path())
                                .filePath(QStringLiteral("tavorin-shared-frames/%1.server")
                                              .arg(info_.uuid))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray path = QFile::encodeName(c.path);
        ASSERT_EQ(::chown(path.constData(), kOtherUser, kOtherUser), 0);
        EXPECT_PRED_FORMAT2(::testing::IsSubstring, "is owned by another user (uid 4242)", readerError().toStdString());
        ASSERT_EQ(::chown(path.constData(), ::geteuid(), ::getegid()), 0);
        EXPECT_EQ(readerError(), QStringLiteral("accepted"));
    }
}

// Any process of the user can cut a segment short. Touching a page of a mapping past the end
// of its file raises SIGBUS: the library's mappings never let it kill the process.
TEST(SegmentGuardTest, AMappingCutShortReadsZerosInsteadOfKillingTheProcess) {
    const std::string name = "/tavorin-sf-guard-test." + std::to_string(::getpid());
    std::string error;
    const SharedSegment segment = SharedSegment::create(name, 3 * 4096, true, error);
    ASSERT_TRUE(segment.isValid()) << error;
    auto* bytes = static_cast<volatile std::uint8_t*>(segment.data());
    bytes[8192] = 7;
    EXPECT_TRUE(segment.isIntact());
    const int fd = ::shm_open(name.c_str(), O_RDWR, 0);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, 0), 0);
    ::close(fd);
    ::shm_unlink(name.c_str());
    EXPECT_EQ(bytes[8192], 0);
    bytes[100] = 1;  // reaches nobody, and harms nobody
    EXPECT_TRUE(segment.wasCut());
    EXPECT_FALSE(segment.isIntact());
}

// The reader sees the server go; the server fails the frame with the reason and publishes the
// next one into a new segment, which a new reader finds under the same server id.
TEST_F(SharedMemoryTrustTest, ASegmentCutShortFailsOneFrameAndTheNextGoesIntoANewOne) {
    struct Case {
        const char* what;
        const char* segment;
        off_t size;
    };
    const Case cases[] = {
        {"control segment emptied", "ctl", 0},
        {"control segment cut inside its page", "ctl", 100},
        {"data segment emptied", "data", 0},
        {"data segment cut inside its frames", "data", 5000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        server_.reset();
        SetUp();
        std::atomic<int> announcements = 0;
        auto watching = SyphonClient::attach(loader(), info_.description, [&] { ++announcements; });
        ASSERT_TRUE(watching.ok());
        SyphonClient& client = *watching.value();
        QImage frame;
        QString error;
        ASSERT_EQ(readNext(client, frame, error), ReadStatus::newFrame) << qPrintable(error);
        const QString cut = segmentPath(info_.uuid, QLatin1String(c.segment));
        ASSERT_EQ(::truncate(QFile::encodeName(cut).constData(), c.size), 0);

        const QImage picture = solid(64, 48, Qt::blue);
        const std::optional<Error> failed =
            server_->publish(picture.constBits(), 64, 48, picture.bytesPerLine());
        ASSERT_TRUE(failed);
        EXPECT_PRED_FORMAT2(::testing::IsSubstring, "was cut short by another process",
                            failed->description.toStdString());
        if (QLatin1String(c.segment) == QLatin1String("ctl")) {
            EXPECT_EQ(readFrame(client, frame, error), ReadStatus::serverGone);
            EXPECT_FALSE(client.isServerAlive());
        }
        ASSERT_FALSE(server_->publish(picture.constBits(), 64, 48, picture.bytesPerLine()));
        const auto listed = findSyphonServer(servers(), QStringLiteral("Wall A"));
        ASSERT_TRUE(listed);
        EXPECT_EQ(listed->uuid, info_.uuid);
        const auto fresh = attach(*listed);
        ASSERT_TRUE(fresh);
        ASSERT_EQ(readNext(*fresh, frame, error), ReadStatus::newFrame) << qPrintable(error);
        EXPECT_EQ(frame, picture);
    }
    // The server's stop removes every segment it made, the new ones included.
    const QString uuid = info_.uuid;
    server_.reset();
    EXPECT_TRUE(segmentFiles(uuid).isEmpty());
}

// Another user who watches /dev/shm sees the control segment appear and creates the names
// that would follow it before the server does: the server's names cannot be guessed.
TEST_F(SharedMemoryTrustTest, NamesTakenAheadOfTheServerDoNotStopIt) {
    std::vector<QByteArray> planted;
    for (int generation = 1; generation <= 4; ++generation) {
        const QByteArray name = QFile::encodeName(
            shmPath(info_.uuid, QString::number(generation)).mid(qstrlen("/dev/shm")));
        const int fd = ::shm_open(name.constData(), O_RDWR | O_CREAT | O_EXCL, 0644);
        if (fd >= 0) {
            if (::geteuid() == 0) {
                EXPECT_EQ(::fchown(fd, kOtherUser, kOtherUser), 0);
            }
            ::close(fd);
            planted.push_back(name);
        }
    }
    const auto client = attach(info_);
    ASSERT_TRUE(client);
    for (const int side : {128, 256, 512}) {  // each frame outgrows the data segment
        SCOPED_TRACE(side);
        const QImage picture = solid(side, side, Qt::green);
        const std::optional<Error> failed =
            server_->publish(picture.constBits(), side, side, picture.bytesPerLine());
        ASSERT_FALSE(failed) << qPrintable(failed->description);
        QImage frame;
        QString error;
        ASSERT_EQ(readNext(*client, frame, error), ReadStatus::newFrame) << qPrintable(error);
        EXPECT_EQ(frame, picture);
    }
    for (const QByteArray& name : planted) {
        ::shm_unlink(name.constData());
    }
}

}  // namespace
}  // namespace tavorin::testing
