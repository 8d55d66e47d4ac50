// The main of the test programs that show windows on real screens: each run starts its own X
// server (Xvfb, on a display number it picks itself) with the screens the tests need, runs the
// tests on it with Qt's X11 platform, and stops it. Listing the tests needs no server.
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryFile>

#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdio>

namespace {

bool onlyLists(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (QByteArray(argv[i]).startsWith("--gtest_list_tests")) {
            return true;
        }
    }
    return false;
}

// Starts Xvfb with two screens; the display number it writes to a pipe once it is ready.
bool startServer(QProcess& server) {
    int pipe[2];
    if (::pipe(pipe) != 0) {
        return false;
    }
    server.setProgram(QStringLiteral("Xvfb"));
    server.setArguments({QStringLiteral("-displayfd"), QString::number(pipe[1]),
                         QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                         QStringLiteral("-screen"), QStringLiteral("0"),
                         QStringLiteral("480x270x24"), QStringLiteral("-screen"),
                         QStringLiteral("1"), QStringLiteral("640x480x24")});
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server.setChildProcessModifier([write = pipe[1], read = pipe[0]] {
        ::close(read);
        (void)write;
    });
    server.start();
    ::close(pipe[1]);
    QByteArray number;
    char c = 0;
    // Xvfb writes the number and a newline when it accepts clients; bounded by its exit.
    while (::read(pipe[0], &c, 1) == 1 && c != '\n') {
        number.append(c);
    }
    ::close(pipe[0]);
    if (number.isEmpty()) {
        return false;
    }
    qputenv("DISPLAY", ":" + number);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("TAVORIN_LOG_PATH")) {
        qputenv("TAVORIN_LOG_PATH",
                QDir::temp().filePath(QStringLiteral("tavorin-tests.log")).toUtf8());
    }
    // No session bus: Qt's accessibility bridge would otherwise have D-Bus launch one for each
    // test's X server, and now and then wait for it for ever (seen on a loaded machine). The
    // node processes the tests start inherit it.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/tavorin-tests-bus");
    ::testing::InitGoogleTest(&argc, argv);
    QProcess server;
    if (onlyLists(argc, argv)) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    } else {
        if (!startServer(server)) {
            std::fprintf(stderr, "Xvfb did not start\n");
            return 1;
        }
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
    int status = 0;
    {
        QGuiApplication application(argc, argv);
        status = RUN_ALL_TESTS();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    if (server.state() != QProcess::NotRunning) {
        server.terminate();
        if (!server.waitForFinished(5000)) {
            server.kill();
            server.waitForFinished(5000);
        }
    }
    return status;
}
