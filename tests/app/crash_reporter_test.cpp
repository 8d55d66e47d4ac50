#include "app/crash_reporter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

namespace tavorin {
namespace {

TEST(CrashReporter, ReportsGoUnderTheXdgStateHome) {
    QProcessEnvironment environment;
    environment.insert("HOME", "/home/ada");
    environment.insert("XDG_STATE_HOME", "/var/state/ada");
    EXPECT_EQ(CrashReporter::reportDirectory(environment), "/var/state/ada/tavorin");
}

TEST(CrashReporter, WithoutAnAbsoluteXdgStateHomeReportsGoUnderLocalState) {
    QProcessEnvironment environment;
    environment.insert("HOME", "/home/ada");
    EXPECT_EQ(CrashReporter::reportDirectory(environment), "/home/ada/.local/state/tavorin");
    environment.insert("XDG_STATE_HOME", "relative/state");
    EXPECT_EQ(CrashReporter::reportDirectory(environment), "/home/ada/.local/state/tavorin");
}

TEST(CrashReporter, FileNameHoldsTheStartTimeAndProcessId) {
    const QDateTime started(QDate(2025, 3, 4), QTime(5, 6, 7));
    EXPECT_EQ(CrashReporter::reportFileName(started, 4242), "crash-20250304-050607-4242.txt");
}

TEST(CrashReporterDeathTest, AFatalSignalWritesABacktraceAndStillEndsTheProcess) {
    // The child is forked: it only installs the handlers (async-signal-safe) and crashes.
    GTEST_FLAG_SET(death_test_style, "fast");
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    const QString reports = directory.filePath("state/tavorin");
    ASSERT_TRUE(CrashReporter::prepare(reports));
    EXPECT_EXIT(
        {
            CrashReporter::installHandlers();
            std::raise(SIGSEGV);
        },
        ::testing::KilledBySignal(SIGSEGV), "");
    const QStringList files = QDir(reports).entryList({"crash-*.txt"}, QDir::Files);
    ASSERT_EQ(files.size(), 1);
    QFile report(QDir(reports).filePath(files.first()));
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    const QByteArray text = report.readAll();
    EXPECT_TRUE(text.startsWith("Tavorin ")) << text.constData();
    EXPECT_TRUE(text.contains("crashed with signal 11\n")) << text.constData();
    // backtrace_symbols_fd writes one line per frame after the header.
    EXPECT_GT(text.count('\n'), 2) << text.constData();
}

TEST(CrashReporter, ADirectoryThatCannotBeMadeInstallsNothing) {
    QTemporaryDir directory;
    QFile blocker(directory.filePath("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    EXPECT_FALSE(CrashReporter::install(directory.filePath("file/tavorin")));
}

}  // namespace
}  // namespace tavorin
