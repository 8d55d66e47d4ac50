/*
 * Tests how SyphonLoader picks a library from an ordered list of candidate paths. The first
 * candidate that loads and has the expected server class wins, and its path is both reported and
 * logged. When none qualifies, loadError joins one "path: reason" entry per candidate with " | ".
 * The fixture clears TAVORIN_SYPHON_PATH before and after each test, so a path set by one test
 * cannot leak into another test's candidate list.
 */
#include "io/sharedframes/syphon_loader.h"
#include "support/temporary_log.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace tavorin {
namespace {

using testing::TemporaryLog;

const QString kLibrary = QStringLiteral(SHARED_FRAMES_LIBRARY);
// A real library that loads but lacks the expected class.
const QString kNotOurs = QStringLiteral(NDI_STANDIN_PATH);

class SyphonLoaderTest : public ::testing::Test {
protected:
    SyphonLoaderTest() { qunsetenv("TAVORIN_SYPHON_PATH"); }
    ~SyphonLoaderTest() override { qunsetenv("TAVORIN_SYPHON_PATH"); }

    // Builds paths inside the temporary log's folder; no file exists there unless a test writes
    // one.
    QString missing(const char* name) const { return QDir(log_.folder()).filePath(name); }

    TemporaryLog log_;
};

TEST_F(SyphonLoaderTest, TheLibraryNamedByTheEnvironmentIsUsedAndLogged) {
    qputenv("TAVORIN_SYPHON_PATH", QFile::encodeName(kLibrary));
    const SyphonLoader loader(SyphonLoader::defaultCandidates());
    EXPECT_TRUE(loader.isAvailable());
    EXPECT_EQ(loader.loadedPath(), kLibrary);
    EXPECT_FALSE(loader.loadError().has_value());
    EXPECT_NE(loader.metalClientClass(), nullptr);
    EXPECT_TRUE(log_.messages().contains(QStringLiteral("[SyphonLoader] Loaded Syphon framework from ") +
                                         kLibrary));
}

TEST_F(SyphonLoaderTest, AFolderInTheEnvironmentIsSearchedForTheLibrary) {
    // Given the folder that holds kLibrary, the first candidate must be kLibrary itself, so a
    // folder has the library file name appended.
    qputenv("TAVORIN_SYPHON_PATH", QFile::encodeName(QFileInfo(kLibrary).path()));
    EXPECT_EQ(SyphonLoader::defaultCandidates().first(), kLibrary);
}

TEST_F(SyphonLoaderTest, TheCandidatesComeInTheirOrder) {
    qputenv("TAVORIN_SYPHON_PATH", "/opt/frames/lib.so");
    const QString name = SyphonLoader::libraryFileName();
    const QStringList candidates = SyphonLoader::defaultCandidates();
    ASSERT_EQ(candidates.size(), 6);
    EXPECT_EQ(candidates[0], QStringLiteral("/opt/frames/lib.so"));
    // The executable's folder is taken from the target of the /proc/self/exe link.
    const QString executableFolder =
        QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget()).path();
    EXPECT_EQ(candidates[1], executableFolder + "/Frameworks/" + name);
    EXPECT_EQ(candidates[2], kLibrary);
    EXPECT_EQ(candidates[3], "/usr/local/lib/" + name);
    EXPECT_EQ(candidates[4], QDir::homePath() + "/.local/lib/" + name);
    EXPECT_EQ(candidates[5], QStringLiteral(TAVORIN_INSTALL_PREFIX "/lib/tavorin/") + name);
}

TEST_F(SyphonLoaderTest, WithNoLibraryAnywhereEveryPathIsListed) {
    // Each missing file gives "failed to create bundle". Both entries appear in candidate order,
    // and the log names the first one.
    const SyphonLoader loader({missing("a.so"), missing("b.so")});
    EXPECT_FALSE(loader.isAvailable());
    EXPECT_FALSE(loader.loadedPath().has_value());
    EXPECT_EQ(loader.loadError(), missing("a.so") + ": failed to create bundle | " +
                                      missing("b.so") + ": failed to create bundle");
    EXPECT_TRUE(log_.messages().contains("[SyphonLoader] Failed to create bundle at " +
                                         missing("a.so")));
}

TEST_F(SyphonLoaderTest, ALibraryWithoutTheClassesIsSkippedForTheNext) {
    const SyphonLoader failing({kNotOurs});
    EXPECT_FALSE(failing.isAvailable());
    EXPECT_EQ(failing.loadError(),
              kNotOurs + ": Bundle loaded but TavorinSharedFramesServer class not found");

    // A failing candidate does not end the search: the next one is tried and loaded.
    const SyphonLoader loader({kNotOurs, kLibrary});
    EXPECT_TRUE(loader.isAvailable());
    EXPECT_EQ(loader.loadedPath(), kLibrary);
}

TEST_F(SyphonLoaderTest, AFileThatIsNoLibraryFailsToLoad) {
    // This file exists but holds text. Creating the bundle therefore succeeds, unlike for the
    // missing paths, and the load step fails with a different message.
    const QString text = missing("libtavorin-shared-frames.so.1");
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a library");
    file.close();
    const SyphonLoader loader({text});
    EXPECT_EQ(loader.loadError(), text + ": Bundle.load() failed");
}

TEST_F(SyphonLoaderTest, TheKeysAreTheLibrarysConstants) {
    const SyphonLoader unloaded({missing("none.so")});
    const SyphonLoader loaded({kLibrary});
    // The keys must be the same strings whether or not a library was loaded.
    for (const SyphonLoader* loader : {&unloaded, &loaded}) {
        EXPECT_EQ(loader->serverDescriptionUUIDKey(),
                  QStringLiteral("TavorinSharedFramesServerDescriptionUUIDKey"));
        EXPECT_EQ(loader->serverDescriptionNameKey(),
                  QStringLiteral("TavorinSharedFramesServerDescriptionNameKey"));
        EXPECT_EQ(loader->serverDescriptionAppNameKey(),
                  QStringLiteral("TavorinSharedFramesServerDescriptionAppNameKey"));
    }
}

}  // namespace
}  // namespace tavorin
