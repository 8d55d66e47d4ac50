// tavorin-cli play started as the systemd user unit starts it: the unit's own command line and
// environment, a notify socket of the test's own and a watchdog timeout, the stand-in NDI
// runtime for the output. The stand-in can be told to stand still inside its send call, as a
// runtime stuck in its network code would, so that the output's thread hangs.

#include "model/project_file.h"
#include "support/temporary_log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

namespace tavorin {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kGenerousMs = 30000;
constexpr const char* kWatchdogUsec = "400000";  // pings every 0.2 s

Project showWithOneNDIOutput() {
    Project project;
    project.id = QUuid::createUuid();
    project.name = QStringLiteral("Show");
    project.createdAt = QDateTime::fromSecsSinceEpoch(1735000000, Qt::UTC);
    project.updatedAt = project.createdAt;
    Output output;
    output.id = QUuid::createUuid();
    output.name = QStringLiteral("Wall");
    output.type = OutputType::ndiOutput;
    output.isLive = true;
    output.resolution = PixelSize{32, 18};
    project.outputs = {output};
    return project;
}

// The unit's ExecStart and Environment lines, with %h and %i filled in and the installed
// program replaced by this build's.
struct UnitCommand {
    QString program;
    QStringList arguments;
    QStringList environment;
};

UnitCommand unitCommand(const QString& home, const QString& instance) {
    QFile unit(QStringLiteral(TAVORIN_PLAY_UNIT_PATH));
    EXPECT_TRUE(unit.open(QIODevice::ReadOnly));
    UnitCommand command;
    for (QString line : QString::fromUtf8(unit.readAll()).split('\n')) {
        line.replace(QStringLiteral("%h"), home).replace(QStringLiteral("%i"), instance);
        if (line.startsWith(QStringLiteral("ExecStart="))) {
            QStringList words = line.mid(10).split(' ', Qt::SkipEmptyParts);
            EXPECT_TRUE(words.first().endsWith(QStringLiteral("/tavorin-cli")));
            command.program = QStringLiteral(TAVORIN_CLI_PATH);
            command.arguments = words.mid(1);
        } else if (line.startsWith(QStringLiteral("Environment="))) {
            command.environment << line.mid(12);
        }
    }
    return command;
}

class PlayServiceTest : public ::testing::Test {
protected:
    PlayServiceTest() {
        EXPECT_TRUE(QDir().mkpath(home_.filePath(QStringLiteral(".config/tavorin/play"))));
        QFile file(home_.filePath(QStringLiteral(".config/tavorin/play/show.tvrn")));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(ProjectFile::encode(showWithOneNDIOutput()).value());
        bindNotifySocket();
    }
    ~PlayServiceTest() override {
        if (socket_ >= 0) {
            ::close(socket_);
        }
    }

    void bindNotifySocket() {
        socket_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(socket_, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray path = QFile::encodeName(socketPath_);
        ASSERT_LT(std::size_t(path.size()), sizeof(address.sun_path));
        std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
        ASSERT_EQ(::bind(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
    }

    void startUnit(const QByteArray& hangAfterFrames = {}) {
        const UnitCommand command = unitCommand(home_.path(), QStringLiteral("show"));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const QString& setting : command.environment) {
            environment.insert(setting.section('=', 0, 0), setting.section('=', 1));
        }
        environment.insert(QStringLiteral("NOTIFY_SOCKET"), socketPath_);
        environment.insert(QStringLiteral("WATCHDOG_USEC"), QLatin1String(kWatchdogUsec));
        environment.insert(QStringLiteral("TAVORIN_NDI_LIB_PATH"),
                           QStringLiteral(NDI_STANDIN_PATH));
        environment.insert(QStringLiteral("TAVORIN_LOG_PATH"), log_.path());
        environment.remove(QStringLiteral("TAVORIN_DECKLINK_DRIVER"));
        if (!hangAfterFrames.isEmpty()) {
            environment.insert(QStringLiteral("NDI_STANDIN_HANG_AFTER_FRAMES"),
                               QString::fromLatin1(hangAfterFrames));
        }
        player_.setProcessEnvironment(environment);
        player_.start(command.program, command.arguments);
        ASSERT_TRUE(player_.waitForStarted(kGenerousMs));
    }

    // The next message to the notify socket, or nothing when none came within `timeoutMs`.
    std::optional<QByteArray> nextMessage(int timeoutMs) {
        pollfd entry{socket_, POLLIN, 0};
        if (::poll(&entry, 1, timeoutMs) != 1) {
            return std::nullopt;
        }
        char buffer[4096];
        const ssize_t length = ::recv(socket_, buffer, sizeof(buffer), 0);
        return length < 0 ? std::nullopt : std::optional(QByteArray(buffer, int(length)));
    }

    // Reads messages until one contains `text`; false when none does within `timeoutMs` each.
    bool awaitMessage(const QByteArray& text, int timeoutMs = kGenerousMs) {
        while (const auto message = nextMessage(timeoutMs)) {
            if (message->contains(text)) {
                return true;
            }
        }
        return false;
    }

    QTemporaryDir home_;
    QString socketPath_ = home_.filePath(QStringLiteral("notify"));
    int socket_ = -1;
    testing::TemporaryLog log_;
    QProcess player_;
};

TEST_F(PlayServiceTest, TellsReadyThenPingsTheWatchdogUntilStoppedCleanly) {
    startUnit();
    const auto first = nextMessage(kGenerousMs);
    ASSERT_TRUE(first.has_value());
    EXPECT_TRUE(first->startsWith("READY=1\nSTATUS=Playing ")) << first->toStdString();
    EXPECT_TRUE(first->endsWith("/.config/tavorin/play/show.tvrn")) << first->toStdString();
    for (int ping = 0; ping < 5; ++ping) {
        EXPECT_EQ(nextMessage(kGenerousMs), QByteArray("WATCHDOG=1"));
    }

    player_.terminate();
    EXPECT_TRUE(awaitMessage("STOPPING=1"));
    ASSERT_TRUE(player_.waitForFinished(kGenerousMs));
    EXPECT_EQ(player_.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(player_.exitCode(), 0) << player_.readAllStandardError().toStdString();
}

// The output's thread hangs after about two seconds of frames; the player's main thread runs on,
// but the pings stop, so that the service manager kills and restarts it.
TEST_F(PlayServiceTest, PingsStopWhenTheOutputThreadHangs) {
    startUnit("60");
    ASSERT_TRUE(awaitMessage("READY=1"));
    int pings = 0;
    const auto giveUpAt = Clock::now() + std::chrono::milliseconds(kGenerousMs);
    bool stopped = false;
    while (!stopped && Clock::now() < giveUpAt) {
        const auto message = nextMessage(2000);  // ten ping intervals
        stopped = !message.has_value();
        pings += message == QByteArray("WATCHDOG=1") ? 1 : 0;
    }
    EXPECT_TRUE(stopped);
    EXPECT_GE(pings, 3);
    EXPECT_EQ(player_.state(), QProcess::Running);
    EXPECT_TRUE(log_.messages().join('\n').contains(QRegularExpression(
        QStringLiteral("No frame slot handled by [-0-9a-f]+ for 200 ms: the service manager's "
                       "watchdog is no longer fed"))))
        << log_.contents().toStdString();
    player_.kill();
    player_.waitForFinished(kGenerousMs);
}

}  // namespace
}  // namespace tavorin
