// tavorin-cli devices, run as the real program over the stand-in NDI runtime, whose sources a
// file names, this build's Shared Frames library with a server the test publishes, and the
// simulated SDI driver.

#include "runtimes/sdi_test_support.h"
#include "io/sharedframes/syphon_server.h"
#include "io/sharedframes/syphon_server_directory.h"
#include "support/temporary_log.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tavorin {
namespace {

// Each wait on the real program, in milliseconds.
constexpr int kGenerousMs = 60000;
// Simulated cards handed over through TAVORIN_DECKLINK_SIM: the output card with persistent_id 21
// is expected as output decklink:21, and the input card with 11 as source decklink:11.
constexpr const char* kCards = R"({"cards": [
    {"name": "Playout", "model": "Studio", "persistent_id": 21, "output": true},
    {"name": "Capture", "model": "Studio", "persistent_id": 11, "input": true}]})";

class DevicesCommandTest : public ::testing::Test {
protected:
    // Every test starts with these three NDI names. Their differing case checks that sources sort
    // without regard to case: "STUDIO (camera 10)" comes before "STUDIO (Camera 2)" because '1' <
    // '2', and "a-host" comes first.
    DevicesCommandTest() { writeSources({"STUDIO (Camera 2)", "STUDIO (camera 10)", "a-host (Wall)"}); }

    // Built on first use and kept for the whole test program, so every test shares one loader for
    // this build's Shared Frames library.
    static const SyphonLoader& sharedFrames() {
        static const SyphonLoader loader({QStringLiteral(SHARED_FRAMES_LIBRARY)});
        return loader;
    }
    // The server stays published while the returned pointer lives; a failed creation is recorded
    // and gives null.
    std::unique_ptr<SyphonServer> publish(const QString& name, const QString& appName) {
        auto server = SyphonServer::create(sharedFrames(), name, appName);
        EXPECT_TRUE(server.ok());
        return server.ok() ? std::move(server).value() : nullptr;
    }

    // Replaces the whole list of names the NDI runtime reads, one per line. A running --watch
    // process sees the new list on its next poll.
    void writeSources(const QStringList& names) {
        QFile file(sourcesPath_);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(names.join('\n').toUtf8());
    }

    // Without `sdiDriver`, SDI is not installed.
    void start(const QStringList& arguments,
               const QString& ndiLibrary = QStringLiteral(NDI_STANDIN_PATH),
               const QString& sdiDriver = QString()) {
        // The test's own environment is the base. TAVORIN_DECKLINK_DRIVER is removed before
        // anything else, so an inherited value cannot install SDI when no driver is given.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TAVORIN_NDI_LIB_PATH"), ndiLibrary);
        environment.remove(QStringLiteral("TAVORIN_DECKLINK_DRIVER"));
        if (!sdiDriver.isEmpty()) {
            environment.insert(QStringLiteral("TAVORIN_DECKLINK_DRIVER"), sdiDriver);
            environment.insert(QStringLiteral("TAVORIN_DECKLINK_SIM"), QString::fromLatin1(kCards));
        }
        // Points the NDI runtime at the names written by writeSources.
        environment.insert(QStringLiteral("NDI_STANDIN_SOURCES_FILE"), sourcesPath_);
        environment.insert(QStringLiteral("TAVORIN_LOG_PATH"), log_.path());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process_.setProcessEnvironment(environment);
        // The command is always `devices`, followed by the test's arguments.
        process_.start(QStringLiteral(TAVORIN_CLI_PATH), QStringList{"devices"} + arguments);
        // Only waits for the start; finishedOutput or nextLine collects the output. Reusing
        // process_ needs the previous run to have finished.
        ASSERT_TRUE(process_.waitForStarted(kGenerousMs));
    }

    // Waits for the exit, expects status 0 with stderr shown otherwise, and returns whatever
    // stdout has not been read yet.
    QByteArray finishedOutput() {
        EXPECT_TRUE(process_.waitForFinished(kGenerousMs));
        EXPECT_EQ(process_.exitCode(), 0) << process_.readAllStandardError().toStdString();
        return process_.readAllStandardOutput();
    }

    // Waits for a whole line, in turns of kGenerousMs. It returns an empty array when none arrives
    // in time, and sourceIds turns that into an empty list.
    QByteArray nextLine() {
        while (!process_.canReadLine()) {
            if (!process_.waitForReadyRead(kGenerousMs)) {
                return {};
            }
        }
        return process_.readLine().trimmed();
    }

    // Source ids in printed order. Input that is not JSON, or has no "sources" array, gives an
    // empty list.
    static QStringList sourceIds(const QByteArray& json) {
        QStringList ids;
        for (const QJsonValue& source : QJsonDocument::fromJson(json)["sources"].toArray()) {
            ids << source["id"].toString();
        }
        return ids;
    }

    // The servers of this test only, in a directory of its own the program inherits.
    QTemporaryDir runtimeDir_;
    // Declared after runtimeDir_ so that its path exists when read. It is set before start copies
    // the system environment, so the published servers and the program share that one directory.
    testing::ScopedEnvironment runtimeDirSetting_{"XDG_RUNTIME_DIR",
                                                  QFile::encodeName(runtimeDir_.path())};
    testing::TemporaryLog log_;
    // Declared after log_ because it is built from log_.folder().
    QString sourcesPath_ = log_.folder() + QStringLiteral("/ndi-sources.txt");
    QProcess process_;
};

TEST_F(DevicesCommandTest, PrintsTheSortedListsOfEveryProviderAsJson) {
    const auto server = publish(QStringLiteral("Stage Feed"), QStringLiteral("Lighting Desk"));
    // Published under the app name Tavorin. The expected sources below leave this server out,
    // though the other server appears.
    const auto own = publish(QStringLiteral("Wall A"), QStringLiteral("Tavorin"));
    // The Shared Frames id is built from the server's uuid, read back through its description.
    const QString uuid = describeSyphonServer(sharedFrames(), server->description()).uuid;
    start({QStringLiteral("--json")}, QStringLiteral(NDI_STANDIN_PATH),
          QStringLiteral(SDI_SIM_DRIVER_PATH));
    // NDI, SDI and Shared Frames are all present here.
    const QJsonDocument json = QJsonDocument::fromJson(finishedOutput());
    ASSERT_TRUE(json.isObject());
    EXPECT_EQ(json["sources"].toArray().first().toObject(),
              QJsonObject({{"id", "ndi:a-host (Wall)"},
                           {"name", "a-host (Wall)"},
                           {"type", "ndi"},
                           {"provider", QJsonObject{{"appName", "NDI"}}}}));
    // Index 2 is the Shared Frames server: its name joins the host app name and the server name
    // with a middle dot, and its provider carries the host.
    EXPECT_EQ(json["sources"].toArray()[2].toObject(),
              QJsonObject({{"id", "syphon:" + uuid},
                           {"name", "Lighting Desk \u00b7 Stage Feed"},
                           {"type", "syphon"},
                           {"provider", QJsonObject{{"appName", "Shared Frames"},
                                                    {"host", "Lighting Desk"}}}}));
    // The full order is case-blind by name: "a-host", "Capture", "Lighting Desk · Stage Feed",
    // then the two STUDIO names.
    EXPECT_EQ(sourceIds(json.toJson()),
              QStringList({"ndi:a-host (Wall)", "decklink:11", "syphon:" + uuid,
                           "ndi:STUDIO (camera 10)", "ndi:STUDIO (Camera 2)"}));
    // Outputs are listed NDI, SDI, then Shared Frames, each with its group and device; the SDI
    // output also names its port.
    EXPECT_EQ(json["outputs"].toArray(),
              QJsonArray({QJsonObject{{"id", "ndi:local"},
                                      {"name", "NDI Output (Local)"},
                                      {"type", "ndi_output"},
                                      {"group", "NDI"},
                                      {"device", "NDI"}},
                          QJsonObject{{"id", "decklink:21"},
                                      {"name", "Playout"},
                                      {"type", "sdi_output"},
                                      {"group", "SDI"},
                                      {"device", "Studio"},
                                      {"port", "SDI"}},
                          QJsonObject{{"id", "syphon:local"},
                                      {"name", "Shared Frames Output (Local)"},
                                      {"type", "syphon_output"},
                                      {"group", "Shared Frames"},
                                      {"device", "Shared Frames"}}}));
    // With every runtime present, the JSON carries no status key at all.
    EXPECT_FALSE(json.object().contains("status"));
}

TEST_F(DevicesCommandTest, PrintsATableAndTheMissingRuntimes) {
    // The NDI library path names a file that does not exist, and no SDI driver is given. The
    // program still exits 0, lists only the Shared Frames output, and ends with a status line
    // naming both missing runtimes.
    start({}, log_.folder() + QStringLiteral("/missing/libndi.so.6"));
    EXPECT_EQ(QString::fromUtf8(finishedOutput()),
              QStringLiteral("Sources (0)\n"
                             "Outputs (1)\n"
                             "  NAME                          TYPE           ID            DEVICE"
                             "         RESOLUTION\n"
                             "  Shared Frames Output (Local)  syphon_output  syphon:local  Shared "
                             "Frames  -\n"
                             "Status: NDI SDK not loaded \u00b7 DeckLink drivers not installed\n"));

    // Second run on the same process_, now with the default NDI library and still no SDI: three
    // NDI sources.
    start({});
    const QString table = QString::fromUtf8(finishedOutput());
    EXPECT_TRUE(table.startsWith(QStringLiteral(
        "Sources (3)\n"
        "  NAME                TYPE  ID                      PROVIDER\n"
        "  a-host (Wall)       ndi   ndi:a-host (Wall)       NDI\n")))
        << table.toStdString();
    EXPECT_TRUE(table.contains(QStringLiteral(
        "  NDI Output (Local)            ndi_output     ndi:local     NDI            -\n")))
        << table.toStdString();
}

TEST_F(DevicesCommandTest, WatchPrintsAgainWhenASourceComesOrGoesUntilStopped) {
    // Polls every 0.1 seconds and prints one JSON document per line.
    start({QStringLiteral("--json"), QStringLiteral("--watch"), QStringLiteral("--interval"),
           QStringLiteral("0.1")});
    // The first line is the snapshot of the three initial sources.
    EXPECT_EQ(sourceIds(nextLine()).size(), 3);
    writeSources({"NEW (Feed)"});
    // After the list is rewritten, the next printed line holds only the new source.
    EXPECT_EQ(sourceIds(nextLine()), QStringList({"ndi:NEW (Feed)"}));
    // On Unix terminate sends SIGTERM. The program is expected to exit with status 0 and print
    // nothing more.
    process_.terminate();
    EXPECT_TRUE(finishedOutput().isEmpty());
}

TEST_F(DevicesCommandTest, RefusesABadInterval) {
    start({QStringLiteral("--watch"), QStringLiteral("--interval"), QStringLiteral("0")});
    ASSERT_TRUE(process_.waitForFinished(kGenerousMs));
    // An interval of zero is refused with exit status 2 and a message on stderr.
    EXPECT_EQ(process_.exitCode(), 2);
    EXPECT_TRUE(process_.readAllStandardError().startsWith(
        "tavorin-cli: devices: --interval needs a number of seconds"));
}

}  // namespace
}  // namespace tavorin
