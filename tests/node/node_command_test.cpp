// `tavorin-cli node` as its user runs it: a child process on the program's X server, which
// prints its screens and where it listens, serves its API with the token it was given, and
// stops cleanly at SIGTERM; a port that cannot be bound ends it at once.
#include "node_test_support.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>

#include <csignal>

namespace tavorin::testing {
namespace {

class NodeCommandTest : public ::testing::Test {
protected:
    void start(const QStringList& arguments) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TAVORIN_NODE_TOKEN"), QString::fromLatin1(kNodeToken));
        environment.insert(QStringLiteral("TAVORIN_NDI_LIB_PATH"), QStringLiteral(NDI_STANDIN_PATH));
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        node_.setProcessEnvironment(environment);
        node_.start(QStringLiteral(TAVORIN_CLI_PATH), QStringList{QStringLiteral("node")} + arguments);
        ASSERT_TRUE(node_.waitForStarted(10000));
    }
    ~NodeCommandTest() override {
        if (node_.state() != QProcess::NotRunning) {
            node_.kill();
            node_.waitForFinished(10000);
        }
    }
    // Output read so far, until `pattern` matches it.
    QRegularExpressionMatch waitForOutput(const QRegularExpression& pattern) {
        QRegularExpressionMatch match;
        waitUntil([&] {
            output_ += node_.readAllStandardOutput();
            match = pattern.match(QString::fromUtf8(output_));
            return match.hasMatch() || node_.state() == QProcess::NotRunning;
        }, 20000);
        return match;
    }

    QProcess node_;
    QByteArray output_;
};

TEST_F(NodeCommandTest, ServesItsScreensUntilTerminated) {
    start({QStringLiteral("--name"), QStringLiteral("node-b"), QStringLiteral("--control"),
           QStringLiteral("0")});
    const QRegularExpressionMatch listening = waitForOutput(
        QRegularExpression(QStringLiteral("Node \"node-b\" listening on http://127\\.0\\.0\\.1:(\\d+)/\n")));
    ASSERT_TRUE(listening.hasMatch()) << output_.toStdString() << node_.readAllStandardError().toStdString();
    EXPECT_TRUE(output_.startsWith("Screen 1: Display 1 — 480×270 at ")) << output_.toStdString();
    EXPECT_TRUE(output_.contains("\nScreen 2: Display 2 — 640×480 at ")) << output_.toStdString();

    // Announced through Avahi, or told once why not; the node works either way.
    const QRegularExpressionMatch announced = waitForOutput(QRegularExpression(
        QStringLiteral("\n(Announced on the network as _tavorin-node\\._tcp|Node \"node-b\" is not "
                       "announced on the network: .+)\n")));
    EXPECT_TRUE(announced.hasMatch()) << output_.toStdString();

    const quint16 port = quint16(listening.captured(1).toUInt());
    BasicHttpClient http(port, kNodeToken);
    const HttpAnswer answer = http.request("GET", "/api/v1/node");
    ASSERT_EQ(answer.status, 200);
    EXPECT_EQ(answer.json().value("name").toString(), "node-b");
    EXPECT_EQ(answer.json().value("controlPort").toInt(), port);
    EXPECT_EQ(answer.json().value("screens").toArray().size(), 2);
    EXPECT_EQ(http.request("GET", "/api/v1/node", {}, {}, false).status, 401);

    ::kill(pid_t(node_.processId()), SIGTERM);
    ASSERT_TRUE(node_.waitForFinished(10000));
    EXPECT_EQ(node_.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(node_.exitCode(), 0) << node_.readAllStandardError().toStdString();
}

TEST_F(NodeCommandTest, APortInUseEndsItWithAClearMessage) {
    QTcpServer taken;
    ASSERT_TRUE(taken.listen(QHostAddress::LocalHost, 0));
    start({QStringLiteral("--control"), QString::number(taken.serverPort())});
    ASSERT_TRUE(node_.waitForFinished(20000));
    EXPECT_EQ(node_.exitCode(), 1);
    const QString error = QString::fromUtf8(node_.readAllStandardError());
    EXPECT_TRUE(error.contains(QStringLiteral("tavorin-cli: node: --control: cannot listen on "
                                              "127.0.0.1 port %1")
                                   .arg(taken.serverPort())))
        << error.toStdString();
}

}  // namespace
}  // namespace tavorin::testing
