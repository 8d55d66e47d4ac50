/*
 * Tests NDILoader's search over candidate library paths. It covers the environment override and
 * the default order, the failure reported for each candidate, and skipping a library whose
 * initialize fails. It also covers availability, which needs send video, runtime teardown, and the
 * shared loader. The fixture clears TAVORIN_NDI_LIB_PATH before and after each test so that no
 * test sees another's value. probe_ reads the counters kept by the library at NDI_STANDIN_PATH,
 * and log_ captures log lines and provides a scratch folder.
 */
#include "io/ndi/ndi_loader.h"
#include "support/ndi_standin/ndi_standin_probe.h"
#include "support/temporary_log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace tavorin {
namespace {

using testing::TemporaryLog;

const QString kStandinPath = QStringLiteral(NDI_STANDIN_PATH);
// The line a successful load logs after its path line; the expected text is taken verbatim.
const QString kLoadedSizesLine = QStringLiteral(
    "[NDILoader] Struct sizes — send_create: 18, video_frame: 72, find_create: 24, source: 16");

class NDILoaderTest : public ::testing::Test {
protected:
    // Cleared in both constructor and destructor, so a value set by the environment or by one test
    // never reaches another.
    NDILoaderTest() { qunsetenv("TAVORIN_NDI_LIB_PATH"); }
    ~NDILoaderTest() override { qunsetenv("TAVORIN_NDI_LIB_PATH"); }

    // A copy of the stand-in whose initialise fails, under the runtime's own file name.
    QString failingRuntimeNamedLibndi() const {
        // The copy is named libndi.so.6 because the initialize-failure message names only the
        // file's base name, which then reads "libndi.so.6".
        const QString path = QDir(log_.folder()).filePath(QStringLiteral("libndi.so.6"));
        QFile::copy(QStringLiteral(NDI_STANDIN_INITIALIZE_FAILS_PATH), path);
        return path;
    }

    TemporaryLog log_;
    NDIStandinProbe probe_{NDI_STANDIN_PATH};
};

TEST_F(NDILoaderTest, UsesTheLibraryNamedByTheEnvironment) {
    qputenv("TAVORIN_NDI_LIB_PATH", QFile::encodeName(kStandinPath));
    const NDILoader loader(NDILoader::defaultCandidates());
    EXPECT_TRUE(loader.isAvailable());
    EXPECT_EQ(loader.loadedPath(), kStandinPath);
    EXPECT_FALSE(loader.loadError().has_value());
    // A successful load calls the runtime's initialize exactly once.
    EXPECT_EQ(probe_.runtimeCounts().initializeCalls, 1);
    EXPECT_EQ(log_.messages(),
              QStringList({QStringLiteral("[NDILoader] Loaded NDI library from ") + kStandinPath,
                           kLoadedSizesLine}));
}

TEST_F(NDILoaderTest, EnvironmentPathIsTheFirstCandidate) {
    qputenv("TAVORIN_NDI_LIB_PATH", "/opt/ndi/libndi.so.6");
    EXPECT_EQ(NDILoader::defaultCandidates().first(), QStringLiteral("/opt/ndi/libndi.so.6"));
}

TEST_F(NDILoaderTest, EmptyEnvironmentValueIsIgnored) {
    qputenv("TAVORIN_NDI_LIB_PATH", "");
    // /proc/self/exe links to the running executable, whose folder holds the first two candidates.
    const QDir executableFolder =
        QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget()).dir();
    // With the variable empty the list starts next to the executable. It then tries the install
    // prefix and three system folders, and ends with the bare name for the dynamic loader's own
    // search.
    EXPECT_EQ(NDILoader::defaultCandidates(),
              QStringList({
                  executableFolder.filePath(QStringLiteral("libndi.so.6")),
                  executableFolder.filePath(QStringLiteral("libndi.so")),
                  QStringLiteral(TAVORIN_INSTALL_PREFIX "/lib/tavorin/libndi.so.6"),
                  QStringLiteral("/usr/local/lib/libndi.so.6"),
                  QStringLiteral("/usr/lib/x86_64-linux-gnu/libndi.so.6"),
                  QStringLiteral("/usr/lib/libndi.so.6"),
                  QStringLiteral("libndi.so.6"),
              }));
}

// Both candidates are missing. loadError joins one failure per candidate with " | ", each starting
// with the base name. The log holds one line per failure and then the joined error.
TEST_F(NDILoaderTest, MissingLibrariesGiveOneFailurePerCandidate) {
    const QString first = log_.folder() + QStringLiteral("/nowhere/libndi.so.6");
    const QString second = log_.folder() + QStringLiteral("/libndi.so");
    const NDILoader loader({first, second});

    EXPECT_FALSE(loader.isAvailable());
    EXPECT_EQ(loader.handle(), nullptr);
    EXPECT_FALSE(loader.loadedPath().has_value());
    ASSERT_TRUE(loader.loadError().has_value());
    const QStringList failures = loader.loadError()->split(QStringLiteral(" | "));
    ASSERT_EQ(failures.size(), 2);
    EXPECT_TRUE(failures[0].startsWith(QStringLiteral("libndi.so.6: ")))
        << failures[0].toStdString();
    EXPECT_TRUE(failures[1].startsWith(QStringLiteral("libndi.so: "))) << failures[1].toStdString();
    EXPECT_TRUE(failures[0].contains(QStringLiteral("No such file or directory")));

    const QStringList messages = log_.messages();
    ASSERT_EQ(messages.size(), 3);
    EXPECT_TRUE(
        messages[0].startsWith(QStringLiteral("[NDILoader] Failed to load ") + first + ": "));
    EXPECT_TRUE(
        messages[1].startsWith(QStringLiteral("[NDILoader] Failed to load ") + second + ": "));
    EXPECT_EQ(messages[2], QStringLiteral("[NDILoader] ") + *loader.loadError());
}

// A library whose initialize fails is logged and skipped, and the next candidate loads.
TEST_F(NDILoaderTest, FailedInitialiseIsReportedAndTheSearchGoesOn) {
    const NDILoader loader({failingRuntimeNamedLibndi(), kStandinPath});
    EXPECT_TRUE(loader.isAvailable());
    EXPECT_EQ(loader.loadedPath(), kStandinPath);
    EXPECT_FALSE(loader.loadError().has_value());
    EXPECT_EQ(log_.messages(),
              QStringList({QStringLiteral("[NDILoader] NDI initialize() failed: libndi.so.6"),
                           QStringLiteral("[NDILoader] Loaded NDI library from ") + kStandinPath,
                           kLoadedSizesLine}));
}

// After the failed initialize the library is closed: no handle, no path and no bound functions
// remain.
TEST_F(NDILoaderTest, FailedInitialiseClosesTheLibrary) {
    const NDILoader loader({failingRuntimeNamedLibndi()});
    EXPECT_EQ(loader.loadError(), QStringLiteral("NDI initialize() failed: libndi.so.6"));
    EXPECT_EQ(loader.handle(), nullptr);
    EXPECT_FALSE(loader.loadedPath().has_value());
    EXPECT_EQ(loader.functions().sendCreate, nullptr);
}

// A library without the send-video function still loads, but the loader does not count it as
// available, and no load error is set.
TEST_F(NDILoaderTest, LibraryWithoutSendVideoIsLoadedButNotAvailable) {
    const QString path = QStringLiteral(NDI_STANDIN_WITHOUT_SEND_VIDEO_PATH);
    const NDILoader loader({path});
    EXPECT_EQ(loader.loadedPath(), path);
    EXPECT_FALSE(loader.loadError().has_value());
    EXPECT_NE(loader.functions().sendCreate, nullptr);
    EXPECT_EQ(loader.functions().sendVideo, nullptr);
    EXPECT_FALSE(loader.isAvailable());
}

// Destroying the loader calls the runtime's destroy once for its one initialize.
TEST_F(NDILoaderTest, TearDownDestroysTheRuntime) {
    { const NDILoader loader({kStandinPath}); }
    EXPECT_EQ(probe_.runtimeCounts().initializeCalls, 1);
    EXPECT_EQ(probe_.runtimeCounts().destroyCalls, 1);
}

// shared() returns the same object on every call.
TEST_F(NDILoaderTest, SharedLoaderIsLoadedOnce) {
    qputenv("TAVORIN_NDI_LIB_PATH", QFile::encodeName(kStandinPath));
    const NDILoader& loader = NDILoader::shared();
    EXPECT_EQ(&NDILoader::shared(), &loader);
    EXPECT_EQ(loader.loadedPath(), kStandinPath);
    EXPECT_EQ(probe_.runtimeCounts().initializeCalls, 1);
}

}  // namespace
}  // namespace tavorin
