#pragma once

// Each test gets its own server folder (XDG_RUNTIME_DIR points into a fresh temporary
// folder, inherited by the processes it starts) and the library of this build.

#include "io/sharedframes/syphon_client.h"
#include "io/sharedframes/syphon_loader.h"
#include "io/sharedframes/syphon_server.h"
#include "io/sharedframes/syphon_server_directory.h"
#include "support/event_wait.h"
#include "support/temporary_log.h"

#include <QColor>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace tavorin::testing {

// The newest frame of `client` as an image of its pixels, when it is newer than the last one.
inline SyphonClient::ReadStatus readFrame(SyphonClient& client, QImage& frame, QString& error) {
    static BgraBufferPool pool;
    BgraBuffer pixels;
    const SyphonClient::ReadStatus status = client.read(pool, pixels, error);
    if (status == SyphonClient::ReadStatus::newFrame) {
        frame = sharedImageOf(std::make_shared<const BgraBuffer>(std::move(pixels)));
    }
    return status;
}

class SharedFramesTest : public ::testing::Test {
protected:
    SharedFramesTest()
        : previousRuntimeDir_(qgetenv("XDG_RUNTIME_DIR")),
          hadRuntimeDir_(qEnvironmentVariableIsSet("XDG_RUNTIME_DIR")) {
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtimeDir_.path()));
    }
    // Servers of processes a test ended are reclaimed by a last listing: a test leaves no
    // shared memory behind.
    ~SharedFramesTest() override {
        const QStringList ended = entryIds();
        listSyphonServers(loader());
        for (const QString& uuid : ended) {
            EXPECT_TRUE(segmentFiles(uuid).isEmpty()) << "left behind: " << qPrintable(uuid);
        }
        if (hadRuntimeDir_) {
            qputenv("XDG_RUNTIME_DIR", previousRuntimeDir_);
        } else {
            qunsetenv("XDG_RUNTIME_DIR");
        }
    }

    static const SyphonLoader& loader() {
        static const SyphonLoader loaded({QStringLiteral(SHARED_FRAMES_LIBRARY)});
        return loaded;
    }

    QList<SyphonServerInfo> servers() const {
        const Result<QList<SyphonServerInfo>> listed = listSyphonServers(loader());
        EXPECT_TRUE(listed.ok()) << (listed.ok() ? "" : qPrintable(listed.error().description));
        return listed.ok() ? listed.value() : QList<SyphonServerInfo>();
    }

    std::optional<SyphonServerInfo> waitForServer(const QString& name) const {
        std::optional<SyphonServerInfo> found;
        waitUntil([&] { return (found = findSyphonServer(servers(), name)).has_value(); },
                  30000);
        return found;
    }

    std::unique_ptr<SyphonServer> makeServer(const QString& name) const {
        auto server = SyphonServer::create(loader(), name, QStringLiteral("Tests"));
        EXPECT_TRUE(server.ok()) << (server.ok() ? "" : qPrintable(server.error().description));
        return server.ok() ? std::move(server).value() : nullptr;
    }

    std::unique_ptr<SyphonClient> attach(const SyphonServerInfo& server) const {
        auto client = SyphonClient::attach(loader(), server.description);
        EXPECT_TRUE(client.ok()) << (client.ok() ? "" : qPrintable(client.error().description));
        return client.ok() ? std::move(client).value() : nullptr;
    }

    // Reads until a new frame arrives (or the reader reports anything else).
    static SyphonClient::ReadStatus readNext(SyphonClient& client, QImage& frame,
                                             QString& error) {
        SyphonClient::ReadStatus status = SyphonClient::ReadStatus::noNewFrame;
        waitUntil(
            [&] {
                status = readFrame(client, frame, error);
                return status != SyphonClient::ReadStatus::noNewFrame;
            },
            30000);
        return status;
    }

    static QImage solid(int width, int height, QColor color) {
        QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
        image.fill(color);
        return image;
    }

public:
    // The POSIX shared-memory files of this user's server `uuid`.
    static QStringList segmentFiles(const QString& uuid) {
        return QDir(QStringLiteral("/dev/shm"))
            .entryList({QStringLiteral("tavorin-sf.%1.%2.*").arg(::geteuid()).arg(uuid)},
                       QDir::Files | QDir::System | QDir::Hidden);
    }

protected:
    // The ids of the servers whose entries this test's folder holds, live or dead.
    QStringList entryIds() const {
        QStringList ids;
        const QDir folder(runtimeDir_.filePath(QStringLiteral("tavorin-shared-frames")));
        for (const QString& entry : folder.entryList({QStringLiteral("*.server")}, QDir::Files)) {
            ids << entry.chopped(int(qstrlen(".server")));
        }
        return ids;
    }

    QTemporaryDir runtimeDir_;
    TemporaryLog log_;

private:
    QByteArray previousRuntimeDir_;
    bool hadRuntimeDir_;
};

}  // namespace tavorin::testing
