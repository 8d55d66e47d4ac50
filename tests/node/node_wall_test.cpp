// A wall across machines, on one machine: a planner (`tavorin-cli play`) and two display nodes
// (`tavorin-cli node`), each node on an X server of its own, the NDI stand-in carrying frames
// between the processes through a shared folder. Each node's screen shows exactly its segment
// of the planner's canvas; a node that is killed shows as an error on the planner, and once it
// is started again its picture comes back without anything done on the planner.
#include "node_test_support.h"
#include "support/x_server.h"

#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace tavorin::testing {
namespace {

// Each node's X server gets one screen of this size, and the wall below is written with 320x180
// panels, so each output's rendered segment can be compared whole with what its node's screen
// shows.
constexpr QSize kPanel(320, 180);

// One node child process and its X server. The server and port outlive a kill, so startNode can
// bring the node back on the same display and the same address. port starts at 0 and is replaced
// by the port the node reports listening on.
struct RunningNode {
    QString name;
    std::unique_ptr<XServer> server;
    std::unique_ptr<QProcess> process;
    quint16 port = 0;
};

class NodeWallTest : public ::testing::Test {
protected:
    NodeWallTest() {
        environment_ = QProcessEnvironment::systemEnvironment();
        environment_.insert(QStringLiteral("TAVORIN_NODE_TOKEN"), QString::fromLatin1(kNodeToken));
        environment_.insert(QStringLiteral("TAVORIN_NDI_LIB_PATH"), QStringLiteral(NDI_STANDIN_PATH));
        environment_.insert(QStringLiteral("NDI_STANDIN_SHARED_DIR"), folder_.filePath("ndi"));
        environment_.insert(QStringLiteral("TAVORIN_LOG_PATH"), folder_.filePath("tavorin.log"));
        QDir().mkpath(folder_.filePath("ndi"));
    }
    // The planner is stopped before the nodes. Any process never started is still null, and stop
    // skips it.
    ~NodeWallTest() override {
        stop(planner_.get());
        for (RunningNode& node : nodes_) {
            stop(node.process.get());
        }
    }

    // Asks the process to end and waits up to 10 s, then kills it and waits again. A null or
    // already finished process is left alone.
    static void stop(QProcess* process) {
        if (process && process->state() != QProcess::NotRunning) {
            process->terminate();
            if (!process->waitForFinished(10000)) {
                process->kill();
                process->waitForFinished(10000);
            }
        }
    }

    // Starts (or starts again, on its port and X server) the node named `name`.
    void startNode(RunningNode& node) {
        // Only the first start creates the X server. A restart reuses it, so the node comes back
        // on the same display and screen.
        if (!node.server) {
            node.server = std::make_unique<XServer>(QList<QSize>{kPanel});
            ASSERT_FALSE(node.server->display().isEmpty());
        }
        QProcessEnvironment environment = environment_;
        environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(node.server->display()));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        node.process = std::make_unique<QProcess>();
        node.process->setProcessEnvironment(environment);
        node.process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // On a restart node.port holds the port read from the first start, so the address the
        // planner was given stays valid.
        node.process->start(QStringLiteral(TAVORIN_CLI_PATH),
                            {QStringLiteral("node"), QStringLiteral("--name"), node.name,
                             QStringLiteral("--control"),
                             QStringLiteral("127.0.0.1:%1").arg(node.port)});
        // Output is gathered across polls because one read may hold only part of the listening
        // line. Polling stops on a match or when the process has exited, and gives up after 20 s.
        // On failure, all output read so far is printed.
        QByteArray output;
        QRegularExpressionMatch listening;
        const QRegularExpression pattern(QStringLiteral("listening on http://127\\.0\\.0\\.1:(\\d+)/"));
        waitUntil([&] {
            output += node.process->readAllStandardOutput();
            listening = pattern.match(QString::fromUtf8(output));
            return listening.hasMatch() || node.process->state() == QProcess::NotRunning;
        }, 20000);
        ASSERT_TRUE(listening.hasMatch()) << output.toStdString();
        node.port = quint16(listening.captured(1).toUInt());
    }

    // A 1 × 2 wall of 320 × 180 panels whose outputs are the nodes' screens, live.
    QString writeWall() {
        // Runs `wall` to write a 1 × 2 project of NDI outputs, then points output i at screen 1 of
        // nodes_[i] and makes it live. The output names are kept in the same order, so
        // outputNames_[i] is the output shown by nodes_[i].
        const QString path = folder_.filePath("wall.tvrn");
        QProcess wall;
        wall.start(QStringLiteral(TAVORIN_CLI_PATH),
                   {QStringLiteral("wall"), QStringLiteral("--rows"), QStringLiteral("1"),
                    QStringLiteral("--columns"), QStringLiteral("2"), QStringLiteral("--panel"),
                    QStringLiteral("320x180"), QStringLiteral("--output-type"),
                    QStringLiteral("ndi_output"), QStringLiteral("-o"), path});
        EXPECT_TRUE(wall.waitForFinished(30000));
        EXPECT_EQ(wall.exitCode(), 0) << wall.readAllStandardError().toStdString();
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        QJsonObject project = QJsonDocument::fromJson(file.readAll()).object();
        file.close();
        QJsonArray outputs = project.value("outputs").toArray();
        EXPECT_EQ(outputs.size(), 2);
        for (qsizetype i = 0; i < outputs.size(); ++i) {
            QJsonObject output = outputs[i].toObject();
            output.insert("device", "node:" + nodes_[i].name);
            output.insert("port", "Screen 1");
            output.insert("is_live", true);
            outputs[i] = output;
            outputNames_ << output.value("name").toString();
        }
        project.insert("outputs", outputs);
        // The edited project overwrites the file that `wall` wrote. The file is closed when it
        // goes out of scope.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QJsonDocument(project).toJson());
        return path;
    }

    // The picture the planner sends to output `name`, drawn by `tavorin-cli render`.
    QImage rendered(const QString& project, const QString& name) {
        // The PNG goes into the test's folder, named after the output. It is converted to RGB32,
        // the form it is compared in against a node's screen.
        const QString png = folder_.filePath(name + ".png");
        QProcess render;
        render.start(QStringLiteral(TAVORIN_CLI_PATH),
                     {QStringLiteral("render"), project, QStringLiteral("--output"), name,
                      QStringLiteral("-o"), png});
        EXPECT_TRUE(render.waitForFinished(30000));
        EXPECT_EQ(render.exitCode(), 0) << render.readAllStandardError().toStdString();
        return QImage(png).convertToFormat(QImage::Format_RGB32);
    }

    // Call this after every node has started, because the node ports go into TAVORIN_NODES. The
    // planner runs on the offscreen platform, its standard output is discarded, and its figures go
    // to stats.jsonl, which plannerState reads.
    void startPlanner(const QString& project) {
        QStringList addresses;
        for (const RunningNode& node : nodes_) {
            addresses << QStringLiteral("127.0.0.1:%1").arg(node.port);
        }
        QProcessEnvironment environment = environment_;
        environment.insert(QStringLiteral("TAVORIN_NODES"), addresses.join(','));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        planner_ = std::make_unique<QProcess>();
        planner_->setProcessEnvironment(environment);
        planner_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        planner_->setStandardOutputFile(QProcess::nullDevice());
        planner_->start(QStringLiteral(TAVORIN_CLI_PATH),
                        {QStringLiteral("play"), project, QStringLiteral("--stats"),
                         folder_.filePath("stats.jsonl")});
        ASSERT_TRUE(planner_->waitForStarted(10000));
    }

    // The state the planner's newest figures give output `name`.
    QString plannerState(const QString& name) const {
        // Only the last line of the file is read, as the newest figures. The result is empty if
        // the file is missing, if it has no parsable line yet, or if no output of that name
        // appears in the line.
        QFile stats(folder_.filePath("stats.jsonl"));
        if (!stats.open(QIODevice::ReadOnly)) {
            return {};
        }
        const QList<QByteArray> lines = stats.readAll().trimmed().split('\n');
        const QJsonArray outputs =
            QJsonDocument::fromJson(lines.last()).object().value("outputs").toArray();
        for (const QJsonValue& output : outputs) {
            if (output.toObject().value("name").toString() == name) {
                return output.toObject().value("state").toString();
            }
        }
        return {};
    }

    bool waitForPicture(const RunningNode& node, const QImage& expected) {
        // Polls for up to 20 s until the node's whole screen equals the expected picture.
        return waitUntil([&] { return node.server->screen() == expected; }, 20000);
    }

    QTemporaryDir folder_;
    QProcessEnvironment environment_;
    // The order here decides which wall segment each node gets, through writeWall.
    std::array<RunningNode, 2> nodes_{RunningNode{QStringLiteral("node-a")},
                                      RunningNode{QStringLiteral("node-b")}};
    QStringList outputNames_;
    std::unique_ptr<QProcess> planner_;
};

// Starts both nodes, writes the project and renders each output's expected picture, then starts
// the planner. It checks both screens, kills node-b and waits for the planner to flag only that
// output. It then restarts node-b on its old port and waits for its picture to return and its
// error to clear, with node-a's screen unchanged throughout.
TEST_F(NodeWallTest, EachNodeShowsItsSegmentAndAKilledNodeComesBackByItself) {
    for (RunningNode& node : nodes_) {
        startNode(node);
    }
    const QString project = writeWall();
    const QImage left = rendered(project, outputNames_[0]);
    const QImage right = rendered(project, outputNames_[1]);
    ASSERT_EQ(left.size(), kPanel);
    // If the two segments were equal, the picture checks could not tell the nodes apart.
    ASSERT_NE(left, right);
    startPlanner(project);

    EXPECT_TRUE(waitForPicture(nodes_[0], left));
    EXPECT_TRUE(waitForPicture(nodes_[1], right));

    // Killed rather than terminated, so the node gets no chance to shut down cleanly.
    nodes_[1].process->kill();
    nodes_[1].process->waitForFinished(10000);
    EXPECT_TRUE(waitUntil([&] { return plannerState(outputNames_[1]) == "error"; }, 10000))
        << plannerState(outputNames_[1]).toStdString();
    EXPECT_NE(plannerState(outputNames_[0]), "error");

    startNode(nodes_[1]);
    EXPECT_TRUE(waitForPicture(nodes_[1], right));
    EXPECT_TRUE(waitUntil([&] { return plannerState(outputNames_[1]) != "error"; }, 10000));
    EXPECT_EQ(nodes_[0].server->screen(), left);
}

}  // namespace
}  // namespace tavorin::testing
