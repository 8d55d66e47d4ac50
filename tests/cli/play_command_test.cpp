#include "model/project_file.h"
#include "support/temporary_log.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace tavorin {
namespace {

using testing::TemporaryLog;

constexpr int kGenerousMs = 30000;

Output liveNDIOutput(const QString& name) {
    Output output;
    output.id = QUuid::createUuid();
    output.name = name;
    output.type = OutputType::ndiOutput;
    output.isLive = true;
    output.resolution = PixelSize{32, 18};
    return output;
}

// Two live NDI outputs, a third that is not live and a live SDI output, which has no engine here.
Project playableProject() {
    Project project;
    project.id = QUuid::createUuid();
    project.name = QStringLiteral("Show");
    project.createdAt = QDateTime::fromSecsSinceEpoch(1735000000, Qt::UTC);
    project.updatedAt = project.createdAt;
    Output offAir = liveNDIOutput(QStringLiteral("Off Air"));
    offAir.isLive = false;
    Output sdi = liveNDIOutput(QStringLiteral("SDI A"));
    sdi.type = OutputType::sdiOutput;
    project.outputs = {liveNDIOutput(QStringLiteral("Output 1")),
                       liveNDIOutput(QStringLiteral("Output 2")), offAir, sdi};
    return project;
}

class PlayCommandTest : public ::testing::Test {
protected:
    PlayCommandTest() {
        QFile file(projectPath_);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(ProjectFile::encode(playableProject()).value());
    }

    // Starts the player with the stand-in runtime unless told otherwise.
    void startPlayer(const QStringList& arguments,
                     const QString& ndiLibrary = QStringLiteral(NDI_STANDIN_PATH)) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TAVORIN_NDI_LIB_PATH"), ndiLibrary);
        environment.insert(QStringLiteral("TAVORIN_LOG_PATH"), log_.path());
        player_.setProcessEnvironment(environment);
        player_.start(QStringLiteral(TAVORIN_CLI_PATH),
                      QStringList{QStringLiteral("play")} + arguments);
        ASSERT_TRUE(player_.waitForStarted(kGenerousMs));
    }

    void expectCleanExit() {
        ASSERT_TRUE(player_.waitForFinished(kGenerousMs));
        EXPECT_EQ(player_.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(player_.exitCode(), 0) << player_.readAllStandardError().toStdString();
    }

    QStringList outputLines() {
        return QString::fromUtf8(player_.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    }

    static inline int argc_ = 1;
    static inline char arg0_[] = "play_command_tests";
    static inline char* argv_[] = {arg0_, nullptr};
    QCoreApplication app_{argc_, argv_};
    TemporaryLog log_;
    QString projectPath_ = log_.folder() + QStringLiteral("/show.tvrn");
    QProcess player_;
};

TEST_F(PlayCommandTest, PrintsEachLiveOutputsStatusEverySecondAndStopsAfterTheDuration) {
    startPlayer({projectPath_, QStringLiteral("--duration"), QStringLiteral("2")});
    expectCleanExit();

    const QStringList lines = outputLines();
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines.size() % 2, 0);
    const QRegularExpression running(
        QStringLiteral("^Output [12]: running — Frames: \\d+ \\(connections=0\\)$"));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        EXPECT_TRUE(running.match(lines[i]).hasMatch()) << lines[i].toStdString();
        EXPECT_TRUE(lines[i].startsWith(i % 2 == 0 ? "Output 1:" : "Output 2:"));
    }
    EXPECT_TRUE(log_.messages().contains(QStringLiteral("[NDI] Creating sender 'Output 1'")));
}

TEST_F(PlayCommandTest, StopsCleanlyOnSigterm) {
    startPlayer({projectPath_});
    ASSERT_TRUE(player_.waitForReadyRead(kGenerousMs));
    player_.terminate();
    expectCleanExit();
}

TEST_F(PlayCommandTest, WithoutNDIRuntimeShowsTheLoadersError) {
    startPlayer({projectPath_, QStringLiteral("--duration"), QStringLiteral("1.2")},
                log_.folder() + QStringLiteral("/missing/libndi.so.6"));
    expectCleanExit();

    const QStringList lines = outputLines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Output 1: error — libndi.so.6: ")))
        << lines[0].toStdString();
    EXPECT_TRUE(lines[0].contains(log_.folder() + QStringLiteral("/missing/libndi.so.6")));
}

TEST_F(PlayCommandTest, AnOutputTooLargeToRenderReportsAnErrorWithTheReason) {
    Project project = playableProject();
    project.outputs[1].resolution = PixelSize{qint64(1) << 31, qint64(1) << 31};
    QFile file(projectPath_);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(ProjectFile::encode(project).value());
    file.close();
    startPlayer({projectPath_, QStringLiteral("--duration"), QStringLiteral("1.2")});
    expectCleanExit();

    const QStringList lines = outputLines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Output 1: running — ")))
        << lines[0].toStdString();
    EXPECT_EQ(lines[1],
              QStringLiteral("Output 2: error — resolution 2147483648×2147483648 is too large to "
                             "render"));
}

TEST_F(PlayCommandTest, UnreadableFileFails) {
    startPlayer({log_.folder() + QStringLiteral("/absent.tvrn")});
    ASSERT_TRUE(player_.waitForFinished(kGenerousMs));
    EXPECT_NE(player_.exitCode(), 0);
    EXPECT_TRUE(player_.readAllStandardError().contains("tavorin-cli: "));
    EXPECT_TRUE(player_.readAllStandardOutput().isEmpty());
}

TEST_F(PlayCommandTest, NonPositiveDurationIsRefused) {
    startPlayer({projectPath_, QStringLiteral("--duration"), QStringLiteral("0")});
    ASSERT_TRUE(player_.waitForFinished(kGenerousMs));
    EXPECT_NE(player_.exitCode(), 0);
}

}  // namespace
}  // namespace tavorin
