// The main of every test program: one Qt application for the whole program, of the kind its
// tests need (TAVORIN_TEST_APPLICATION: core, gui or widgets, set by tavorin_add_test); tests
// never need a display and never write the user's diagnostic log, whether they run under CTest
// or by hand.
#include <QCoreApplication>
#include <QDir>
#include <QEvent>

#if TAVORIN_TEST_APPLICATION_WIDGETS
#include <QApplication>
using TestApplication = QApplication;
#elif TAVORIN_TEST_APPLICATION_GUI
#include <QGuiApplication>
using TestApplication = QGuiApplication;
#else
using TestApplication = QCoreApplication;
#endif

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    if (qEnvironmentVariableIsEmpty("TAVORIN_LOG_PATH")) {
        qputenv("TAVORIN_LOG_PATH", QDir::temp().filePath(QStringLiteral("tavorin-tests.log")).toUtf8());
    }
    ::testing::InitGoogleTest(&argc, argv);
    TestApplication application(argc, argv);
    const int status = RUN_ALL_TESTS();
    // What the tests left to delete later goes before the application does.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return status;
}
