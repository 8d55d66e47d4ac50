// tavorin-cli devices, run as the real program over the stand-in NDI runtime, whose sources a
// file names.

#include "support/temporary_log.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

namespace tavorin {
namespace {

constexpr int kGenerousMs = 60000;

class DevicesCommandTest : public ::testing::Test {
protected:
    DevicesCommandTest() { writeSources({"STUDIO (Camera 2)", "STUDIO (camera 10)", "a-host (Wall)"}); }

    void writeSources(const QStringList& names) {
        QFile file(sourcesPath_);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(names.join('\n').toUtf8());
    }

    void start(const QStringList& arguments,
               const QString& ndiLibrary = QStringLiteral(NDI_STANDIN_PATH)) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TAVORIN_NDI_LIB_PATH"), ndiLibrary);
        environment.insert(QStringLiteral("NDI_STANDIN_SOURCES_FILE"), sourcesPath_);
        environment.insert(QStringLiteral("TAVORIN_LOG_PATH"), log_.path());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process_.setProcessEnvironment(environment);
        process_.start(QStringLiteral(TAVORIN_CLI_PATH), QStringList{"devices"} + arguments);
        ASSERT_TRUE(process_.waitForStarted(kGenerousMs));
    }

    QByteArray finishedOutput() {
        EXPECT_TRUE(process_.waitForFinished(kGenerousMs));
        EXPECT_EQ(process_.exitCode(), 0) << process_.readAllStandardError().toStdString();
        return process_.readAllStandardOutput();
    }

    QByteArray nextLine() {
        while (!process_.canReadLine()) {
            if (!process_.waitForReadyRead(kGenerousMs)) {
                return {};
            }
        }
        return process_.readLine().trimmed();
    }

    static QStringList sourceIds(const QByteArray& json) {
        QStringList ids;
        for (const QJsonValue& source : QJsonDocument::fromJson(json)["sources"].toArray()) {
            ids << source["id"].toString();
        }
        return ids;
    }

    static inline int argc_ = 1;
    static inline char arg0_[] = "devices_command_tests";
    static inline char* argv_[] = {arg0_, nullptr};
    QCoreApplication app_{argc_, argv_};
    testing::TemporaryLog log_;
    QString sourcesPath_ = log_.folder() + QStringLiteral("/ndi-sources.txt");
    QProcess process_;
};

TEST_F(DevicesCommandTest, PrintsTheSortedListsAsJson) {
    start({QStringLiteral("--json")});
    const QJsonDocument json = QJsonDocument::fromJson(finishedOutput());
    ASSERT_TRUE(json.isObject());
    EXPECT_EQ(json["sources"].toArray().first().toObject(),
              QJsonObject({{"id", "ndi:a-host (Wall)"},
                           {"name", "a-host (Wall)"},
                           {"type", "ndi"},
                           {"provider", QJsonObject{{"appName", "NDI"}}}}));
    EXPECT_EQ(sourceIds(json.toJson()),
              QStringList({"ndi:a-host (Wall)", "ndi:STUDIO (camera 10)", "ndi:STUDIO (Camera 2)"}));
    EXPECT_EQ(json["outputs"].toArray(),
              QJsonArray({QJsonObject{{"id", "ndi:local"},
                                      {"name", "NDI Output (Local)"},
                                      {"type", "ndi_output"},
                                      {"group", "NDI"},
                                      {"device", "NDI"}}}));
    EXPECT_FALSE(json.object().contains("status"));
}

TEST_F(DevicesCommandTest, PrintsATableAndTheMissingRuntime) {
    start({}, log_.folder() + QStringLiteral("/missing/libndi.so.6"));
    EXPECT_EQ(QString::fromUtf8(finishedOutput()),
              QStringLiteral("Sources (0)\nOutputs (0)\nStatus: NDI SDK not loaded\n"));

    start({});
    const QString table = QString::fromUtf8(finishedOutput());
    EXPECT_TRUE(table.startsWith(QStringLiteral(
        "Sources (3)\n"
        "  NAME                TYPE  ID                      PROVIDER\n"
        "  a-host (Wall)       ndi   ndi:a-host (Wall)       NDI\n")))
        << table.toStdString();
    EXPECT_TRUE(table.endsWith(QStringLiteral(
        "Outputs (1)\n"
        "  NAME                TYPE        ID         DEVICE  RESOLUTION\n"
        "  NDI Output (Local)  ndi_output  ndi:local  NDI     -\n")))
        << table.toStdString();
}

TEST_F(DevicesCommandTest, WatchPrintsAgainWhenASourceComesOrGoesUntilStopped) {
    start({QStringLiteral("--json"), QStringLiteral("--watch"), QStringLiteral("--interval"),
           QStringLiteral("0.1")});
    EXPECT_EQ(sourceIds(nextLine()).size(), 3);
    writeSources({"NEW (Feed)"});
    EXPECT_EQ(sourceIds(nextLine()), QStringList({"ndi:NEW (Feed)"}));
    process_.terminate();
    EXPECT_TRUE(finishedOutput().isEmpty());
}

TEST_F(DevicesCommandTest, RefusesABadInterval) {
    start({QStringLiteral("--watch"), QStringLiteral("--interval"), QStringLiteral("0")});
    ASSERT_TRUE(process_.waitForFinished(kGenerousMs));
    EXPECT_EQ(process_.exitCode(), 2);
    EXPECT_TRUE(process_.readAllStandardError().startsWith(
        "tavorin-cli: devices: --interval needs a number of seconds"));
}

}  // namespace
}  // namespace tavorin
