// The main of every test program: tests never need a display and never write the user's
// diagnostic log, whether they run under CTest or by hand.
#include <QDir>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    if (qEnvironmentVariableIsEmpty("TAVORIN_LOG_PATH")) {
        qputenv("TAVORIN_LOG_PATH", QDir::temp().filePath(QStringLiteral("tavorin-tests.log")).toUtf8());
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
