// tavorin-cli doctor, run as the real program over the stand-ins of the outside runtimes (the
// stand-in NDI runtime, the simulated SDI driver, this build's Shared Frames library), each
// present and missing; and the findings it is made of, over what the program cannot be given
// from outside (a Shared Frames library that is nowhere, recovery folders of every kind).

#include "cli/doctor_findings.h"
#include "model/project_file.h"
#include "io/sharedframes/shared_frames_runtime_finding.h"
#include "io/sharedframes/syphon_loader.h"
#include "support/temporary_log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace tavorin {
namespace {

using cli::DoctorFinding;

// Each wait on the real program, in milliseconds.
constexpr int kGenerousMs = 60000;
// The same two simulated cards; the sdi detail expected below lists them as "Playout (Studio;
// output), Capture (Studio; input)".
constexpr const char* kCards = R"({"cards": [
    {"name": "Playout", "model": "Studio", "persistent_id": 21, "output": true},
    {"name": "Capture", "model": "Studio", "persistent_id": 11, "input": true}]})";

// A fresh id, live and at 1920 x 1080, so each live output of the show gets a finding of its own.
Output liveOutput(const QString& name, OutputType type) {
    Output output;
    output.id = QUuid::createUuid();
    output.name = name;
    output.type = type;
    output.isLive = true;
    output.resolution = PixelSize{1920, 1080};
    return output;
}

// A canvas sent live through NDI, SDI and Shared Frames, and an output that is not live.
Project show() {
    Project project;
    project.id = QUuid::createUuid();
    project.name = QStringLiteral("Show");
    // A fixed creation time, with updatedAt equal to it.
    project.createdAt = QDateTime::fromSecsSinceEpoch(1735000000, Qt::UTC);
    project.updatedAt = project.createdAt;
    Canvas canvas;
    canvas.id = QUuid::createUuid();
    canvas.name = QStringLiteral("Wall");
    // At four bytes per pixel this canvas alone is 3840 * 1080 * 4 bytes; TooLittleMemoryIsMissing
    // expects memoryNeeded to exceed that.
    canvas.pixelWidth = 3840;
    canvas.pixelHeight = 1080;
    project.canvases = {canvas};
    // Not live, so doctor gives it no finding; the first test checks that it is absent.
    Output offAir = liveOutput(QStringLiteral("Off Air"), OutputType::ndiOutput);
    offAir.isLive = false;
    project.outputs = {liveOutput(QStringLiteral("Stage NDI"), OutputType::ndiOutput),
                       liveOutput(QStringLiteral("Stage SDI"), OutputType::sdiOutput),
                       liveOutput(QStringLiteral("Stage Frames"), OutputType::syphonOutput),
                       offAir};
    return project;
}

class DoctorCommandTest : public ::testing::Test {
protected:
    // Each test gets the encoded show at projectPath_; encode's result is taken with value()
    // without a check.
    DoctorCommandTest() {
        QFile file(projectPath_);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(ProjectFile::encode(show()).value());
    }

    // Runs the program with the stand-in NDI runtime unless told otherwise, and the simulated
    // SDI driver unless `sdiDriver` is empty. Returns its exit code.
    int run(const QStringList& arguments,
            const QString& ndiLibrary = QStringLiteral(NDI_STANDIN_PATH),
            const QString& sdiDriver = QStringLiteral(SDI_SIM_DRIVER_PATH)) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TAVORIN_NDI_LIB_PATH"), ndiLibrary);
        // Removed first, then set only when a driver is given, so an empty `sdiDriver` always
        // means SDI is not installed.
        environment.remove(QStringLiteral("TAVORIN_DECKLINK_DRIVER"));
        if (!sdiDriver.isEmpty()) {
            environment.insert(QStringLiteral("TAVORIN_DECKLINK_DRIVER"), sdiDriver);
            environment.insert(QStringLiteral("TAVORIN_DECKLINK_SIM"), QString::fromLatin1(kCards));
        }
        // The Shared Frames library is always given, so in these runs only NDI and SDI vary.
        environment.insert(QStringLiteral("TAVORIN_SYPHON_PATH"),
                           QStringLiteral(SHARED_FRAMES_LIBRARY));
        // State and runtime folders lie under the test's log folder, so the recovery check and the
        // runtime files stay inside it.
        environment.insert(QStringLiteral("XDG_STATE_HOME"),
                           log_.folder() + QStringLiteral("/state"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), log_.folder());
        environment.insert(QStringLiteral("TAVORIN_LOG_PATH"), log_.path());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(TAVORIN_CLI_PATH), QStringList{"doctor"} + arguments);
        EXPECT_TRUE(process.waitForFinished(kGenerousMs));
        // Kept in members so json(), the finding helpers and failure messages read this run's
        // output; each run overwrites them.
        output_ = process.readAllStandardOutput();
        errors_ = process.readAllStandardError();
        return process.exitCode();
    }

    // An empty object when stdout is not a JSON object.
    QJsonObject json() const { return QJsonDocument::fromJson(output_).object(); }

    // The finding of that check (or, for outputs, of that title) in a list of findings.
    static QJsonObject finding(const QJsonArray& findings, const QString& key) {
        // Machine findings match by "check" and output findings by "title"; the first match wins.
        // An empty object means no finding, which the tests use for "not listed".
        for (const QJsonValue& value : findings) {
            if (value["check"] == key || value["title"] == key) {
                return value.toObject();
            }
        }
        return {};
    }
    QJsonObject machineFinding(const QString& check) const {
        return finding(json()["machine"].toArray(), check);
    }
    QJsonObject projectFinding(const QString& title) const {
        return finding(json()["project"].toObject()["findings"].toArray(), title);
    }

    testing::TemporaryLog log_;
    QString projectPath_ = log_.folder() + QStringLiteral("/show.tvrn");
    QByteArray output_;
    QByteArray errors_;
};

TEST_F(DoctorCommandTest, WithEveryRuntimeTheShowCanPlayAndEachOutputSaysWhereItGoes) {
    // Exit 0 means every runtime the show's live outputs need is there.
    ASSERT_EQ(run({projectPath_, QStringLiteral("--json")}), 0) << errors_.toStdString();

    EXPECT_EQ(json()["version"].toString(), QStringLiteral(TAVORIN_VERSION));
    const QJsonObject ndi = machineFinding(QStringLiteral("ndi"));
    EXPECT_EQ(ndi["status"], "ok");
    // The version string comes from the NDI runtime at NDI_STANDIN_PATH; the detail below joins it
    // and the path with ", ".
    EXPECT_EQ(ndi["version"], "NDI SDK LINUX stand-in 6.0.0");
    EXPECT_EQ(ndi["path"], NDI_STANDIN_PATH);
    EXPECT_EQ(ndi["detail"], QStringLiteral("NDI SDK LINUX stand-in 6.0.0, " NDI_STANDIN_PATH));
    const QJsonObject sdi = machineFinding(QStringLiteral("sdi"));
    EXPECT_EQ(sdi["status"], "ok");
    // The detail is the driver path, "; ", the card count, then each card as name (model;
    // direction).
    EXPECT_EQ(sdi["detail"],
              QStringLiteral(SDI_SIM_DRIVER_PATH "; 2 cards: Playout (Studio; "
                                                 "output), Capture (Studio; input)"));
    EXPECT_EQ(sdi["cards"].toArray().size(), 2);
    EXPECT_EQ(machineFinding(QStringLiteral("sharedFrames"))["status"], "ok");
    EXPECT_EQ(machineFinding(QStringLiteral("recovery"))["status"], "ok");
    // Displays are missing in this run, yet the exit status is still 0 and the finding carries an
    // action.
    EXPECT_EQ(machineFinding(QStringLiteral("displays"))["status"], "missing");
    EXPECT_FALSE(machineFinding(QStringLiteral("displays"))["action"].toString().isEmpty());

    EXPECT_TRUE(json()["project"].toObject()["canPlay"].toBool());
    const struct {
        const char* title;
        const char* through;
    } outputs[] = {
        {"Stage NDI", "ndi:local"}, {"Stage SDI", "decklink:21"}, {"Stage Frames", "syphon:local"}};
    for (const auto& [title, through] : outputs) {
        const QJsonObject output = projectFinding(QLatin1String(title));
        EXPECT_EQ(output["status"], "ok") << title;
        EXPECT_EQ(output["through"], QLatin1String(through)) << title;
    }
    EXPECT_TRUE(projectFinding(QStringLiteral("Off Air")).isEmpty());
    const QJsonObject memory = projectFinding(QStringLiteral("memory"));
    EXPECT_EQ(memory["status"], "ok");
    // The memory finding is matched by its title. It must report the same byte count that
    // memoryNeeded gives for the show.
    EXPECT_EQ(memory["neededBytes"].toInteger(), cli::memoryNeeded(show()));
    EXPECT_GT(memory["availableBytes"].toInteger(), 0);
}

// A missing runtime is a missing line with what to do, the output that needs it cannot be
// served, and the program says so with exit status 1.
TEST_F(DoctorCommandTest, AMissingRuntimeIsNamedWithWhatToDoAndTheShowCannotPlay) {
    const QString missingNDI = log_.folder() + QStringLiteral("/missing/libndi.so.6");
    // Each case removes one runtime. The run must exit 1, that runtime must be missing with its
    // detail and action, the output that needs it must be missing, and the other two outputs must
    // stay ok.
    const struct {
        QString ndiLibrary;
        QString sdiDriver;
        QString check;
        QString detail;
        QString action;
        QString output;
    } cases[] = {
        {missingNDI, QStringLiteral(SDI_SIM_DRIVER_PATH), QStringLiteral("ndi"),
         QStringLiteral("not found; looked for ") + missingNDI + QStringLiteral(", "),
         QStringLiteral("set TAVORIN_NDI_LIB_PATH to its file"), QStringLiteral("Stage NDI")},
        {QStringLiteral(NDI_STANDIN_PATH), QString(), QStringLiteral("sdi"),
         QStringLiteral("TAVORIN_DECKLINK_DRIVER is not set"),
         QStringLiteral("set it to the simulated driver, ") +
             QFileInfo(QStringLiteral(SDI_SIM_DRIVER_PATH)).canonicalFilePath(),
         QStringLiteral("Stage SDI")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(run({projectPath_, QStringLiteral("--json")}, c.ndiLibrary, c.sdiDriver), 1)
            << c.check.toStdString() << errors_.toStdString();
        const QJsonObject runtime = machineFinding(c.check);
        EXPECT_EQ(runtime["status"], "missing");
        EXPECT_TRUE(runtime["detail"].toString().startsWith(c.detail))
            << runtime["detail"].toString().toStdString();
        EXPECT_TRUE(runtime["action"].toString().contains(c.action))
            << runtime["action"].toString().toStdString();
        EXPECT_FALSE(json()["project"].toObject()["canPlay"].toBool());
        const QJsonObject output = projectFinding(c.output);
        EXPECT_EQ(output["status"], "missing");
        EXPECT_TRUE(
            output["detail"].toString().startsWith(QStringLiteral("this machine offers no ")));
        // The output whose runtime is gone is the only one affected.
        for (const QString& other : {QStringLiteral("Stage NDI"), QStringLiteral("Stage SDI"),
                                     QStringLiteral("Stage Frames")}) {
            if (other != c.output) {
                EXPECT_EQ(projectFinding(other)["status"], "ok") << other.toStdString();
            }
        }
    }
}

TEST_F(DoctorCommandTest, WithoutAProjectPrintsTheMachineAsLinesAndSucceedsWhateverIsMissing) {
    // No project and neither NDI nor SDI, yet the exit status is 0: without a project a missing
    // runtime does not fail the run.
    ASSERT_EQ(run({}, log_.folder() + QStringLiteral("/missing/libndi.so.6"), QString()), 0);
    const QStringList lines = QString::fromUtf8(output_).split('\n');
    // The first line is a header with the build's version. Status words are padded to nine
    // columns, and a follow-up line such as the NDI install advice is indented to match.
    EXPECT_EQ(lines[0], QStringLiteral("This machine (Tavorin " TAVORIN_VERSION "):"));
    EXPECT_TRUE(
        lines[1].startsWith(QStringLiteral("missing  NDI runtime: not found; looked for ")));
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("         Install the NDI runtime")));
    EXPECT_TRUE(
        lines.contains(QStringLiteral("missing  SDI driver: TAVORIN_DECKLINK_DRIVER is not set")));
    EXPECT_TRUE(lines.contains(QStringLiteral("ok       Shared Frames: ") +
                               QStringLiteral(SHARED_FRAMES_LIBRARY)))
        << output_.toStdString();
    // Without a project the output has no project section.
    EXPECT_FALSE(output_.contains("project"));
}

TEST_F(DoctorCommandTest, BadInputIsRefusedWithStatus2) {
    // Three refusals: a project file that does not exist, two project paths, and an unknown
    // option. Each gives exit 2, a prefixed message on stderr, and nothing on stdout.
    for (const QStringList& arguments :
         {QStringList{log_.folder() + QStringLiteral("/absent.tvrn")},
          QStringList{projectPath_, projectPath_}, QStringList{QStringLiteral("--bogus")}}) {
        EXPECT_EQ(run(arguments), 2) << arguments.join(' ').toStdString();
        EXPECT_TRUE(errors_.startsWith("tavorin-cli: doctor: ")) << errors_.toStdString();
        EXPECT_TRUE(output_.isEmpty());
    }
}

TEST(DoctorFindings, SharedFramesLibraryThatIsNowhereIsMissingWithWhatToDo) {
    // The only place the library is looked for does not exist.
    const SyphonLoader loader({QStringLiteral("/nonexistent/libtavorin-shared-frames.so.1")});
    const DoctorFinding finding = sharedFramesFinding(loader);
    EXPECT_EQ(finding.status, DoctorFinding::Status::missing);
    EXPECT_TRUE(finding.detail.startsWith(QStringLiteral("the library is not found: ")));
    EXPECT_TRUE(finding.detail.contains(QStringLiteral("libtavorin-shared-frames.so.1")));
    // The action names the variable that points at the library.
    EXPECT_TRUE(finding.action.contains(QStringLiteral("TAVORIN_SYPHON_PATH")));
}

TEST(DoctorFindings, RecoveryFolderIsCheckedForWhatKeepsUnsavedWorkSafe) {
    QTemporaryDir base;
    // Creates the folder with any missing parents, sets its mode, and returns the path.
    const auto folder = [&](const QString& name, int mode) {
        const QString path = base.filePath(name);
        EXPECT_TRUE(QDir().mkpath(path));
        ::chmod(QFile::encodeName(path).constData(), mode_t(mode));
        return path;
    };
    // A plain file where a folder is expected.
    QFile plainFile(base.filePath(QStringLiteral("file")));
    ASSERT_TRUE(plainFile.open(QIODevice::WriteOnly));
    const struct {
        QString path;
        DoctorFinding::Status status;
        QString action;
    } cases[] = {
        {base.filePath(QStringLiteral("not/yet")), DoctorFinding::Status::ok, QString()},
        {folder(QStringLiteral("private"), 0700), DoctorFinding::Status::ok, QString()},
        {folder(QStringLiteral("open"), 0755), DoctorFinding::Status::warning,
         QStringLiteral("chmod 700 ") + base.filePath(QStringLiteral("open"))},
        {plainFile.fileName(), DoctorFinding::Status::missing,
         QStringLiteral("Move ") + plainFile.fileName() + QStringLiteral(" out of the way.")},
    };
    for (const auto& c : cases) {
        const DoctorFinding finding = cli::recoveryFinding(c.path);
        EXPECT_EQ(finding.status, c.status) << c.path.toStdString();
        EXPECT_EQ(finding.action, c.action) << c.path.toStdString();
    }
}

TEST(DoctorFindings, TooLittleMemoryIsMissing) {
    // memoryNeeded counts more than the canvas bytes.
    const qint64 needed = cli::memoryNeeded(show());
    EXPECT_GT(needed, qint64(3840) * 1080 * 4);
    // The bound is inclusive: available memory equal to the need is ok, and one byte less is
    // missing with an action.
    EXPECT_EQ(cli::memoryFinding(show(), needed).status, DoctorFinding::Status::ok);
    const DoctorFinding tooLittle = cli::memoryFinding(show(), needed - 1);
    EXPECT_EQ(tooLittle.status, DoctorFinding::Status::missing);
    EXPECT_FALSE(tooLittle.action.isEmpty());
}

}  // namespace
}  // namespace tavorin
