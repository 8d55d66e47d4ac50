// A reader refuses memory it cannot trust: segments of other users or open to them, lying
// headers, truncated segments. Each case corrupts a live server's memory the way a broken or
// hostile process could, and the reader must answer with an error, never crash.

#include "sharedframes/shared_frames_fixture.h"

#include "segment_layout.h"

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
        const ReadStatus status = client.value()->read(frame, error);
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
        const char* segment;  // "ctl" or the data generation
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
        {"data segment of another generation", "1", [](Tamper& t) { t.data().generation = 5; },
         "generation 5 instead of 1"},
        {"data segment with bad magic", "1", [](Tamper& t) { t.data().magic[3] = 0; },
         "not a shared-frames data segment"},
        {"truncated data segment", "1", [](Tamper& t) { ASSERT_EQ(::ftruncate(t.fd(), 64), 0); },
         "truncated"},
        {"data segment shorter than its frame", "1",
         [](Tamper& t) { ASSERT_EQ(::ftruncate(t.fd(), 5000), 0); }, "lies outside"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a fresh server, so that one corruption never hides another.
        server_.reset();
        SetUp();
        Tamper tamper(shmPath(info_.uuid, QLatin1String(c.segment)));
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
        {"data segment", shmPath(info_.uuid, QStringLiteral("1"))},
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

}  // namespace
}  // namespace tavorin::testing
