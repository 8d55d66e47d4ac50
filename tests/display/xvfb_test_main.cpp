// The main of the test programs that show windows on real screens: each run starts its own X
// server (Xvfb, on a display number it picks itself) with the screens the tests need, runs the
// tests on it with Qt's X11 platform, and stops it. Listing the tests needs no server.
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>

#include "support/x_server.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>

namespace {

bool onlyLists(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (QByteArray(argv[i]).startsWith("--gtest_list_tests")) {
            return true;
        }
    }
    return false;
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
    std::optional<tavorin::testing::XServer> server;
    if (onlyLists(argc, argv)) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    } else {
        server.emplace(QList<QSize>{{480, 270}, {640, 480}});
        if (server->display().isEmpty()) {
            std::fprintf(stderr, "Xvfb did not start\n");
            return 1;
        }
        qputenv("DISPLAY", server->display());
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
    int status = 0;
    {
        QGuiApplication application(argc, argv);
        status = RUN_ALL_TESTS();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return status;
}
